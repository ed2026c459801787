/*
 * Holds the constant name rows of the framework's enumerations and hands them out as one
 * EnumTableView per enumeration through EnumNames<E>::table(). Rows are built at compile time,
 * either by sequential, which numbers names by position, or by hand where values are bits or rows
 * need flags. viewOf adds the row count, the listed count and the flag-set switch.
 * VirtualEnumInfoT answers its row queries from these views, and allEnumInfos and easingFromName
 * reach the same data through enumInfo<E>(). A new enumeration needs a declaration in the header,
 * its rows, a QV_DEFINE_ENUM_NAMES line and an entry in allEnumInfos.
 */
#include "ui/properties/enum_tables.h"

#include <array>

namespace qv {

namespace {

// Such a row still counts in count() and keeps its index; it is left out of listedCount, and
// isListed answers false for it.
constexpr uint8_t U = kEnumRowUnlisted;
// For names whose bits other rows already cover: left-right is 3 = 1 | 2, so flag-set text for 3
// is made from left and right, while a lookup by value still finds the left-right row.
constexpr uint8_t UA = kEnumRowUnlisted | kEnumRowAlias;
// For a combination that is to be written by its own name: the first pass comes before the single
// bits, so Gravity's all (15 = 1 | 2 | 4 | 8) is considered ahead of left, right, top and bottom.
constexpr uint8_t UF = kEnumRowUnlisted | kEnumRowWriteFirst;

// Rows whose value is their position and that carry no flags.
template <class S, class... Names> constexpr auto sequential(Names... names) {
    // The order of the arguments is the numbering. Inserting or moving a name renumbers the ones
    // after it, so the order must stay that of the enumeration's own values; nothing here checks
    // that.
    const char* list[] = {names...};
    std::array<EnumNameRow<S>, sizeof...(Names)> rows{};
    // The row constructor also measures the name, so the length is fixed at compile time along
    // with the rest of the row. For example, the third name of kVisibility becomes {0, 2, "gone"}
    // with length 4.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = EnumNameRow<S>(0, static_cast<S>(i), list[i]);
    return rows;
}

// The view keeps a pointer to the rows and does not copy them, so the array must outlive it. The
// arrays here are constants at namespace scope, which is also what lets a constexpr view hold
// their address.
template <class S, size_t N>
constexpr EnumTableView<S> viewOf(const std::array<EnumNameRow<S>, N>& rows, bool flags) {
    // Counted from the flags, so marking a row unlisted needs no second edit. Gravity has 9 rows,
    // 5 of them unlisted, which gives listedCount 4.
    int32_t listed = 0;
    for (const auto& r : rows) listed += (r.flags & kEnumRowUnlisted) ? 0 : 1;
    return {rows.data(), static_cast<int32_t>(N), listed, flags};
}

// N is written out for hand-made tables. Too many rows fail to compile, but too few leave default
// rows at the end (value 0, empty name), so change N together with the rows.
template <class S, size_t N> using Rows = std::array<EnumNameRow<S>, N>;

// ---- widget base ----
constexpr Rows<uint32_t, 9> kGravity{{
    {UA, 0, "none"},
    {0, 1, "left"},
    {0, 2, "right"},
    {0, 4, "top"},
    {0, 8, "bottom"},
    {UA, 3, "left-right"},
    {UA, 12, "top-bottom"},
    {UF, 15, "all"},
    {UA, 5, "default"},
}};
// These are plain positions, not bits: visible is 0, invisible 1 and gone 2.
constexpr auto kVisibility = sequential<uint32_t>("visible", "invisible", "gone");
// Each state is a single bit, so values combine freely: 0x21 is disabled together with pressed. A
// row's index is not its value, and the rows are not strictly ascending, since child-pressed
// (0x80) stands before parent-pressed (0x40). Only disabled is listed, so listedCount is 1 while
// count is 20.
constexpr Rows<uint32_t, 20> kWidgetState{{
    {U, 0, "none"},
    {0, 0x1, "disabled"},
    {U, 0x2, "focus-visible"},
    {U, 0x4, "focused"},
    {U, 0x8, "parent-focused"},
    {U, 0x10, "child-focused"},
    {U, 0x20, "pressed"},
    {U, 0x80, "child-pressed"},
    {U, 0x40, "parent-pressed"},
    {U, 0x100, "pressed-right"},
    {U, 0x200, "pressed-other"},
    {U, 0x400, "selected"},
    {U, 0x800, "parent-selected"},
    {U, 0x1000, "active"},
    {U, 0x2000, "parent-active"},
    {U, 0x4000, "hovered"},
    {U, 0x8000, "parent-hovered"},
    {U, 0x10000, "child-hovered"},
    {U, 0x20000, "droptarget"},
    {U, 0x40000, "key-edit"},
}};
// Although written by hand like the flag sets, this is an ordinary enumeration: 3 means right, not
// left plus center. It is spelled out because the row for 0 needs the unlisted flag, which
// sequential cannot set.
constexpr Rows<uint32_t, 4> kTextAlign{
    {{U, 0, "undefined"}, {0, 1, "left"}, {0, 2, "center"}, {0, 3, "right"}}};
constexpr auto kLayoutAxis = sequential<uint32_t>("x", "y");

// ---- box layout ----
constexpr auto kCrossAxisSize = sequential<uint32_t>("gravity", "preferred", "available");
// The numbering differs from kMainAxisAlign below: center is 0 and start is 1 here, the reverse of
// the main axis. Carry such values between enumerations by name, not by number.
constexpr auto kCrossAxisAlign = sequential<uint32_t>("center", "start", "end", "gravity");
constexpr auto kMainAxisAlign = sequential<uint32_t>("start", "center", "parent-center", "end");
constexpr auto kLayoutDistribution =
    sequential<uint32_t>("preferred", "available", "gravity", "equal", "equal-available");
constexpr auto kLayoutOverflow = sequential<uint32_t>("scroll", "scroll-end", "clip", "clip-end", "squeeze");
constexpr auto kLayoutGapDrag = sequential<uint32_t>("off", "adaptive", "fixed");

// ---- flex box ----
constexpr auto kFlexDirection = sequential<uint32_t>("row", "row-reverse", "column", "column-reverse");
constexpr auto kFlexWrap = sequential<uint32_t>("nowrap", "wrap", "wrap-reverse");
constexpr auto kFlexJustify =
    sequential<uint32_t>("start", "center", "end", "space-between", "space-around", "space-evenly");
// stretch is 0 here but 1 in kFlexAlignSelf, where auto takes the first place and moves the others
// up by one. The grid's items and self tables are shifted in the same way.
constexpr auto kFlexAlignItems = sequential<uint32_t>("stretch", "start", "center", "end");
constexpr auto kFlexAlignContent =
    sequential<uint32_t>("stretch", "start", "center", "end", "space-between", "space-around");
constexpr auto kFlexAlignSelf = sequential<uint32_t>("auto", "stretch", "start", "center", "end");

// ---- grid ----
constexpr auto kGridAutoFlow = sequential<uint32_t>("row", "column", "row-dense", "column-dense");
constexpr auto kGridAlignItems = sequential<uint32_t>("stretch", "start", "center", "end");
// stretch sits at 3, between end and the spacing names, so space-between is 4 here but 3 in
// kFlexJustify.
constexpr auto kGridAlignContent = sequential<uint32_t>("start", "center", "end", "stretch", "space-between",
                                                        "space-around", "space-evenly");
constexpr auto kGridAlignSelf = sequential<uint32_t>("auto", "stretch", "start", "center", "end");

// ---- scrolling ----
constexpr auto kWheelScrolling = sequential<uint32_t>("off", "on", "flip", "flip-auto");
// The 8-bit storage must agree with the header's declaration. It also means that a value argument
// is cut to its low byte before a lookup: 257 becomes 1 and finds jump-to-position.
constexpr auto kScrollbarTrackClickMode = sequential<uint8_t>("page-jump", "jump-to-position");
// on is 0 and off is 2, the other way round from kWheelScrolling, where off is 0.
constexpr auto kScrollbarMode = sequential<int32_t>("on", "auto", "off");
constexpr auto kAlignContent = sequential<int32_t>("start", "center", "end");
// A flag set of two bits, so all is 3 = 1 | 2. Its row is only unlisted; it does not carry the
// first-pass flag that Gravity's all has.
constexpr Rows<uint32_t, 4> kAdaptContent{{{U, 0, "none"}, {0, 1, "shrink"}, {0, 2, "grow"}, {U, 3, "all"}}};
// The bits are 1, 2 and 4, so min with max is 5 and all three together are 7.
constexpr Rows<uint32_t, 5> kAdaptToContent{
    {{U, 0, "none"}, {0, 1, "min"}, {0, 2, "pref"}, {0, 4, "max"}, {U, 7, "all"}}};

// ---- text ----
constexpr auto kTextDirection = sequential<int32_t>("horizontal", "up", "down");
constexpr auto kTextVertFit = sequential<int32_t>("full", "descent-ascent", "baseline-ascent");
constexpr auto kTextEllipsisMode = sequential<uint8_t>("end", "start");
constexpr auto kTextFormatType = sequential<int32_t>("none", "minecraft", "bbcode", "discord", "ansi");
constexpr auto kWhiteSpaceVisibility = sequential<int32_t>("none", "boundary", "leading", "trailing", "all");
constexpr auto kEditType =
    sequential<int32_t>("text", "search", "password", "email", "phone", "url", "number");
constexpr auto kCaretStyle = sequential<int32_t>("none", "line", "block", "block-outline");

// ---- lists, trees and items ----
constexpr auto kItemSelectMode =
    sequential<int32_t>("none", "no-interact", "single", "single-no-deselect", "multi");
constexpr auto kListClickMode = sequential<int32_t>("click", "down", "content-down");
constexpr auto kTreeClickMode = sequential<int32_t>("click", "down", "content-down");
constexpr auto kColumnSizing =
    sequential<int32_t>("off", "header-adaptive", "header-fixed", "full-adaptive", "full-fixed");
constexpr auto kExpandRevealMode = sequential<uint8_t>("top-first", "drawer");
constexpr auto kExpanderIndent = sequential<uint8_t>("all", "branch", "none");
constexpr auto kRowAnimEffect = sequential<uint8_t>("collapse", "collapse-fade", "slide-fade", "zoom-fade");
constexpr auto kItemCheckKind = sequential<uint32_t>("none", "checkmark", "radio");
// Two rows have the value 1. Lookups by value take the first match, so 1 is answered with name,
// and that row has to stay ahead of the other. The five column bits add up to 31, the value of
// all.
constexpr Rows<uint32_t, 8> kFileBrowserColumnVisibility{{
    {U, 0, "none"},
    {0, 1, "name"},
    {0, 2, "ext"},
    {0, 4, "size"},
    {0, 8, "modified"},
    {0, 16, "created"},
    {U, 1, ""},
    {U, 31, "all"},
}};

// ---- containers and controls ----
constexpr auto kAlign = sequential<uint32_t>("left", "top", "right", "bottom");
constexpr auto kTabOverflowMode = sequential<uint8_t>("scroll", "dropdown", "shrink");
// The four drawer names run from 3 to 6 in the same left, top, right, bottom order as kAlign, so
// drawer-right (5) is right (2) plus 3.
constexpr auto kContainerToggle = sequential<int32_t>("nothing", "enabled", "opacity", "drawer-left",
                                                      "drawer-top", "drawer-right", "drawer-bottom");
constexpr auto kSpinButtonLayout = sequential<int32_t>("before", "both", "after", "gone");
constexpr auto kComboSearchMode = sequential<int32_t>("none", "menu", "always");
constexpr auto kEditPlacement = sequential<int32_t>("before", "after", "overlay");
constexpr auto kTooltipSide = sequential<uint8_t>("auto", "above", "below");
// Case carries meaning in these names: MS is 4 and ms is 8. Lookup by name compares bytes, which
// keeps the two apart.
constexpr auto kTimeDisplayFormat =
    sequential<int32_t>("HM", "HMS", "HMSms", "M", "MS", "MSms", "S", "Sms", "ms");

// ---- images and shapes ----
constexpr auto kImageFit = sequential<int32_t>("none", "stretch", "fit", "fill");
constexpr auto kBlendMode = sequential<uint32_t>("", "Alpha", "Add", "Multiply", "Screen", "Copy", "Invert");
constexpr auto kShapeType = sequential<int32_t>("rect", "ellipse", "polygon", "star");
constexpr auto kShapePaintOrder =
    sequential<int32_t>("fill-stroke-children", "stroke-fill-children", "fill-children-stroke",
                        "stroke-children-fill", "children-fill-stroke", "children-stroke-fill");
constexpr auto kShapeFillType =
    sequential<int32_t>("none", "color", "pattern", "linear-gradient", "box-gradient", "radial-gradient");
constexpr auto kShapeStrokeType = sequential<int32_t>("none", "solid", "dashed");

// ---- animation ----
constexpr Rows<uint32_t, 44> kEasing = [] {
    // Four single names come first, then ten families of four in the order In, Out, InOut, OutIn.
    // A family therefore starts at 4 + 4 * k: Quad at 4, Cubic at 8, Bounce at 40. The stated 44
    // guards the list, because a different number of names yields another array type and does not
    // compile.
    Rows<uint32_t, 44> rows = sequential<uint32_t>(
        "Default", "Step", "Linear", "SmoothStep", "EaseInQuad", "EaseOutQuad", "EaseInOutQuad",
        "EaseOutInQuad", "EaseInCubic", "EaseOutCubic", "EaseInOutCubic", "EaseOutInCubic", "EaseInQuart",
        "EaseOutQuart", "EaseInOutQuart", "EaseOutInQuart", "EaseInQuint", "EaseOutQuint", "EaseInOutQuint",
        "EaseOutInQuint", "EaseInSine", "EaseOutSine", "EaseInOutSine", "EaseOutInSine", "EaseInExpo",
        "EaseOutExpo", "EaseInOutExpo", "EaseOutInExpo", "EaseInCirc", "EaseOutCirc", "EaseInOutCirc",
        "EaseOutInCirc", "EaseInElastic", "EaseOutElastic", "EaseInOutElastic", "EaseOutInElastic",
        "EaseInBack", "EaseOutBack", "EaseInOutBack", "EaseOutInBack", "EaseInBounce", "EaseOutBounce",
        "EaseInOutBounce", "EaseOutInBounce");
    // sequential gives every row flags 0, so the table is built in a lambda where this one row can
    // be changed before it becomes constant. That leaves 43 listed rows out of 44, and Default can
    // still be looked up by name.
    rows[0].flags = U;
    return rows;
}();

} // namespace

// Storage and kIsFlags come from the specialisation in the header. The element type of ROWS must
// equal Storage, or the initialisation of view does not compile. The view is a compile-time
// constant, so table() may be called during the start-up of other files, and each call returns the
// same object.
#define QV_DEFINE_ENUM_NAMES(E, ROWS)                                                                        \
    const EnumTableView<EnumNames<E>::Storage>& EnumNames<E>::table() {                                      \
        static constexpr EnumTableView<Storage> view = viewOf(ROWS, kIsFlags);                               \
        return view;                                                                                         \
    }

// Each line pairs an enumeration with its rows, and the compiler can only check the storage type.
// Swapping two uint32_t tables would compile and give wrong names. A declared enumeration without
// a line here fails at link time once its table is used.
QV_DEFINE_ENUM_NAMES(Gravity, kGravity)
QV_DEFINE_ENUM_NAMES(Visibility, kVisibility)
QV_DEFINE_ENUM_NAMES(WidgetState, kWidgetState)
QV_DEFINE_ENUM_NAMES(TextAlign, kTextAlign)
QV_DEFINE_ENUM_NAMES(LayoutAxis, kLayoutAxis)
QV_DEFINE_ENUM_NAMES(CrossAxisSize, kCrossAxisSize)
QV_DEFINE_ENUM_NAMES(CrossAxisAlign, kCrossAxisAlign)
QV_DEFINE_ENUM_NAMES(MainAxisAlign, kMainAxisAlign)
QV_DEFINE_ENUM_NAMES(LayoutDistribution, kLayoutDistribution)
QV_DEFINE_ENUM_NAMES(LayoutOverflow, kLayoutOverflow)
QV_DEFINE_ENUM_NAMES(LayoutGapDrag, kLayoutGapDrag)
QV_DEFINE_ENUM_NAMES(FlexDirection, kFlexDirection)
QV_DEFINE_ENUM_NAMES(FlexWrap, kFlexWrap)
QV_DEFINE_ENUM_NAMES(FlexJustify, kFlexJustify)
QV_DEFINE_ENUM_NAMES(FlexAlignItems, kFlexAlignItems)
QV_DEFINE_ENUM_NAMES(FlexAlignContent, kFlexAlignContent)
QV_DEFINE_ENUM_NAMES(FlexAlignSelf, kFlexAlignSelf)
QV_DEFINE_ENUM_NAMES(GridAutoFlow, kGridAutoFlow)
QV_DEFINE_ENUM_NAMES(GridAlignItems, kGridAlignItems)
QV_DEFINE_ENUM_NAMES(GridAlignContent, kGridAlignContent)
QV_DEFINE_ENUM_NAMES(GridAlignSelf, kGridAlignSelf)
QV_DEFINE_ENUM_NAMES(WheelScrolling, kWheelScrolling)
QV_DEFINE_ENUM_NAMES(ScrollbarTrackClickMode, kScrollbarTrackClickMode)
QV_DEFINE_ENUM_NAMES(ScrollbarMode, kScrollbarMode)
QV_DEFINE_ENUM_NAMES(AlignContent, kAlignContent)
QV_DEFINE_ENUM_NAMES(AdaptContent, kAdaptContent)
QV_DEFINE_ENUM_NAMES(AdaptToContent, kAdaptToContent)
QV_DEFINE_ENUM_NAMES(TextDirection, kTextDirection)
QV_DEFINE_ENUM_NAMES(TextVertFit, kTextVertFit)
QV_DEFINE_ENUM_NAMES(TextEllipsisMode, kTextEllipsisMode)
QV_DEFINE_ENUM_NAMES(TextFormatType, kTextFormatType)
QV_DEFINE_ENUM_NAMES(WhiteSpaceVisibility, kWhiteSpaceVisibility)
QV_DEFINE_ENUM_NAMES(EditType, kEditType)
QV_DEFINE_ENUM_NAMES(CaretStyle, kCaretStyle)
QV_DEFINE_ENUM_NAMES(ItemSelectMode, kItemSelectMode)
QV_DEFINE_ENUM_NAMES(ListClickMode, kListClickMode)
QV_DEFINE_ENUM_NAMES(TreeClickMode, kTreeClickMode)
QV_DEFINE_ENUM_NAMES(ColumnSizing, kColumnSizing)
QV_DEFINE_ENUM_NAMES(ExpandRevealMode, kExpandRevealMode)
QV_DEFINE_ENUM_NAMES(ExpanderIndent, kExpanderIndent)
QV_DEFINE_ENUM_NAMES(RowAnimEffect, kRowAnimEffect)
QV_DEFINE_ENUM_NAMES(ItemCheckKind, kItemCheckKind)
QV_DEFINE_ENUM_NAMES(FileBrowserColumnVisibility, kFileBrowserColumnVisibility)
QV_DEFINE_ENUM_NAMES(Align, kAlign)
QV_DEFINE_ENUM_NAMES(TabOverflowMode, kTabOverflowMode)
QV_DEFINE_ENUM_NAMES(ContainerToggle, kContainerToggle)
QV_DEFINE_ENUM_NAMES(SpinButtonLayout, kSpinButtonLayout)
QV_DEFINE_ENUM_NAMES(ComboSearchMode, kComboSearchMode)
QV_DEFINE_ENUM_NAMES(EditPlacement, kEditPlacement)
QV_DEFINE_ENUM_NAMES(TooltipSide, kTooltipSide)
QV_DEFINE_ENUM_NAMES(TimeDisplayFormat, kTimeDisplayFormat)
QV_DEFINE_ENUM_NAMES(ImageFit, kImageFit)
QV_DEFINE_ENUM_NAMES(BlendMode, kBlendMode)
QV_DEFINE_ENUM_NAMES(ShapeType, kShapeType)
QV_DEFINE_ENUM_NAMES(ShapePaintOrder, kShapePaintOrder)
QV_DEFINE_ENUM_NAMES(ShapeFillType, kShapeFillType)
QV_DEFINE_ENUM_NAMES(ShapeStrokeType, kShapeStrokeType)
QV_DEFINE_ENUM_NAMES(jx::Easing, kEasing)

std::span<const EnumInfoEntry> allEnumInfos() {
// The name is the macro argument as spelled, so the last entry is called "jx::Easing", with its
// namespace.
#define QV_ENUM_ENTRY(E)                                                                                     \
    { #E, &enumInfo < E>() }
    // Filled on the first call, which also creates the enumInfo objects it points to. Later calls
    // reuse the same array.
    static const EnumInfoEntry entries[] = {
        QV_ENUM_ENTRY(Gravity),
        QV_ENUM_ENTRY(Visibility),
        QV_ENUM_ENTRY(WidgetState),
        QV_ENUM_ENTRY(TextAlign),
        QV_ENUM_ENTRY(LayoutAxis),
        QV_ENUM_ENTRY(CrossAxisSize),
        QV_ENUM_ENTRY(CrossAxisAlign),
        QV_ENUM_ENTRY(MainAxisAlign),
        QV_ENUM_ENTRY(LayoutDistribution),
        QV_ENUM_ENTRY(LayoutOverflow),
        QV_ENUM_ENTRY(LayoutGapDrag),
        QV_ENUM_ENTRY(FlexDirection),
        QV_ENUM_ENTRY(FlexWrap),
        QV_ENUM_ENTRY(FlexJustify),
        QV_ENUM_ENTRY(FlexAlignItems),
        QV_ENUM_ENTRY(FlexAlignContent),
        QV_ENUM_ENTRY(FlexAlignSelf),
        QV_ENUM_ENTRY(GridAutoFlow),
        QV_ENUM_ENTRY(GridAlignItems),
        QV_ENUM_ENTRY(GridAlignContent),
        QV_ENUM_ENTRY(GridAlignSelf),
        QV_ENUM_ENTRY(WheelScrolling),
        QV_ENUM_ENTRY(ScrollbarTrackClickMode),
        QV_ENUM_ENTRY(ScrollbarMode),
        QV_ENUM_ENTRY(AlignContent),
        QV_ENUM_ENTRY(AdaptContent),
        QV_ENUM_ENTRY(AdaptToContent),
        QV_ENUM_ENTRY(TextDirection),
        QV_ENUM_ENTRY(TextVertFit),
        QV_ENUM_ENTRY(TextEllipsisMode),
        QV_ENUM_ENTRY(TextFormatType),
        QV_ENUM_ENTRY(WhiteSpaceVisibility),
        QV_ENUM_ENTRY(EditType),
        QV_ENUM_ENTRY(CaretStyle),
        QV_ENUM_ENTRY(ItemSelectMode),
        QV_ENUM_ENTRY(ListClickMode),
        QV_ENUM_ENTRY(TreeClickMode),
        QV_ENUM_ENTRY(ColumnSizing),
        QV_ENUM_ENTRY(ExpandRevealMode),
        QV_ENUM_ENTRY(ExpanderIndent),
        QV_ENUM_ENTRY(RowAnimEffect),
        QV_ENUM_ENTRY(ItemCheckKind),
        QV_ENUM_ENTRY(FileBrowserColumnVisibility),
        QV_ENUM_ENTRY(Align),
        QV_ENUM_ENTRY(TabOverflowMode),
        QV_ENUM_ENTRY(ContainerToggle),
        QV_ENUM_ENTRY(SpinButtonLayout),
        QV_ENUM_ENTRY(ComboSearchMode),
        QV_ENUM_ENTRY(EditPlacement),
        QV_ENUM_ENTRY(TooltipSide),
        QV_ENUM_ENTRY(TimeDisplayFormat),
        QV_ENUM_ENTRY(ImageFit),
        QV_ENUM_ENTRY(BlendMode),
        QV_ENUM_ENTRY(ShapeType),
        QV_ENUM_ENTRY(ShapePaintOrder),
        QV_ENUM_ENTRY(ShapeFillType),
        QV_ENUM_ENTRY(ShapeStrokeType),
        QV_ENUM_ENTRY(jx::Easing),
    };
#undef QV_ENUM_ENTRY
    // The span takes its length from the array, and the array is static, so the result stays valid
    // after the return.
    return entries;
}

// Easing is not a flag set, so the text is read as one whole name: "Linear" gives 2. The fallback
// travels through the same 64-bit form as the result and is cast back with it.
jx::Easing easingFromName(jx::StringView text, jx::Easing fallback) {
    return static_cast<jx::Easing>(enumInfo<jx::Easing>().parseText(text, static_cast<int64_t>(fallback)));
}

} // namespace qv

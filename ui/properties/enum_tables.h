/*
 * Declares, for each enumeration, the EnumNames specialisation that VirtualEnumInfoT needs: its
 * storage type, whether it is a flag set, and access to its rows. The rows themselves are in
 * enum_tables.cpp, so changing a name there does not touch the users of this header. Code normally
 * goes through enumInfo<E>() for one known enumeration, or through allEnumInfos() to walk them
 * all.
 */
#pragma once
// The name tables of the framework's enumerations: the words resource text,
// property text and the property editors use for their values.
#include <cstdint>
#include <span>

#include "ui/properties/enum_info.h"
#include "ui/properties/enum_types.h"

// Must be used inside namespace qv, where the primary template lives, and before anything
// instantiates VirtualEnumInfoT<E>. The primary template has no definition, so an enumeration
// without such a line does not compile with enumInfo.
#define QV_DECLARE_ENUM_NAMES(E, S, FLAGS)                                                                   \
    template <> struct EnumNames<E> {                                                                        \
        using Storage = S;                                                                                   \
        static constexpr bool kIsFlags = FLAGS;                                                              \
        static const EnumTableView<S>& table();                                                              \
    };

namespace qv {

// The second argument decides how values are narrowed, widened and reported by valueKind: -1 comes
// back as 4294967295 from uint32_t storage, as 255 from uint8_t and as -1 from int32_t. The third
// selects flag-set reading and writing, so it is true only where the rows are bits that may be
// combined.
QV_DECLARE_ENUM_NAMES(Gravity, uint32_t, true)
QV_DECLARE_ENUM_NAMES(Visibility, uint32_t, false)
QV_DECLARE_ENUM_NAMES(WidgetState, uint32_t, true)
QV_DECLARE_ENUM_NAMES(TextAlign, uint32_t, false)
QV_DECLARE_ENUM_NAMES(LayoutAxis, uint32_t, false)
QV_DECLARE_ENUM_NAMES(CrossAxisSize, uint32_t, false)
QV_DECLARE_ENUM_NAMES(CrossAxisAlign, uint32_t, false)
QV_DECLARE_ENUM_NAMES(MainAxisAlign, uint32_t, false)
QV_DECLARE_ENUM_NAMES(LayoutDistribution, uint32_t, false)
QV_DECLARE_ENUM_NAMES(LayoutOverflow, uint32_t, false)
QV_DECLARE_ENUM_NAMES(LayoutGapDrag, uint32_t, false)
QV_DECLARE_ENUM_NAMES(FlexDirection, uint32_t, false)
QV_DECLARE_ENUM_NAMES(FlexWrap, uint32_t, false)
QV_DECLARE_ENUM_NAMES(FlexJustify, uint32_t, false)
QV_DECLARE_ENUM_NAMES(FlexAlignItems, uint32_t, false)
QV_DECLARE_ENUM_NAMES(FlexAlignContent, uint32_t, false)
QV_DECLARE_ENUM_NAMES(FlexAlignSelf, uint32_t, false)
QV_DECLARE_ENUM_NAMES(GridAutoFlow, uint32_t, false)
QV_DECLARE_ENUM_NAMES(GridAlignItems, uint32_t, false)
QV_DECLARE_ENUM_NAMES(GridAlignContent, uint32_t, false)
QV_DECLARE_ENUM_NAMES(GridAlignSelf, uint32_t, false)
QV_DECLARE_ENUM_NAMES(WheelScrolling, uint32_t, false)
QV_DECLARE_ENUM_NAMES(ScrollbarTrackClickMode, uint8_t, false)
QV_DECLARE_ENUM_NAMES(ScrollbarMode, int32_t, false)
QV_DECLARE_ENUM_NAMES(AlignContent, int32_t, false)
QV_DECLARE_ENUM_NAMES(AdaptContent, uint32_t, true)
QV_DECLARE_ENUM_NAMES(AdaptToContent, uint32_t, true)
QV_DECLARE_ENUM_NAMES(TextDirection, int32_t, false)
QV_DECLARE_ENUM_NAMES(TextVertFit, int32_t, false)
QV_DECLARE_ENUM_NAMES(TextEllipsisMode, uint8_t, false)
QV_DECLARE_ENUM_NAMES(TextFormatType, int32_t, false)
QV_DECLARE_ENUM_NAMES(WhiteSpaceVisibility, int32_t, false)
QV_DECLARE_ENUM_NAMES(EditType, int32_t, false)
QV_DECLARE_ENUM_NAMES(CaretStyle, int32_t, false)
QV_DECLARE_ENUM_NAMES(ItemSelectMode, int32_t, false)
QV_DECLARE_ENUM_NAMES(ListClickMode, int32_t, false)
QV_DECLARE_ENUM_NAMES(TreeClickMode, int32_t, false)
QV_DECLARE_ENUM_NAMES(ColumnSizing, int32_t, false)
QV_DECLARE_ENUM_NAMES(ExpandRevealMode, uint8_t, false)
QV_DECLARE_ENUM_NAMES(ExpanderIndent, uint8_t, false)
QV_DECLARE_ENUM_NAMES(RowAnimEffect, uint8_t, false)
QV_DECLARE_ENUM_NAMES(ItemCheckKind, uint32_t, false)
QV_DECLARE_ENUM_NAMES(FileBrowserColumnVisibility, uint32_t, true)
QV_DECLARE_ENUM_NAMES(Align, uint32_t, false)
QV_DECLARE_ENUM_NAMES(TabOverflowMode, uint8_t, false)
QV_DECLARE_ENUM_NAMES(ContainerToggle, int32_t, false)
QV_DECLARE_ENUM_NAMES(SpinButtonLayout, int32_t, false)
QV_DECLARE_ENUM_NAMES(ComboSearchMode, int32_t, false)
QV_DECLARE_ENUM_NAMES(EditPlacement, int32_t, false)
QV_DECLARE_ENUM_NAMES(TooltipSide, uint8_t, false)
QV_DECLARE_ENUM_NAMES(TimeDisplayFormat, int32_t, false)
QV_DECLARE_ENUM_NAMES(ImageFit, int32_t, false)
QV_DECLARE_ENUM_NAMES(BlendMode, uint32_t, false)
QV_DECLARE_ENUM_NAMES(ShapeType, int32_t, false)
QV_DECLARE_ENUM_NAMES(ShapePaintOrder, int32_t, false)
QV_DECLARE_ENUM_NAMES(ShapeFillType, int32_t, false)
QV_DECLARE_ENUM_NAMES(ShapeStrokeType, int32_t, false)
// Stored as 8 bits by the curves, named as a 32-bit enumeration.
QV_DECLARE_ENUM_NAMES(jx::Easing, uint32_t, false)

// Every enumeration above, for tools that list them.
struct EnumInfoEntry {
    // Points to a string literal, so it needs no release.
    const char* typeName;
    // Not owned by the entry. It is the same shared constant object that enumInfo<E>() returns.
    const VirtualEnumInfoI* info;
};
// The view refers to one static array, so callers may keep it and need not copy the entries.
std::span<const EnumInfoEntry> allEnumInfos();

// parseText of jx::Easing as a free function (the resource readers' form).
jx::Easing easingFromName(jx::StringView text, jx::Easing fallback);

} // namespace qv

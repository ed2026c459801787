// The edit field's property table, its resource-text reader, its setters
// and its registration with the widget factory.
#include <algorithm>

#include "base/node_tree.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/text/edit_field.h"

namespace qv {

namespace {

// Typed accessors that give the enumerated settings their enum types.
WhiteSpaceVisibility getWhitespace(const QVEditFieldCustom* f) {
    // PropertyDetailT takes its types from the setter and getter through decltype. Passing these
    // free functions instead of the int32_t members is what gives the table an enum-typed
    // property.
    return WhiteSpaceVisibility(f->getWhitespaceMode());
}
void setWhitespace(QVEditFieldCustom* f, WhiteSpaceVisibility v) {
    f->setWhitespaceMode(int32_t(v));
}
EditType getType(const QVEditFieldCustom* f) {
    return EditType(f->getEditType());
}
void setType(QVEditFieldCustom* f, EditType v) {
    f->setEditType(int32_t(v));
}

// Returns the same object it was given, so one expression can name a property and pass its address
// to addProperty.
template <class P> P& describe(P& p, const char* name, const char* description) {
    p.setDisplayName(jx::ImmutableString(name));
    p.setDescription(jx::ImmutableString(description));
    return p;
}

// Declares the property as a function-local static. The table receives its address, so the object
// has to outlive the call that fills the table.
#define EDIT_FIELD_PROPERTY(var, key, setter, getter)                                                        \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVEditFieldCustom")
// Expands to a declaration and a separate addProperty call, and expects a local called table. Use
// it only as a full statement inside a block, never as the body of an unbraced if, and give each
// use its own variable name.
#define EDIT_FIELD_BOOL(var, key, name, description, setter, getter)                                         \
    EDIT_FIELD_PROPERTY(var, key, setter, getter);                                                           \
    table.addProperty(&describe(var, name, description))

using F = QVEditFieldCustom;

// The keys here are the same strings that QVEditField::onInflate reads from resource text. A
// renamed or added key has to be changed in both places, or the property and the resource
// attribute drift apart.
void fillTable(PropertyTable& table) {
    table.setCategory(PropertyTable::kCategoryText);
    EDIT_FIELD_BOOL(multi, "multiline", "Multi-Line", "Allow multiple lines. Also toggles wrapping.",
                    &F::setMultiline, &F::getMultiline);
    EDIT_FIELD_BOOL(hide, "hide-scrollbar", "Hide Scrollbar", "Always hide the scrollbar.",
                    &F::setHideScrollbar, &F::getHideScrollbar);
    EDIT_FIELD_BOOL(zoom, "wheel-zoom", "Mouse Wheel Zoom", "Zoom font size with the mouse wheel.",
                    &F::setWheelZoom, &F::getWheelZoom);
    EDIT_FIELD_BOOL(menu, "no-menu", "No Context Menu", "Disable the right-click context menu.",
                    &F::setNoMenu, &F::getNoMenu);
    EDIT_FIELD_BOOL(clear, "clear-button", "Clear Button",
                    "Show a button that clears the text while there is any.", &F::setClearButton,
                    &F::getClearButton);
    EDIT_FIELD_BOOL(styling, "styling", "Styling", "Enable text styling support.", &F::setStyling,
                    &F::getStyling);
    EDIT_FIELD_BOOL(
        readOnly, "readonly", "Read Only",
        "Read only mode. Editing is disabled and caret is hidden, but text can still be selected and "
        "copied.",
        &F::setReadOnly, &F::getReadOnly);
    EDIT_FIELD_BOOL(wrap, "wrap", "Text Wrap", "Wrap text when multiline is enabled.", &F::setWrap,
                    &F::getWrap);
    // The enum properties go through the free accessors above, while the other entries name member
    // functions of the field directly.
    EDIT_FIELD_PROPERTY(whitespace, "whitespace", &setWhitespace, &getWhitespace);
    table.addProperty(&describe(whitespace, "Whitespace", "Whitespace character display mode."));
    EDIT_FIELD_BOOL(adapt, "adapt-to-content", "Adapt to Content Size",
                    "Preferred size adapts to the content size.", &F::setAdaptToContent,
                    &F::getAdaptToContent);
    EDIT_FIELD_BOOL(
        tight, "tight-wrap", "Tight Wrap",
        "Preferred width tracks actual wrapped content width instead of stretching to the available "
        "width.",
        &F::setTightWrap, &F::getTightWrap);
    EDIT_FIELD_BOOL(focusAll, "focus-select-all", "Focus Select All", "Select all text when focused.",
                    &F::setFocusSelectAll, &F::getFocusSelectAll);
    EDIT_FIELD_BOOL(fade, "overflow-fadeout", "Paint Fadeout", "Paint a fadeout when text overflows.",
                    &F::setOverflowFadeout, &F::getOverflowFadeout);
    EDIT_FIELD_PROPERTY(virtualWidth, "virtual-width", &F::setVirtualWidth, &F::getVirtualWidth);
    table.addProperty(&describe(virtualWidth, "Virtual Width",
                                "Virtual width used for text layout when adapt-to-content and wrapping are "
                                "enabled."));
    virtualWidth.setHints(0x10);
    EDIT_FIELD_PROPERTY(placeholder, "placeholder", &F::setPlaceholder, &F::getPlaceholder);
    table.addProperty(&describe(placeholder, "Placeholder Text", "Placeholder text shown when empty."));
    EDIT_FIELD_PROPERTY(type, "type", &setType, &getType);
    table.addProperty(&describe(type, "Edit Type", "Content type hint for virtual keyboards."));
    EDIT_FIELD_PROPERTY(spacing, "line-spacing", &F::setLineSpacing, &F::getLineSpacing);
    table.addProperty(
        &describe(spacing, "Line Spacing", "Additional line spacing as a fraction of line height."));
    EDIT_FIELD_BOOL(area, "use-select-area", "Use Text Select Area",
                    "Use a text select area from the widget hierarchy.", &F::setUseSelectArea,
                    &F::getUseSelectArea);
    // Static for the same reason as the properties: the table is handed its address. The name
    // "layout" is also the child node that onInflate looks up.
    static auto layoutTarget = makeInflateTarget("layout", &F::innerLayout, 0);
    table.addInflateTarget(&layoutTarget);
}

#undef EDIT_FIELD_BOOL
#undef EDIT_FIELD_PROPERTY

// An enumeration attribute by its exact name; the current value otherwise.
template <class E> int32_t readEnum(QVNode* node, const char* key, int32_t current, jx::Logger& logger) {
    // The current value is passed in as the one to keep, and the name table is chosen by the enum
    // type E. The call must therefore name E explicitly, as it can't be deduced from the
    // arguments.
    return readEnumAttribute<int32_t>(node, key, current, EnumNames<E>::table(), logger);
}

} // namespace

// The table is built on top of the general widget table and is shared by every caller. Filling
// sits behind a static guard because a second run would add the same static property objects
// again. The lambda needs no capture, since the table is itself static.
PropertyTable* editFieldPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] { fillTable(table); });
    return &table;
}

// ---- QVEditField -----------------------------------------------------------------------------

PropertyTable* QVEditField::getProperties() {
    return editFieldPropertyTable();
}

// Writes the type id into the caller's variable and also returns it, so the call can be used
// inside an expression.
QVID QVEditField::getCssTypeId(QVID& out) {
    out = QVID("QVEditField");
    return out;
}

jx::ImmutableString& QVEditField::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVEditField");
    return out;
}

// Applies the field's own attributes through the public setters, so their side effects run here as
// well: a clear button is created, bars are shown or hidden, CSS classes are swapped. The base
// class reads its attributes last. Without a node or a logger there is nothing to read from, and
// the base class alone handles the call.
void QVEditField::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    // Each default is the current value, so an absent key changes nothing.
    setWheelZoom(node->readBool("wheel-zoom", getWheelZoom(), logger));
    setMultiline(node->readBool("multiline", getMultiline(), logger));
    setHideScrollbar(node->readBool("hide-scrollbar", getHideScrollbar(), logger));
    setStyling(node->readBool("styling", getStyling(), logger));
    setReadOnly(node->readBool("readonly", getReadOnly(), logger));
    setWrap(node->readBool("wrap", getWrap(), logger));
    setNoMenu(node->readBool("no-menu", getNoMenu(), logger));
    setClearButton(node->readBool("clear-button", getClearButton(), logger));
    setWhitespaceMode(readEnum<WhiteSpaceVisibility>(node, "whitespace", getWhitespaceMode(), logger));
    setAdaptToContent(node->readBool("adapt-to-content", getAdaptToContent(), logger));
    setTightWrap(node->readBool("tight-wrap", getTightWrap(), logger));
    setFocusSelectAll(node->readBool("focus-select-all", getFocusSelectAll(), logger));
    setOverflowFadeout(node->readBool("overflow-fadeout", getOverflowFadeout(), logger));
    setLineSpacing(node->readFloat("line-spacing", getLineSpacing(), logger));
    setUseSelectArea(node->readBool("use-select-area", getUseSelectArea(), logger));
    setEditType(readEnum<EditType>(node, "type", getEditType(), logger));
    bool present = false;
    // The width is fetched as text because it is a length to be parsed, not a plain number. The
    // present flag separates a missing attribute from one that was written.
    const jx::ImmutableString width = reader_detail::attributeText(node, "virtual-width", logger, present);
    if (present) setVirtualWidth(parseLengthText(width.view(), getVirtualWidth()));
    // An empty string counts as absent here, so resource text can set or replace a placeholder but
    // can't clear one.
    const jx::ImmutableString text = node->readString("placeholder", logger);
    if (!text.empty()) setPlaceholder(text);
    if (QVNode* layoutNode = node->getNodeByPath("layout")) {
        // The inner layout reads its own attributes; no widgets come from the node's children.
        ResourceNode sub;
        sub.reader = info->reader;
        sub.logger = info->logger;
        // The layout is a member of the field rather than a widget created from the node, so its
        // existing parent is passed as the target. The structure lives on the stack and is valid
        // only during this call.
        sub.target = innerLayout.parent;
        sub.node = layoutNode;
        innerLayout.onInflate(&sub);
    }
    QVWidget::onInflate(info);
}

// ---- setters: each does nothing when the value is unchanged ----------------------------------------

void QVEditFieldCustom::setMultiline(bool on) {
    if (getMultiline() == on) return;
    document.setMultiline(on);
    updateScrollbars(on);
    fullRelayout();
}

void QVEditFieldCustom::setHideScrollbar(bool on) {
    if (uint8_t(on) == hideScrollbar) return;
    // The flag has to be stored before the call, because updateScrollbars reads it to choose the
    // bar's visibility.
    hideScrollbar = on;
    updateScrollbars(getMultiline());
}

// The button exists only while the option is on. It is a child of the inner layout, so adding or
// removing it changes the room left for the text, which is why both branches end in
// updateViewLayout.
void QVEditFieldCustom::setClearButton(bool on) {
    if (uint8_t(on) == clearButton) return;
    if (on) {
        auto* button = new QVWidget();
        button->addClass(QVID("clear-btn"));
        button->setId(QVID("QVEditField.clear"));
        // Without the focusable flag the button can't take the keyboard focus away from the field.
        button->flags &= ~uint32_t(kFocusable);
        innerLayout.insertChild(button, 0, nullptr, 0);
        clearButton = 1;
        updateClearButton();
    } else {
        if (QVWidget* button = findClearButton()) {
            // Removing the child only detaches it. The field created the button, so it also
            // deletes it.
            innerLayout.removeChild(button, 0);
            delete button;
        }
        clearButton = 0;
    }
    updateViewLayout();
}

// The caret stops blinking in a read-only field and starts again only if the field has the focus
// at that moment. While the mode is on, isCaretInView answers false, so scrolling can't restart
// the blinking either.
void QVEditFieldCustom::setReadOnly(bool on) {
    if (getReadOnly() == on) return;
    document.setReadOnly(on);
    updateClearButton();
    if (on)
        stopCaretBlink();
    else if (getFocusedWidget() == this)
        startCaretBlink();
    QVWidget::invalidate();
    scrollRoot.invalidate();
}

void QVEditFieldCustom::setWrap(bool on) {
    if (getWrap() == on) return;
    document.setWrap(on);
    // Wrapping affects the preferred size only when the field adapts to its content. Otherwise
    // that size comes from the line height and padding alone.
    if (getAdaptToContent()) fullRelayout();
}

void QVEditFieldCustom::setAdaptToContent(bool on) {
    if (getAdaptToContent() == on) return;
    document.setAdaptToContent(on);
    fullRelayout();
    // An adapting field has no vertical bar, so the bar's visibility is worked out again after the
    // document has taken the new mode.
    updateScrollbars(getMultiline());
}

void QVEditFieldCustom::setTightWrap(bool on) {
    if (uint8_t(on) == tightWrap) return;
    tightWrap = on;
    fullRelayout();
}

void QVEditFieldCustom::setVirtualWidth(int32_t width) {
    if (width == virtualWidth) return;
    virtualWidth = width;
    // The width is used only when an adapting, wrapping field is measured without a width limit,
    // so in other modes storing it is enough.
    if (getAdaptToContent() && getWrap()) fullRelayout();
}

// A repaint is enough, because the placeholder has no part in the measured size of the document.
void QVEditFieldCustom::setPlaceholder(const jx::ImmutableString& text) {
    placeholder.setText(text);
    scrollRoot.invalidate();
}

// The old CSS class is looked up from editType, so it must be removed before the new type is
// stored. A type may have no class name, in which case that step is skipped.
void QVEditFieldCustom::setEditType(int32_t type) {
    if (type == editType) return;
    if (const char* old = editTypeClassName(editType)) removeClass(QVID(old));
    if (const char* now = editTypeClassName(type)) addClass(QVID(now));
    editType = type;
    // A password takes no part in a cross-widget selection: its text must
    // never reach a shared copy.
    if (isPassword()) leaveArea();
    document.setPassword(isPassword());
    QVWidget::invalidate();
    scrollRoot.invalidate();
}

// Switching on only stores the flag here, while switching off leaves the current area at once.
void QVEditFieldCustom::setUseSelectArea(bool on) {
    if (uint8_t(on) == useSelectArea) return;
    useSelectArea = on;
    if (!on) leaveArea();
}

void QVEditFieldCustom::setInlineWidgets(bool on) {
    if (uint8_t(on) == inlineWidgets) return;
    inlineWidgets = on;
    // The flag decides in EditFieldContentFactory::createContent whether a tag becomes a widget.
    // It has to be set before this relayout for existing text to follow the new setting.
    document.relayout(true);
    fullRelayout();
}

// Can be called repeatedly: once a factory is found under this name, later calls return without
// registering again.
void registerEditFieldClass(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVEditField")) return;
    registry.registerClass<QVEditField>("QVEditField", 1);
}

} // namespace qv

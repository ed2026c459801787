/*
 * Builds a code editor on top of the multi-line edit field by linking highlighters and gutter
 * decorators into the document's lists, adding a find bar as a child and feeding a completion
 * controller. Whether a feature is on is not stored apart: being linked in the list is the state.
 * Keys and characters pass through the completion controller first while it is active, then go to
 * the edit field, and text changes are reported back to the controller. Colours are read from
 * custom style properties when the style changes. The document belongs to a base class and
 * outlives the editor's members, so whatever was linked must be unlinked in the destructor.
 */
#include "devtools/text_editor/text_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/node_tree.h"
#include "devtools/text_editor/search_box.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/filebrowser/extra_widget_classes.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/style/computed_style.h"

namespace qv {

namespace {

// These hold colours but are read with getStyleLength, whose second argument is the value kept
// when the sheet gives no usable colour.
constexpr const char* kLineBand = "--text-editor-line-highlight-background";
constexpr const char* kGuide = "--text-editor-indent-guide-foreground";
constexpr const char* kNumber = "--text-editor-line-number-foreground";
constexpr const char* kActiveNumber = "--text-editor-line-number-active-foreground";
constexpr const char* kWhitespace = "--text-editor-tag-whitespace";
constexpr const char* kCaret = "--text-editor-caret";
constexpr const char* kGutter = "--text-editor-gutter-background";

// The index is the CaretStyle value, so "block" at index 2 sets style 2. A new style needs its
// name at the matching place here, a wider range check in setCaretStyle and a higher loop bound in
// onInflate.
constexpr const char* kCaretStyleNames[] = {"none", "line", "block", "block-outline"};
// PageUp and PageDown move the completion's selection by this many rows.
constexpr int32_t kCompletionPage = 8;

// Returns the property it was given, so that the call can stand inside addProperty.
template <class P, class V> P& describe(P& p, const char* name, const char* description, V defaultValue) {
    p.setDisplayName(jx::ImmutableString(name));
    p.setDescription(jx::ImmutableString(description));
    p.setDefaultValue(defaultValue);
    return p;
}

// Declares a function-local static, because the table keeps the property's address and the object
// has to outlive fillTable.
#define TEXT_EDITOR_PROPERTY(var, key, setter, getter)                                                       \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVTextEditor")

using E = QVTextEditor;

// The order of the calls is the order in the table, after the edit field's entries.
void fillTable(PropertyTable& table) {
    TEXT_EDITOR_PROPERTY(band, "line-highlight", &E::setLineHighlight, &E::getLineHighlight);
    table.addProperty(&describe(band, "Line Highlight", "Set whether the current line is highlighted", true));
    TEXT_EDITOR_PROPERTY(guides, "indent-guides", &E::setIndentGuides, &E::getIndentGuides);
    table.addProperty(&describe(guides, "Indent Guides", "Set whether indentation guides are shown", true));
    TEXT_EDITOR_PROPERTY(caret, "caret-style", &E::setCaretStyle, &E::getCaretStyle);
    table.addProperty(&describe(caret, "Caret Style", "Set how the style of the caret", CaretStyle::Line));
    TEXT_EDITOR_PROPERTY(numbers, "line-numbers", &E::setLineNumbers, &E::getLineNumbers);
    table.addProperty(&describe(numbers, "Line Numbers", "Set whether line numbers are shown", true));
}

#undef TEXT_EDITOR_PROPERTY

} // namespace

// The table starts from the edit field's and is filled on the first call only; later calls return
// the same pointer, so addresses of entries may be kept.
PropertyTable* textEditorPropertyTable() {
    static PropertyTable table(editFieldPropertyTable());
    static TableFillOnce filled;
    filled.run([] { fillTable(table); });
    return &table;
}

void registerTextEditorClass(WidgetFactoryRegistry& registry) {
    // Makes a repeated registration harmless: the factory already there stays.
    if (registry.findFactory("QVTextEditor")) return;
    registry.registerClass<QVTextEditor>("QVTextEditor", 1);
}

void installTextEditorClass() {
    // Nothing is registered yet at this point; the queued function runs when the framework
    // registers its extra classes.
    addExtraWidgetRegistration(ExtraWidgetClassPlace::TextEditor, &registerTextEditorClass);
}

// ---- construction -----------------------------------------------------------------------------

QVTextEditor::QVTextEditor() {
    setMultiline(true);
    setWheelZoom(true);
    // A child of the scrolled root, so the anchor lies in the same space as the text and the
    // caret.
    scrollRoot.insertChild(&caretAnchor, 0, nullptr, 0);
    // The anchor lends only its rectangle to the popup. It must not take focus or input from the
    // text it lies over, hence the flags and the hidden state.
    caretAnchor.flags &= ~uint32_t(kFocusable);
    caretAnchor.flags |= kIgnoreInput;
    caretAnchor.setVisibility(kInvisible);

    search = new SearchBox(this);
    search->setGravity(kGravityLeft | kGravityRight);
    insertChild(search, 0, nullptr, 0);
    // The drawer starts closed, so the first "find" has something to open.
    if (search->toggle) search->toggle->setValue(0);
    search->setVisibility(kInvisible);

    // The setters compare with the linked state, which is off in a new object, so these calls
    // really add the highlighters.
    setLineHighlight(true);
    setIndentGuides(true);
    setOverflowFadeout(true);
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    // Scaled before the next call links the padding, so that it enters the gutter with its final
    // width: 30 pixels at a scale of 1.5.
    gutterPadding.pixels = scaled(20);
    setLineNumbers(true);
}

QVTextEditor::~QVTextEditor() {
    // Completion is shut down first, while the document, the popup and the providers are all still
    // there to be used.
    completion.close();
    // The controller holds plain pointers to the providers, so each is taken out before clear()
    // frees them.
    for (const auto& p : providers) completion.removeProvider(p.get());
    providers.clear();
    completion.setDocument(nullptr);
    completion.setView(nullptr);
    view.hide();
    view.setAnchor(nullptr);
    // The decorators are members of the editor and die before the base's document, whose lists
    // would otherwise keep links to destroyed objects. Each is checked first, since a feature may
    // be switched off.
    if (lineNumbers.isLinked()) document.removeGutterDecorator(&lineNumbers);
    if (gutterPadding.isLinked()) document.removeGutterDecorator(&gutterPadding);
    if (lineHighlighter.isLinked()) document.removeSyntaxHighlighter(&lineHighlighter);
    if (indentGuides.isLinked()) document.removeSyntaxHighlighter(&indentGuides);
    if (search && search->state.highlighter.isLinked())
        document.removeSyntaxHighlighter(&search->state.highlighter);
    // The box is a child: the widget base deletes it; it must not reach
    // back into an editor that is going.
    if (search) search->state.editor = nullptr, search->editor = nullptr;
    completionDoc.attach(nullptr);
}

int32_t QVTextEditor::scaled(int32_t design) const {
    // Rounds to the nearest pixel, halves away from zero: 6 at a scale of 1.25 is 7.5 and gives 8.
    return int32_t(std::lround(double(design) * getScale()));
}

// ---- type and table ---------------------------------------------------------------------------

PropertyTable* QVTextEditor::getProperties() {
    // One table serves all editors; it holds no state of a single widget.
    return textEditorPropertyTable();
}

QVID QVTextEditor::getCssTypeId(QVID& out) {
    out = QVID("QVTextEditor");
    return out;
}

jx::ImmutableString& QVTextEditor::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVTextEditor");
    return out;
}

// ---- the display features ---------------------------------------------------------------------

void QVTextEditor::setLineHighlight(bool on) {
    // Guards the list as well: without it a second call with true would add an object that is
    // already linked.
    if (on == getLineHighlight()) return;
    // The true puts the band at the front of the list, ahead of the guides, whichever is switched
    // on first.
    on ? document.addSyntaxHighlighter(&lineHighlighter, true)
       : document.removeSyntaxHighlighter(&lineHighlighter);
}

void QVTextEditor::setIndentGuides(bool on) {
    if (on == getIndentGuides()) return;
    // Added at the back, so the guides stay behind the band in the list.
    on ? document.addSyntaxHighlighter(&indentGuides, false)
       : document.removeSyntaxHighlighter(&indentGuides);
}

void QVTextEditor::setLineNumbers(bool on) {
    // Only the numbers' link is the state; the padding follows it and is checked on its own below.
    if (on == getLineNumbers()) return;
    if (on) {
        // Numbers go to the front and padding to the back, so decorators added by others end up
        // between them.
        document.addGutterDecorator(&lineNumbers, true);
        if (!gutterPadding.isLinked()) document.addGutterDecorator(&gutterPadding, false);
    } else {
        document.removeGutterDecorator(&lineNumbers);
        if (gutterPadding.isLinked()) document.removeGutterDecorator(&gutterPadding);
    }
    // The gutter's width shifts where the text begins, so everything is laid out again and not
    // just repainted.
    fullRelayout();
}

void QVTextEditor::setCaretStyle(CaretStyle style) {
    const int32_t value = int32_t(style);
    // Values outside 0 to 3, possible through a cast, are ignored, and so is the current style,
    // which saves the repaint.
    if (value < 0 || value > 3 || value == document.caretStyle) return;
    document.caretStyle = value;
    document.caretColour = getStyleLength(kCaret, document.caretColour);
    document.updateCaretPosition();
    scrollRoot.invalidate();
}

// ---- resource text and style ------------------------------------------------------------------

void QVTextEditor::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode* node = info->node;
        jx::Logger& logger = *info->logger;
        // The current state is the fallback, so an attribute that is not given leaves the feature
        // as the constructor set it.
        setLineHighlight(node->readBool("line-highlight", getLineHighlight(), logger));
        setIndentGuides(node->readBool("indent-guides", getIndentGuides(), logger));
        setLineNumbers(node->readBool("line-numbers", getLineNumbers(), logger));
        bool present = false;
        const jx::ImmutableString style = reader_detail::attributeText(node, "caret-style", logger, present);
        // The match is exact and case-sensitive. For "BLOCK" no entry fits, the setter is not
        // called and the style stays; without the attribute the loop does not run at all.
        for (int32_t i = 0; present && i < 4; ++i)
            if (style.sv() == kCaretStyleNames[i]) setCaretStyle(CaretStyle(i));
    }
    // Runs even when there is no node or logger, so the edit field can handle that case itself.
    QVEditField::onInflate(info);
}

bool QVTextEditor::onComputedStyleChanged(const css::ComputedStyle* style) {
    // The base goes first, so that the editor's colours are written last and win over what it
    // sets.
    const bool result = QVEditField::onComputedStyleChanged(style);
    lineHighlighter.colour = getStyleLength(kLineBand, lineHighlighter.colour);
    indentGuides.colour = getStyleLength(kGuide, indentGuides.colour);
    lineNumbers.colour = getStyleLength(kNumber, lineNumbers.colour);
    lineNumbers.activeColour = getStyleLength(kActiveNumber, lineNumbers.activeColour);
    document.whitespaceColour = getStyleLength(kWhitespace, document.whitespaceColour);
    // The edit field takes its caret and selection colours from the style at
    // its next paint; they are taken here, so the caret property wins.
    const uint32_t styled = style && style->caretColor ? style->caretColor : findInheritedStyleColor(79);
    // The caret property comes first, then the style's own or inherited caret colour, then the
    // colour already in use. Zero counts as not given.
    document.caretColour = getStyleLength(kCaret, styled ? styled : document.caretColour);
    document.selectionColour = getStyleLength("--edit-selection-bg", document.selectionColour);
    styleColoursCached = 1;
    return result;
}

void QVTextEditor::paintGutterBackground(QVWidget*, const jx::Rect& gutter) {
    // Looked up on each call and not kept in a field, so onComputedStyleChanged has nothing to
    // refresh for it.
    fillRect(nullptr, gutter, getStyleLength(kGutter, kDefaultGutterBackground));
}

// ---- events and keys --------------------------------------------------------------------------

bool QVTextEditor::onEvent(WidgetEvent& e) {
    // The popup gets the event before anything else, so that a click on one of its rows is not
    // also treated as a click in the text.
    if (view.handleClick(e)) return true;
    if (e.type == kEventShortcut && e.refId == QVID("find").value && search) {
        search->setVisibility(kVisible);
        // The rectangle is worked out on every "find", not just on resize, because the height
        // comes from the box's current layout.
        placeSearchBox();
        search->open(true);
        return true;
    }
    // Taken only while the bar is shown and open. Otherwise the shortcut goes on to the edit
    // field, so a second "close" in a row is no longer the editor's.
    if (e.type == kEventShortcut && e.refId == QVID("close").value && search &&
        search->getVisibility() == kVisible && search->opacity > 0 && search->isOpen()) {
        search->open(false);
        return true;
    }
    return QVEditFieldCustom::onEvent(e);
}

bool QVTextEditor::handleKey(int32_t code, int32_t modifiers, int32_t character) {
    if (completion.isActive()) {
        switch (code) {
        case key::kEsc:
            completion.close();
            return true;
        case kKeyEnter:
        case kKeyTab:
            // When nothing was accepted the key is not swallowed but goes on to the edit field.
            if (completion.accept()) return true;
            break;
        case kKeyUp:
        case kKeyDown:
            completion.moveSelection(code == kKeyUp ? -1 : 1);
            return true;
        case kKeyPageUp:
        case kKeyPageDown: {
            const int32_t last = completion.candidates().visibleCount() - 1;
            const int32_t step = code == kKeyPageUp ? -kCompletionPage : kCompletionPage;
            // Stops at the ends: with 20 rows and row 15 selected, a page down asks for 23 and
            // gets 19. With no rows last is -1, and the max keeps the upper bound at 0, since
            // clamp needs its bounds in order.
            completion.selectIndex(std::clamp(completion.selected() + step, 0, std::max(last, 0)));
            return true;
        }
        case kKeyLeft:
        case kKeyRight:
        case kKeyHome:
        case kKeyEnd:
            // These keys move the caret away from the word being completed, so the popup closes
            // and the field still gets the key.
            completion.close();
            break;
        default:
            break;
        }
    }
    if (code == key::kSpace && (modifiers & (kModCtrl | kModWin))) {
        // The cache is dropped first so that completion starts from the current text. The key is
        // taken even with no completion attached, so no space is typed.
        completionDoc.resetCache();
        if (completionAttached) completion.invoke();
        return true;
    }
    const bool handled = QVEditFieldCustom::handleKey(code, modifiers, character);
    document.updateCaretPosition();
    // These two change the text without passing through insertCharacter, so the controller has to
    // be told here.
    if (code == kKeyBackspace || code == kKeyDelete) afterTextChange();
    return handled;
}

bool QVTextEditor::insertCharacter(int32_t codePoint, int32_t modifiers) {
    // Offered before the field inserts it, while the text does not yet contain the character. The
    // range keeps the cast to a byte exact; a code point such as 233 skips this step.
    if (codePoint >= 1 && codePoint <= 127 && completion.isActive())
        completion.commitCharacter(uint8_t(codePoint));
    const bool handled = QVEditFieldCustom::insertCharacter(codePoint, modifiers);
    afterTextChange();
    return handled;
}

void QVTextEditor::afterTextChange() {
    // Must come before the notification, or the controller would complete against the text as it
    // was before the change.
    completionDoc.resetCache();
    if (completionAttached) completion.onTextChanged();
}

// ---- placement --------------------------------------------------------------------------------

void QVTextEditor::onResized(WidgetSize oldSize) {
    // The base has to run first, as the placement below uses the content rectangle for the new
    // size.
    QVEditField::onResized(oldSize);
    placeSearchBox();
}

void QVTextEditor::placeSearchBox() {
    // The pointer is null until the constructor has made the box, and a placement asked for
    // earlier does nothing.
    if (!search) return;
    const jx::Rect content = getContentRect();
    // Full width at the top: a content rectangle of 10, 5, 400, 300 and a layout height of 32 give
    // 10, 5, 400, 32.
    search->setRectInMargins({content.x, content.y, content.width, search->layoutSize().height});
}

// ---- completion -------------------------------------------------------------------------------

void QVTextEditor::attachCompletion() {
    // The flag is never reset, so a second call changes nothing.
    if (completionAttached) return;
    completionAttached = true;
    completionDoc.attach(&document);
    completion.setDocument(&completionDoc);
    view.setAnchor(this);
    // A click first selects its row, because accept() works on the current selection. Capturing
    // this is sound since the view is a member of the editor.
    view.setChoiceCallback([this](int32_t row) {
        completion.selectIndex(row);
        completion.accept();
    });
    // The view is handed over last, when its anchor and callback are already set.
    completion.setView(&view);
}

void QVTextEditor::addCompletionProvider(std::unique_ptr<CompletionProvider> provider, int32_t group) {
    if (!provider) return;
    // The controller gets the plain pointer while the list below keeps ownership; moving the
    // unique_ptr does not change the object's address.
    completion.addProvider(provider.get(), group);
    providers.push_back(std::move(provider));
}

CompletionViewStyle QVTextEditor::viewStyle() {
    CompletionViewStyle style;
    // The popup's labels take the editor's own font; the other fields keep their defaults.
    style.labelFont = resolvedFont;
    return style;
}

int32_t QVTextEditor::availableWidth() {
    QVWidget* root = getContentRoot();
    // Gives 0 while the editor has no content root.
    return root ? root->getContentRect().width : 0;
}

void QVTextEditor::updateAnchor() {
    // The coordinates below come from the document, so they are brought up to date first.
    document.updateCaretPosition();
    const int32_t above = scaled(6), below = scaled(4);
    const jx::Rect content = getContentRect();
    // From the left: padding, gutter, then the caret within the text. With 4, 46 and 30 the anchor
    // starts at 80.
    const int32_t x = document.padding.left + document.gutterWidth + document.caretX;
    // Starts a little above the caret and ends a little below it. At scale 1, with top padding 2,
    // caretY 40 and a caret 18 high, it runs from 36 for 28 pixels to 64, 4 below the caret's end
    // at 60.
    const int32_t y = document.padding.top + document.caretY - above;
    // The width is 250 design pixels but no more than the content, so a 180 pixel wide editor
    // gives 180.
    caretAnchor.setRectInMargins(
        {x, y, std::min(scaled(250), content.width), document.caretHeight + above + below});
}

} // namespace qv

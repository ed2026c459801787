#pragma once
// QVTextEditor: the framework's code and text editing widget. A multi-line
// edit field with the caret line band, tab indentation guides, a line
// number gutter, a choice of caret styles, a find bar opened by the "find"
// shortcut and a completion pipeline (document adapter, controller and
// popup) to which it forwards keys and typed characters. Every colour comes
// from a custom CSS property, so a style sheet themes it without code:
//   --text-editor-line-highlight-background   the caret line band
//   --text-editor-indent-guide-foreground     the guides
//   --text-editor-line-number-foreground      the numbers
//   --text-editor-line-number-active-foreground  the caret line's number
//   --text-editor-tag-whitespace              visible whitespace markers
//   --text-editor-caret                       the caret
//   --text-editor-gutter-background           the gutter (read at every paint)
// The find bar reads its own three (search_box.h). UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "devtools/text_editor/completion_controller.h"
#include "devtools/text_editor/completion_model.h"
#include "devtools/text_editor/completion_view.h"
#include "devtools/text_editor/decorators.h"
#include "ui/properties/enum_types.h"
#include "ui/text/edit_field.h"

namespace qv {

class SearchBox;
class WidgetFactoryRegistry;

class QVTextEditor : public QVEditField, public ICompletionAnchor {
    QVOBJECT(QVTextEditor, QVEditField)

public:
    // The gutter's colour where the sheet gives none.
    static constexpr uint32_t kDefaultGutterBackground = 0xFF262223u;
    static constexpr uint32_t kDefaultGuideColour = 0xFF808080u;

    QVTextEditor();
    ~QVTextEditor() override;

    // ---- widget operations ----
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* info) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;
    bool handleKey(int32_t key, int32_t modifiers, int32_t character) override;
    bool insertCharacter(int32_t codePoint, int32_t modifiers) override;
    // The find bar across the top of the content rectangle, as high as its layout wants.
    virtual void placeSearchBox();

    // ---- StyleEditListener ----
    void paintGutterBackground(QVWidget* widget, const jx::Rect& gutter) override;

    // ---- ICompletionAnchor ----
    QVWidget* owner() override { return this; }
    QVWidget* anchorWidget() override { return &caretAnchor; }
    DpiScale dpi() override { return getDpi(); }
    CompletionViewStyle viewStyle() override;
    int32_t availableWidth() override;
    void updateAnchor() override;

    // ---- the four display features (held by the document's lists) ----
    void setLineHighlight(bool on);
    bool getLineHighlight() const { return lineHighlighter.isLinked(); }
    void setIndentGuides(bool on);
    bool getIndentGuides() const { return indentGuides.isLinked(); }
    void setLineNumbers(bool on);
    bool getLineNumbers() const { return lineNumbers.isLinked(); }
    void setCaretStyle(CaretStyle style);
    CaretStyle getCaretStyle() const { return CaretStyle(document.caretStyle); }

    // ---- completion ----
    // Joins the pipeline: the adapter reads this field's document, the
    // controller completes in it through the popup, which is placed at the
    // caret and hands a clicked row back to the controller. Without it
    // every forwarded call returns at once.
    void attachCompletion();
    bool isCompletionAttached() const { return completionAttached; }
    // Takes ownership; providers go before the controller does.
    void addCompletionProvider(std::unique_ptr<CompletionProvider> provider, int32_t group);
    CompletionController& completionController() { return completion; }
    StyleEditDocument& completionDocument() { return completionDoc; }
    CompletionViewMenu& completionView() { return view; }

    SearchBox* searchBox() const { return search; }

    decorators::LineHighlighter lineHighlighter{0};
    decorators::IndentGuideHighlighter indentGuides{kDefaultGuideColour};
    decorators::LineNumberDecorator lineNumbers{0, 0};
    decorators::GutterPadding gutterPadding{20, 0};
    // Follows the caret (updateAnchor); the popup is placed against it.
    QVWidget caretAnchor;

private:
    // Drops the adapter's cache and tells the controller the text changed.
    void afterTextChange();
    // The document's width of a design length at this editor's DPI.
    int32_t scaled(int32_t design) const;

    SearchBox* search = nullptr;
    // Declared in the order they are destroyed last to first: the
    // providers go before the controller, the view before the controller.
    CompletionController completion;
    StyleEditDocument completionDoc;
    CompletionViewMenu view;
    std::vector<std::unique_ptr<CompletionProvider>> providers;
    bool completionAttached = false;
};

// The editor's class table: the edit field's, then its four.
PropertyTable* textEditorPropertyTable();
// Registers "QVTextEditor" (value type 1).
void registerTextEditorClass(WidgetFactoryRegistry& registry);
// Queues the registration at the text editor's place among the framework's
// extra widget classes (called by the developer tools' start-up).
void installTextEditorClass();

} // namespace qv

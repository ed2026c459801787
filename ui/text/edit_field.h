#pragma once
// QVEditFieldCustom: the framework's text input. It owns a StyleEdit and
// gives it a place on screen (the scroll root inside a horizontal box
// layout, with an optional clear button beside it and two inner scroll
// bars), focus, a blinking caret, pointer and key routing, clipboard
// commands with a context menu, a placeholder, an edit type with its CSS
// class, wheel zoom, caret and selection notifications, and a seat in a
// cross-widget text selection. QVEditField is the class resource text makes.
//
// edit_field.cpp: events, commands, focus, blinking and the selection
// source; edit_field_view.cpp: scrolling, sizing, painting and inline
// widgets; edit_field_properties.cpp: the table, reader and setters.
#include <cstdint>
#include <memory>

#include "base/message_queue.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/text/edit_field_scroll_bar.h"
#include "ui/text/label_text.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_select.h"

namespace qv {

class QVEditFieldCustom;
class PropertyTable;
class WidgetFactoryRegistry;

enum EditTypeValue : int32_t {
    kEditTypeText = 0,
    kEditTypeSearch = 1,
    kEditTypePassword = 2,
    kEditTypeEmail = 3,
    kEditTypePhone = 4,
    kEditTypeUrl = 5,
    kEditTypeNumber = 6,
};
// The CSS class an edit type adds ("edit-type-text" ...); null for other values.
const char* editTypeClassName(int32_t type);

// The widget that shows the document; inline widgets are its children.
class QVEditFieldScrollRoot : public QVWidget {
    QVOBJECT(QVEditFieldScrollRoot, QVWidget)

public:
    // The field: the parent (inner layout) of its parent.
    QVEditFieldCustom* owner() const;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    // Only where an inline widget lies, so pointer events reach the field.
    int32_t hitTest(WidgetPoint point, bool touch) override;
    WidgetPoint getChildTranslation() const override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
};

// Makes the contents of markup; "<widget " embeds a widget made from
// resource text, but only when code turned inline widgets on.
class EditFieldContentFactory : public TextFragmentContentFactory {
public:
    explicit EditFieldContentFactory(QVEditFieldCustom* field) : owner(field) {}
    TextFragmentContent* createContent(jx::StringView text, int32_t tagLength) override;
    QVEditFieldCustom* owner;
};

// A widget in the text, centred on its line.
class QVTextFragmentContentWidget : public TextFragmentContent {
public:
    QVTextFragmentContentWidget(QVWidget* widget, QVEditFieldCustom* owner);
    ~QVTextFragmentContentWidget() override;
    void setPosition(TextBlock& block, int32_t x, int32_t y) override;
    float width(TextBlock& block, Font* font, TextFragment& f) override;
    int32_t height(TextBlock& block, Font* font, TextFragment& f) override;
    int32_t baseline(TextBlock& block, Font* font, TextFragment& f) override;

    WidgetSafePtrT<QVWidget> widget;
    QVEditFieldCustom* owner = nullptr;

private:
    WidgetSize size();
};

class QVEditFieldCustom : public QVWidget,
                          public StyleEditListener,
                          public MessageHandler,
                          public TextSelectSource {
    QVOBJECT(QVEditFieldCustom, QVWidget)

public:
    QVEditFieldCustom();
    ~QVEditFieldCustom() override;

    // ---- widget operations ----
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void setLetterSpacing(float spacing) override;
    void setWordSpacing(float spacing) override;
    void setLineHeight(float factor) override;
    void setTextTransform(uint8_t transform, uint16_t faceHandle) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onFontChanged() override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onCaptureChanged(bool captured) override;
    void onResized(WidgetSize oldSize) override;
    void onScaleChanged(float oldScale) override;
    CursorInfo getCursor() override;
    QVWidget* getContentRoot() override { return &scrollRoot; }
    void scrollTo(WidgetPoint offset, bool animated) override;
    ScrollInfo getScrollInfo() override;
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override;
    void setTextAlign(int32_t align) override;
    int32_t getTextAlign() const override;
    bool acceptsTextInput() const override { return isTextEditable(); }
    jx::Rect getTextInputRect() override { return getCaretRect(); }
    void onTextComposition(const jx::ImmutableString& oldSuffix,
                           const jx::ImmutableString& newSuffix) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    // The inherited description with its size times the wheel zoom.
    void resolveFontDescription(jx::FontDescription& out, const jx::FontDescription& inherited,
                                const jx::FontDescription& own) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;
    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;

    bool isTextEditable() const { return !document.has(StyleEdit::kReadOnly); }
    void setTextWithCaret(const jx::ImmutableString& text, bool caretAtEnd);
    // In root coordinates; 2 x 16 where the document has no caret size yet.
    jx::Rect getCaretRect();
    void replaceComposition(jx::StringView previous, jx::StringView text);
    virtual bool handleKey(int32_t key, int32_t modifiers, int32_t character);
    virtual bool insertCharacter(int32_t codePoint, int32_t modifiers);

    // ---- StyleEditListener ----
    void onChange() override { onDocumentChanged(); }
    using QVWidget::invalidate;
    void invalidate(const jx::Rect& r) override;
    void drawString(QVWidget*, jx::Vec2F position, Font* font, uint32_t colour, jx::StringView text) override;
    void drawCaretCharacter(QVWidget*, jx::Vec2F position, Font* font, jx::StringView text) override;
    void strokeRect(QVWidget*, const jx::Rect& r, uint32_t colour, float thickness) override;
    void fillRect(QVWidget*, const jx::Rect& r, uint32_t colour) override;
    void paintSelectionRect(QVWidget*, const jx::Rect& r, int32_t colour) override;
    void paintMarkerRect(QVWidget*, const jx::Rect& r, int32_t colour) override;
    void paintGutterBackground(QVWidget*, const jx::Rect&) override {}
    void paintCaret(QVWidget*, const jx::Rect& r) override;
    void scrollBy(int32_t dx, int32_t dy, int32_t animate) override;
    void onContentChanged(uint32_t flags) override;
    void startCaretBlink() override;
    void stopCaretBlink() override;
    void onSelectionPress(bool shift) override;

    // ---- MessageHandler ----
    void onMessageReceived(Message& message) override;

    // ---- TextSelectSource ----
    using QVWidget::getWidget;
    QVWidget* getWidget() override { return this; }
    void selectAll() override;
    void clearSelection() override;
    int32_t offsetAtPoint(WidgetPoint p) override;
    void selectToEnd(int32_t offset) override;
    void setSelectionRange(int32_t a, int32_t b) override;
    bool getSelectionRange(int32_t& start, int32_t& end) override;
    void onAreaDetached(TextSelectArea* area) override;
    void onAreaAttached(TextSelectArea* area) override;
    // A password's text is never handed to a selection.
    jx::ImmutableString selectableText() override;

    // ---- behaviour (edit_field.cpp) ----
    void reportCaretChange(bool notify);
    bool runCommand(const WidgetEvent& event);
    bool openContextMenu(const WidgetEvent& event);
    void ensureFonts();
    QVWidget* findClearButton() const;
    void updateClearButton();
    void onDocumentChanged();
    bool isPassword() const { return editType == kEditTypePassword; }

    // ---- view (edit_field_view.cpp) ----
    void setScrollPosition(int32_t x, int32_t y, bool clamp, bool force = false);
    // The same without resolving the fonts first (the constructor's, before
    // the field has a place in a tree).
    void applyScrollPosition(int32_t x, int32_t y, bool clamp, bool force);
    void updateViewLayout();
    void updateScrollbars(bool multiline);
    void placeScrollbars();
    bool isCaretInView() const;
    void autoScrollDrag();
    jx::Vec2F pointToDocument(WidgetPoint p) const;
    // A field point in the scroll root's coordinates.
    WidgetPoint pointInScrollRoot(WidgetPoint p) const;
    // The scroll root's preferred size (Algorithms of the view).
    void calculateDocumentPreferredSize(PreferredSize& out, AvailableSize available);
    void paintDocument(DrawList& painter, PaintProps& props);
    void paintOverflowFades(DrawList& painter);
    // Level 3 with repaint on the scroll root.
    void fullRelayout() { scrollRoot.invalidateLayout(3, true); }

    // ---- properties (edit_field_properties.cpp) ----
    void setMultiline(bool on);
    bool getMultiline() const { return document.has(StyleEdit::kMultiline); }
    void setHideScrollbar(bool on);
    bool getHideScrollbar() const { return hideScrollbar; }
    void setWheelZoom(bool on) { wheelZoom = on; }
    bool getWheelZoom() const { return wheelZoom; }
    void setNoMenu(bool on) { noMenu = on; }
    bool getNoMenu() const { return noMenu; }
    void setClearButton(bool on);
    bool getClearButton() const { return clearButton; }
    void setStyling(bool on) { document.setStyling(on); }
    bool getStyling() const { return document.has(StyleEdit::kStyling); }
    virtual void setReadOnly(bool on);
    bool getReadOnly() const { return document.has(StyleEdit::kReadOnly); }
    void setWrap(bool on);
    bool getWrap() const { return document.has(StyleEdit::kWrap); }
    void setWhitespaceMode(int32_t mode) { document.setWhitespaceMode(mode); }
    int32_t getWhitespaceMode() const { return document.whitespaceMode(); }
    void setAdaptToContent(bool on);
    bool getAdaptToContent() const { return document.has(StyleEdit::kAdaptToContent); }
    void setTightWrap(bool on);
    bool getTightWrap() const { return tightWrap; }
    void setFocusSelectAll(bool on) { document.setFocusSelectAll(on); }
    bool getFocusSelectAll() const { return document.has(StyleEdit::kFocusSelectAll); }
    void setOverflowFadeout(bool on) { overflowFadeout = on; }
    bool getOverflowFadeout() const { return overflowFadeout; }
    void setVirtualWidth(int32_t width);
    int32_t getVirtualWidth() const { return virtualWidth; }
    void setPlaceholder(const jx::ImmutableString& text);
    jx::ImmutableString getPlaceholder() const { return placeholder.text; }
    void setEditType(int32_t type);
    int32_t getEditType() const { return editType; }
    void setLineSpacing(float spacing) { document.setLineSpacing(spacing); }
    float getLineSpacing() const { return document.lineSpacing; }
    void setUseSelectArea(bool on);
    bool getUseSelectArea() const { return useSelectArea; }
    // Markup "<widget " tags embed widgets made from resource text. Off by
    // default and never read from resource text: text typed, pasted or
    // shown from outside must not build widgets or name files.
    void setInlineWidgets(bool on);
    bool getInlineWidgets() const { return inlineWidgets; }

    // ---- fields ----
    StyleEdit document;
    int32_t minX = 0, maxX = 0, scrollX = 0, minY = 0, maxY = 0, scrollY = 0;
    int32_t editType = kEditTypeText;
    int32_t scrollUpdateDepth = 0;
    float zoom = 1.0f;
    int32_t virtualWidth = 250;
    uint8_t enterCommitted = 0;
    uint8_t wheelZoom = 0, selectAllPending = 0, hideScrollbar = 0, overflowFadeout = 0, noMenu = 0,
            useSelectArea = 0, fontsResolved = 0, styleColoursCached = 0, tightWrap = 0, clearButton = 0;
    uint8_t inlineWidgets = 0;
    int32_t zoomAnchorLine = -1;
    float zoomAnchorFraction = 0;
    LabelText placeholder;
    EditFieldContentFactory contentFactory{this};
    TextPosition cachedCaret, cachedSelectionStart, cachedSelectionEnd;
    // The draw list of the paint under way (the document's drawing requests go there).
    DrawList* paintList = nullptr;
    QVBoxLayout innerLayout{QVBoxLayout::kAxisX};
    QVEditFieldScrollRoot scrollRoot;
    // Made by the standard widgets' maker; null without one.
    std::unique_ptr<EditFieldScrollBarI> horizontalBar, verticalBar;

private:
    bool onPointerEvent(WidgetEvent& e);
    bool onKeyEvent(WidgetEvent& e);
    bool onWheel(WidgetEvent& e);
    void setFonts();
};

// The resource class: QVEditFieldCustom with the edit field's table and reader.
class QVEditField : public QVEditFieldCustom {
    QVOBJECT(QVEditField, QVEditFieldCustom)

public:
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* info) override;
};

// The edit field's class table: the widget base properties, then the eighteen.
PropertyTable* editFieldPropertyTable();
// Registers "QVEditField" (value type 1).
void registerEditFieldClass(WidgetFactoryRegistry& registry);

} // namespace qv

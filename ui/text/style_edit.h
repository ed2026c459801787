#pragma once
// StyleEdit: the styled text document behind every editable text field. It
// holds the text as blocks (paragraphs) cut into fragments, the caret, the
// selection and the undo history; it lays the text out, paints it through
// its listener and reacts to keys and the pointer. It owns no widget: the
// owner implements StyleEditListener and maps the drawing requests onto its
// draw list. UI thread only.
//
// Offsets are byte offsets into UTF-8 text; a document offset is the sum of
// the lengths of the blocks before a block plus the offset inside it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/font_description.h"
#include "base/font_face.h"
#include "base/immutable_string.h"
#include "base/link_list.h"
#include "base/rect.h"
#include "base/rect_list.h"
#include "base/ref_count_object.h"
#include "ui/core/widget_event.h"

namespace qv {

class QVWidget;
class StyleEdit;
class FragmentStyleStack;
struct TextBlock;
struct TextFragment;
struct TextDrawParams;
struct BlockPaintContext;

using FontRef = jx::RefPtrT<Font>;
// Takes over a reference the caller was given.
FontRef adoptFont(Font* font);
// The font of a description from the widgets' font registry, one reference added.
Font* styleEditFont(const jx::FontDescription& description, uint32_t lookupFlags);

struct TextPosition {
    TextBlock* block = nullptr;
    int32_t offset = 0;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// ---- markup contents -------------------------------------------------------

// A non-text piece of a block (markup tag, embedded widget); owned by its fragment.
class TextFragmentContent {
public:
    virtual ~TextFragmentContent() = default;
    virtual void setPosition(TextBlock&, int32_t /*x*/, int32_t /*y*/) {}
    virtual void paint(QVWidget*, BlockPaintContext&, TextFragment&) {}
    virtual void click(TextBlock&, TextFragment&, int32_t /*button*/, int32_t /*modifiers*/) {}
    virtual float width(TextBlock&, Font*, TextFragment&) { return 0; }
    virtual int32_t height(TextBlock&, Font*, TextFragment&) { return 0; }
    virtual int32_t baseline(TextBlock& b, Font* f, TextFragment& fr) { return height(b, f, fr); }
    virtual bool breakBefore(TextBlock&) { return true; }
    virtual bool breakAfter(TextBlock&) { return true; }
    virtual bool flagQuery() { return false; }
    // The push or pop a style content makes, without drawing: layout and the
    // styles of text above or left of the painted area walk it.
    virtual void applyStyle(FragmentStyleStack&) {}
};

class TextFragmentContentFactory {
public:
    virtual ~TextFragmentContentFactory() = default;
    // The tag's byte count at the start of text, or 0.
    virtual int32_t tagLength(jx::StringView text);
    virtual TextFragmentContent* createContent(jx::StringView text, int32_t tagLength);
};

// ---- styles while laying out and painting ----------------------------------

struct FragmentStyle {
    jx::FontDescription description;
    uint32_t colour = 0xFF000000u;
    uint8_t underline = 0;
    FontRef font;
};

class FragmentStyleStack {
public:
    FragmentStyle& innermost() { return count_ ? entries_[size_t(count_ - 1)] : default_; }
    FragmentStyle& defaultEntry() { return default_; }
    int32_t count() const { return count_; }
    FragmentStyle& push();
    void pop();
    // The innermost entry's font, fetched from the registry (flags 7) when
    // it has none. Borrowed: the entry keeps the reference.
    Font* currentFont();
    // No pushed entries; the default entry takes the description, colour
    // and font (its font is dropped when the description changed and none is given).
    void reset(const jx::FontDescription& description, uint32_t colour, Font* font);

private:
    int32_t count_ = 0;
    std::vector<FragmentStyle> entries_;
    FragmentStyle default_;
};

// ---- gutter decorators and highlighters ------------------------------------

class GutterDecorator : public jx::LinkOf<GutterDecorator> {
public:
    virtual ~GutterDecorator() = default;
    virtual int32_t width(StyleEdit&) = 0;
    virtual void paint(QVWidget*, StyleEdit&, TextBlock* /*first*/, int32_t /*index*/,
                       const jx::Rect& /*column*/, int32_t /*yOffset*/, FragmentStyleStack&) {}
    virtual void endPaint(QVWidget*, StyleEdit&) {}
    virtual void reserved() {}
};

class SyntaxHighlighter : public jx::LinkOf<SyntaxHighlighter> {
public:
    virtual ~SyntaxHighlighter() = default;
    virtual void paintBackground(QVWidget*, StyleEdit&, TextBlock*, const jx::Rect& /*clip*/, int32_t /*ox*/,
                                 int32_t /*oy*/, FragmentStyleStack&) {}
    virtual void paintOverlay(QVWidget*, StyleEdit&) {}
    virtual void onBlockCut(TextBlock&) {}
    virtual void onDocumentChanged(StyleEdit&) {}
    virtual void onCaretMoved(StyleEdit&) {}
    virtual void paintBlock(QVWidget*, StyleEdit&, BlockPaintContext&, bool /*lastVisible*/) {}
    virtual void beforeBlock(QVWidget*, StyleEdit&, BlockPaintContext&) {}
    virtual void beforeFragment(QVWidget*, BlockPaintContext&, TextFragment&) {}
    virtual void afterFragment(QVWidget*, BlockPaintContext&, TextFragment&) {}
    virtual void onStyleChanged(StyleEdit&, QVWidget*) {}
};

// ---- the listener ------------------------------------------------------------

class StyleEditListener {
public:
    virtual ~StyleEditListener() = default;
    virtual void onChange() {}
    virtual bool onEnter() { return false; }
    // View coordinates (document minus scroll offset).
    virtual void invalidate(const jx::Rect& r) = 0;
    virtual void drawString(QVWidget*, jx::Vec2F position, Font*, uint32_t colour, jx::StringView text) = 0;
    virtual void drawCaretCharacter(QVWidget*, jx::Vec2F position, Font*, jx::StringView text) = 0;
    virtual void strokeRect(QVWidget*, const jx::Rect&, uint32_t colour, float thickness) = 0;
    virtual void fillRect(QVWidget*, const jx::Rect&, uint32_t colour) = 0;
    virtual void paintSelectionRect(QVWidget*, const jx::Rect&, int32_t flag) = 0;
    virtual void paintMarkerRect(QVWidget*, const jx::Rect&, int32_t flag) = 0;
    virtual void paintGutterBackground(QVWidget*, const jx::Rect&) = 0;
    virtual void paintCaret(QVWidget*, const jx::Rect&) = 0;
    // Current minus wanted scroll offset.
    virtual void scrollBy(int32_t dx, int32_t dy, int32_t flag) = 0;
    virtual void onContentChanged(uint32_t flags) = 0;
    virtual void startCaretBlink() = 0;
    virtual void stopCaretBlink() = 0;
    virtual void onSelectionPress(bool shift) = 0;
};

// ---- blocks and fragments --------------------------------------------------

enum FragmentKind : uint32_t { kFragmentText = 0, kFragmentSpace = 1, kFragmentTab = 2, kFragmentBreak = 3 };
enum FragmentFlag : uint32_t {
    kFragmentKindMask = 0x3,
    kFragmentLeading = 0x4,
    kFragmentTrailing = 0x8,
    kFragmentHighlighterBits = 0x3FF0,
    kFragmentWidthCached = 0x4000,
};

struct TextFragment {
    float x = 0;
    int16_t y = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint16_t lineTop = 0;
    uint16_t lineHeight = 0;
    uint32_t flags = 0;
    float cachedWidth = 0;
    std::unique_ptr<TextFragmentContent> content;
    // The font the style walk gives this fragment (null: the document's).
    FontRef font;

    uint32_t kind() const { return flags & kFragmentKindMask; }
    uint32_t end() const { return offset + length; }
    bool isBreak() const { return kind() == kFragmentBreak; }
};

struct TextBlock : jx::LinkOf<TextBlock> {
    std::vector<TextFragment> fragments;
    int32_t y = 0;
    int16_t height = 0;
    uint8_t align = 0;
    int32_t width = 0;
    int32_t index = 0;
    std::string text;
    // Content fragments of the last cut.
    int32_t contentCount = 0;
    // The fonts of the style stack after the block (see layoutBlock).
    uint64_t endStyle = 0;

    TextBlock* next() const { return elementOf(Link::next); }
    TextBlock* prev() const { return elementOf(Link::prev); }
    int32_t length() const { return int32_t(text.size()); }
    int32_t bottom() const { return y + height; }
};

struct BlockPaintContext {
    StyleEditListener* listener = nullptr;
    int32_t visibleWidth = 0;
    TextBlock* block = nullptr;
    FragmentStyleStack* styles = nullptr;
    float ox = 0;
    int32_t y = 0;
};

struct UndoRecord {
    std::string text;
    int32_t offset = 0;
    uint8_t inserted = 0;
    uint8_t chained = 0;
};

struct UndoStack {
    std::vector<UndoRecord> undoRecords;
    std::vector<UndoRecord> redoRecords;
    uint8_t replaying = 0;
};

// The whitespace display modes and caret styles as the document's fields
// hold them (the property layer's WhiteSpaceVisibility and CaretStyle).
enum : int32_t {
    kWhitespaceNone,
    kWhitespaceBoundary,
    kWhitespaceLeading,
    kWhitespaceTrailing,
    kWhitespaceAll
};
enum : int32_t { kCaretNone, kCaretLine, kCaretBlock, kCaretBlockOutline };
enum StyleEditKey : int32_t {
    kKeyEnter = 11,
    kKeyTab = 12,
    kKeyBackspace = 14,
    kKeyUp = 15,
    kKeyDown = 16,
    kKeyLeft = 17,
    kKeyRight = 18,
    kKeyDelete = 20,
    kKeyHome = 21,
    kKeyEnd = 22,
    kKeyPageUp = 23,
    kKeyPageDown = 24,
};

// The clipboard the document copies to and pastes from; the application
// installs its own (host hooks, then the platform); without one the
// platform clipboard of the window layer is used.
struct StyleEditClipboard {
    jx::ImmutableString (*getText)() = nullptr;
    void (*setText)(jx::StringView text) = nullptr;
};
StyleEditClipboard& styleEditClipboard();

bool isWordSeparator(uint8_t byte);

class StyleEdit {
public:
    enum Flag : uint32_t {
        kMultiline = 1u << 0,
        kStyling = 1u << 1,
        kReadOnly = 1u << 2,
        kPointerSelection = 1u << 3,
        kWhitespaceShift = 4,
        kWhitespaceMask = 7u << 4,
        kPassword = 1u << 7,
        kWrap = 1u << 8,
        kFocusSelectAll = 1u << 9,
        kCrLf = 1u << 10,
        kShiftPressed = 1u << 11,
        kAdaptToContent = 1u << 12,
        kWrapped = 1u << 13,
        kOutsideSelection = 1u << 14,
        kAlignShift = 15,
        kAlignMask = 7u << 15,
        kRecomputeWidth = 1u << 18,
        kEditDepthShift = 19,
        kEditDepthMask = 31u << 19,
    };

    StyleEdit();
    virtual ~StyleEdit();
    StyleEdit(const StyleEdit&) = delete;
    StyleEdit& operator=(const StyleEdit&) = delete;

    // ---- set-up and settings (style_edit.cpp) ----
    void setListener(StyleEditListener* l) { listener = l; }
    void setContentFactory(TextFragmentContentFactory* f) { contentFactory = f ? f : &builtinFactory; }
    void setText(jx::StringView text, bool caretAtEnd = false);
    std::string getText() const;
    bool getSelectedText(std::string& out) const;
    void setFont(const jx::FontDescription& description);
    // A font given directly (one reference added), for owners that resolved it.
    void setFontDirect(Font* font);
    void setMultiline(bool on) { setFlag(kMultiline, on); }
    void setStyling(bool on);
    void setReadOnly(bool on) { setFlag(kReadOnly, on); }
    uint32_t setWhitespaceMode(int32_t mode);
    int32_t whitespaceMode() const { return int32_t((flags & kWhitespaceMask) >> kWhitespaceShift); }
    void setPassword(bool on);
    void setWrap(bool on);
    void setFocusSelectAll(bool on) { setFlag(kFocusSelectAll, on); }
    void setAdaptToContent(bool on) { setFlag(kAdaptToContent, on); }
    void setCrLf(bool on) { setFlag(kCrLf, on); }
    void setAlign(int32_t value);
    void setLineSpacing(float spacing);
    void setLetterSpacing(float spacing);
    void setWordSpacing(float spacing);
    void setTextTransform(uint8_t transform);
    // The handle of the style's font feature list; its text is shaped with it.
    void setFaceHandle(int16_t handle);
    void setDpi(uint16_t value) { dpi = value; }
    void setVisibleSize(int32_t width, int32_t height);
    void setFocused(bool focused);
    bool has(uint32_t flag) const { return (flags & flag) != 0; }

    // ---- positions and selection (style_edit.cpp) ----
    int32_t caretOffset() const { return documentOffsetOf(caret); }
    int32_t documentOffsetOf(const TextPosition& p) const;
    bool caretFromOffset(TextPosition& out, int32_t offset, bool preferNext) const;
    bool setCaretPosition(TextBlock* block, int32_t offset, bool snap, bool forward);
    void setCaretOffset(int32_t offset, bool snap, bool forward);
    void placeCaretAtEdge(int32_t edge);
    TextBlock* blockAt(int32_t index) const { return blocks.at(index); }
    TextBlock* blockAtY(int32_t y) const;
    void rememberCaretX() { rememberedX = caretX; }
    bool hasSelection() const { return selectionStart.block != nullptr; }
    bool isAllSelected() const;
    bool selectAll();
    bool selectNone();
    void selectRange(int32_t from, int32_t to);
    void extendSelectionFrom(const TextPosition& p);
    void normalizeSelection();
    void invalidateSelection();
    bool isEmpty() const;
    jx::Vec2F contentSize();
    jx::Vec2F widgetToDocument(jx::Vec2F p) const;
    TextBlock* firstBlock() const { return blocks.first(); }
    TextBlock* lastBlock() const { return blocks.last(); }
    int32_t blockCount() const { return blocks.count(); }
    // Text as measured and drawn (textTransform applied); the view may
    // point into transformBuffer. before: the byte before the run in its
    // block (a space at the block's start), so a word's first letter is
    // capitalised and a letter after a hyphen is not.
    jx::StringView transformText(jx::StringView run, char before = ' ');
    // The byte before a run that points into the block's text; a space otherwise.
    static char byteBefore(const TextBlock& block, jx::StringView run);
    void reportCaretRect();
    void invalidateCaret();

    // ---- layout (style_edit_layout.cpp) ----
    void layoutBlock(TextBlock& block, bool recut, bool propagate);
    // As layoutBlock(block, true, false) with the styles before the block
    // in stack, carried on past it: for blocks laid out in their order.
    void layoutNext(TextBlock& block, FragmentStyleStack& stack);
    void relayout(bool recut);
    float fragmentWidth(TextFragment& f, TextBlock& block, Font* font);
    jx::Vec2F measureRun(TextBlock& block, Font* font, jx::StringView text);
    float prefixWidth(TextFragment& f, TextBlock& block, Font* font, int32_t n);
    float hangingIndent(TextBlock& block, Font* font, int32_t end);
    TextFragment* fragmentForOffset(TextBlock& block, int32_t offset, int32_t affinity);
    int32_t fragmentAtOffset(TextBlock& block, int32_t offset, int32_t affinity);
    jx::Vec2F pointAtOffset(TextBlock& block, int32_t offset);
    int32_t leadingTabCount(TextBlock& block) const;
    void updateCaretPosition();
    void scrollToCaret(bool horizontal = true, bool vertical = true, int32_t flag = 0);
    void scrollTo(int32_t x, int32_t y, int32_t flag = 0);
    int32_t lineHeightFor() const;
    int32_t baselineOffset() const;
    int32_t blockTextTop() const;
    float spaceAdvance(Font* font) const;
    void applyTextSettings(TextDrawParams& p) const;
    // The font a fragment is measured and drawn with.
    Font* fontOf(const TextFragment& f) const { return f.font ? f.font.get() : font.get(); }
    // The style state at the start of a block: every content before it in
    // document order applied to a stack reset to the document's font.
    void stylesBefore(TextBlock* block, FragmentStyleStack& stack);

    // ---- painting (style_edit_paint.cpp) ----
    void paint(QVWidget* widget, const jx::Rect& clip, const jx::FontDescription& description,
               uint32_t colour);
    void paintBlock(TextBlock& block, QVWidget* widget, float ox, int32_t y, FragmentStyleStack& stack);
    void paintFragment(TextFragment& f, QVWidget* widget, BlockPaintContext& context);
    void addSelectionRect(TextFragment& f, BlockPaintContext& context, const TextPosition& start,
                          const TextPosition& end, jx::RectList& text, jx::RectList& contents);
    void paintCaret(QVWidget* widget, float ox, int32_t oy, FragmentStyleStack& stack);
    void addGutterDecorator(GutterDecorator* d, bool atFront);
    void addSyntaxHighlighter(SyntaxHighlighter* h, bool atFront);
    void removeGutterDecorator(GutterDecorator* d);
    void removeSyntaxHighlighter(SyntaxHighlighter* h);
    void measureGutter();
    void updateGutterWidth();
    void notifyCaretMoved();
    void runHighlighters();
    void notifyStyleChanged(QVWidget* owner);

    // ---- editing and undo (style_edit_editing.cpp) ----
    int32_t insertText(jx::StringView text);
    bool insertCodepoint(uint32_t codePoint, int32_t modifiers);
    void deleteSelection();
    int32_t insertIntoBlock(TextBlock& block, int32_t offset, jx::StringView text, bool split,
                            bool propagate);
    // Splits the block at each line break before its final one; with
    // propagate the blocks after the new ones follow (once).
    void splitBlock(TextBlock& block, bool propagate = true);
    // The split's text alone, nothing laid out: the last block it made (the
    // block itself when it made none).
    TextBlock* splitBlockText(TextBlock& block);
    void joinWithNext(TextBlock& block);
    void clear(bool keepOneBlock);
    void undo();
    void redo();
    void copy();
    void cut();
    void paste();
    void deleteSelected();
    void insertNewline(bool autoIndent);
    void indentLines(int32_t modifiers);
    void duplicateLines();
    void notifyChanged();

    // ---- keys and pointer (style_edit_input.cpp) ----
    bool handleKey(int32_t key, int32_t modifiers, int32_t character);
    void moveCaretHorizontally(bool forward, bool byWord);
    bool placeCaretAtPoint(int32_t x, int32_t y);
    int32_t offsetAtPoint(int32_t x, int32_t y);
    bool mouseDown(jx::Vec2F point, int32_t button, int32_t clicks, int32_t modifiers, bool deferToRelease);
    bool mouseMove(jx::Vec2F point);
    // The release: a press deferred to it places the caret, and the
    // fragment under it is clicked, unless the click was cancelled
    // (QVWidget::getCancelClick: a drag that scrolled or changed a value).
    bool mouseUp(jx::Vec2F point, int32_t button, int32_t modifiers, bool deferToRelease);
    void resetCaretBlink();
    int32_t offsetInFragment(TextFragment& f, TextBlock& block, float x);

    // ---- fields ----
    StyleEditListener* listener = nullptr;
    TextFragmentContentFactory builtinFactory;
    TextFragmentContentFactory* contentFactory = &builtinFactory;
    jx::LinkListOf<SyntaxHighlighter> highlighters;
    jx::LinkListOf<GutterDecorator> gutterDecorators;
    jx::EdgeInset padding;
    int32_t gutterWidth = 0;
    int32_t visibleWidth = 0, visibleHeight = 0;
    int32_t contentWidth = 0, contentHeight = 0;
    float lineSpacing = 0;
    float letterSpacing = 0;
    uint8_t textTransform = 0;
    std::string transformBuffer;
    float wordSpacing = 0;
    uint32_t whitespaceColour = 0xFF000000u;
    uint16_t dpi = 96;
    int16_t faceHandle = 0; // the style's font feature list (css::FontFeatureTable), 0 none
    std::vector<int32_t> decoratorWidths;
    jx::LinkListOf<TextBlock> blocks;
    int32_t caretX = 0, caretY = 0;
    TextPosition caret;
    uint32_t caretColour = 0;
    int32_t caretWidth = 4, caretHeight = 0;
    int32_t rememberedX = 0;
    int32_t caretStyle = kCaretLine;
    uint8_t caretShown = 0;
    uint8_t affinity = 1;
    TextPosition selectionStart, selectionEnd;
    uint32_t selectionColour = 0;
    UndoStack undoStack;
    FragmentStyleStack styleStack;
    int32_t scrollX = 0, scrollY = 0;
    uint8_t dragMode = 0;
    int32_t pressPoint[2] = {0, 0};
    TextFragment* pressedFragment = nullptr;
    FontRef font;
    jx::FontDescription fontDescription;
    uint32_t flags = 0x408;
    // Content fragments in all blocks: without any, no style walk is needed.
    int32_t contentTotal = 0;
    // Changes whenever text or blocks may have changed (blocks freed among
    // them), so readers that remember a block can tell it may be stale.
    uint32_t revision = 0;

private:
    void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void enterEdit();
    bool leaveEdit();
    void cutBlock(TextBlock& block);
    void placeBlockGeometry(TextBlock& block, FragmentStyleStack& stack);
    void propagateFrom(TextBlock& block);
    void recordUndo(int32_t offset, jx::StringView text, bool inserted, bool chained, bool merge);
    void applyUndoRecord(const UndoRecord& record, bool undoing);
    void advanceCaret(int32_t n);
    TextPosition positionOf(int32_t offset) const;
    static int32_t snapToCharacter(const TextBlock& block, int32_t offset, bool pairs);
    void wordForward(int32_t& i, const std::string& t) const;
    void wordBackward(int32_t& i, const std::string& t) const;
    TextFragment* fragmentAtPoint(TextBlock& block, float x, float y);
    TextPosition selectionAnchor() const;
    void applyStylesOf(TextBlock& block, FragmentStyleStack& stack, size_t endFragment);
    friend class StyleEditTestAccess;
};

} // namespace qv

#pragma once
// QVTextArea: read-only text of any length (list and tree rows, log lines,
// multi-line property values). The text is split into logical lines at line
// breaks; lines are measured in design units when they come within five
// lines of the view, so a size change within one face needs no measuring.
// Offsets are byte offsets into the display text: the text as set, or with
// a text format the text with its markup removed (formatted_text.h).
// Selection, commands and the context menu are in text_area_select.cpp,
// the property table and reader in text_area_properties.cpp.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "ui/core/widget.h"
#include "ui/text/formatted_text.h"
#include "ui/text/text_select.h"

namespace jx {
class Logger;
}

namespace qv {

class Font;
class QVNode;
struct TextDrawParams;

struct TextAreaLine {
    int32_t start = 0;
    float width = 0; // design units; 0 or less: not measured yet
    int32_t visualCount = 1;
    uint32_t wrapKey = 0;
};

// One row of the wrap window.
struct TextAreaVisualLine {
    int32_t start = 0;  // byte offset
    int32_t length = 0; // bytes
    int32_t line = 0;   // logical line
    int32_t width = 0;  // pixels
};

// The row count of every logical line in a binary indexed tree: the total,
// the rows before a line and the line of a row are logarithmic. A line that
// was never wrapped counts as one row.
class TextAreaLineArrays {
public:
    void reset(int32_t lines);
    // The rows of lines 0 .. line - 1.
    int32_t prefix(int32_t line) const;
    void setCount(int32_t line, int32_t count);
    int32_t count(int32_t line) const { return line >= 0 && line < n ? counts[size_t(line)] : 0; }
    // The logical line that holds visual line v (0 for an empty tree).
    int32_t lineOfVisual(int32_t v) const;
    int32_t total() const { return prefix(n); }
    int32_t size() const { return n; }

    std::vector<int32_t> tree;
    std::vector<int32_t> counts;
    int32_t n = 0;
};

// The context highlight: the ranges of the display text that match the
// search text an ancestor publishes on the thread's text entry stack (the
// whole phrase, else each of its words; ASCII letters without case).
struct TextAreaRange {
    int32_t start = 0, end = 0;
    friend bool operator==(const TextAreaRange&, const TextAreaRange&) = default;
};
// A search highlight the owner of the area sets: [start, end) of the
// display text, the current match drawn in its own colour.
struct TextAreaHighlight {
    uint32_t start = 0;
    uint32_t end : 31 = 0;
    uint32_t current : 1 = 0;
};
static_assert(sizeof(TextAreaHighlight) == 8);

// One style of a highlight layer. colour 0 keeps a run's colour; the
// background is filled behind the range when its alpha is not 0; the
// decoration is taken over when its low four bits are not 0; each non-zero
// code of fontBits (weight, style, stretch) replaces the area's.
struct TextAreaStyle {
    uint32_t colour = 0;
    uint32_t background = 0;
    uint32_t decorationFlags = 0;
    uint32_t decorationColour = 0;
    float decorationThickness = 0;
    uint32_t fontBits = 0;
    Font* font = nullptr; // one reference held, made on demand
};

// A highlight layer: sorted, non-overlapping ranges in one style.
struct TextAreaRunStyle {
    std::vector<TextAreaRange> ranges;
    TextAreaStyle style;

    // Appends the matches of one word; whether anything matched.
    bool addMatches(jx::StringView display, jx::StringView word);
};

struct TextAreaBaseStyle : TextAreaRunStyle {
    static constexpr uint32_t kColour = 0xFF000000u;
    static constexpr uint32_t kBackground = 0xC800FFFFu;
    static constexpr uint32_t kDecorationFlags = 1;
    static constexpr uint32_t kFontBits = 104; // weight code 8, style code 3: bold italic
    // Before the first entry was read.
    static constexpr uint32_t kNoGeneration = 0xFFFFFFFFu;

    uint32_t generation = kNoGeneration;

    TextAreaBaseStyle() { style = {kColour, kBackground, kDecorationFlags, 0, 0, kFontBits, nullptr}; }
    TextAreaBaseStyle(const TextAreaBaseStyle&) = delete;
    TextAreaBaseStyle& operator=(const TextAreaBaseStyle&) = delete;
    ~TextAreaBaseStyle() { dropFont(); }
    void reset() {
        generation = kNoGeneration;
        ranges.clear();
    }
    void dropFont();
    // Follows the top of the text entry stack; rebuilds when its generation changed.
    void update(jx::StringView display);
    void buildRanges(jx::StringView display, jx::StringView pattern);
};

// One stretch of uniformly styled text for painting; it runs from start
// (a byte offset of the display text) to the next run's start. The font
// is the area's, one of its variants or a layer's: no reference held.
struct StyleRun {
    Font* font = nullptr;
    uint32_t colour = 0;
    uint32_t decorationFlags = 0;
    uint32_t decorationColour = 0;
    float decorationThickness = 0;
    int32_t start = 0;
};

class QVTextArea : public QVWidget, public TextSelectSource {
    QVOBJECT(QVTextArea, QVWidget)

public:
    QVTextArea();
    ~QVTextArea() override;

    // ---- widget operations ----
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* info) override;
    // The text area's own resource keys, in their order (a wrapper reads
    // them into its text area).
    void readOwnAttributes(QVNode& node, jx::Logger& logger);
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onFontChanged() override;
    void onResized(WidgetSize oldSize) override;
    CursorInfo getCursor() override;
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override { return text; }
    void setTextAlign(int32_t align) override;
    int32_t getTextAlign() const override { return textAlign; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;

    // ---- the selection source ----
    QVWidget* getWidget() override { return this; }
    void selectAll() override;
    void clearSelection() override;
    int32_t offsetAtPoint(WidgetPoint p) override;
    void selectToEnd(int32_t from) override;
    void setSelectionRange(int32_t a, int32_t b) override;
    bool getSelectionRange(int32_t& start, int32_t& end) override;
    jx::ImmutableString selectableText() override { return shownText(); }

    // ---- lines and layout ----
    jx::ImmutableString shownText() const { return textFormat ? displayText : text; }
    int32_t textLength() const { return int32_t(shownText().length()); }
    int32_t lineHeight() const;
    int32_t visualLineCount() const { return wrap ? lineCounts.total() : int32_t(lines.size()); }
    // Logical line i without its final line feed and carriage return.
    jx::StringView lineText(int32_t i) const;
    // A row: from the wrap window with wrap (empty outside it), else a line.
    jx::StringView visualLineText(int32_t v) const;
    // The logical line of a visual line.
    int32_t logicalLineOf(int32_t v) const { return wrap ? lineCounts.lineOfVisual(v) : v; }
    // The row of the wrap window that shows visual line v, or null.
    const TextAreaVisualLine* windowRow(int32_t v) const;
    // The line that holds a byte offset; -1 without lines.
    int32_t locateOffset(int32_t offset);
    // The byte offset at a point in content coordinates; the visual line in `line`.
    int32_t offsetAtPoint(WidgetPoint p, int32_t& line);
    WidgetSize contentSize() const;
    WidgetSize contentSizeWithPadding() const;
    int32_t verticalAlignOffset() const;
    void splitLines();
    void measureLine(int32_t i);
    void ensureLines();
    void measureVisibleLines();
    void updateFont();
    void setFont(Font* newFont, bool scroll);
    void resetMeasurements();
    void keepTopLineOnLineHeight(int32_t oldLineHeight, bool scroll);
    void reparseText(bool dropVariantFonts);
    // A bold (1), italic (2) or bold italic (3) variant of the font, made on
    // first use; the area's font when it cannot be made. No reference added.
    Font* variantFont(int32_t index);
    void dropVariantFonts();
    // The style runs of [a, b): the base style cut by the formatted runs,
    // then by the context highlight's ranges (which win inside them).
    void resolveStyleRuns(int32_t a, int32_t b, const StyleRun& base, std::vector<StyleRun>& out);
    // The style of a formatted run over the base style.
    StyleRun formattedRunStyle(const FormattedRun& run, const StyleRun& base);
    // The area's font (one reference more), render mode and tab width.
    void initDrawParams(TextDrawParams& p) const;
    bool isPointOnText(WidgetPoint p);

    // ---- wrapping (text_area_wrap.cpp) ----
    uint32_t wrapKey() const;
    // The rows of one line at the current wrap width; returns their number.
    int32_t wrapLineRows(int32_t line, std::vector<TextAreaVisualLine>& out);
    void updateWrapWindow(int32_t x, int32_t y, int32_t width, int32_t height);
    void layoutWrapped();
    void clearWrapWindow();

    // ---- selection and commands (text_area_select.cpp) ----
    void setSelection(int32_t a, int32_t b);
    bool selectWordAt(WidgetPoint p);
    bool showContextMenu(WidgetPoint p);
    void autoscrollSelection();
    void setVerticalAlign(int32_t value);
    // "copy" and "selectall" from a shortcut or the context menu; false for
    // other commands, and for both while text selection is off.
    bool runCommand(QVID command);

    // ---- properties (text_area_properties.cpp) ----
    void setSqueezable(bool on);
    bool getSqueezable() const { return squeezable; }
    void setMultiline(bool on);
    bool getMultiline() const { return multiline; }
    void setWrap(bool on);
    bool getWrap() const { return wrap; }
    void setTextSelect(bool on);
    bool getTextSelect() const { return textSelect; }
    void setOverflowEllipsis(bool on);
    bool getOverflowEllipsis() const { return overflowEllipsis; }
    void setEllipsisMode(uint8_t mode);
    uint8_t getEllipsisMode() const { return ellipsisMode; }
    void setUseSelectArea(bool on);
    bool getUseSelectArea() const { return useSelectArea; }
    // The "line-height" multiplier; the style's line height does not reach it.
    void setLineHeightFactor(float factor);
    float getLineHeightFactor() const { return lineHeightFactor; }
    void setTabSpaces(uint8_t spaces);
    uint8_t getTabSpaces() const { return tabSpaces; }
    // Search highlights (painted behind the text); each change repaints.
    void clearHighlightRanges();
    void addHighlightRange(int32_t start, int32_t end, bool current);
    static constexpr uint32_t kHighlightColour = 0x6600D7FFu;
    static constexpr uint32_t kCurrentHighlightColour = 0xCC0080FFu;
    void setContextHighlight(bool on);
    bool getContextHighlight() const { return !contextHighlightOff; }
    void setTextFormat(uint32_t format);
    uint32_t getTextFormat() const { return textFormat; }
    void setRenderMode(int32_t mode);

    WidgetPoint contentOffset;
    jx::Rect viewRect;
    jx::ImmutableString text;
    jx::ImmutableString displayText;
    std::vector<FormattedRun> formattedRuns;
    std::vector<TextAreaLine> lines;
    TextAreaLineArrays lineCounts;
    TextAreaBaseStyle contextHighlight;
    std::vector<TextAreaHighlight> highlightRanges;
    Font* variantFonts[4] = {}; // 1 bold, 2 italic, 3 bold italic
    std::vector<TextAreaVisualLine> visualLines;
    Font* font = nullptr; // one reference held
    int32_t topLine = 0;
    int32_t topLineRowsBefore = 0;
    int32_t pendingShift = 0;
    int32_t measuredCount = 0;
    int32_t wrapWidth = 0;
    float maxLineWidth = 0;
    int32_t widestGlyphCount = 0;
    float lineHeightFactor = 1.0f;
    int32_t selectionStart = -1, selectionEnd = -1;
    int32_t anchorStart = -1, anchorEnd = -1;
    int32_t textAlign = 0;
    int32_t styleTextAlign = 0;
    int32_t verticalAlign = 0;
    uint32_t textFormat = kTextFormatNone;
    uint8_t tabSpaces = 0;
    int32_t renderMode = 2;
    uint8_t multiline = 1;
    uint8_t wrap = 0;
    uint8_t squeezable = 0;
    uint8_t textSelect = 1;
    uint8_t fontInitialised = 0;
    uint8_t pointerSelecting = 0;
    uint8_t useSelectArea = 1;
    uint8_t contextHighlightOff = 0;
    uint8_t overflowEllipsis = 0;
    uint8_t ellipsisMode = 0;

private:
    void measureRange(int32_t first, int32_t last);
    WidgetPoint scrollChainBy(int32_t dy);
    int32_t rowsInPass(int32_t line, const std::vector<TextAreaVisualLine>& old,
                       std::vector<TextAreaVisualLine>& out);
    void clearTextState();
};

// The step of the selection's auto-scroll for a position outside [low, high].
int32_t selectionAutoscrollStep(int32_t p, int32_t low, int32_t high, int32_t unit);

// The type id under which widgets answer for the TextSelectSource interface.
jx::TypeId textSelectSourceInterfaceId();

// QVTextArea's class table: the widget base properties, then the area's eleven.
PropertyTable* textAreaPropertyTable();

class WidgetFactoryRegistry;
// Registers "QVTextArea" (value type 1).
void registerTextAreaClass(WidgetFactoryRegistry& registry);

} // namespace qv

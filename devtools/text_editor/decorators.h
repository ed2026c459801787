#pragma once
// What the text editor paints around and behind the text of its StyleEdit:
// the caret line band, indentation guides, line numbers, a gap after the
// numbers, and the base of highlighters that paint marked text ranges.
//
// Each object is owned by whoever makes it and only linked into a
// document (addSyntaxHighlighter, addGutterDecorator); it is enabled
// exactly while it is linked. Per paint the document calls, in order:
// paintBackground on every highlighter, paintBlock per visible block (before
// the block's selection and text), paintOverlay after the text and caret,
// then, with a gutter, the listener's gutter background and every
// decorator's paint in its own column, then endPaint. Everything is drawn
// through the document's listener. UI thread only.
#include <cstdint>
#include <vector>

#include "ui/text/style_edit.h"

namespace qv::decorators {

// The band behind the block that holds the caret, while nothing is selected.
class LineHighlighter : public SyntaxHighlighter {
public:
    explicit LineHighlighter(uint32_t colour = 0) : colour(colour) {}
    void paintBlock(QVWidget* widget, StyleEdit& doc, BlockPaintContext& line, bool lastVisible) override;

    uint32_t colour;
};

// Vertical guides along tab indentation. Guides open at a block's leading
// tabs, pass through blank blocks untouched, and are drawn as one filled
// rectangle each when a shallower block closes them (or the paint ends).
class IndentGuideHighlighter : public SyntaxHighlighter {
public:
    struct Guide {
        int32_t x = 0, top = 0, bottom = 0;
    };

    explicit IndentGuideHighlighter(uint32_t colour = 0) : colour(colour) {}
    void paintBackground(QVWidget* widget, StyleEdit& doc, TextBlock* first, const jx::Rect& clip, int32_t ox,
                         int32_t oy, FragmentStyleStack& styles) override;
    void paintBlock(QVWidget* widget, StyleEdit& doc, BlockPaintContext& line, bool lastVisible) override;
    void paintOverlay(QVWidget* widget, StyleEdit& doc) override;

    // All fragments are tabs or line breaks.
    static bool isBlank(const TextBlock& block);

    uint32_t colour;

private:
    // One block as if its top stood at `top` in paint coordinates.
    void processBlock(QVWidget* widget, StyleEdit& doc, TextBlock& block, int32_t top,
                      const BlockPaintContext& line);
    // Draws and closes the guides of levels above `depth`.
    void closeAbove(QVWidget* widget, size_t depth, StyleEditListener* out);

    TextPosition reference_;
    std::vector<Guide> guides_;
    int32_t thickness_ = 1;
    int32_t textTop_ = 0;
    int32_t startY_ = 0;
};

// The block numbers, from 1, right-aligned in the decorator's column.
class LineNumberDecorator : public GutterDecorator {
public:
    LineNumberDecorator(uint32_t colour = 0xFF808080u, uint32_t activeColour = 0xFF000000u)
        : colour(colour), activeColour(activeColour) {}
    // Digits reserved for a document of `blocks` blocks: at least 4, at most 10.
    static int32_t digitsFor(int32_t blocks);
    int32_t width(StyleEdit& doc) override;
    void paint(QVWidget* widget, StyleEdit& doc, TextBlock* first, int32_t index, const jx::Rect& column,
               int32_t yOffset, FragmentStyleStack& styles) override;

    uint32_t colour;
    // The number of the block that holds the caret.
    uint32_t activeColour;
};

// A fixed gap in the gutter; filled when its colour is not transparent.
class GutterPadding : public GutterDecorator {
public:
    explicit GutterPadding(int32_t width = 4, uint32_t colour = 0) : pixels(width), colour(colour) {}
    int32_t width(StyleEdit&) override { return pixels; }
    void paint(QVWidget* widget, StyleEdit& doc, TextBlock* first, int32_t index, const jx::Rect& column,
               int32_t yOffset, FragmentStyleStack& styles) override;

    int32_t pixels;
    uint32_t colour;
};

// A marked range of one block (a search match).
struct TextMarker {
    TextPosition start, end;
    int32_t documentOffset = 0;
};

// The base of highlighters that paint marked ranges. The markers stay
// sorted by document offset; one cursor walks them in step with the
// visible blocks, so a paint touches only the markers it shows.
class AbstractMarkerHighlighter : public SyntaxHighlighter {
public:
    AbstractMarkerHighlighter(uint32_t lineColour, uint32_t markerColour, uint32_t activeColour)
        : lineHighlightColour(lineColour), markerColour(markerColour), activeMarkerColour(activeColour) {}

    // Rebuilds the markers (after every change of the document).
    virtual void findMarkers(StyleEdit& doc) = 0;

    void clearMarkers();
    // Adds the range [start, end) of the document in its sorted place;
    // false when an offset lies outside the text or the range crosses blocks.
    bool addMarker(StyleEdit& doc, int32_t start, int32_t end);
    // Appends a range of one block whose start is at or after every marker's
    // (a scan in document order); false otherwise or when it leaves the block.
    bool appendMarker(StyleEdit& doc, TextBlock* block, int32_t offset, int32_t length,
                      int32_t documentOffset);
    const std::vector<TextMarker>& markers() const { return markers_; }

    void paintBackground(QVWidget* widget, StyleEdit& doc, TextBlock* first, const jx::Rect& clip, int32_t ox,
                         int32_t oy, FragmentStyleStack& styles) override;
    void paintBlock(QVWidget* widget, StyleEdit& doc, BlockPaintContext& line, bool lastVisible) override;
    void paintOverlay(QVWidget* widget, StyleEdit& doc) override;
    void onDocumentChanged(StyleEdit& doc) override;

    uint32_t lineHighlightColour;
    uint32_t markerColour;
    // The marker that holds the caret.
    uint32_t activeMarkerColour;

private:
    // The fragment k of b lies in the painted area, as far as its place tells.
    bool shown(const TextBlock& b, size_t k, const BlockPaintContext& line, int32_t lineHeight) const;

    std::vector<TextMarker> markers_;
    int32_t cursor_ = -1;
    jx::Rect clip_; // the area being painted
    // The document's revision the markers were made at: markers hold
    // blocks, which an edit may free before the document is notified.
    uint32_t revision_ = 0;
};

} // namespace qv::decorators

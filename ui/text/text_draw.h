#pragma once
// Text drawing and measuring: one line of UTF-8 text in a Font laid out
// into positioned glyphs (kerning, letter and word spacing, tab stops, pixel
// snapping), drawn as one glyph run of a draw list, measured, broken into
// rows for wrapping, and decorated with underline, overline and
// line-through in five styles. Callers stack lines themselves. UI thread.
#include <cstdint>
#include <vector>

#include "base/font_face.h"
#include "base/immutable_string.h"
#include "base/rect.h"
#include "render/draw_commands.h"
#include "ui/style/style_records.h"

namespace qv {

class DrawList;

// Flag bits of TextDrawParams::flags.
enum TextDrawFlag : int32_t {
    kTextCentre = 0x2,
    kTextRight = 0x4,
    kTextBaseline = 0x8,
    kTextTop = 0x10,
    kTextAscentTop = 0x20,
    kTextMiddle = 0x40,
    kTextDescentBottom = 0x80,
    kTextBottom = 0x100,
    kTextSkipLeadingSpaces = 0x200,
    kTextRowsNoKerning = 0x400,
    kTextNoCulling = 0x800,
    kTextNoKerning = 0x1000,
    kTextMissingAsSpace = 0x2000,
};
// decorationFlags: lines in bits 1-3, style in bits 4-6.
enum TextDecoration : uint32_t {
    kDecorationUnderline = 0x2,
    kDecorationOverline = 0x4,
    kDecorationLineThrough = 0x8,
};
enum TextDecorationStyle : uint32_t { kDecorSolid, kDecorDouble, kDecorDotted, kDecorDashed, kDecorWavy };

// The text render mode of the current UI context: setting 1 gives 0 (no
// snapping), 2 gives 1 (glyph origins rounded), anything else 2 (advances
// and spacings rounded); 2 without a context.
int32_t currentTextRenderMode();

struct TextDrawParams {
    Font* font = nullptr; // one reference held
    float clip[4] = {-1000000.0f, -1000000.0f, 3000000.0f, 3000000.0f};
    float letterSpacing = 0;
    float wordSpacing = 0;
    float lineHeightFactor = 1.0f;
    float tabOrigin = 3000000.0f;
    int32_t flags = 17;
    uint32_t colour = 0xFF000000u;
    int32_t renderMode = 2;
    uint8_t tabSize = 0;
    uint8_t shapingMode = 0;
    // The OpenType feature settings of the text (a style's list, looked up
    // from its handle for each record; null for none). Text with features
    // is shaped word by word with them (layoutShapedRuns).
    const css::FontFeatureRecord* fontFeatures = nullptr;
    uint8_t fontFeatureCount = 0;
    uint32_t decorationFlags = 0;
    uint32_t decorationColour = 0;
    float decorationThickness = 0;

    TextDrawParams() : renderMode(currentTextRenderMode()) {}
    TextDrawParams(const TextDrawParams& other);
    TextDrawParams& operator=(const TextDrawParams& other);
    ~TextDrawParams();

    // Each applies the defaults first. The font passed is a reference that
    // moves into the record, except initWithFont2's pointer form, which adds one.
    void initWithFont(Font* font, int32_t flags);
    void initWithFontColorFlags(Font* font, uint32_t colour, int32_t flags);
    void initWithFont2(Font* font);
    void initWithFontColorFlagsMode(Font* font, uint32_t colour, int32_t flags);
    // The font of a family (registry lookup flags 7) at a pixel size.
    void initWithFamily(uint16_t familyId, float size, uint32_t colour, int32_t flags);
    void setClip(const jx::RectT<int32_t>& r);
    float baselineOffset() const;

    // measureTextInRect with the box rounded to integers; returns the
    // rounded advance.
    static int32_t measureRect(const TextDrawParams& p, float x, float y, jx::StringView text,
                               jx::RectT<int32_t>& out);
    static int32_t measureStringRect(const TextDrawParams& p, jx::StringView text, jx::RectT<int32_t>& out);
    float measureInRect(jx::StringView text, float box[4]) const;

private:
    void reset();
};

// The offset from an anchor y to the baseline.
float baselineOffset(int32_t flags, const Font* font, float lineHeightFactor);

// A laid-out line: glyph records at absolute pen x (0xFFFF for whitespace
// that takes room and draws nothing) and the pen after the last glyph.
struct GlyphRun {
    std::vector<GlyphRecord> glyphs;
    float endX = 0;
};

struct TextRow {
    const char* start = nullptr; // null: an empty row
    const char* end = nullptr;   // after the row's last non-whitespace glyph
    const char* next = nullptr;  // where the next row starts
    float width = 0;
    float minX = 0;
    float maxX = 0;
};

// The plain line layout. caretMap (may be null) receives, for every byte of
// the text plus one, the index of its glyph record; byteRange the first
// emitted byte and the end of the last byte laid out (-1, -1 when nothing
// was emitted).
void layoutGlyphRun(GlyphRun& run, const TextDrawParams& p, float startX, jx::StringView text,
                    int32_t* caretMap = nullptr, int32_t* byteRange = nullptr);
// Puts the ranges a line shapes in the order it takes them: by start only,
// so of two ranges at one byte the first collected (a contextual
// alternates run before a cluster inside it) is the one shaped.
void orderShapingRanges(std::vector<std::pair<int32_t, int32_t>>& ranges);
// The layout with shaped ranges; no shaped range holds a stop offset.
void layoutShapedRuns(GlyphRun& run, const TextDrawParams& p, float startX, jx::StringView text,
                      int32_t* caretMap, const std::vector<int32_t>& stopOffsets);

// The shift of a run of this advance for right (-round(advance)) or centre
// (-round(advance / 2)) alignment; 0 otherwise.
float alignmentShift(int32_t flags, float advance);

void drawText(DrawList& list, const TextDrawParams& p, float x, float y, jx::StringView text);
float measureText(const TextDrawParams& p, jx::StringView text);
// The advance; box receives x, y, width, height of the ink extent and line.
float measureTextInRect(const TextDrawParams& p, float x, float y, jx::StringView text, float box[4]);
void drawGlyphRun(DrawList& list, float x, float y, const TextDrawParams& p, const GlyphRun& run);
void drawTextDecorations(DrawList& list, float x, float y, const TextDrawParams& p, const GlyphRun& run);
void drawTextDecorationLine(DrawList& list, float x, float y, float width, float thickness, uint32_t colour,
                            uint32_t style);
// Fills at most maxRows rows and returns their number (see the row rules).
int32_t breakTextRows(const TextDrawParams& p, jx::StringView text, float breakWidth, TextRow* rows,
                      int32_t maxRows);
// positions receives one pen x per byte plus one; returns the final pen.
float glyphPositions(const TextDrawParams& p, jx::StringView text, float* positions);
// The advance in design units; glyphCount counts glyphs with metrics.
float measureTextUnits(const TextDrawParams& p, jx::StringView text, int32_t* glyphCount);

} // namespace qv

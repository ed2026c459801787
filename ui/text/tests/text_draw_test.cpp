/*
 * Checks how text is measured, broken into rows, laid out and drawn with DejaVu Sans at 16 pixels.
 * Cases take their parameters from a shared fixture, pass them to the measuring or layout
 * functions, and compare widths, pens and caret maps with exact numbers or with a second route to
 * the same value, such as the width of a shorter string or HarfBuzz's advances. The drawing cases
 * hand a recording list to the draw functions and read back the runs, rectangles and strokes it
 * collected. The expected numbers hang on that font's metrics, so the fixture skips its cases when
 * the font is not installed.
 */
#include "ui/text/text_draw.h"

#include <gtest/gtest.h>

#include <hb.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw_record.h"
#include "font_test_support.h"
#include "ui/text/fonts/font_renderer_stb.h"
#include "ui/text/fonts/run_shaping.h"

namespace qv {
namespace {

constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);

// One font unit is 16/2048 = 1/128 pixel, which a float holds exactly, so expected widths can be
// written in full: an A of 1401 units is 1401/128 = 10.9453125 pixels. Members are destroyed in
// reverse order, so the face goes before the back end that created it.
class TextLayout16 : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureFileSystems();
        path = test::dejavuPath("DejaVuSans.ttf");
        // The skip returns from SetUp and keeps the test body from running, so no case meets a
        // null face or font.
        if (path.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        face.reset(backEnd.createFaceFromFile(jx::StringView(path), 0, kRegular));
        ASSERT_TRUE(face);
        font = backEnd.createFont(*face, 16);
    }
    TextDrawParams params(int32_t mode = 0, int32_t flags = 17) {
        TextDrawParams p;
        // initWithFont takes over one reference instead of adding its own, so one is added here
        // for the parameters to drop when they are destroyed.
        font->addRef();
        p.initWithFont(font, flags);
        p.renderMode = mode;
        return p;
    }
    float width(const char* text, int32_t mode = 0, int32_t flags = 17) {
        return measureText(params(mode, flags), jx::StringView(text));
    }
    FontRendererSTB backEnd;
    struct Deleter {
        void operator()(Face* f) const { delete f; }
    };
    std::unique_ptr<Face, Deleter> face;
    Font* font = nullptr;
    std::string path;
};

// Two glyphs of 10.9453125 make 21.890625; the kerning of the pair, -1.0234375, brings that down
// to 20.8671875.
TEST_F(TextLayout16, MeasuresKerningAndRenderModes) {
    EXPECT_FLOAT_EQ(width("AV"), 20.8671875f);
    // Mode 2 gives whole pixels. Rounding the sum 20.867 and rounding the parts 11 + 11 - 1 both
    // end at 21, so this line does not tell the two apart.
    EXPECT_FLOAT_EQ(width("AV", 2), 21.0f);
    EXPECT_FLOAT_EQ(width("AV", 0, 17 | kTextNoKerning), 21.890625f);
    EXPECT_EQ(width(""), 0.0f);
    TextDrawParams none;
    EXPECT_EQ(measureText(none, jx::StringView("AV")), 0.0f) << "no font, no width";

    TextDrawParams p = params();
    p.letterSpacing = 2;
    p.wordSpacing = 5;
    // Letter spacing goes between glyphs and not after the last: three glyphs have two gaps, 2 *
    // 2, and the one space adds the word spacing of 5.
    EXPECT_FLOAT_EQ(measureText(p, jx::StringView("A V")), width("A V") + 2 * 2 + 5);
    float box[4];
    // The third box value is an extent measured from the start x of 10, not a right edge. The
    // trailing space counts in the returned advance but not in the box.
    const float advance = measureTextInRect(params(), 10, 0, jx::StringView(" A "), box);
    EXPECT_FLOAT_EQ(box[0], 10) << "ink starts at the pen or left of it";
    EXPECT_FLOAT_EQ(box[2], width(" A")) << "ink ends after the last non-space glyph";
    EXPECT_FLOAT_EQ(advance, width(" A "));
    EXPECT_FLOAT_EQ(box[3], font->lineHeight());
}

TEST_F(TextLayout16, ParamsHoldOneReferenceOnTheirFont) {
    const uint32_t before = font->refCount();
    {
        TextDrawParams p = params();
        EXPECT_EQ(font->refCount(), before + 1);
        TextDrawParams copy = p;
        EXPECT_EQ(font->refCount(), before + 2);
        font->addRef();
        copy.initWithFontColorFlags(font, 0xFF0000FFu, 17); // the old reference goes, the new one moves in
        EXPECT_EQ(font->refCount(), before + 2);
        // No addRef comes first here, unlike the call above, and the count still stays level: a
        // caller of initWithFont2 must not hand over a reference of its own.
        copy.initWithFont2(font);
        EXPECT_EQ(font->refCount(), before + 2);
        // Assigning empty parameters has to release the font held until then.
        copy = TextDrawParams();
        EXPECT_EQ(font->refCount(), before + 1);
    }
    EXPECT_EQ(font->refCount(), before);
}

// The line height is 18.625, so the offsets for 0x10, 0x40 and 0x80 lie half a line, 9.3125,
// apart. A line factor of 1.5 adds 9.3125 of height and moves the baseline by half of that,
// 4.65625: down for 0x10, up for 0x100. Flag 0x8 gives 0 even with 0x10 set.
TEST_F(TextLayout16, BaselineOffsetsOfTheAnchors) {
    const struct {
        int32_t flags;
        float factor, offset;
    } cases[] = {{0x10, 1, 14.8515625f},     {0x10, 1.5f, 19.5078125f}, {0x20, 1, 14.8515625f},
                 {0x40, 1, 5.5390625f},      {0x80, 1, -3.7734375f},    {0x100, 1, -3.7734375f},
                 {0x100, 1.5f, -8.4296875f}, {0x8 | 0x10, 1, 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(baselineOffset(c.flags, font, c.factor), c.offset) << c.flags;
    EXPECT_EQ(baselineOffset(0x10, nullptr, 1), 0.0f);
    // The factor has a floor: 0.01 yields 1.8625, which is 18.625 * 0.1.
    EXPECT_FLOAT_EQ(font->scaledLineHeight(0.01f), 1.8625f);
    // Shifts are whole pixels. Right turns -10.5 into -11, while centre turns -5.25 into -5, so
    // one floor for both would be wrong: it would give -6 for centre.
    EXPECT_EQ(alignmentShift(kTextRight, 10.5f), -11.0f);
    EXPECT_EQ(alignmentShift(kTextCentre, 10.5f), -5.0f);
    EXPECT_EQ(alignmentShift(kTextRight | kTextCentre, 10.5f), -11.0f) << "right is tested first";
    EXPECT_EQ(alignmentShift(17, 10.5f), 0.0f);
}

TEST_F(TextLayout16, TabStopsAndMissingGlyphsAsSpaces) {
    TextDrawParams p = params();
    p.tabSize = 4;
    p.tabOrigin = 0; // stops counted from 0, not from the start x
    float units = 0;
    ASSERT_TRUE(face->spaceAdvance(units));
    const float space = units * font->scale(), stop = 4 * space;
    // A pen within one pixel of a stop goes on to the next stop.
    GlyphRun run;
    // The tab starts half a pixel short of the first stop. Going there would leave almost no gap,
    // so the A lands on the second stop; 1.5 pixels short, as below, the first stop is still
    // taken.
    layoutGlyphRun(run, p, stop - 0.5f, jx::StringView("\tA"));
    ASSERT_EQ(run.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(run.glyphs[1].pen, 2 * stop);
    EXPECT_EQ(run.glyphs[0].glyph, kNoGlyph) << "a tab takes room and draws nothing";
    GlyphRun early;
    layoutGlyphRun(early, p, stop - 1.5f, jx::StringView("\tA"));
    EXPECT_FLOAT_EQ(early.glyphs[1].pen, stop);

    // U+0301 has no advance in DejaVu: with 0x2000 it advances a space and
    // draws nothing; without it takes no room.
    const char text[] = "A\xCC\x81"
                        "A";
    GlyphRun plain, spaced;
    layoutGlyphRun(plain, params(), 0, jx::StringView(text));
    layoutGlyphRun(spaced, params(0, 17 | kTextMissingAsSpace), 0, jx::StringView(text));
    ASSERT_EQ(plain.glyphs.size(), 3u);
    // With the flag the mark leaves no entry in the run, so the second A is entry 1 here and entry
    // 2 in the plain run.
    ASSERT_EQ(spaced.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(plain.glyphs[2].pen, plain.glyphs[1].pen);
    EXPECT_FLOAT_EQ(spaced.glyphs[1].pen, width("A") + space);
}

TEST_F(TextLayout16, UnitsTabWithoutWidthTakesItsOwnAdvance) {
    TextDrawParams p = params();
    p.tabSize = 4;
    int32_t count = 0;
    // The result is in font units, before scaling to pixels. The first A ends at 1401, short of
    // the stop at four spaces, so the tab ends there and the last A adds 1401.
    const float units = measureTextUnits(p, jx::StringView("A\tA"), &count);
    EXPECT_EQ(count, 3);
    float space = 0;
    face->spaceAdvance(space);
    EXPECT_FLOAT_EQ(units, 4 * space + 1401) << "the tab goes to the first stop past the pen";
    // A letter spacing that cancels the space: D = 0 divided nothing before.
    p.letterSpacing = -space * font->scale();
    const float noStops = measureTextUnits(p, jx::StringView("A\tA"), &count);
    EXPECT_TRUE(std::isfinite(noStops));
    FaceGlyph tab = *face->glyph(face->lookupCodePoint('\t'));
    // The stop distance is now zero, so the tab falls back to its glyph's advance. The two gaps
    // between three glyphs each take away one space.
    EXPECT_FLOAT_EQ(noStops, 1401 + float(tab.advanceUnits()) + 1401 - 2 * space);
}

TEST_F(TextLayout16, CaretMapsAndPositions) {
    const char text[] = "A\xC3\xA9V"; // A, e acute (2 bytes), V
    // One entry per byte and one for the end, 4 + 1. The -1 fill exposes an entry the layout fails
    // to write.
    std::vector<int32_t> caret(5, -1);
    int32_t range[2];
    GlyphRun run;
    layoutGlyphRun(run, params(), 0, jx::StringView(text), caret.data(), range);
    // Both bytes of the accented letter map to glyph 1, and the end entry is the glyph count, 3.
    EXPECT_EQ(caret, (std::vector<int32_t>{0, 1, 1, 2, 3}));
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 4);
    std::vector<float> positions(5);
    const float end = glyphPositions(params(), jx::StringView(text), positions.data());
    EXPECT_EQ(positions[0], 0.0f);
    EXPECT_EQ(positions[1], positions[2]) << "both bytes of a code point start at its pen";
    EXPECT_FLOAT_EQ(positions[4], end);
    EXPECT_FLOAT_EQ(end, width(text));
}

TEST_F(TextLayout16, RowsBreakAtWordsNewlinesAndOverlongWords) {
    TextRow rows[8];
    EXPECT_EQ(breakTextRows(params(), jx::StringView(""), 100, rows, 8), 0);
    // Breaks a whole text by repeated calls with room for only two rows, each resuming at the next
    // pointer of the last row returned. The guard keeps a call that makes no progress from looping
    // forever.
    auto rowTexts = [&](const char* text, float w, int32_t flags = 17) {
        std::vector<std::string> out;
        const char* s = text;
        const char* end = text + std::strlen(text);
        for (int guard = 0; guard < 100; ++guard) {
            const int32_t n = breakTextRows(params(0, flags), jx::StringView(s, size_t(end - s)), w, rows, 2);
            if (n == 0) break;
            for (int32_t i = 0; i < n; ++i)
                out.push_back(rows[i].start ? std::string(rows[i].start, rows[i].end) : "");
            s = rows[n - 1].next;
            if (s >= end) break;
        }
        return out;
    };
    EXPECT_EQ(rowTexts("ab\r\ncd", 1000), (std::vector<std::string>{"ab", "cd"})) << "CR LF is one break";
    EXPECT_EQ(rowTexts("ab\n\rcd", 1000), (std::vector<std::string>{"ab", "", "cd"})) << "LF CR are two";
    // One pixel too narrow for two words, so each word gets its own row and the spaces at the
    // breaks belong to no row.
    EXPECT_EQ(rowTexts("aa aa aa", width("aa aa") - 1), (std::vector<std::string>{"aa", "aa", "aa"}));
    // Every row once, though each call holds at most 2.
    EXPECT_EQ(rowTexts("a b c d e f g", width("a b") + 1).size(), 4u);

    // A word wider than the row splits before the glyph that overflows.
    const float three = width("WWW");
    const char* five = "WWWWW";
    // One row comes back although there is room for eight and text is left. A caller must go on
    // from next, and not take a count below the maximum as the end.
    ASSERT_EQ(breakTextRows(params(), jx::StringView(five), three + 1, rows, 8), 1)
        << "the open row comes next call";
    EXPECT_EQ(std::string(rows[0].start, rows[0].end), "WWW");
    EXPECT_FLOAT_EQ(rows[0].width, three);
    // Nothing is skipped at a break inside a word, so the next row starts exactly where this one
    // ends.
    EXPECT_EQ(rows[0].next, rows[0].end);
    ASSERT_EQ(breakTextRows(params(), jx::StringView(rows[0].next, 2), three + 1, rows, 8), 1);
    EXPECT_EQ(std::string(rows[0].start, rows[0].end), "WW");
    EXPECT_EQ(rows[0].next, five + 5);

    // With 0x200 a wrapped row skips its leading spaces.
    EXPECT_EQ(rowTexts("   ab", 1000, 17 | kTextSkipLeadingSpaces), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(rowTexts("   ab", 1000), (std::vector<std::string>{"   ab"}));
}

// A long line broken a few rows at a time: each call reads only as far as
// the rows it returns, never on to the line's end (the bytes past the first
// page are unreadable, so a scan of the rest faults).
TEST_F(TextLayout16, RowsReadNoFurtherThanTheRowsTheyReturn) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* text = static_cast<char*>(map);
    // Fills the readable page with "aaa " over and over, so that rows break every two words.
    for (size_t i = 0; i < page; ++i) text[i] = i % 4 == 3 ? ' ' : 'a';
    // A read past the first page now ends the test with a fault, which no wrong result could show
    // as surely.
    ASSERT_EQ(mprotect(text + page, 2 * page, PROT_NONE), 0);
    const jx::StringView line(text, 3 * page);
    TextRow rows[4];
    ASSERT_EQ(breakTextRows(params(), line, width("aaa aaa") + 1, rows, 4), 4);
    EXPECT_EQ(std::string(rows[0].start, rows[0].end), "aaa aaa");
    // Each row uses eight bytes, seven of text and the space skipped at the break, so four rows
    // end at 4 * 8 = 32.
    EXPECT_EQ(rows[3].next, text + 32);
    munmap(map, 3 * page);

    // A 0 byte still ends the text, as the end of the view does.
    const char zero[] = "ab cd\0ef gh";
    // The size less one drops only the literal's own terminator; the 0 byte in the middle stays
    // inside the view.
    ASSERT_EQ(breakTextRows(params(), jx::StringView(zero, sizeof zero - 1), 1000, rows, 4), 1);
    EXPECT_EQ(std::string(rows[0].start, rows[0].end), "ab cd");
    // next stops on the 0 byte and not past it, so a caller that goes on from there gets no rows
    // and ends its loop.
    EXPECT_EQ(rows[0].next, zero + 5);
    EXPECT_EQ(breakTextRows(params(), jx::StringView(zero + 5, 7), 1000, rows, 4), 0);
}

// Ranges are taken by their start alone: of two at one byte the first
// collected wins, so a contextual alternates run keeps the glyphs past a
// shorter cluster at its start.
TEST(ShapingRanges, TheFirstCollectedOfOneStartIsTaken) {
    // The sort goes by start and must be stable, since {4, 9} has to stay ahead of {4, 5}. Nothing
    // is merged or dropped here: {2, 3} stays although {0, 6} covers it.
    std::vector<std::pair<int32_t, int32_t>> r{{4, 9}, {0, 6}, {4, 5}, {0, 2}, {2, 3}};
    orderShapingRanges(r);
    EXPECT_EQ(r, (std::vector<std::pair<int32_t, int32_t>>{{0, 6}, {0, 2}, {2, 3}, {4, 9}, {4, 5}}));
}

// Ranges are byte offsets with the end excluded. One regional indicator takes 4 bytes, so a flag
// is {0, 8}.
TEST_F(TextLayout16, ComplexClustersAndThePlainFallback) {
    std::vector<std::pair<int32_t, int32_t>> r;
    const char flag[] = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // two regional indicators
    findComplexClusters(jx::StringView(flag), r);
    EXPECT_EQ(r, (std::vector<std::pair<int32_t, int32_t>>{{0, 8}}));
    r.clear();
    const char three[] = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB";
    findComplexClusters(jx::StringView(three), r);
    EXPECT_EQ(r, (std::vector<std::pair<int32_t, int32_t>>{{0, 8}}))
        << "a pair, and a lone indicator unrecorded";
    r.clear();
    findComplexClusters(jx::StringView("e\xCC\x81x"), r);
    EXPECT_EQ(r, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
    r.clear();
    // Man, ZWJ, woman, ZWJ, girl: one cluster.
    const char family[] = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // Three emoji of 4 bytes and two joiners of 3 make 18 bytes.
    findComplexClusters(jx::StringView(family), r);
    EXPECT_EQ(r, (std::vector<std::pair<int32_t, int32_t>>{{0, 18}}));
    r.clear();
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it.
    findComplexClusters(jx::StringView("a\xE2\x80\x8D"
                                       "b"),
                        r);
    EXPECT_EQ(r, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}})) << "the cluster ends after the joiner";
    EXPECT_TRUE(isCombiningMark(0x301));
    EXPECT_FALSE(isCombiningMark('e'));

    // No shaper yet: shaped ranges are laid out plainly, caret map complete.
    TextDrawParams p = params();
    p.shapingMode = 1;
    const char text[] = "xe\xCC\x81y";
    std::vector<int32_t> caret(6, -1);
    GlyphRun shaped, plain;
    // The mark splits the text into three pieces. Glyphs are x, e, mark and y, and both bytes of
    // the mark map to glyph 2, which gives the caret map 0, 1, 2, 2, 3 and 4 for the end.
    layoutShapedRuns(shaped, p, 0, jx::StringView(text), caret.data(), {});
    // The pieces before, inside and after the range, without kerning across.
    for (const char* piece : {"x", "e\xCC\x81", "y"})
        layoutGlyphRun(plain, params(), plain.endX, jx::StringView(piece));
    ASSERT_EQ(shaped.glyphs.size(), plain.glyphs.size());
    EXPECT_FLOAT_EQ(shaped.endX, plain.endX);
    EXPECT_EQ(caret, (std::vector<int32_t>{0, 1, 2, 2, 3, 4}));
    for (int32_t c : caret) EXPECT_GE(c, 0);
    EXPECT_EQ(caret[5], int32_t(shaped.glyphs.size()));
}

// Against HarfBuzz without ligatures and contextual alternates: every width
// equals the shaped advances scaled to 16 pixels.
TEST_F(TextLayout16, WidthsEqualHarfBuzzAdvances) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_font_t* hbFont = hb_font_create(hbFace);
    // A scale equal to the font's 2048 units per em makes HarfBuzz report advances in font units,
    // free of rounding.
    hb_font_set_scale(hbFont, 2048, 2048);
    hb_feature_t features[3];
    // Kerning stays on, as it does in measureText. Only substitutions that would change the glyphs
    // themselves are turned off.
    hb_feature_from_string("-liga", -1, &features[0]);
    hb_feature_from_string("-clig", -1, &features[1]);
    hb_feature_from_string("-calt", -1, &features[2]);
    // The fixed seed repeats the same strings on each run, so a failure can be reproduced.
    std::mt19937 random(99);
    const TextDrawParams p = params();
    for (int i = 0; i < 2000; ++i) {
        std::string s(size_t(std::uniform_int_distribution<int>(1, 32)(random)), ' ');
        for (char& c : s) c = char(std::uniform_int_distribution<int>(32, 126)(random));
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, s.data(), int(s.size()), 0, int(s.size()));
        // hb_shape needs a direction and script, which this fills in from the text.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hbFont, buffer, features, 3);
        unsigned count = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        double sum = 0;
        for (unsigned k = 0; k < count; ++k) sum += pos[k].x_advance;
        // The positions belong to the buffer, so they are summed before it is destroyed.
        hb_buffer_destroy(buffer);
        ASSERT_NEAR(measureText(p, jx::StringView(s)), sum * 16 / 2048, 1e-3) << '"' << s << '"';
    }
    hb_font_destroy(hbFont);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST_F(TextLayout16, DrawingRecordsOneRunAndItsDecorations) {
    test::RecordingList rec;
    TextDrawParams p = params();
    p.colour = 0xFF00FF00u;
    drawText(rec.list, p, 5, 0, jx::StringView("AV"));
    drawText(rec.list, p, 5, 0, jx::StringView(""));
    TextDrawParams right = params(0, 17 | kTextRight);
    drawText(rec.list, right, 100, 0, jx::StringView("AV"));
    const auto runs = rec.glyphs();
    ASSERT_EQ(runs.size(), 2u) << "an empty string draws nothing";
    EXPECT_FLOAT_EQ(runs[0].y, 14.8515625f) << "top anchor: y is the line box's top";
    EXPECT_EQ(runs[0].x, 0.0f) << "records carry absolute x; the shift is the origin";
    ASSERT_EQ(runs[0].glyphs.size(), 2u);
    // The second pen is the start x plus the advance of A and the kerning: 5 + 10.9453125 -
    // 1.0234375 = 14.921875.
    EXPECT_FLOAT_EQ(runs[0].glyphs[1].pen, 5 + 10.9453125f - 1.0234375f);
    EXPECT_EQ(runs[0].colour, 0xFF00FF00u);
    // The width 20.867 is rounded up to 21 for the right shift, and the pens still count from x =
    // 100.
    EXPECT_EQ(runs[1].x, -21.0f);

    // Clipped out vertically: nothing.
    TextDrawParams clipped = params();
    // The clip begins at y = 100, far below a line that ends at 18.625, so the count of runs stays
    // at two.
    clipped.setClip({0, 100, 50, 50});
    drawText(rec.list, clipped, 0, 0, jx::StringView("AV"));
    EXPECT_EQ(rec.glyphs().size(), 2u);
}

TEST_F(TextLayout16, DecorationLinesPositionsAndStyles) {
    test::RecordingList rec;
    TextDrawParams p = params();
    p.decorationFlags = kDecorationUnderline | kDecorationLineThrough | kDecorationOverline;
    p.decorationColour = 0x00FF0000u; // alpha 0: the text colour
    GlyphRun run;
    layoutGlyphRun(run, p, 0, jx::StringView("AV"));
    drawTextDecorations(rec.list, 0, 0, p, run);
    const auto rects = rec.rects();
    ASSERT_EQ(rects.size(), 3u);
    // The rectangles come in a fixed order: underline, line-through, overline.
    EXPECT_EQ(rects[0].y, 18.0f);
    EXPECT_EQ(rects[1].y, 7.0f);
    EXPECT_EQ(rects[2].y, 0.0f);
    for (const auto& r : rects) {
        EXPECT_EQ(r.h, 1.0f);
        EXPECT_EQ(r.colour, p.colour);
        EXPECT_FLOAT_EQ(r.w, run.endX) << "from the first glyph to the last one's advance";
    }
    p.decorationFlags = 0x1;
    drawTextDecorations(rec.list, 0, 0, p, run);
    // The list keeps what earlier calls recorded, so an unchanged count of three means that
    // nothing was added.
    EXPECT_EQ(rec.rects().size(), 3u) << "low bits 0 or 1 draw nothing";

    test::RecordingList styles;
    const float t = 2;
    drawTextDecorationLine(styles.list, 0, 10, 50, t, 0xFF000000u, kDecorDotted);
    drawTextDecorationLine(styles.list, 0, 10, 50, t, 0xFF000000u, kDecorDashed);
    drawTextDecorationLine(styles.list, 0, 10, 50, t, 0xFF000000u, kDecorDouble);
    drawTextDecorationLine(styles.list, 0, 10, 50, t, 0xFF000000u, kDecorWavy);
    const auto dashes = styles.floatsOf(kOpStrokeColorDashed, 6);
    ASSERT_EQ(dashes.size(), 2u);
    EXPECT_EQ(dashes[0][0], t);
    uint32_t flags = 0;
    // This slot holds the bits of an integer among floats, so it is copied out and not converted
    // by value.
    std::memcpy(&flags, &dashes[0][1], 4);
    EXPECT_EQ(flags, 0x15u);
    EXPECT_EQ(dashes[0][3], 2 * t);
    EXPECT_FLOAT_EQ(dashes[0][4], 0.4f);
    std::memcpy(&flags, &dashes[1][1], 4);
    EXPECT_EQ(flags, 0x10u);
    EXPECT_EQ(dashes[1][3], 6 * t);
    EXPECT_FLOAT_EQ(dashes[1][4], 0.5f);
    const auto bars = styles.rects();
    ASSERT_EQ(bars.size(), 2u);
    // 0.4 * 2 is 0.8, below the floor of one pixel, so the bar is 1 high.
    EXPECT_FLOAT_EQ(bars[0].h, 1.0f) << "max(0.4t, 1)";
    // The second bar starts at 12: one bar height and one more pixel below y = 10.
    EXPECT_FLOAT_EQ(bars[1].y, 10 + 1 + 1);
    const auto strokes = styles.floatsOf(kOpStrokeColor, 1);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0][0], t / 2) << "wavy strokes at half the thickness";
}

} // namespace
} // namespace qv

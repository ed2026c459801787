// The portable parts of the desktop services: clipboard bitmaps, file
// lists of drags and the drop effect, file-dialog types and answers,
// message-box buttons, touch-pad gestures and input-method composition.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clipboard_bitmap.h"
#include "platform/clipboard_png.h"
#include "platform/composition_text.h"
#include "platform/drop_data.h"
#include "platform/file_dialog_portal_data.h"
#include "platform/message_box_buttons.h"
#include "platform/touchpad_gestures.h"

using namespace qv::platform;

namespace {

// Overwrites four bytes in place, lowest byte first, so b must already reach at + 4; putting 40 at
// offset 0 writes 28 00 00 00.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Reads back what put32 writes. Each byte is widened to uint32_t before its shift, so a top byte
// of 0x80 or more does not land in the sign bit of an int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A device-independent bitmap: 40-byte header, palette, rows of pixels.
std::vector<uint8_t> dib(int32_t w, int32_t h, uint16_t bits, uint32_t colorsUsed = 0,
                         uint32_t compression = 0) {
    // Up to 8 bits a pixel, a count of 0 stands for the full palette: 8 bits give 256 entries, or
    // 1024 bytes. Above 8 bits a palette exists only if a count is given.
    uint32_t entries = bits <= 8 ? (colorsUsed ? colorsUsed : 1u << bits) : colorsUsed;
    // Compression 3 puts three 4-byte colour masks between the header and the palette.
    uint32_t masks = compression == 3 ? 12 : 0;
    // Rows are padded to whole 4-byte words: 3 pixels of 8 bits are 24 bits, (24 + 31) / 32 * 4 =
    // 4 bytes, and 3 pixels of 24 bits take 12.
    uint32_t stride = (uint32_t(w) * bits + 31) / 32 * 4;
    // A negative height marks rows stored top to bottom; only its magnitude counts for the size,
    // while the header below keeps the sign.
    std::vector<uint8_t> b(40 + masks + 4 * entries + stride * uint32_t(h < 0 ? -h : h), 0);
    put32(b, 0, 40);
    put32(b, 4, uint32_t(w));
    put32(b, 8, uint32_t(h));
    b[12] = 1;
    b[14] = uint8_t(bits);
    put32(b, 16, compression);
    put32(b, 32, colorsUsed);
    return b;
}

} // namespace

// The pixel offset written at byte 10 has to skip the 14-byte file header, the 40-byte bitmap
// header, the masks and the palette. With 8 bits and 16 colours used that is 14 + 40 + 16 * 4 =
// 118; with 32 bits and compression 3 it is 14 + 40 + 12 = 66.
TEST(ClipboardBitmap, PixelOffsetFollowsHeaderMasksAndPalette) {
    struct Case {
        uint16_t bits;
        uint32_t colorsUsed, compression, offset;
    } cases[] = {
        {8, 0, 0, 14 + 40 + 1024}, {8, 16, 0, 14 + 40 + 64}, {4, 0, 0, 14 + 40 + 64},
        {24, 0, 0, 14 + 40},       {32, 0, 3, 14 + 40 + 12}, {1, 0, 0, 14 + 40 + 8},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d = dib(3, 2, c.bits, c.colorsUsed, c.compression), file;
        ASSERT_TRUE(bitmapFileFromDib(d.data(), d.size(), file)) << c.bits;
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(get32(file, 2), d.size() + 14);
        EXPECT_EQ(get32(file, 10), c.offset) << c.bits << " bits, " << c.colorsUsed << " colours";
    }
}

// Each damaged header starts again from the same good bitmap and changes one thing, so a refusal
// can only come from that change.
TEST(ClipboardBitmap, MalformedBitmapsAreRefused) {
    std::vector<uint8_t> file;
    auto refused = [&](std::vector<uint8_t> d) { return !bitmapFileFromDib(d.data(), d.size(), file); };
    std::vector<uint8_t> d = dib(3, 2, 8);
    // The undamaged bitmap has to pass first, or the refusals below would prove nothing.
    EXPECT_FALSE(refused(d));
    std::vector<uint8_t> bad = d;
    put32(bad, 0, 200); // header size beyond any known one
    EXPECT_TRUE(refused(bad));
    bad = d;
    put32(bad, 0, 0xFFFFFFF0u);
    EXPECT_TRUE(refused(bad));
    bad = d;
    bad[14] = 7; // bit count
    EXPECT_TRUE(refused(bad));
    bad = d;
    put32(bad, 32, 300); // more colours than 8 bits hold
    EXPECT_TRUE(refused(bad));
    bad = d;
    bad.resize(bad.size() - 1); // pixels cut short
    EXPECT_TRUE(refused(bad));
    bad = d;
    // At 8 bits a pixel this width needs 34 bits to count a row's bits. In 32-bit arithmetic the
    // sum with 31 would wrap to 23, giving a stride of 0 that seems to fit, so the size has to be
    // worked out in a wider type.
    put32(bad, 4, 0x7FFFFFFF); // a width whose rows overflow the bytes
    EXPECT_TRUE(refused(bad));
    bad = d;
    put32(bad, 16, 4); // compressed as JPEG
    EXPECT_TRUE(refused(bad));
    // Twenty bytes cannot hold the 40-byte header, so the length has to be checked before any
    // field is read.
    EXPECT_TRUE(refused(std::vector<uint8_t>(20, 0)));
    EXPECT_FALSE(bitmapFileFromDib(nullptr, 0, file));
}

// Takes a bitmap file apart and builds it anew with the pixels straight after the palette, then
// decodes both that file and one made from RGBA to check colours, row order and alpha.
TEST(ClipboardBitmap, BmpFilesAreRebuiltAndDecoded) {
    // An 8-bit file from another program whose pixel offset leaves a gap.
    std::vector<uint8_t> d = dib(2, 2, 8, 2);
    put32(d, 40, 0x00FF0000); // palette 0: red (B, G, R, 0)
    put32(d, 44, 0x000000FF); // palette 1: blue
    std::vector<uint8_t> bmp(14 + 40 + 8 + 6, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The sum comes to 68, six bytes past the end of the palette at 62. With two rows of 4 bytes
    // the file ends at 76, the size set on the next line.
    put32(bmp, 10, 14 + 40 + 8 + 6 - 8 + 8);
    bmp.resize(14 + 40 + 8 + 6 + 8);
    // Only the 40-byte header and the two 4-byte palette entries are copied; the rows go in
    // separately, at the offset the file header names.
    std::memcpy(bmp.data() + 14, d.data(), 48);
    size_t pixels = get32(bmp, 10);
    uint8_t rows[8] = {1, 0, 0, 0, 0, 1, 0, 0}; // bottom row: blue red; top row: red blue
    std::memcpy(bmp.data() + pixels, rows, 8);
    std::vector<uint8_t> file, rgba;
    ASSERT_TRUE(bitmapFileFromBmp(bmp.data(), bmp.size(), file));
    // The six bytes of the gap are gone: the pixels now start at 62 and the file ends at 70.
    EXPECT_EQ(get32(file, 10), 14u + 40 + 8);
    EXPECT_EQ(file.size(), 14u + 40 + 8 + 8);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(decodeBitmapFile(file, rgba, w, h));
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    // Decoded rows run top to bottom, the reverse of the stored order, and palette colours come
    // out with alpha 255.
    const uint8_t expect[16] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(rgba.data(), expect, 16));
    // Not a bitmap file, or a header the bytes do not hold.
    bmp[0] = 'X';
    EXPECT_FALSE(bitmapFileFromBmp(bmp.data(), bmp.size(), file));
    // RGBA round trip through a 32-bit file.
    const uint8_t px[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    // Unlike the palette colours above, the alpha values 40 and 80 must come back as they went in.
    std::vector<uint8_t> made = bitmapFileFromRgba(px, 2, 1);
    ASSERT_TRUE(decodeBitmapFile(made, rgba, w, h));
    EXPECT_EQ(0, std::memcmp(rgba.data(), px, 8));
}

// A file URI is local if its host is empty, localhost or the name passed as the third argument,
// and its scheme may be in capitals. An escape needs two hex digits and may not yield a NUL, and
// the path must be absolute.
TEST(DropData, FileUrisAreDecodedAndOthersRefused) {
    struct Case {
        const char* uri;
        bool ok;
        const char* path;
    } cases[] = {
        {"file:///home/u/a%20b.kmop", true, "/home/u/a b.kmop"},
        {"file://localhost/tmp/x", true, "/tmp/x"},
        {"file://thisbox/tmp/y", true, "/tmp/y"},
        {"file:/tmp/z", true, "/tmp/z"},
        {"FILE:///tmp/%D0%91", true, "/tmp/\xD0\x91"},
        {"file://other/tmp/x", false, ""},
        {"http://host/x", false, ""},
        {"smb://srv/share", false, ""},
        {"file:///tmp/a%00b", false, ""},
        {"file:///tmp/a%zz", false, ""},
        {"file:///tmp/a%4", false, ""},
        {"file://", false, ""},
        {"file:relative", false, ""},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(pathFromFileUri(c.uri, path, "thisbox"), c.ok) << c.uri;
        if (c.ok) {
            EXPECT_EQ(path, c.path) << c.uri;
        }
    }
    // A list: comments, blank lines and refused entries skipped; no cap on length.
    std::string longName(10000, 'n');
    // The last entry has no line ending and must still be read. The long one gives a path of 10001
    // bytes, the slash included.
    std::string list =
        "# from a file manager\r\nfile:///a/1\r\n\r\nhttp://x/2\r\nfile:///" + longName + "\r\nfile:///b";
    std::vector<std::string> paths = pathsFromUriList(list);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], "/a/1");
    EXPECT_EQ(paths[1], "/" + longName);
    EXPECT_EQ(paths[2], "/b");
    // Out and back again.
    std::vector<std::string> out = {"/tmp/a b%c.kmob", "/tmp/\xD0\x91"};
    std::string made = uriListFromPaths(out);
    // The percent sign itself becomes %25; left raw, the "%c." after the b would be read as a
    // broken escape on the way back. Every entry, the last too, ends in CR LF.
    EXPECT_EQ(made, "file:///tmp/a%20b%25c.kmob\r\nfile:///tmp/%D0%91\r\n");
    EXPECT_EQ(pathsFromUriList(made), out);
}

TEST(DropData, RawControlBytesRefuseTheirUri) {
    // A raw NUL would make "/etc/passwd\0.wav" pass a suffix check and open
    // "/etc/passwd"; every raw control byte refuses its URI, an escaped
    // newline is still a file name's own byte.
    std::ifstream in(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/control_bytes.uri-list",
                     std::ios::binary);
    std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture that could not be opened reads as an empty list, so its size is checked first.
    ASSERT_GT(list.size(), 100u);
    std::vector<std::string> expected = {"/tmp/ok.wav", "/tmp/\n.wav"};
    EXPECT_EQ(pathsFromUriList(list), expected);
    std::string path = "stale";
    // The view is given its length because one built from the bare literal would stop at the NUL
    // and never show it to the decoder. The old content of path has to be cleared on refusal.
    EXPECT_FALSE(pathFromFileUri(std::string_view("file:///etc/passwd\0.wav", 24), path));
    EXPECT_TRUE(path.empty());
}

// Gives an empty vector when the file cannot be opened, so callers must check that they got bytes
// before they expect a refusal.
static std::vector<uint8_t> readFixture(const char* name) {
    std::ifstream in(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ClipboardPng, HeadersAndStreamsAreCheckedBeforeDecoding) {
    std::vector<uint8_t> file;
    std::vector<uint8_t> good = readFixture("png_good_2x2.png");
    ASSERT_TRUE(bitmapFileFromPng(good.data(), good.size(), file));
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(decodeBitmapFile(file, rgba, w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // Index 4 * 2 is the first pixel of the second row: two pixels of four bytes come before it.
    EXPECT_EQ(rgba[4 * 2 + 0], 0x40);
    // Each refused before the decoder allocates for it or copies from null.
    for (const char* name :
         {"png_area_past_limit.png", "png_huge_header.png", "png_empty_first_idat.png",
          "png_lying_stream.png", "png_chunk_past_end.png", "png_chunk_cut_before_end.png"}) {
        std::vector<uint8_t> png = readFixture(name);
        ASSERT_FALSE(png.empty()) << name;
        // Cleared first, so that finding it empty afterwards shows the refused call wrote nothing.
        file.clear();
        EXPECT_FALSE(bitmapFileFromPng(png.data(), png.size(), file)) << name;
        EXPECT_TRUE(file.empty()) << name;
        // The cuts leave the 8-byte signature alone, the signature with the 25-byte header chunk,
        // and all but the last 12 bytes, the length of an IEND chunk.
        for (size_t cut : {size_t(8), size_t(33), png.size() - 12})
            EXPECT_FALSE(bitmapFileFromPng(png.data(), cut, file)) << name << " cut at " << cut;
    }
}

// Ctrl asks for a copy, even with Shift held; Shift or no key asks for a move. If only the other
// of the two is offered, that one is taken, and an offer of a link alone gives no effect.
TEST(DropData, EffectFollowsKeysAndNeverLinks) {
    struct Case {
        uint32_t keys, offered, effect;
    } cases[] = {
        {0, kDropCopy | kDropMove, kDropMove},
        {kDropKeyCtrl, kDropCopy | kDropMove, kDropCopy},
        {kDropKeyShift, kDropCopy | kDropMove, kDropMove},
        {kDropKeyCtrl | kDropKeyShift, kDropCopy | kDropMove, kDropCopy},
        {0, kDropCopy, kDropCopy},
        {kDropKeyShift, kDropCopy, kDropCopy},
        {kDropKeyCtrl, kDropMove, kDropMove},
        {0, kDropLink, kDropNone},
        {kDropKeyCtrl, kDropLink, kDropNone},
        {0, 0, kDropNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseDropEffect(c.keys, c.offered), c.effect) << c.keys << " " << c.offered;
    // The third argument names a preferred effect, which here wins over the move that no keys
    // would give.
    EXPECT_EQ(chooseDropEffect(0, kDropCopy | kDropMove, kDropCopy), uint32_t(kDropCopy));
}

// Extensions are joined as "*.png;*.jpg". A filter without patterns keeps its entry with an empty
// pattern, and an unnamed "*.*" entry follows the caller's filters, so two filters give three
// entries.
TEST(FileDialogData, FiltersBecomeFileTypes) {
    std::vector<FileDialogFilter> filters(2);
    filters[0].name = "Images";
    filters[0].patterns = {"png", "jpg"};
    filters[1].name = "Presets";
    std::vector<FileTypeEntry> e = fileTypeEntries(filters);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "Images");
    EXPECT_EQ(e[0].patterns, "*.png;*.jpg");
    EXPECT_EQ(e[1].name, "Presets");
    EXPECT_EQ(e[1].patterns, "");
    EXPECT_EQ(e[2].name, "");
    EXPECT_EQ(e[2].patterns, "*.*");
}

// The first argument is the dialog kind, the second the answer: 0 accepts, 1 cancels and 2 fails.
// The same vector is passed throughout, so each call must also replace the paths left by the one
// before.
TEST(FileDialogData, AnswersGiveResultsAndPaths) {
    std::vector<std::string> paths;
    // Cancel keeps the preset: one empty path, none for several files.
    EXPECT_EQ(dialogResultFromAnswer(0, 1, {}, paths), kDialogCancelled);
    EXPECT_EQ(paths, std::vector<std::string>{""});
    EXPECT_EQ(dialogResultFromAnswer(1, 1, {}, paths), kDialogCancelled);
    EXPECT_TRUE(paths.empty());
    // An unknown kind runs nothing.
    EXPECT_EQ(dialogResultFromAnswer(7, 0, {"file:///a"}, paths), kDialogFailed);
    EXPECT_TRUE(paths.empty());
    // A choice; remote entries of a multiple choice are skipped.
    EXPECT_EQ(dialogResultFromAnswer(2, 0, {"file:///tmp/bank%201.kmob"}, paths), kDialogAccepted);
    EXPECT_EQ(paths, std::vector<std::string>{"/tmp/bank 1.kmob"});
    EXPECT_EQ(dialogResultFromAnswer(1, 0, {"file:///a", "sftp://h/b", "file:///c"}, paths), kDialogAccepted);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/c"}));
    // A single choice has no other entry to fall back on, so a remote one fails the dialog and
    // leaves one empty path.
    EXPECT_EQ(dialogResultFromAnswer(0, 0, {"https://h/x"}, paths), kDialogFailed);
    EXPECT_EQ(paths, std::vector<std::string>{""});
    EXPECT_EQ(dialogResultFromAnswer(3, 2, {}, paths), kDialogFailed);
}

TEST(MessageBoxButtons, KindsDefaultsAndCancel) {
    std::vector<MessageBoxButton> b = messageBoxButtons(4);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[1].id, 1006);
    EXPECT_STREQ(b[1].text, "Don't Save");
    EXPECT_EQ(defaultButtonPosition(b, kAnswerDontSave), 1);
    EXPECT_EQ(defaultButtonPosition(b, kAnswerYes), 0);
    EXPECT_EQ(messageBoxCancelAnswer(4), kAnswerCancel);
    EXPECT_EQ(messageBoxCancelAnswer(2), kAnswerNone);
    EXPECT_EQ(messageBoxCancelAnswer(0), kAnswerNone);
    EXPECT_EQ(messageBoxButtons(3).size(), 3u);
    EXPECT_TRUE(messageBoxButtons(9).empty());
    // With no buttons there is no position to give; 0 would mean the first button, hence -1.
    EXPECT_EQ(defaultButtonPosition(messageBoxButtons(9), kAnswerOk), -1);
}

namespace {

// Writes every call as a line of text, so one comparison checks the order of the calls as well as
// their values.
struct Recorder : GestureSinkI {
    std::vector<std::string> log;
    void panBegin(int32_t x, int32_t y) override {
        log.push_back("begin " + std::to_string(x) + "," + std::to_string(y));
    }
    void pan(int32_t sx, int32_t sy) override {
        log.push_back("pan " + std::to_string(sx) + "," + std::to_string(sy));
    }
    void panEnd() override { log.push_back("pan end"); }
    void zoomBegin(int32_t, int32_t) override { log.push_back("zoom begin"); }
    void zoom(float f, float, float) override {
        // The factor is logged as a rounded percentage, 1.5 as 150; adding 0.5 keeps a small float
        // error from dropping it to 149.
        log.push_back("zoom " + std::to_string(int(f * 100 + 0.5f)));
    }
    void zoomEnd() override { log.push_back("zoom end"); }
    void finished(int32_t, int32_t) override { log.push_back("finished"); }
};

ContentTransform moved(float dx, float dy, float scale = 1) {
    ContentTransform t;
    t.m11 = t.m22 = scale;
    t.dx = dx;
    t.dy = dy;
    return t;
}

} // namespace

TEST(TouchPadGestures, SmallStepsAddUpAndPanEnds) {
    Recorder r;
    TouchPadGestures g(r);
    g.started(moved(5, 5), 10, 20); // the first transform is the baseline
    EXPECT_EQ(g.state(), TouchPadGestures::kPanning);
    g.updated(moved(5.4f, 5.4f), 0, 0);
    g.updated(moved(5.8f, 4.2f), 0, 0);
    g.updated(moved(7.3f, 5.0f), 0, 0);
    EXPECT_TRUE(g.stopped(moved(7.3f, 5.0f), 1.0, 0, 0));
    EXPECT_EQ(g.state(), TouchPadGestures::kEnded);
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin 10,20", "pan 1,-1", "pan 2,1", "pan end"}));
    // Input 0.2 s after the end does nothing; at 0.31 s it finishes.
    g.input(1.2, 0, 0);
    EXPECT_EQ(g.state(), TouchPadGestures::kEnded);
    g.input(1.31, 0, 0);
    EXPECT_EQ(g.state(), TouchPadGestures::kFinished);
    EXPECT_EQ(r.log.back(), "finished");
    // A finished gesture has nothing left to stop, so the call returns false.
    EXPECT_FALSE(g.stopped(moved(0, 0), 2.0, 0, 0));
}

// Zoom factors are relative to the previous scale: 1 to 1.5 logs 150 and 1.5 to 3 logs 200. The
// pan that turned into a pinch gets no "pan end"; the gesture closes with "zoom end" alone.
TEST(TouchPadGestures, PanTurnsIntoPinchAndEndsAsZoom) {
    Recorder r;
    TouchPadGestures g(r);
    g.started(moved(0, 0), 0, 0);
    g.updated(moved(3, 0), 0, 0);
    g.updated(moved(3, 0, 1.5f), 0, 0);
    g.updated(moved(3, 0, 3.0f), 0, 0);
    g.stopped(moved(3, 0, 3.0f), 5.0, 0, 0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin 0,0", "pan 3,0", "zoom begin", "zoom 150", "zoom 200",
                                               "zoom end"}));
    // An interaction other than the end finishes the ended gesture at once.
    g.interaction(true, 0, 0);
    EXPECT_EQ(g.state(), TouchPadGestures::kEnded);
    g.interaction(false, 0, 0);
    EXPECT_EQ(g.state(), TouchPadGestures::kFinished);
    g.reset();
    EXPECT_EQ(g.state(), TouchPadGestures::kIdle);
}

// The callback's flag is true for text still being composed. A commit first sends an empty marked
// text to remove the preedit, then the final text unmarked; done adds no call of its own here.
TEST(CompositionText, PreeditThenCommit) {
    std::vector<std::pair<bool, std::string>> got;
    CompositionText c([&](bool marked, const std::string& text) { got.emplace_back(marked, text); });
    c.start();
    c.change(0, 0, "ni");
    c.commit("\xE4\xBD\xA0"); // 你
    c.done();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(true, std::string("ni")));
    EXPECT_EQ(got[1], std::make_pair(true, std::string()));
    EXPECT_EQ(got[2], std::make_pair(false, std::string("\xE4\xBD\xA0")));
    // Changes count characters: replace the second character of "дом".
    got.clear();
    c.start();
    c.change(0, 0, "\xD0\xB4\xD0\xBE\xD0\xBC");
    // Position 1 is byte 2, since each Cyrillic letter takes two bytes in UTF-8; counting bytes
    // would cut the first letter in half.
    c.change(1, 1, "a");
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \xB4 escape.
    EXPECT_EQ(c.text(), "\xD0\xB4"
                        "a\xD0\xBC");
    // A length of 9 runs past the three characters left and is cut to the end of the text.
    c.change(0, 9, "");
    c.done();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], std::make_pair(true, std::string()));
}

// Cursor files: the built-in pictures, hand-made small files of every
// depth, malformed files, and cursors made from them on the display.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_cursor_image.h"
#include "platform/x11/x11_keys.h"

#include <X11/extensions/Xfixes.h>

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// A one-image cursor file of a 2 x 2 bitmap: rows given top to bottom as
// raw row bytes (already padded), the AND mask rows as bytes.
std::vector<uint8_t> tinyCursor(uint16_t bits, const std::vector<uint32_t>& palette,
                                const std::vector<std::vector<uint8_t>>& rows,
                                const std::vector<uint8_t>& andRows, uint16_t hotX = 1, uint16_t hotY = 0) {
    std::vector<uint8_t> bmp;
    put32(bmp, 40);
    put32(bmp, 2);
    put32(bmp, 4);
    put16(bmp, 1);
    put16(bmp, bits);
    for (int i = 0; i < 4; ++i) put32(bmp, 0);
    put32(bmp, uint32_t(palette.size()));
    put32(bmp, 0);
    for (uint32_t c : palette) put32(bmp, c);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) bmp.insert(bmp.end(), it->begin(), it->end());
    for (auto it = andRows.rbegin(); it != andRows.rend(); ++it) {
        bmp.push_back(*it);
        bmp.insert(bmp.end(), 3, 0);
    }
    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 2);
    put16(file, 1);
    file.push_back(2);
    file.push_back(2);
    file.push_back(0);
    file.push_back(0);
    put16(file, hotX);
    put16(file, hotY);
    put32(file, uint32_t(bmp.size()));
    put32(file, 22);
    file.insert(file.end(), bmp.begin(), bmp.end());
    return file;
}

TEST(X11CursorFile, SmallBitmapsOfEveryDepthRead) {
    // Palette entries are BGRx: red, green, blue, white.
    std::vector<uint32_t> pal = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu};
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint32_t> pixels; // top-left, top-right, bottom-left, bottom-right
    } cases[] = {
        // The second pixel of the top row is masked out.
        {"1 bit",
         tinyCursor(1, {pal[0], pal[3]}, {{0x40, 0, 0, 0}, {0x80, 0, 0, 0}}, {0x40, 0x00}),
         {red, 0, white, red}},
        {"4 bits",
         tinyCursor(4, pal, {{0x01, 0, 0, 0}, {0x23, 0, 0, 0}}, {0x00, 0x00}),
         {red, green, blue, white}},
        {"8 bits", tinyCursor(8, pal, {{3, 2, 0, 0}, {1, 0, 0, 0}}, {0x00, 0x80}), {white, blue, 0, red}},
        {"24 bits",
         tinyCursor(24, {}, {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}}, {0x00, 0x00}),
         {red, green, blue, white}},
        // With alpha the mask is not used; colours come premultiplied.
        {"32 bits",
         tinyCursor(32, {}, {{0, 0, 255, 255, 0, 0, 255, 128}, {0, 0, 0, 0, 255, 255, 255, 255}},
                    {0xC0, 0xC0}),
         {red, 0x80800000u, 0, white}},
        // 32 bits without any alpha: the mask decides.
        {"32 bits, no alpha",
         tinyCursor(32, {}, {{0, 0, 255, 0, 0, 255, 0, 0}, {255, 0, 0, 0, 0, 0, 0, 0}}, {0x40, 0x00}),
         {red, 0, blue, 0xFF000000u}},
    };
    for (const Case& c : cases) {
        CursorImage image;
        std::string error;
        ASSERT_TRUE(readCursorFile(c.file.data(), c.file.size(), image, error)) << c.name << ": " << error;
        EXPECT_EQ(image.width, 2) << c.name;
        EXPECT_EQ(image.height, 2) << c.name;
        EXPECT_EQ(image.hotX, 1) << c.name;
        EXPECT_EQ(image.pixels, c.pixels) << c.name;
    }
}

TEST(X11CursorFile, MalformedFilesAreRefusedWithAReason) {
    std::vector<uint8_t> good = tinyCursor(8, {0x00FF0000u}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, {0, 0});
    auto edited = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + long(at));
        return f;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"truncated bitmap", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"not a cursor", edited(2, {7, 0})},
        {"no images", edited(4, {0, 0})},
        {"offset past the end", edited(18, {0xFF, 0xFF, 0, 0})},
        {"length past the end", edited(14, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"compressed", edited(22 + 16, {1, 0, 0, 0})},
        {"odd height", edited(22 + 8, {3, 0, 0, 0})},
        {"too wide", edited(22 + 4, {0, 2, 0, 0})},
        {"bad depth", edited(22 + 14, {5, 0})},
        {"PNG", edited(22, {0x89, 'P', 'N', 'G'})},
    };
    for (const Case& c : cases) {
        CursorImage image;
        std::string error;
        EXPECT_FALSE(readCursorFile(c.file.data(), c.file.size(), image, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    CursorImage image;
    std::string error;
    EXPECT_FALSE(readCursorFile(nullptr, 100, image, error));
}

TEST(X11CursorFile, BuiltInPicturesAreThirtyTwoSquare) {
    const int32_t kinds[] = {8, 11, 12, 13, 17, 18, 31, 32, 34, 35};
    for (int32_t kind = 0; kind < kCursorKinds; ++kind) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        bool expected = std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
        ASSERT_EQ(embeddedCursorFile(kind, data, size), expected) << kind;
        if (!expected) continue;
        CursorImage image;
        std::string error;
        ASSERT_TRUE(readCursorFile(data, size, image, error)) << kind << ": " << error;
        EXPECT_EQ(image.width, 32) << kind;
        EXPECT_EQ(image.height, 32) << kind;
        size_t opaque = 0;
        for (uint32_t p : image.pixels) opaque += (p >> 24) == 255;
        EXPECT_GT(opaque, 40u) << kind;
        EXPECT_EQ(data[4] | (data[5] << 8), (kind == 17 || kind == 18) ? 2 : 1) << kind;
    }
}

TEST_F(X11LayerTest, BuiltInCursorsShowWithTheHotSpotInTheMiddle) {
    NativeWindow w = openWindow(0, 200, 100);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    XTestFakeMotionEvent(layer_.display(), DefaultScreen(layer_.display()), rec.x + 50, rec.y + 50,
                         CurrentTime);
    layer_.setCursor(w, 18, 0, true); // grabbing
    settle();
    XFixesCursorImage* shown = XFixesGetCursorImage(layer_.display());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 32);
    EXPECT_EQ(shown->height, 32);
    EXPECT_EQ(shown->xhot, 16);
    EXPECT_EQ(shown->yhot, 16);
    XFree(shown);
    // A cursor of the caller's own file is used as given and freed by it.
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(embeddedCursorFile(34, data, size));
    XId custom = layer_.createCursorFromMemory(data, size);
    ASSERT_NE(custom, 0u);
    layer_.setCursor(w, 0, custom, true);
    settle();
    shown = XFixesGetCursorImage(layer_.display());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 32);
    XFree(shown);
    EXPECT_EQ(layer_.createCursorFromMemory(data, 10), 0u);
    EXPECT_EQ(layer_.loadCursorFromFile("/nonexistent/cursor.cur"), 0u);
    layer_.setCursor(w, 0, 0, true);
    layer_.freeCursor(custom);
    layer_.destroyWindow(w);
}

// Two threads making the first image cursors of a new connection at once:
// the renderer extension's format list is filled once, before they run,
// so none is lost (LeakSanitizer reports a lost one at exit).
TEST(X11CursorThreads, FirstImageCursorsFromTwoThreadsLoseNothing) {
    XvfbServer& server = XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(embeddedCursorFile(34, data, size));
    for (int round = 0; round < 20; ++round) {
        X11WindowLayer layer;
        std::string error;
        ASSERT_TRUE(layer.open(server.display().c_str(), error)) << error;
        std::atomic<int> ready{0};
        XId made[2] = {0, 0};
        auto make = [&](int i) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            made[i] = layer.createCursorFromMemory(data, size);
        };
        std::thread a(make, 0), b(make, 1);
        a.join();
        b.join();
        EXPECT_NE(made[0], 0u);
        EXPECT_NE(made[1], 0u);
        layer.freeCursor(made[0]);
        layer.freeCursor(made[1]);
    }
}

} // namespace

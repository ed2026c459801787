// The piano roll's tool cursors in the X11 program on a private Xvfb: the
// cursor file's image nearest the X cursor size (XCURSOR_SIZE) is shown
// with its own hot spot, read back with XFixes; a built-in cursor beside
// the roll keeps its centred hot spot at either size.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "sequencing/piano_roll.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_program_fixture.h"
#include <X11/extensions/Xfixes.h>

namespace {

using namespace kmo_test::x11;
using qv::QVWidget;

constexpr int32_t kMainW = 640, kMainH = 400, kRollW = 520;
constexpr int32_t kBuiltInKind = 34; // "zoom-in", a built-in picture

struct CursorState {
    std::mutex mutex;
    uint64_t mainWindow = 0;
    jx::Rect noteArea;
    int32_t tool = -1;
};
CursorState* gState = nullptr;

// A patch that asks for a built-in cursor.
class BuiltInCursorPatch : public Patch {
public:
    qv::CursorInfo getCursor() override { return {kBuiltInKind, nullptr}; }
};

class RollApp : public qv::BaseApplication {
public:
    void initialize() override {
        QVWidget* content = activeContentRoot();
        if (!content) return;
        roll_ = new qv::QVPianoRoll;
        content->insertChild(roll_, 0, nullptr, 0);
        roll_->setRect({0, 0, kRollW, kMainH});
        auto* patch = new BuiltInCursorPatch;
        content->insertChild(patch, 1, nullptr, 0);
        patch->setRect({kRollW, 0, kMainW - kRollW, kMainH});
    }
    void onFrame() override {
        qv::Viewport* main = nullptr;
        activeContentRoot(&main);
        if (!gState || !main || !roll_) return;
        std::lock_guard<std::mutex> lock(gState->mutex);
        gState->mainWindow = main->nativeHandle;
        gState->noteArea = roll_->noteAreaRect;
        gState->tool = roll_->tool;
    }

private:
    qv::QVPianoRoll* roll_ = nullptr;
};

struct Shown {
    int32_t width = 0, height = 0, hotX = 0, hotY = 0;
    bool opaqueAtHotSpot = false;
};

bool readShown(Display* d, Shown& out) {
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (!image) return false;
    out.width = image->width;
    out.height = image->height;
    out.hotX = image->xhot;
    out.hotY = image->yhot;
    out.opaqueAtHotSpot = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = out.hotX + dx, y = out.hotY + dy;
            if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
            if ((image->pixels[size_t(y) * size_t(out.width) + size_t(x)] >> 24 & 0xFF) == 0xFF)
                out.opaqueAtHotSpot = true;
        }
    XFree(image);
    return true;
}

std::string describe(const Shown& s) {
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d hot spot (%d, %d)", s.width, s.height, s.hotX, s.hotY);
    return text;
}

struct SizeCase {
    int32_t cursorSize, shownSize, hotX, hotY;
};

class X11ToolCursor : public X11ProgramTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    void SetUp() override {
        setenv("XCURSOR_SIZE", std::to_string(GetParam().cursorSize).c_str(), 1);
        startProgram(factory_, kMainW, kMainH);
        if (!IsSkipped()) gState = &state_;
    }
    void TearDown() override {
        gState = nullptr;
        unsetenv("XCURSOR_SIZE");
        X11ProgramTest::TearDown();
    }
    // Moves the pointer to (x, y) of the main window until the cursor shown
    // satisfies ok; false after a few seconds, with the last one seen.
    template <class Ok> bool waitForCursor(Display* d, int32_t x, int32_t y, Ok ok, Shown& seen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int32_t i = 0; std::chrono::steady_clock::now() < until; ++i) {
            uint64_t main = 0;
            {
                std::lock_guard<std::mutex> lock(state_.mutex);
                main = state_.mainWindow;
            }
            if (main) {
                XWarpPointer(d, None, Window(main), 0, 0, 0, 0, x + (i & 1), y);
                XFlush(d);
                if (readShown(d, seen) && ok(seen)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    }

    AppFactoryOf<RollApp> factory_;
    CursorState state_;
};

TEST_P(X11ToolCursor, DrawOverTheRollShowsThePencilAtItsPoint) {
    const SizeCase c = GetParam();
    auto watch = [&](Display* d) -> std::string {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        jx::Rect area;
        int32_t tool = -1;
        while (std::chrono::steady_clock::now() < until && area.width <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> lock(state_.mutex);
            if (state_.mainWindow) area = state_.noteArea, tool = state_.tool;
        }
        if (area.width <= 0) return "the roll never laid out its note area";
        if (tool != 0) return "the roll does not start with the Draw tool";
        Shown seen;
        if (!waitForCursor(
                d, area.x + area.width / 2, area.y + area.height / 2,
                [&](const Shown& s) {
                    return s.width == c.shownSize && s.hotX == c.hotX && s.hotY == c.hotY;
                },
                seen))
            return "over the note area: " + describe(seen);
        if (seen.height != c.shownSize) return "not square: " + describe(seen);
        if (!seen.opaqueAtHotSpot) return "the pencil's point is not drawn at its hot spot";
        // A built-in cursor: one 32 x 32 picture, hot spot in the middle.
        if (!waitForCursor(
                d, kRollW + 40, kMainH / 2,
                [](const Shown& s) { return s.width == 32 && s.hotX == 16 && s.hotY == 16; }, seen))
            return "over the built-in patch: " + describe(seen);
        return {};
    };
    std::string failure;
    const int32_t result = runWatchedProgram(
        watch,
        [this] {
            std::lock_guard<std::mutex> lock(state_.mutex);
            return state_.mainWindow;
        },
        failure);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(CursorSizes, X11ToolCursor,
                         ::testing::Values(SizeCase{32, 32, 2, 30}, SizeCase{64, 64, 4, 60}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return "Size" + std::to_string(info.param.cursorSize);
                         });

} // namespace

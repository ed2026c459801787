// The strip's ease-out curve, the caps' icon squares and the shared icons.
#include <gtest/gtest.h>

#include <memory>

#include "app/process_env.h"
#include "base/virtual_file_system.h"
#include "presets/shared_icon_texts.h"
#include "presets/strip_caps.h"
#include "presets/style_sheets.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"

namespace qv {
namespace {

TEST(StripEaseOut, FollowsTheCubicBezier) {
    EXPECT_NEAR(stripEaseOut(0.25), 0.7649, 1e-4);
    EXPECT_NEAR(stripEaseOut(0.5), 0.9614, 1e-4);
    // Input below 0 is held at 0, and both ends are compared exactly, so an animation starts and
    // finishes without a remainder.
    EXPECT_EQ(stripEaseOut(-1), 0.0);
    EXPECT_EQ(stripEaseOut(0), 0.0);
    EXPECT_EQ(stripEaseOut(1), 1.0);
    double last = 0;
    // Each hundredth has to lie strictly above the one before, so a flat stretch or a small step
    // back in the computed curve fails here.
    for (int i = 1; i < 100; ++i) {
        const double y = stripEaseOut(i / 100.0);
        EXPECT_GT(y, last) << i;
        last = y;
    }
}

TEST(StripCaps, TheIconSquareFollowsTheHeight) {
    // Declared first so that it is destroyed last, after the widget context and the caps that need
    // it.
    kmo_test::LeastProcessEnv env;
    ScopedWidgetContext scoped;
    struct Case {
        int32_t kind, side;
    };
    for (Case c : {Case{2, 25}, Case{0, 23}, Case{1, 23}}) {
        GlyphCap cap;
        cap.glyphKind = c.kind;
        cap.setRect({0, 0, 60, 30});
        // Called directly, so the check does not depend on setRect laying out the icon.
        cap.onResized({0, 0});
        // The halves are integer divisions: a side of 25 in 60 x 30 sits at 17, 2 and a side of 23
        // at 18, 3.
        EXPECT_EQ(cap.icon.getRect(), (jx::Rect{(60 - c.side) / 2, (30 - c.side) / 2, c.side, c.side}))
            << c.kind;
    }
    GlyphCap glyph;
    EXPECT_TRUE(glyph.icon.hasClass(QVID("qva-chevron-right")));
    IconCap icon(QVID("qva-keys"));
    icon.setRect({0, 0, 52, 38});
    icon.onResized({0, 0});
    EXPECT_EQ(icon.icon.getRect().width, 24);
}

TEST(SharedIcons, TheFilesAreAddedOnce) {
    kmo_test::LeastProcessEnv env;
    ASSERT_EQ(qva::sharedIconFiles().size(), 24u);
    // Called twice on purpose: the second call must leave each file readable at its listed size.
    ensureIcons();
    ensureIcons();
    for (const qva::SharedIconFile& f : qva::sharedIconFiles()) {
        std::unique_ptr<jx::FileSystemFileI> file(jx::virtualFileSystem().openRead(jx::StringView(f.path)));
        ASSERT_NE(file, nullptr) << f.path;
        EXPECT_EQ(file->size(), int64_t(f.size)) << f.path;
    }
}

TEST(SharedIcons, TheSheetGoesOncePerStoreAndNotOverAnotherOfItsOrigin) {
    kmo_test::LeastProcessEnv env;
    css::installStyleEngine();
    QVWidget a, b;
    css::StyleContextHolder first, second;
    a.flags2 |= QVWidget::kOwnStyleContext;
    b.flags2 |= QVWidget::kOwnStyleContext;
    first.ensureOwnContext(a);
    second.ensureOwnContext(b);
    ensureIconsIn(first.context);
    ensureIconsIn(first.context);
    EXPECT_EQ(qva::countSheetsOfOrigin(first.context, 100), 1u);
    // Put in before ensureIconsIn, so the count of 1 below means that the icon sheet stayed out,
    // not that it replaced this one.
    ASSERT_TRUE(qva::loadStyleSheetText(".instrument-icons { color: red }", second.context, 100));
    ensureIconsIn(second.context);
    EXPECT_EQ(qva::countSheetsOfOrigin(second.context, 100), 1u) << "another sheet of origin 100 is there";
    // The widgets let go of their contexts before the holders are cleared, and the released
    // contexts are destroyed while the process environment still stands.
    first.detach(a);
    second.detach(b);
    first.clear();
    second.clear();
    ProcessEnv::instance().destroyReleasedStyleContexts();
}

} // namespace
} // namespace qv

/*
 * Builds buttons that show one icon as a centred square, and supplies the easing curve for menu
 * motion. Constructing a cap first installs the icon files and their style sheet, then hangs the
 * icon on the button; each resize works out the icon's square afresh from the button's height. The
 * installation checks what is already present, so any number of caps can ask for it.
 */
#include "presets/strip_caps.h"

#include <cmath>

#include "app/ui_context.h"
#include "base/virtual_file_system.h"
#include "presets/shared_icon_texts.h"
#include "presets/style_sheets.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

constexpr uint16_t kIconSheetOrigin = 100;

// One coordinate of the cubic Bezier from 0 to 1 with control values a, b.
double bezier(double u, double a, double b) {
    const double v = 1 - u;
    return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
}
double bezierSlope(double u, double a, double b) {
    const double v = 1 - u;
    return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
}

void setUpIcon(QVButton& button, QVIcon& icon, QVID iconClass) {
    ensureIcons();
    icon.flags |= QVWidget::kIgnoreInput;
    if (iconClass.value) icon.addClass(iconClass);
    // A child of the button itself, not of its layout: the layout would size
    // the icon by its own rules at every pass and undo the square placed
    // here.
    button.insertChild(&icon, 0, nullptr, 0);
}

} // namespace

const StripMenuOptions& stripMenuOptions() {
    static const StripMenuOptions options;
    return options;
}

double stripEaseOut(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr double x1 = 0.22, x2 = 0.36;
    // Newton's method looks for the u whose x equals t, since the result is y at that u. At u =
    // 0.5, for instance, x is 0.3425 and the result 0.875.
    double u = t;
    bool found = false;
    for (int i = 0; i < 8; ++i) {
        const double dx = bezier(u, x1, x2) - t;
        if (std::fabs(dx) < 1e-7) {
            found = true;
            break;
        }
        const double slope = bezierSlope(u, x1, x2);
        if (std::fabs(slope) < 1e-12) break;
        u -= dx / slope;
    }
    // Bisection takes over when Newton stalls, runs out of steps or leaves 0 to 1. x rises with u,
    // so twenty halvings pin u to about a millionth.
    if (!found || u < 0 || u > 1) {
        double lo = 0, hi = 1;
        u = t;
        for (int i = 0; i < 20; ++i) {
            u = (lo + hi) / 2;
            if (bezier(u, x1, x2) < t)
                lo = u;
            else
                hi = u;
        }
    }
    // y(u) with control values 1 and 1.
    return 1 - (1 - u) * (1 - u) * (1 - u);
}

// Rounds to nearest: 0.64f lies slightly below 0.64, so height 25 gives 15.9999996, which becomes
// 16 where truncation would give 15.
int32_t capIconSide(int32_t height, float fraction) {
    return int32_t(std::lround(double(height) * double(fraction)));
}

void placeCapIcon(QVButton& button, QVIcon& icon, float fraction) {
    const int32_t w = button.getRect().width, h = button.getRect().height;
    const int32_t side = capIconSide(h, fraction);
    icon.setRect({(w - side) / 2, (h - side) / 2, side, side});
}

IconCap::IconCap(QVID iconClass) {
    setUpIcon(*this, icon, iconClass);
}

void IconCap::onResized(WidgetSize oldSize) {
    QVButton::onResized(oldSize);
    placeCapIcon(*this, icon, iconFraction);
}

GlyphCap::GlyphCap() {
    setUpIcon(*this, icon, QVID("qva-chevron-right"));
}

void GlyphCap::onResized(WidgetSize oldSize) {
    QVButton::onResized(oldSize);
    placeCapIcon(*this, icon, iconShare());
}

void ensureIcons() {
    UIContext* ui = currentUIContext();
    ensureIconsIn(ui ? ui->styleContext() : nullptr);
}

void ensureIconsIn(StyleContext* store) {
    const jx::VirtualFileSystem vfs = jx::virtualFileSystem();
    for (const qva::SharedIconFile& f : qva::sharedIconFiles()) {
        const jx::StringView path(f.path);
        if (!vfs.exists(path)) vfs.addMemoryFile(path, f.text, int64_t(f.size));
    }
    // The files go in even without a store, so this test comes after them. The origin number marks
    // the sheet as loaded and keeps each new cap from adding another copy.
    if (!store || qva::countSheetsOfOrigin(store, kIconSheetOrigin) > 0) return;
    qva::loadStyleSheetText({qva::sharedIconSheet(), qva::sharedIconSheetSize()}, store, kIconSheetOrigin);
}

} // namespace qv

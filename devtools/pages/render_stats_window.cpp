/*
 * Builds a statistics window from a text layout and feeds it from its own painting. Each paint
 * fetches the current record and frame time; the record rewrites the labels when its bytes differ
 * from the last one, and the frame time goes into a ring that the plot reads in place. The drawer
 * around the plot decides the window's width: layout takes the width from the preferred size, and
 * a user's resize is turned into a new preferred width for the drawer's content. Widgets are
 * looked up by id once, after the layout is loaded, and a label or drawer that was not found is
 * skipped.
 */
#include "devtools/pages/render_stats_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/animation_manager.h"
#include "base/c_numbers.h"
#include "base/font_registry.h"
#include "base/ui_config.h"
#include "devtools/resources/debug_icon_font.h"
#include "render/draw_context.h"
#include "render/texture_atlas.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/label.h"
#include "ui/widgets/toggle_container.h"

namespace qv {

namespace {

// The figures stand in a list box, one row each: the caption on the left
// and the value on the right, the values in one column.
#define KMO_STATS_ROW(caption, id, initial)                                                                  \
    "\t\t\t\tQVListRow\n\t\t\t\t\tQVLabel\n\t\t\t\t\t\ttext " caption                                        \
    "\n\t\t\t\t\t\ttext-align left\n\t\t\t\t\tQVLabel\n\t\t\t\t\t\tid " id "\n\t\t\t\t\t\ttext " initial     \
    "\n\t\t\t\t\t\ttext-align right\n"
#define KMO_STATS_SEPARATOR "\t\t\t\tQVSeparator\n"

// clang-format off
// The glyphs U+F00D (close) and U+F054 (chevron) in UTF-8.
constexpr const char kLayout[] =
    "QVWidget\n\tgravity all\n\tfont\n\t\tsize 11\n"
    "\tQVBoxLayout\n\t\taxis x\n\t\tspacing 10\n\t\tcross-axis-size available\n"
    "\t\tQVBoxLayout\n\t\t\taxis y\n\t\t\tcross-axis-size available\n\t\t\tgravity left top\n"
    "\t\t\tQVListBox\n\t\t\t\tgravity left top bottom\n\t\t\t\tcss-class unstyled\n"
    "\t\t\t\tscroll-axis-x\n\t\t\t\t\tscrollbar off\n\t\t\t\t\talign start\n"
    "\t\t\t\t\tadapt-content grow\n\t\t\t\t\tadapt-to-content min pref max\n"
    "\t\t\t\tscroll-axis-y\n\t\t\t\t\tscrollbar off\n\t\t\t\t\talign start\n"
    "\t\t\t\t\tadapt-content grow\n\t\t\t\t\tadapt-to-content pref max\n"
    "\t\t\t\trow-spacing 3\n"
    KMO_STATS_ROW("FPS", "text_fps", "60.000000")
    KMO_STATS_ROW("Frame (ms)", "text_frame_time", "16.700001")
    KMO_STATS_SEPARATOR
    KMO_STATS_ROW("Draw Calls", "text_draw_calls", "120")
    KMO_STATS_ROW("Triangles", "text_triangles", "100000")
    KMO_STATS_SEPARATOR
    KMO_STATS_ROW("Cmd Mem", "text_cmdlist_mem", "100kB / 200kB")
    KMO_STATS_ROW("VB Mem", "text_vb_mem", "100kB / 200kB")
    KMO_STATS_ROW("IB Mem", "text_ib_mem", "100kB / 200kB")
    KMO_STATS_SEPARATOR
    KMO_STATS_ROW("DL Cache", "text_cacheon", "ON")
    KMO_STATS_ROW("Atlas Size", "atlas_size", "256 x 256")
    KMO_STATS_ROW("Atlas Entries", "atlas_count", "1000")
    KMO_STATS_ROW("Atlas % Full", "atlas_percent_full", "1000")
    "\t\tQVBoxLayout\n\t\t\tspacing 0\n"
    "\t\t\tQVToggleContainer\n\t\t\t\tid toggle_container\n\t\t\t\tgravity all\n"
    "\t\t\t\ttoggle drawer-left\n\t\t\t\tconnection CShowPlot1\n\t\t\t\tvalue 0\n"
    "\t\t\t\tQVWidget\n\t\t\t\t\tgravity all\n\t\t\t\t\tlp\n\t\t\t\t\t\tpref-width 300\n"
    "\t\t\t\t\tQVWidget\n\t\t\t\t\t\tcss-class checkerboard-b\n\t\t\t\t\t\topacity 0.241808\n"
    "\t\t\t\t\t\tgravity all\n"
    "\t\t\t\t\tQVWidget\n\t\t\t\t\t\tid plot_container\n\t\t\t\t\t\tgravity all\n"
    "\t\tQVBoxLayout\n\t\t\taxis y\n"
    "\t\t\tQVButton\n\t\t\t\tid close_button\n\t\t\t\tcss-class glyph-btn\n"
    "\t\t\t\ttext \xef\x80\x8d\n"
    "\t\t\t\tfont\n\t\t\t\t\tname DebugIcons\n\t\t\t\t\tsize 12\n\t\t\t\tconsume-move 1\n"
    "\t\t\tQVBoxLayout\n\t\t\t\taxis y\n\t\t\t\tmain-axis-align end\n"
    "\t\t\t\tQVButton\n\t\t\t\t\tid show_plot_button\n\t\t\t\t\tcss-class glyph-btn\n"
    "\t\t\t\t\ttext \xef\x81\x94\n"
    "\t\t\t\t\tfont\n\t\t\t\t\t\tname DebugIcons\n\t\t\t\t\t\tsize 12\n"
    "\t\t\t\t\ttoggle-mode 1\n\t\t\t\t\ttoggle-on-down 1\n\t\t\t\t\tconnection CShowPlot1\n"
    "\t\t\t\t\tvalue 0\n\t\t\t\t\tconsume-move 1\n";
// clang-format on

#undef KMO_STATS_ROW
#undef KMO_STATS_SEPARATOR

// Indexed by RenderStatsWindow::Label, so the order here has to match that enum and the names have
// to match the ids in kLayout. A new row needs an entry in all three.
constexpr const char* kLabelIds[RenderStatsWindow::kLabelCount] = {
    "text_fps",    "text_frame_time", "text_draw_calls", "text_triangles", "text_cmdlist_mem",  "text_vb_mem",
    "text_ib_mem", "text_cacheon",    "atlas_size",      "atlas_count",    "atlas_percent_full"};

// The drawer's easing (EaseOutQuint) and its duration.
constexpr int32_t kDrawerEasing = 17;
constexpr float kDrawerSeconds = 0.8f;

// A null label is ignored, which covers ids that were not found and calls made before the layout
// is loaded.
void setLabel(QVLabel* label, const char* text) {
    if (label) label->setText(jx::ImmutableString(text));
}

} // namespace

// Members are destroyed before the base class, so without this step the container would still
// point at a dead plot while the base takes down the widget tree.
RenderStatsWindow::~RenderStatsWindow() {
    if (plot.parent) plot.parent->removeChild(&plot, 0);
}

// Loads the content on the first insertion; adding the window to a parent again runs the base
// class part and nothing more.
void RenderStatsWindow::onAddedToParent(InvokeInfo info) {
    QVWindow::onAddedToParent(info);
    if (setUp_) return;
    // Set before the work below, so a nested call returns early instead of loading the layout
    // twice.
    setUp_ = true;
    setLayerCached(false);
    addClass(QVID("overlay-window"));
    flags &= ~kNoBackground;
    setSettings(kSettings);
    resizer.setVisibility(kGone);
    // Family names in resource text are looked up in the process's registry.
    ensureDebugIconFont(processFontRegistry());
    // The widgets named below exist from here on, so the lookups by id have to follow this call.
    widgetsReader().loadResourceText(this, kLayout);
    drawer = jx::typedObjectCast<QVToggleContainer>(getWidget(QVID("toggle_container")));
    for (int i = 0; i < kLabelCount; ++i)
        labels[i] = jx::typedObjectCast<QVLabel>(getWidget(QVID(kLabelIds[i])));
    if (drawer) {
        // Easing and duration are set ahead of the setValue(1) at the end, which opens the drawer.
        drawer->setAnimationEasing(kDrawerEasing);
        drawer->setAnimationDuration(kDrawerSeconds);
    }
    plot.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    // The container receives a pointer to a member, not to a heap object; the destructor has to
    // take it out again.
    if (QVWidget* container = getWidget(QVID("plot_container"))) container->insertChild(&plot, 0, nullptr, 0);
    // Start values until real frames overwrite them: 500 steps of 0.01256 make about 6.28, one
    // full sine period. Against the plot's range of 0 to 0.04 nearly all of the first half sticks
    // to the top edge and the second half to the bottom.
    for (int32_t i = 0; i < kFrameTimes; ++i) frameTimes[i] = float(std::sin(double(i) * 0.01256));
    plot.samples = frameTimes;
    plot.count = kFrameTimes;
    // The range is in seconds, like the samples: a frame of 0.02 s is drawn at half height and one
    // of 0.04 s or longer at the top.
    plot.minimum = 0;
    plot.maximum = 0.04f;
    plot.repaintForChain();
    if (drawer) drawer->setValue(1);
}

bool RenderStatsWindow::onEvent(WidgetEvent& event) {
    const QVWidget* target = event.target;
    if (event.type == kEventClick && target && target->id == QVID("close_button")) {
        // The setting is cleared as well as the window closed, because the context opens the
        // window from that setting.
        if (WidgetContext* context = WidgetContext::current()) context->config.showRenderStats = 0;
        close();
        return true;
    }
    // An even press count toggles the drawer, so a run of quick presses acts on the second and the
    // fourth but not on the third.
    if (event.type == kEventMouseDown && event.count > 0 && event.count % 2 == 0 && drawer) {
        drawer->toggle();
        return true;
    }
    return QVWindow::onEvent(event);
}

void RenderStatsWindow::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWindow::onContentRectChanged(oldContentRect);
    plot.colour = getStyleLength("--accent", plot.colour);
}

// Corrects the window's own width before the base class lays out the children, so that they are
// placed in the final rectangle. The left edge stays, so a drawer that changes the preferred width
// moves the right edge.
void RenderStatsWindow::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    PreferredSize size;
    calculatePreferredSize(size, AvailableSize{});
    const jx::Rect r = getRect();
    // Skipped when the width already fits, so a settled window does not set its rectangle again on
    // each pass.
    if (size.prefWidth != r.width) setRect({r.x, r.y, size.prefWidth, r.height});
    QVWindow::layoutChildren(context, force, underTransform);
}

// A missing or hidden drawer, or one still sliding, counts as not open. Then edge 3 (left) gives
// 0, 5 (top-left) gives 1 and 8 (bottom-right) gives 2, while 0, 1 and 2 pass unchanged.
int32_t RenderStatsWindow::limitResizeEdge(int32_t edge) const {
    if (drawer && drawer->isShown() && drawer->getToggleProgress() >= 1.0) return edge;
    switch (edge) {
    case 3:
    case 4:
        return 0;
    case 5:
    case 6:
        return 1;
    case 7:
    case 8:
        return 2;
    default:
        return edge;
    }
}

// Turns a proposed rectangle into one the content can fill. The change in width goes to the
// drawer's content as a preferred width, and the window's width is then measured again instead of
// being taken from the proposal.
jx::Rect RenderStatsWindow::rectFromUser(const jx::Rect& proposed) {
    const jx::Rect current = getRect();
    QVWidget* content = drawer ? drawer->firstChild() : nullptr;
    // With no usable drawer content there is nothing to stretch, so x and width keep their current
    // values.
    if (!drawer || !content || drawer->getVisibility() == kGone || drawer->getToggleProgress() <= 0.001)
        return {current.x, proposed.y, current.width, proposed.height};
    PreferredSize constraints;
    const PreferredSize& size = content->calculateLayoutConstraints(constraints, AvailableSize{});
    // The drag's difference is added to the content's preferred width: a window of 500 proposed as
    // 540 with content of 300 asks for 340. The inner max keeps the upper bound from falling below
    // the lower one, which std::clamp requires.
    const int32_t width = std::clamp(proposed.width - current.width + size.prefWidth, size.minWidth,
                                     std::max(size.minWidth, size.maxWidth));
    // Starts from the existing parameters so that the other layout values survive the change of
    // prefWidth.
    LayoutParams params = content->getLayoutParams() ? *content->getLayoutParams() : LayoutParams{};
    // The measured width is scaled for the display, while prefWidth is stored unscaled.
    params.prefWidth = content->getDpi().unscaleLength(width);
    content->setLayoutParams(params);
    PreferredSize own;
    // Has to follow setLayoutParams to include the new width. layoutChildren uses the same
    // measure, so the next layout pass agrees with the rectangle returned here.
    calculatePreferredSize(own, AvailableSize{});
    jx::Rect r{current.x, proposed.y, own.prefWidth, proposed.height};
    // Moves x by no more than the window really shrank. From x 100 and width 500, a drag to x 160
    // that can shrink the window only to 460 gives x 140, and the right edge stays at 600.
    if (proposed.x > current.x) r.x = current.x + std::min(proposed.x - current.x, current.width - r.width);
    return r;
}

void RenderStatsWindow::updateLabels(const RenderStats& s, double frameDelta) {
    char text[64];
    jx::snprintfC(text, sizeof text, "%.1f", double(s.fps));
    setLabel(labels[kFps], text);
    // The delta is in seconds, so 0.0167 is shown as 16.70.
    jx::snprintfC(text, sizeof text, "%.2f", frameDelta * 1000.0);
    setLabel(labels[kFrameTime], text);
    snprintf(text, sizeof text, "%d", int32_t(s.drawCalls));
    setLabel(labels[kDrawCalls], text);
    snprintf(text, sizeof text, "%d", int32_t(s.triangles));
    setLabel(labels[kTriangles], text);
    const auto memory = [&](Label label, uint32_t used, uint32_t allocated) {
        // The shift gives whole kilobytes rounded down: 2047 bytes show as 1kB.
        snprintf(text, sizeof text, "%dkB / %dkB", int32_t(used >> 10), int32_t(allocated >> 10));
        setLabel(labels[label], text);
    };
    memory(kCmdMem, s.commandBytesUsed, s.commandBytesAllocated);
    memory(kVbMem, s.vertexBytesUsed, s.vertexBytesAllocated);
    memory(kIbMem, s.indexBytesUsed, s.indexBytesAllocated);
    const WidgetContext* context = WidgetContext::current();
    setLabel(labels[kCache], context && context->config.cacheDrawLists ? "ON" : "OFF");
    DrawContext* draw = DrawContext::current();
    // Without a draw context the three atlas rows keep the text they had.
    if (!draw) return;
    const TextureAtlas& atlas = draw->atlas();
    snprintf(text, sizeof text, "%d x %d %s", atlas.width(), atlas.height(),
             atlas.fourBytes() ? "RGBA8" : "A8");
    setLabel(labels[kAtlasSize], text);
    snprintf(text, sizeof text, "%d", int32_t(atlas.liveCount()));
    setLabel(labels[kAtlasCount], text);
    // The usage is a fraction; 0.256 is shown as 26 %.
    snprintf(text, sizeof text, "%d %%", int32_t(std::lround(double(atlas.getUsage()) * 100.0)));
    setLabel(labels[kAtlasFill], text);
}

void RenderStatsWindow::recordFrame(const RenderStats& stats, double frameDelta) {
    // Compares the raw bytes of the records, so any differing byte rewrites all the labels. An
    // unchanged record saves the formatting and the text updates, and a new frame time alone does
    // not touch the labels.
    if (memcmp(&stats, &last, sizeof last) != 0) {
        last = stats;
        updateLabels(stats, frameDelta);
    }
    frameTimes[writeIndex] = float(frameDelta);
    writeIndex = (writeIndex + 1) % kFrameTimes;
    // After the step, writeIndex names the slot to be overwritten next, which holds the oldest
    // sample. After writing slot 499 it is 0, and the plot reads from 0 to 499, oldest to newest.
    plot.start = writeIndex;
}

void RenderStatsWindow::onPaint(DrawList& painter, PaintProps& props) {
    const RenderStatsFeed& feed = renderStatsFeed();
    static const RenderStats kNone;
    // Both hooks are optional and the record may be null; the fallbacks are a default record and a
    // frame time of 0. The recording comes before the base class paints.
    const RenderStats* stats = feed.stats ? feed.stats() : nullptr;
    recordFrame(stats ? *stats : kNone, feed.frameDelta ? feed.frameDelta() : 0.0);
    QVWindow::onPaint(painter, props);
}

QVWidget* openRenderStatsWindow(QVWidget* root) {
    if (!root) return nullptr;
    auto* window = new RenderStatsWindow();
    // Insertion comes before measuring, because the content is loaded in onAddedToParent and an
    // unattached window would have no rows to measure.
    root->insertChild(window, 0, nullptr, 0);
    PreferredSize size;
    window->calculatePreferredSize(size, AvailableSize{});
    window->setRect({0, 0, size.prefWidth, size.prefHeight});
    return window;
}

void closeRenderStatsWindow(QVWidget* window) {
    // The setting turned off: the window closes as its close button closes
    // it, with its fade (one already closing fades on).
    if (auto* w = jx::typedObjectCast<QVBaseWindow>(window))
        w->close();
    else if (window)
        window->removeAndDelete();
}

} // namespace qv

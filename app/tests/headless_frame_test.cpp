// The framework end to end without a window system: a process environment
// started the way the programs start it, a widget context joined to its UI
// context, a tree read from resource text, and frames of the input core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "base/font_face.h"
#include "base/font_registry.h"
#include "base/tests/font_fakes.h"
#include "process_test_support.h"
#include "render/bitmap_fragments.h"
#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/draw_context_layer.h"
#include "render/image_buffer.h"
#include "ui/core/box_layout.h"
#include "ui/core/item_source.h"
#include "ui/core/layout_animation.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/number_edit.h"
#include "ui/image/png_encode.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/check_box.h"

namespace {

using qv::QVWidget;

// A widget that paints its box in one colour.
class Swatch : public QVWidget {
    QVOBJECT(Swatch, QVWidget)
public:
    void onPaint(qv::DrawList& list, qv::PaintProps& props) override {
        list.fillRectCornerColors(0, 0, float(rect.width), float(rect.height), 0xff336699u, 0xff336699u,
                                  0xff336699u, 0xff336699u);
        QVWidget::onPaint(list, props);
    }
};

// Notes the text colour the paint pass hands it.
class TextColourProbe : public QVWidget {
    QVOBJECT(TextColourProbe, QVWidget)
public:
    void onPaint(qv::DrawList& list, qv::PaintProps& props) override {
        seen = props.textColor;
        QVWidget::onPaint(list, props);
    }
    uint32_t seen = 0;
};

void registerSwatch(qv::WidgetFactoryRegistry& registry) {
    if (!registry.findFactory("Swatch")) registry.registerClass<Swatch>("Swatch", 0);
}

class HeadlessFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // As a program: install the libraries, then the back end's order of
        // command line, first UI context, initialisation and attachment.
        qv::installFrameworkLibraries();
        qv::addStartupWidgetBatch(&registerSwatch);
        env.setCommandLine(0, nullptr);
        context = env.allocateUIContextSlot();
        ASSERT_NE(context, nullptr);
        qv::setCurrentUIContext(context);
        env.initialize(&backend, nullptr, {});
        context->attach();
        viewport = context->viewports().getActiveViewport();
        ASSERT_NE(viewport, nullptr);
        viewport->visible = true;
    }
    void TearDown() override {
        context->detach();
        while (env.uiContextCount() > 0) env.releaseUIContext(env.uiContextAt(0));
        env.shutdown();
        qv::installDrawingLayer(nullptr);
    }
    // One frame as the back end runs it.
    int32_t frame(double dt = 1.0 / 60.0) {
        backend.now += dt;
        env.updateFrameTiming();
        qv::processInputQueue(env);
        return env.core().wakeTimeout;
    }
    QVWidget* load(const std::string& text) {
        QVWidget* content = viewport->root->getContentRoot();
        EXPECT_TRUE(qv::widgetsReader().loadResourceText(content, text));
        return content->firstChild();
    }
    std::vector<uint32_t> paintedOps() {
        std::vector<uint32_t> ops;
        qv::DrawList* list = context->layers().list(viewport->layer);
        auto* layer = static_cast<qv::DrawContextLayer*>(qv::installedDrawingLayer());
        if (!list || !layer || !layer->context()) return ops;
        const qv::DrawListRecord* r = layer->context()->listRecord(list->listHandle);
        if (!r) return ops;
        qv::CommandReader reader(*r);
        uint32_t op, size;
        const uint8_t* payload;
        while (reader.next(op, payload, size)) ops.push_back(op);
        return ops;
    }

    kmo_test::RecordingBackend backend;
    qv::ProcessEnv env;
    qv::UIContext* context = nullptr;
    qv::Viewport* viewport = nullptr;
};

TEST_F(HeadlessFrame, EveryInstalledTypeIsCreatedByNameAfterStartUpRegistration) {
    const char* names[] = {"QVWidget", "QVWindowPanel", "QVWindow", "QVBoxLayout",
                           "QVMover",  "QVLabel",       "Swatch",   "QVFileBrowser"};
    for (const char* name : names) {
        const qv::WidgetFactoryEntry* entry = env.widgetFactories().findFactory(name);
        ASSERT_NE(entry, nullptr) << name;
        QVWidget* w = entry->create();
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->getTypeId(), entry->typeId) << name;
        EXPECT_NE(entry->properties, nullptr) << name;
        delete w;
    }
}

TEST_F(HeadlessFrame, TheFrameCompactsTheAtlasAfterARelease) {
    qv::DrawContext* draw = qv::DrawContext::current();
    ASSERT_NE(draw, nullptr);
    qv::TextureAtlas& atlas = draw->atlas();
    int32_t x = 0, y = 0;
    const uint16_t glyph = atlas.allocateRegion(8, 8, 1, 2, 0, x, y);
    const uint16_t image = atlas.allocateRegion(8, 8, 1, 1, 0, x, y);
    ASSERT_NE(glyph, 0xFFFF);
    ASSERT_NE(image, 0xFFFF);
    frame();
    const uint16_t generation = atlas.generation();
    EXPECT_TRUE(atlas.isLive(glyph)); // nothing released: no compaction
    atlas.releaseRegion(image);
    ASSERT_EQ(atlas.deadCount(), 1);
    frame();
    EXPECT_EQ(atlas.deadCount(), 0);
    EXPECT_NE(atlas.generation(), generation);
    EXPECT_FALSE(atlas.isLive(glyph)); // the glyph is baked again on its next use
}

// The atlas page is never smaller than a context's "Min atlas size": the
// default leaves the first page alone; a larger value grows it at the next
// frame (what was placed keeps its handle), a smaller one never shrinks it.
TEST_F(HeadlessFrame, TheFrameGrowsTheAtlasToTheContextsMinimumSize) {
    qv::DrawContext* draw = qv::DrawContext::current();
    ASSERT_NE(draw, nullptr);
    qv::TextureAtlas& atlas = draw->atlas();
    int32_t x = 0, y = 0;
    const uint16_t image = atlas.allocateRegion(8, 8, 1, 1, 0, x, y);
    ASSERT_NE(image, 0xFFFF);
    frame();
    const uint16_t generation = atlas.generation();
    EXPECT_EQ(atlas.width(), 256);
    EXPECT_EQ(atlas.height(), 256);
    context->config().minAtlasSize = 1024;
    frame();
    EXPECT_EQ(atlas.width(), 1024);
    EXPECT_EQ(atlas.height(), 1024);
    EXPECT_NE(atlas.generation(), generation);
    EXPECT_TRUE(atlas.isLive(image));
    const uint16_t grown = atlas.generation();
    context->config().minAtlasSize = 32;
    frame();
    EXPECT_EQ(atlas.width(), 1024);
    EXPECT_EQ(atlas.generation(), grown) << "no rebuild once the page is large enough";
    atlas.releaseRegion(image);
}

// A viewport's root list is stamped with the frame that recorded it and
// culled: its replay never tessellates a fill under an empty clip (what
// paints straight into it, the developer overlays, draws nothing hidden).
TEST_F(HeadlessFrame, TheRootListIsStampedAndCulled) {
    ASSERT_NE(load("Swatch\n"
                   "\tlp\n"
                   "\t\twidth 40\n"
                   "\t\theight 30\n"),
              nullptr);
    frame();
    frame();
    qv::DrawList* list = context->layers().list(viewport->layer);
    auto* layer = static_cast<qv::DrawContextLayer*>(qv::installedDrawingLayer());
    ASSERT_TRUE(list && layer && layer->context());
    qv::DrawContext& draw = *layer->context();
    EXPECT_EQ(list->contentKey, context->frameNumber());
    EXPECT_EQ(list->layerFlags & 1, 1);
    const qv::DrawListRecord* record = draw.listRecord(list->listHandle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->listFlags, 2u);

    constexpr uint32_t kHidden = 0xff00ff00u, kShown = 0xffff0000u;
    for (const uint32_t colour : {kHidden, kShown}) {
        list->save();
        if (colour == kHidden) list->clipRect(0, 0, 0, 0);
        list->beginPath();
        list->rect(0, 0, 20, 10);
        list->fillColor(colour, 0);
        list->restore();
    }
    draw.beginViewportFrame(uint16_t(viewport->width), uint16_t(viewport->height), 1);
    draw.replayList(list->listHandle);
    const qv::ViewportFrame& f = draw.frame();
    int hidden = 0, shown = 0;
    for (uint32_t p = 0; p < f.pageCount; ++p)
        for (uint32_t v = 0; v < f.pages[p].used && f.pages[p].colors; ++v) {
            hidden += f.pages[p].colors[v] == kHidden;
            shown += f.pages[p].colors[v] == kShown;
        }
    draw.endViewportFrame();
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(hidden, 0) << "a fill under an empty clip reached the batches";
}

TEST_F(HeadlessFrame, TheDockClassesComeFromResourceText) {
    QVWidget* dock = load("QVDockContainer\n"
                          "\tid docks\n"
                          "QVDockWindow\n"
                          "\tid tool\n"
                          "QVDockContainerWindow\n"
                          "\tid group\n");
    ASSERT_NE(dock, nullptr);
    QVWidget* content = viewport->root->getContentRoot();
    const struct {
        const char* id;
        const char* className;
    } expected[] = {
        {"docks", "QVDockContainer"}, {"tool", "QVDockWindow"}, {"group", "QVDockContainerWindow"}};
    for (const auto& e : expected) {
        QVWidget* w = content->getWidget(QVID(e.id));
        ASSERT_NE(w, nullptr) << e.id;
        EXPECT_STREQ(w->getClassName(), e.className);
    }
    QVWidget* tool = content->getWidget(QVID("tool"));
    EXPECT_EQ(tool->getTypeDepth(), 6);
    const std::vector<const char*> chain = tool->typeNameChain();
    EXPECT_EQ(
        std::vector<std::string>(chain.begin(), chain.end()),
        (std::vector<std::string>{"TypedObject", "QVWidget", "QVResourceWidget", "QVBaseActivatingWidget",
                                  "QVBaseWindow", "QVWindow", "QVDockWindow"}));
    for (int i = 0; i < 3; ++i) frame();
}

TEST_F(HeadlessFrame, StartUpRegistrationInstallsTheImageDecoders) {
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 6};
    const std::string path = ::testing::TempDir() + "start_up_image.png";
    ASSERT_TRUE(qv::writePngFile(path.c_str(), pixels, 2, 2, 0));
    ASSERT_NE(qv::imageServices().decodeImageFile, nullptr);
    qv::ImageBuffer image;
    ASSERT_EQ(qv::imageServices().decodeImageFile(path, 96, image, 0, false), 0);
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 2);
    EXPECT_EQ(std::memcmp(image.pixels(), pixels, sizeof pixels), 0);
    std::remove(path.c_str());
}

TEST_F(HeadlessFrame, ThePaintPassStartsWithTheThemesTextColour) {
    auto* probe = new TextColourProbe();
    probe->setRect({0, 0, 30, 20});
    viewport->root->getContentRoot()->insertChild(probe, 0, nullptr, 0);
    frame();
    ASSERT_NE(context->styleContext(), nullptr);
    EXPECT_EQ(probe->seen, context->styleContext()->theme.defaultTextColor);
    EXPECT_EQ(probe->seen, 0xff838383u);
    // The viewport's surface is cleared with its own colour, not the text colour.
    EXPECT_EQ(viewport->clearColor, 0xff000000u);
    viewport->clearColor = 0xff203040u;
    viewport->root->invalidate();
    frame();
    EXPECT_EQ(viewport->clearColor, 0xff203040u);
}

TEST_F(HeadlessFrame, ATreeFromResourceTextIsStyledLaidOutPaintedHoveredAndAnimated) {
    QVWidget* column = load("QVBoxLayout\n"
                            "\tid column\n"
                            "\tSwatch\n"
                            "\t\tid left\n"
                            "\t\tlp\n"
                            "\t\t\twidth 40\n"
                            "\t\t\theight 40\n"
                            "\tSwatch\n"
                            "\t\tid right\n"
                            "\t\tlp\n"
                            "\t\t\twidth 40\n"
                            "\t\t\theight 40\n");
    ASSERT_NE(column, nullptr);
    QVWidget* top = column->firstChild();
    ASSERT_NE(top, nullptr);
    QVWidget* bottom = top->nextSibling();
    ASSERT_NE(bottom, nullptr);

    frame();
    // Styled through the no-style path: the default style context is the UI context's.
    EXPECT_EQ(top->styleNode.styleContext, context->styleContext());
    // Laid out: the row fills the root, the swatches follow each other in it.
    EXPECT_GT(column->getRect().width, 0);
    EXPECT_EQ(top->getRect().width, 40);
    EXPECT_EQ(top->getRect().height, 40);
    const int32_t gap = bottom->getRect().x - top->getRect().x - 40;
    EXPECT_GE(gap, 0);
    EXPECT_LT(gap, 20);
    // Painted into the viewport's draw list.
    EXPECT_FALSE(paintedOps().empty());

    // A pointer move over the right swatch hovers it in that frame.
    const int32_t x = bottom->getRectInRoot().x + 60; // 20 right of the right swatch
    const int32_t y = bottom->getRectInRoot().y + 5;
    env.core().postPointerMove(viewport, x - 40, y, 0);
    frame();
    EXPECT_EQ(context->widgets().hovered, bottom);
    // The pointer moves beyond it, then the layout moves the swatch under the
    // still pointer: hovered in the frame of that layout.
    env.core().postPointerMove(viewport, x, y, 0);
    frame();
    EXPECT_NE(context->widgets().hovered, bottom);
    qv::LayoutParams lp = *top->getLayoutParams();
    lp.minWidth = lp.prefWidth = lp.maxWidth = 80;
    top->setLayoutParams(lp);
    frame();
    EXPECT_EQ(bottom->getRect().x, top->getRect().x + 80 + gap);
    EXPECT_EQ(context->widgets().hovered, bottom);

    // An animation runs across frames and keeps the UI thread awake.
    context->animations().startAnimation(new qv::WidgetAnimationOpacity(top, 1.0f, 0.0f, false), 0, 0.1);
    EXPECT_EQ(frame(), 0);
    const float early = top->opacity;
    EXPECT_LT(early, 1.0f);
    EXPECT_GT(early, 0.0f);
    frame();
    EXPECT_LT(top->opacity, early);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FLOAT_EQ(top->opacity, 0.0f);
    EXPECT_FALSE(context->animations().hasRunning());
}

// A fade that waits a second before it starts shows its start at once,
// then the UI thread sleeps until the start instead of drawing the same
// frame over and over; from its start it runs at full rate.
TEST_F(HeadlessFrame, ADelayedAnimationSleepsUntilItsStart) {
    QVWidget* swatch = load("Swatch\n"
                            "\tlp\n"
                            "\t\twidth 40\n"
                            "\t\theight 40\n");
    ASSERT_NE(swatch, nullptr);
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_EQ(frame(), qv::Core::kNoWakeTimeout);
    context->animations().startAnimationDelayed(new qv::WidgetAnimationOpacity(swatch, 0.25f, 1.0f, false),
                                                int32_t(jx::Easing::Linear), 0.25, 1.0);
    const double start = context->animationTime() + 1.0;
    int32_t timeout = 0;
    for (int i = 0; i < 10 && timeout == 0; ++i) timeout = frame();
    EXPECT_FLOAT_EQ(swatch->opacity, 0.25f) << "its start is shown";
    EXPECT_GT(timeout, 900);
    EXPECT_NEAR(timeout, (start - context->animationTime()) * 1000.0, 1.0);
    // The back end sleeps that long; from then on every frame is due.
    int moving = 0;
    for (timeout = frame(double(timeout) / 1000.0); timeout == 0 && moving < 100; timeout = frame()) ++moving;
    EXPECT_GE(moving, 10) << "every frame while it fades in";
    EXPECT_FLOAT_EQ(swatch->opacity, 1.0f);
    EXPECT_FALSE(context->animations().hasRunning());
}

// A box's layout animation lingers after its last track so that the
// layouts settle: frames come at full rate while a child moves, then the
// UI thread sleeps until the linger ends, and the box's static layout
// takes over then with nothing moving.
TEST_F(HeadlessFrame, AfterALayoutAnimationTheContextSleepsUntilItsLingerEnds) {
    QVWidget* row = load("QVBoxLayout\n"
                         "\tSwatch\n"
                         "\t\tlp\n"
                         "\t\t\twidth 40\n"
                         "\t\t\theight 40\n"
                         "\tSwatch\n"
                         "\t\tlp\n"
                         "\t\t\twidth 40\n"
                         "\t\t\theight 40\n");
    auto* box = jx::typedObjectCast<qv::QVBoxLayout>(row);
    ASSERT_NE(box, nullptr);
    QVWidget* shown = box->lastChild();
    shown->setVisibility(QVWidget::kGone);
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_EQ(frame(), qv::Core::kNoWakeTimeout);
    const double duration = 0.25;
    ASSERT_NE(box->ensureLayoutAnimation(&context->animations()), nullptr);
    box->showChildAnimated(shown, false, int32_t(jx::Easing::Linear), duration);
    const double start = context->animationTime();
    const auto lingerLeftMs = [&] {
        return (start + duration + qv::WidgetAnimationLayout::kLingerSeconds - context->animationTime()) *
               1000.0;
    };
    int32_t timeout = 0;
    int moving = 0;
    for (int i = 0; i < 100 && (timeout = frame()) == 0; ++i)
        if (context->animationTime() < start + duration - 0.01) {
            ++moving;
            EXPECT_LT(shown->getRect().width, 40) << "frame " << i;
        }
    EXPECT_GE(moving, 10) << "every frame while the child grows";
    EXPECT_EQ(shown->getRect().width, 40);
    // Asleep until the linger's end, counted from the track's end.
    EXPECT_GT(lingerLeftMs(), 4500.0);
    EXPECT_NEAR(timeout, lingerLeftMs(), 1.0);
    const QVWidget* kept = box->firstChild();
    const jx::Rect first = kept->getRect(), second = shown->getRect();
    // Frames that something else draws change nothing of that.
    viewport->root->getContentRoot()->invalidate();
    timeout = frame(0.5);
    for (int i = 0; i < 10 && timeout == 0; ++i) timeout = frame();
    EXPECT_NEAR(timeout, lingerLeftMs(), 1.0);
    ASSERT_NE(box->layoutAnimation, nullptr);
    // The back end sleeps that long: the static layout takes over where
    // the animation left the children.
    timeout = frame(double(timeout) / 1000.0);
    EXPECT_EQ(box->layoutAnimation, nullptr);
    EXPECT_EQ(kept->getRect(), first);
    EXPECT_EQ(shown->getRect(), second);
    for (int i = 0; i < 10 && timeout != qv::Core::kNoWakeTimeout; ++i) timeout = frame();
    EXPECT_EQ(timeout, qv::Core::kNoWakeTimeout);
}

} // namespace

namespace {

// The frame statistics count the draw lists each frame painted: none while
// the viewport is settled, one in the frame after it changed.
TEST_F(HeadlessFrame, FrameStatisticsCountThePaintedLists) {
    ASSERT_NE(load("Swatch\n"
                   "\tlp\n"
                   "\t\twidth 40\n"
                   "\t\theight 40\n"),
              nullptr);
    for (int i = 0; i < 10; ++i) frame();
    qv::Core& core = env.core();
    core.resetFrameStats();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(core.frameStats.frames, 3u);
    EXPECT_EQ(core.frameStats.listsTotal, 0u);
    viewport->root->invalidate();
    frame();
    frame();
    EXPECT_EQ(core.frameStats.frames, 5u);
    EXPECT_EQ(core.frameStats.listsTotal, 1u);
    EXPECT_EQ(core.frameStats.listsMax, 1u);
}

// The developer tools' overlays through the hooks the libraries install:
// the render statistics window follows its setting, the frame counter
// paints its box, and the record behind both is filled every frame.
TEST_F(HeadlessFrame, DeveloperOverlaysFollowTheirSettings) {
    qv::UIConfig& config = context->config();
    config.showRenderStats = 1;
    frame();
    QVWidget* window = context->renderStatsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent, viewport->root);
    EXPECT_STREQ(window->getClassName(), "RenderStatsWindow");
    frame();
    EXPECT_EQ(context->renderStatsWindow(), window) << "one window";
    // Off: the window closes as its close button closes it, fading out
    // over the next frames before it goes.
    const auto windowsShown = [&] {
        int n = 0;
        for (QVWidget* c = viewport->root->firstChild(); c; c = c->nextSibling())
            n += std::strcmp(c->getClassName(), "RenderStatsWindow") == 0;
        return n;
    };
    qv::WidgetSafePtrT<QVWidget> closing(window);
    config.showRenderStats = 0;
    frame();
    EXPECT_EQ(context->renderStatsWindow(), nullptr);
    ASSERT_TRUE(closing) << "the window went at once, without its fade";
    EXPECT_EQ(closing->parent, viewport->root);
    frame();
    ASSERT_TRUE(closing);
    EXPECT_LT(closing->opacity, 1.0f) << "fading";
    for (int i = 0; i < 600 && closing; ++i) frame();
    EXPECT_FALSE(closing) << "the fade ends and the window goes";
    EXPECT_EQ(windowsShown(), 0);
    // The close button turns the setting off and closes it: the next frame
    // lets the fade run on.
    config.showRenderStats = 1;
    frame();
    window = context->renderStatsWindow();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 30; ++i) frame(); // opened and shown in full
    QVWidget* button = window->getWidget(QVID("close_button"));
    ASSERT_NE(button, nullptr);
    qv::WidgetEvent click(qv::kEventClick);
    click.target = button;
    closing = window;
    EXPECT_TRUE(window->onEvent(click));
    EXPECT_EQ(config.showRenderStats, 0);
    frame();
    ASSERT_TRUE(closing) << "the next frame cut the fade short";
    frame();
    ASSERT_TRUE(closing);
    EXPECT_LT(closing->opacity, 1.0f);
    for (int i = 0; i < 600 && closing; ++i) frame();
    EXPECT_FALSE(closing);
    EXPECT_EQ(windowsShown(), 0);

    const auto fills = [&] {
        const auto ops = paintedOps();
        return std::count(ops.begin(), ops.end(), uint32_t(qv::kOpFillRect));
    };
    config.showFrameRate = 0;
    viewport->root->invalidate();
    frame();
    const auto without = fills();
    config.showFrameRate = 1;
    viewport->root->invalidate();
    frame();
    EXPECT_EQ(fills(), without + 1) << "the counter's box";
    EXPECT_NEAR(env.renderStats().fps, 60.0f, 1.0f);
}

// One editable cell holding a value, as a list of settings would.
class OneValueSource : public qv::ItemSource {
public:
    jx::Variant getItemValue(qv::ItemIndex, int32_t) override { return value; }
    uint32_t getItemCapabilities(qv::ItemIndex, int32_t) override { return editable ? 1 : 0; }
    bool setItemValue(qv::ItemIndex, int32_t, const jx::Variant& v) override {
        value = v;
        return true;
    }
    jx::Variant value;
    bool editable = true;
};

// After start-up an item source edits its cells with the value editors,
// one for each type of value, starting from the cell's value.
// A back end that knows one family by name and makes its faces itself.
struct OneFamilyBackEnd : qv::test::FakeFontBackEnd {
    qv::Face* createFaceByName(jx::StringView name, uint32_t key) override {
        return name == jx::StringView("Frame Upkeep Face") ? new qv::Face(this, key) : nullptr;
    }
};

// The frames age the sized fonts: one that nobody holds gives its glyphs
// back and goes 240 frames after it was let go, and its face, which no font
// holds then, goes in the same frame; one still held stays.
TEST_F(HeadlessFrame, FramesRetireFontsNobodyHoldsAndTheirFaces) {
    qv::FontRegistry& fonts = env.fontRegistry();
    fonts.addRenderer(new OneFamilyBackEnd);
    const uint16_t family = fonts.familyIdOfOrAdd("Frame Upkeep Face");
    jx::FontDescription d;
    d.familyId = family;
    d.setSize(23);
    qv::Font* dropped = fonts.getFont(d, qv::FontRegistry::kCreate);
    ASSERT_NE(dropped, nullptr);
    qv::Face* face = dropped->face();
    d.setSize(31);
    qv::Font* held = fonts.getFont(d, qv::FontRegistry::kCreate);
    ASSERT_EQ(held->face(), face);
    auto faceOfFamily = [&] {
        for (const auto& entry : fonts.faceList())
            if (entry.second && ((entry.second->key() >> 11) & 0xFFFF) == uint32_t(family) + 1)
                return entry.second;
        return static_cast<qv::Face*>(nullptr);
    };
    dropped->release();
    frame(); // marks the font idle
    for (int i = 0; i < 239; ++i) frame();
    EXPECT_NE(face->findFontOfSize(23), nullptr) << "kept for 239 frames after its mark";
    frame();
    EXPECT_EQ(face->findFontOfSize(23), nullptr);
    EXPECT_EQ(face->findFontOfSize(31), held);
    EXPECT_EQ(faceOfFamily(), face);

    held->release();
    for (int i = 0; i < 241; ++i) frame();
    EXPECT_EQ(faceOfFamily(), nullptr) << "the face goes with its last font";
}

TEST_F(HeadlessFrame, ItemSourcesGetInlineEditorsForTheirValuesAfterStartUp) {
    OneValueSource source;
    const qv::ItemIndex cell = source.rootIndex();
    auto editorFor = [&](const jx::Variant& v) {
        source.value = v;
        return source.createInlineEditor(cell, 0);
    };
    jx::Variant number, whole, flag, colour, text, big;
    number.setDouble(2.5);
    whole.setInt(-7);
    flag.setBool(true);
    colour.setColor(jx::Color::fromPacked(0xff204080u));
    text.setString(jx::ImmutableString("Lead"));
    big.setInt64(12345678901ull);

    QVWidget* w = editorFor(number);
    auto* real = jx::typedObjectCast<qv::QVNumberEditFloat>(w);
    ASSERT_NE(real, nullptr) << "a double";
    EXPECT_DOUBLE_EQ(real->getValueDouble(), 2.5);
    EXPECT_FALSE(real->getDraggable());
    delete w;

    w = editorFor(whole);
    auto* integer = jx::typedObjectCast<qv::QVNumberEditInt>(w);
    ASSERT_NE(integer, nullptr) << "an int";
    EXPECT_EQ(integer->getValue(), -7);
    EXPECT_FALSE(integer->getDraggable());
    delete w;

    w = editorFor(flag);
    ASSERT_NE(jx::typedObjectCast<qv::QVCheckBox>(w), nullptr) << "a bool";
    EXPECT_EQ(w->getValue(), 1);
    delete w;

    // What an editor holds goes back into the cell as the cell's type.
    struct RoundTrip {
        jx::Variant start;
        void (*edit)(QVWidget*);
        uint32_t type;
        double value;
    };
    jx::Variant off;
    off.setBool(false);
    const RoundTrip trips[] = {
        {number, [](QVWidget* e) { e->setValueDouble(-0.25); }, jx::kVariantDouble, -0.25},
        {whole, [](QVWidget* e) { e->setValue(42); }, jx::kVariantInt, 42},
        {off, [](QVWidget* e) { e->setValue(1); }, jx::kVariantBool, 1},
        {flag, [](QVWidget* e) { e->setValue(0); }, jx::kVariantBool, 0},
    };
    for (const RoundTrip& t : trips) {
        w = editorFor(t.start);
        ASSERT_NE(w, nullptr);
        t.edit(w);
        EXPECT_TRUE(source.applyInlineEditor(cell, 0, w));
        EXPECT_EQ(source.value.type(), t.type) << "from type " << t.start.type();
        EXPECT_DOUBLE_EQ(source.value.getDouble(), t.value) << "from type " << t.start.type();
        delete w;
    }

    w = editorFor(text);
    ASSERT_NE(jx::typedObjectCast<qv::QVEditField>(w), nullptr) << "a string";
    EXPECT_EQ(w->getText().sv(), "Lead");
    delete w;

    w = editorFor(big);
    ASSERT_NE(jx::typedObjectCast<qv::QVEditField>(w), nullptr) << "other values as text";
    EXPECT_EQ(w->getText().sv(), "12345678901");
    delete w;

    // A colour is edited by a colour button, and read back as a colour.
    w = editorFor(colour);
    auto* button = jx::typedObjectCast<qv::QVColorButton>(w);
    ASSERT_NE(button, nullptr) << "a colour";
    EXPECT_EQ(button->getColor().packed(), 0xff204080u);
    button->setColor(jx::Color::fromPacked(0xff00ff00u));
    EXPECT_TRUE(source.applyInlineEditor(cell, 0, w));
    EXPECT_EQ(source.value.type(), uint32_t(jx::kVariantColor));
    EXPECT_EQ(source.value.getColor().packed(), 0xff00ff00u);
    delete w;

    source.editable = false;
    EXPECT_EQ(editorFor(text), nullptr) << "a cell without the capability";
}

// Whether a lookup of the default font ends at the placeholder font.
bool defaultFontIsPlaceholder() {
    qv::FontRegistry& fonts = qv::processFontRegistry();
    qv::Font* font = fonts.getFont(jx::FontDescription{}, 7);
    const bool placeholder = !font || font->face()->renderer() == &fonts.dummyRenderer();
    qv::Font::releaseRef(font);
    return placeholder;
}

// What a widget type registered at start-up finds when it looks a font up.
int gStartUpLookups = 0;
bool gStartUpPlaceholder = false;
void probeStartUpFonts(qv::WidgetFactoryRegistry&) {
    ++gStartUpLookups;
    gStartUpPlaceholder = defaultFontIsPlaceholder();
}

// The widget types are registered after the default fonts are set, so the
// text widgets among them (the spin box's field measures its text when
// made) find the font an attached context finds, and the start says
// nothing about missing fonts.
TEST(StartUp, WidgetTypesAreRegisteredWithTheDefaultFontsInPlace) {
    qv::installFrameworkLibraries();
    qv::addStartupWidgetBatch(&probeStartUpFonts);
    kmo_test::RecordingBackend backend;
    qv::ProcessEnv env;
    qv::UIContext* context = env.allocateUIContextSlot();
    ASSERT_NE(context, nullptr);
    qv::setCurrentUIContext(context);
    gStartUpLookups = 0;
    env.initialize(&backend, nullptr, {});
    EXPECT_EQ(gStartUpLookups, 1);
    EXPECT_EQ(backend.output.find("No fonts registered"), std::string::npos) << backend.output;
    context->attach();
    EXPECT_EQ(gStartUpPlaceholder, defaultFontIsPlaceholder()) << "the same font before and after attaching";
    context->detach();
    while (env.uiContextCount() > 0) env.releaseUIContext(env.uiContextAt(0));
    env.shutdown();
    qv::installDrawingLayer(nullptr);
}

} // namespace

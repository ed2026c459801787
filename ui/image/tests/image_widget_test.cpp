// The image widget over the image table with a recording drawing layer:
// preferred sizes by fit mode, dropped files, animated and still GIFs,
// the DPI reload of SVG pictures, its table and its resource text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_services.h"
#include "testing/ui_env/recording_drawing_env.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"
#include "ui/image/image_library.h"
#include "ui/image/image_widget.h"
#include "ui/image/tests/image_test_support.h"
#include "ui/image/tests/picture_test_support.h"
#include "ui/properties/property_base.h"
#if __has_include(<gif_lib.h>)
#include "ui/image/tests/gif_test_support.h"
#define KMO_TEST_GIFS 1
#endif

namespace qv {
namespace {

std::vector<uint8_t> png(int w, int h) {
    return test::writeReferencePng({w, h, PNG_COLOR_TYPE_RGB, 8});
}

const char* kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                   "<rect width=\"20\" height=\"10\" fill=\"#F00\"/></svg>";

class ImageWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        installImageLibrary();
        setPictureImageTable(&table);
        files.add("/a.png", png(200, 100));
        files.add("/b.svg", std::vector<uint8_t>(kSvg, kSvg + std::strlen(kSvg)));
    }
    void TearDown() override { setPictureImageTable(nullptr); }
    // One file dropped on the widget; whether the drop was consumed.
    bool drop(const char* path) {
        QVDragHandlerWidget handler;
        handler.session.dragData = new DragFileList({jx::ImmutableString(path)});
        WidgetEvent event(kEventDragDrop);
        event.data = &handler;
        return widget.onEvent(event);
    }
    PreferredSize preferred(AvailableSize available) {
        PreferredSize out;
        widget.calculateContentPreferredSize(out, available);
        return out;
    }

    kmo_test::RecordingDrawingEnv env;
    test::MountedFiles files;
    ImageRepTable table;
    QVImageWidget widget;
};

TEST_F(ImageWidgetTest, PreferredSizeFollowsTheFitMode) {
    widget.setFilePath(jx::FilePath::fromCString("/a.png"));
    ASSERT_FALSE(widget.image.isNull());
    const struct {
        ImageFit fit;
        AvailableSize available;
        int32_t w, h, minW, maxW, dependency;
    } cases[] = {
        {ImageFit::Fit, {}, 200, 100, 0, 10000, 3},
        {ImageFit::Fit, {300, kUnconstrained}, 300, 150, 0, 10000, 3},
        {ImageFit::Fill, {100, 100}, 100, 50, 0, 10000, 3},
        {ImageFit::Fill, {kUnconstrained, 40}, 80, 40, 0, 10000, 3},
        {ImageFit::Stretch, {300, 300}, 200, 100, 0, 10000, 0},
        {ImageFit::None, {50, 50}, 200, 100, 200, 200, 0},
    };
    for (const auto& c : cases) {
        widget.setFit(c.fit);
        const PreferredSize p = preferred(c.available);
        EXPECT_EQ(p.prefWidth, c.w) << int(c.fit);
        EXPECT_EQ(p.prefHeight, c.h) << int(c.fit);
        EXPECT_EQ(p.minWidth, c.minW) << int(c.fit);
        EXPECT_EQ(p.maxWidth, c.maxW) << int(c.fit);
        EXPECT_EQ(p.sizeDependency, c.dependency) << int(c.fit);
    }
    widget.setPadding(10, 10, 10, 10);
    widget.setFit(ImageFit::Fit);
    EXPECT_EQ(preferred({320, kUnconstrained}).prefWidth, 300) << "the padding comes off the constraint";
}

TEST_F(ImageWidgetTest, DropsTakeImageFilesByTheFirstPath) {
    const struct {
        std::vector<const char*> paths;
        bool accepted;
    } cases[] = {
        {{"/photo.JPG"}, true},
        {{"/x.jpeg"}, true},
        {{"/x.Png"}, true},
        {{"/x.bmp"}, true},
        {{"/x.gif"}, true},
        {{"/x.svg"}, true},
        {{"/notes.txt", "/a.png"}, false},
        {{"/picture.SVG"}, true},
        {{"/svg"}, false},
        {{}, false},
    };
    for (bool enabled : {false, true}) {
        widget.setAcceptDrop(enabled);
        for (const auto& c : cases) {
            QVDragHandlerWidget handler;
            std::vector<jx::ImmutableString> paths;
            for (const char* p : c.paths) paths.emplace_back(p);
            handler.session.dragData = new DragFileList(paths);
            handler.session.acceptedEffects = 99;
            WidgetEvent enter(kEventDragEnter);
            enter.data = &handler;
            const bool consumed = widget.onEvent(enter);
            const std::string what = c.paths.empty() ? "(none)" : c.paths[0];
            EXPECT_EQ(consumed, enabled) << what;
            if (!enabled) continue;
            EXPECT_EQ(handler.session.acceptedEffects, c.accepted ? 7u : 0u) << what;
            EXPECT_EQ((widget.widgetState & 0x20000u) != 0, c.accepted) << what;
            WidgetEvent leave(kEventDragLeave);
            leave.data = &handler;
            EXPECT_TRUE(widget.onEvent(leave));
            EXPECT_EQ(widget.widgetState & 0x20000u, 0u) << what;
        }
    }
    EXPECT_TRUE(drop("/a.png"));
    EXPECT_EQ(std::string(widget.getFilePath().sv()), "/a.png");
}

TEST_F(ImageWidgetTest, ScaleChangesRasteriseSvgAgainAndKeepRasterEntries) {
    widget.setFilePath(jx::FilePath::fromCString("/a.png"));
    ImageRep* raster = widget.image.get();
    widget.setScale(2.0f, true);
    EXPECT_EQ(widget.image.get(), raster);
    widget.setScale(1.0f, true);
    widget.setFilePath(jx::FilePath::fromCString("/b.svg"));
    ImageRep* at96 = widget.image.get();
    ASSERT_NE(at96, nullptr);
    EXPECT_EQ(widget.image.size().width, 20);
    widget.setScale(2.0f, true);
    EXPECT_NE(widget.image.get(), at96);
    EXPECT_EQ(widget.image->key, ImageRepTable::keyFor("/b.svg", 192));
    EXPECT_EQ(widget.image.size().width, 40);
}

// The drop test takes ".SVG" in any letter case, and so does the loader: a
// dropped X.SVG shows as the SVG it is, rasterised again at a new scale.
TEST_F(ImageWidgetTest, AnSvgNamedInCapitalsIsDrawnAsSvg) {
    files.add("/X.SVG", std::vector<uint8_t>(kSvg, kSvg + std::strlen(kSvg)));
    widget.setAcceptDrop(true);
    EXPECT_TRUE(drop("/X.SVG"));
    EXPECT_EQ(std::string(widget.getFilePath().sv()), "/X.SVG");
    EXPECT_EQ(widget.image.size().width, 20);
    EXPECT_EQ(widget.image.size().height, 10);
    widget.setScale(2.0f, true);
    EXPECT_EQ(widget.image.size().width, 40);
    EXPECT_EQ(widget.image->key, ImageRepTable::pathHash("/X.SVG") ^ (192u << 16));
}

TEST_F(ImageWidgetTest, TableOmitsTheUnsetBlendModeAndNamesTheOthers) {
    const PropertyList& own = QVImageWidget::propertyTable()->ownProperties();
    const int32_t at = own.findByName("blend-mode");
    ASSERT_GE(at, 0);
    const PropertyBase* blend = own.at(uint32_t(at));
    PropertyContext context;
    context.initForWidget(&widget, nullptr, blend, 0);
    EXPECT_TRUE(blend->isDefaultValue(context));
    widget.setBlendMode(BlendMode::Add);
    EXPECT_FALSE(blend->isDefaultValue(context));
    jx::ImmutableString text;
    blend->getValueText(context, text, false);
    EXPECT_EQ(std::string(text.sv()), "Add");
    const int32_t path = own.findByName("filepath");
    ASSERT_GE(path, 0);
    EXPECT_EQ(own.at(uint32_t(path))->hints(), 0x4u);
}

TEST_F(ImageWidgetTest, ResourceTextReadsFitDropAndBlendMode) {
    test::ResourceRoot r;
    QVImageWidget* w = r.read<QVImageWidget>("QVImageWidget\n\tfit Stretch\n");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fit, ImageFit::Fill) << "names match byte for byte";
    w = r.read<QVImageWidget>(
        "QVImageWidget\n\tfilepath /a.png\n\tfit none\n\taccept-drop 1\n\tblend-mode Screen\n");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fit, ImageFit::None);
    EXPECT_TRUE(w->acceptDrop);
    EXPECT_EQ(w->blendMode, BlendMode::Screen);
    EXPECT_EQ(w->image.size().width, 200);
}

#ifdef KMO_TEST_GIFS
TEST_F(ImageWidgetTest, AnimatedGifsPlayAndStillOnesComeFromTheTable) {
    const std::vector<uint8_t> a(16 * 8, 1), b(16 * 8, 2);
    files.add("/two.GIF", test::writeGif(16, 8, {{a, 5}, {b, 5}}));
    files.add("/one.gif", test::writeGif(16, 8, {{a, 5}}));
    widget.setFilePath(jx::FilePath::fromCString("/two.GIF"));
    ASSERT_TRUE(widget.animation);
    EXPECT_TRUE(widget.animation->playing());
    EXPECT_TRUE(widget.image.isNull());
    EXPECT_TRUE(widget.getFilePath().empty()) << "no static image while a GIF plays";
    EXPECT_EQ(preferred({}).prefWidth, 16);
    widget.setFilePath(jx::FilePath::fromCString("/one.gif"));
    EXPECT_FALSE(widget.animation);
    ASSERT_FALSE(widget.image.isNull());
    EXPECT_EQ(std::string(widget.getFilePath().sv()), "/one.gif");
    EXPECT_EQ(widget.image.size().width, 16);

    test::ResourceRoot r;
    QVImageWidget* w = r.read<QVImageWidget>("QVImageWidget\n\tfilepath /two.GIF\n");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->animation);
    w->onInflate(nullptr);
    ResourceNode info;
    QVNode* node = QVNode::create("QVImageWidget");
    node->addChild("filepath");
    info.node = node;
    info.logger = &threadLogger();
    widget.onInflate(&info);
    EXPECT_EQ(widget.image.size().width, 16) << "an empty path keeps the current image";
    delete node;
}
#endif

} // namespace
} // namespace qv

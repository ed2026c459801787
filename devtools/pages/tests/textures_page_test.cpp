// The Textures page in a viewport of the recording back end: the table
// follows the draw context frame by frame, the selection survives sorts and
// falls back to the first row, the double tap and the slider zoom the view,
// the background chooser drives the viewer, and Save Atlas writes the
// atlas by its pixel format (or logs why it could not).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/process_services.h"
#include "devtools/gui_driver/tests/png_reply.h"
#include "devtools/pages/tests/texture_page_support.h"
#include "devtools/pages/texture_background.h"
#include "devtools/pages/texture_view.h"
#include "devtools/pages/textures_page.h"
#include "platform/file_dialog_request.h"
#include "render/texture_atlas.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/editors_library.h"
#include "ui/lists/list_box_base.h"
#include "ui/lists/list_view.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/menus_library.h"
#include "ui/properties/enum_types.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_area.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

class CapturedLog : public jx::LogSink {
public:
    CapturedLog() : jx::LogSink(jx::kLogTrace) { threadLogger().addSink(this, false); }
    ~CapturedLog() override { threadLogger().removeSink(this); }
    void write(const jx::LogRecord& record) override { lines.emplace_back(record.text.sv()); }
    std::vector<std::string> lines;
};

class TexturesPageTest : public AnimatedWidgetsTest {
protected:
    TexturesPageTest() {
        registerTextWidgetClasses(processWidgetFactories());
        registerListWidgets(processWidgetFactories());
        registerMenuWidgets(processWidgetFactories());
        registerValueEditorWidgets(processWidgetFactories());
        registerTextureWidgets(processWidgetFactories());
        fonts.open();
    }
    ~TexturesPageTest() override {
        setFileDialogPresenter(nullptr);
        if (page) {
            page->parent->removeChild(page, 0);
            delete page;
        }
        // Popups and menus go while the fonts they use still exist.
        for (QVWidget* w = root()->lastChild(); w;) {
            QVWidget* previous = w->previousSibling();
            if (jx::typedObjectCast<QVPopupWindow>(w)) {
                root()->removeChild(w, 0);
                delete w;
            }
            w = previous;
        }
        draw.reset();
    }
    PageTextures* open() {
        page = new PageTextures();
        panel->insertChild(page, 0, nullptr, 0);
        page->setRect({0, 0, 800, 600});
        return page;
    }
    void frame() { ctx().frameSignalList().emit(); }
    void layout() {
        for (int i = 0; i < 2; ++i) {
            root()->updateStylesNow();
            root()->invalidateLayout(3, true);
            root()->layoutWindowTree();
        }
    }
    std::string text(QVWidget* w) const { return w ? std::string(w->getText().sv()) : "<none>"; }
    uint16_t currentHandle() {
        const ItemRef& ref = page->list->selection.currentItem();
        const TextureSourceItem* row = ref.isEmpty() ? nullptr : page->source.rowOf(ref.index());
        return row ? row->handle : kNoHandle;
    }
    // Counts the "background_changed" events that reach the page.
    void countBackgroundEvents() {
        page->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                backgroundChanges += e.type == kEventCustom && e.refId == QVID("background_changed").value;
                return false;
            },
            this);
    }
    int backgroundEvents() const { return backgroundChanges; }
    int backgroundChanges = 0;
    // A view of 900 x 600 without scroll bars.
    TextureScrollContainer* sizedView() {
        TextureScrollContainer* c = page->scrollContainer;
        ScrollAxisOptions off;
        off.scrollbar = ScrollbarMode::Off;
        c->setScrollAxisX(off);
        c->setScrollAxisY(off);
        c->setRect({0, 0, 900, 600});
        c->runPendingLayout();
        return c;
    }

    std::unique_ptr<TestDrawContext> draw = std::make_unique<TestDrawContext>();
    LabelFonts fonts;
    PageTextures* page = nullptr;
};

TEST_F(TexturesPageTest, BuildsItsPartsAndStartsEmpty) {
    ASSERT_NE(open(), nullptr);
    std::vector<std::string> chain;
    for (const char* n : page->typeNameChain()) chain.emplace_back(n);
    EXPECT_EQ(chain.back(), "PageTextures");
    ASSERT_NE(page->list, nullptr);
    ASSERT_NE(page->scrollContainer, nullptr);
    ASSERT_NE(page->sizeLabel, nullptr);
    ASSERT_NE(page->totalLabel, nullptr);
    ASSERT_NE(page->zoomSlider, nullptr);
    ASSERT_NE(page->backgroundButton, nullptr);
    EXPECT_EQ(page->backgroundButton->parent, page->getWidget(QVID("background_select")));
    EXPECT_TRUE(page->backgroundButton->hasClass(QVID("group-single")));
    EXPECT_EQ(page->selectedHandle(), PageTextures::kNoTexture);
    EXPECT_EQ(text(page->totalLabel), "0 textures, 0 kB") << "an empty table shows its total at start";
    EXPECT_EQ(text(page->sizeLabel), "");
}

TEST_F(TexturesPageTest, ANewTextureShowsAtTheNextFrameAndTheTotalCountsIt) {
    const uint16_t a = draw->make(256, 256, kTextureRGBA8);
    open();
    EXPECT_EQ(text(page->totalLabel), "1 textures, 256 kB");
    EXPECT_EQ(page->selectedHandle(), a) << "the first row is selected";
    const uint16_t b = draw->make(512, 256, kTextureA8);
    frame();
    EXPECT_EQ(page->source.rows.size(), 2u);
    EXPECT_EQ(text(page->totalLabel), "2 textures, 384 kB");
    EXPECT_EQ(page->selectedHandle(), a) << "the selection stays";
    page->selectTexture(b);
    EXPECT_EQ(text(page->sizeLabel), "Size 512 x 256");
    EXPECT_EQ(page->scrollContainer->viewer.texture, b);
    EXPECT_EQ(page->scrollContainer->viewer.sourceRect, (jx::Rect{0, 0, 512, 256}));
}

TEST_F(TexturesPageTest, ReleasingTheSelectedTextureSelectsTheFirstRowThenNothing) {
    const uint16_t a = draw->make(16, 16, kTextureRGBA8);
    const uint16_t b = draw->make(32, 8, kTextureRGBA8);
    open();
    layout();
    page->list->selectItemInLevel(page->source.indexOfHandle(b), SelectReason::Click, 2);
    WidgetEvent changed(kEventChanged);
    QVWidget::invokeEvent(page->list, changed);
    EXPECT_EQ(page->selectedHandle(), b) << "the list's Changed event selects";
    draw->context->releaseTexture(b);
    frame();
    layout();
    EXPECT_EQ(page->selectedHandle(), a);
    EXPECT_EQ(currentHandle(), a);
    EXPECT_EQ(text(page->sizeLabel), "Size 16 x 16");
    draw->context->releaseTexture(a);
    frame();
    EXPECT_EQ(text(page->totalLabel), "0 textures, 0 kB");
    EXPECT_EQ(text(page->sizeLabel), "");
    EXPECT_EQ(page->selectedHandle(), PageTextures::kNoTexture);
    EXPECT_EQ(page->scrollContainer->viewer.displayedWidth, 0) << "the view paints nothing";
}

TEST_F(TexturesPageTest, SortingByAHeaderKeepsTheSelection) {
    draw->make(64, 64, kTextureRGBA8);
    const uint16_t b = draw->make(8, 8, kTextureRGBA8);
    draw->make(32, 32, kTextureRGBA8);
    open();
    layout();
    page->list->selectItemInLevel(page->source.indexOfHandle(b), SelectReason::Click, 2);
    layout();
    // One click on the "Size" header: ascending, the 8 x 8 texture first.
    QVColumnButton* header = nullptr;
    std::vector<QVWidget*> stack{page->list};
    while (!stack.empty() && !header) {
        QVWidget* w = stack.back();
        stack.pop_back();
        if (auto* b2 = jx::typedObjectCast<QVColumnButton>(w); b2 && b2->columnIndex == 1) header = b2;
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) stack.push_back(c);
    }
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->id, QVID("HeaderButton"));
    WidgetEvent click(kEventClick);
    QVWidget::invokeEvent(header, click);
    layout();
    EXPECT_EQ(page->source.sortColumn(), 1);
    EXPECT_EQ(page->source.rows.front().handle, b);
    EXPECT_EQ(currentHandle(), b);
    EXPECT_EQ(page->selectedHandle(), b);
}

TEST_F(TexturesPageTest, DoubleTapFitsAndReturnsAndRestartsFromTheCurrentZoom) {
    draw->make(2048, 1024, kTextureRGBA8);
    open();
    TextureScrollContainer* c = sizedView();
    ASSERT_EQ(c->getScrollTarget()->getRect().width, 900);
    ASSERT_EQ(c->getScrollTarget()->getRect().height, 600);
    const double fit = double(std::min(600.0f / 1024.0f, 900.0f / 2048.0f));
    page->doubleTap();
    frames(0.25, 5);
    const double halfway = c->getZoomInfo().xZoom;
    EXPECT_GT(halfway, fit);
    EXPECT_LT(halfway, 1.0);
    frames(0.3, 6);
    EXPECT_NEAR(c->getZoomInfo().xZoom, fit, 1e-6);
    EXPECT_NEAR(fit, 0.4395, 1e-4);
    page->doubleTap();
    frames(0.1, 2);
    const double during = c->getZoomInfo().xZoom;
    page->doubleTap(); // not at 100 %: back to 1 from where it is
    frames(0.6, 12);
    EXPECT_GT(during, fit);
    EXPECT_DOUBLE_EQ(c->getZoomInfo().xZoom, 1.0);
    c->zoomAt(1.0004, 1.0004, {0, 0}, true);
    page->doubleTap();
    frames(0.6, 12);
    EXPECT_NEAR(c->getZoomInfo().xZoom, fit, 1e-6) << "1.0004 counts as 100 %";
}

TEST_F(TexturesPageTest, APressWithAnEvenClickCountOnTheViewDoubleTaps) {
    draw->make(2048, 1024, kTextureRGBA8);
    open();
    TextureScrollContainer* c = sizedView();
    WidgetEvent down(kEventMouseDown);
    down.count = 2;
    QVWidget::invokeEvent(&c->viewer, down);
    frames(0.6, 12);
    EXPECT_LT(c->getZoomInfo().xZoom, 0.5);
    WidgetEvent single(kEventMouseDown);
    single.count = 3;
    QVWidget::invokeEvent(&c->viewer, single);
    frames(0.6, 12);
    EXPECT_LT(c->getZoomInfo().xZoom, 0.5) << "an odd count does nothing";
}

TEST_F(TexturesPageTest, ADoubleClickOnTheViewThroughTheCoreFitsTheTexture) {
    draw->make(2048, 1024, kTextureRGBA8);
    open();
    layout();
    const jx::Rect view = page->scrollContainer->getContentRectInRoot();
    ASSERT_GT(view.width, 20);
    const int32_t x = view.x + view.width / 2, y = view.y + view.height / 2;
    click(x, y);
    click(x, y);
    frames(0.6, 12);
    EXPECT_LT(page->scrollContainer->getZoomInfo().xZoom, 0.99) << "the second press counts two clicks";
}

TEST_F(TexturesPageTest, TheSliderZoomsOnTheLogScale) {
    draw->make(64, 64, kTextureRGBA8);
    open();
    const struct { double value, zoom; } cases[] = {{1.0, 100.0}, {0.0, 0.1}, {0.5, std::sqrt(10.0)}};
    for (const auto& k : cases) {
        page->zoomSlider->setValue(k.value, false);
        WidgetEvent changed(kEventChanged);
        QVWidget::invokeEvent(page->zoomSlider, changed);
        EXPECT_NEAR(page->scrollContainer->getZoomInfo().xZoom, k.zoom, 1e-9) << k.value;
    }
}

TEST_F(TexturesPageTest, TheBackgroundChooserDrivesTheViewer) {
    open();
    countBackgroundEvents();
    TextureBackgroundButton* button = page->backgroundButton;
    TextureViewer& viewer = page->scrollContainer->viewer;
    WidgetEvent choose(kEventClick);
    choose.refId = 3;
    choose.target = button;
    // The menu's click, as the menu window sends it.
    auto* menu = new QVMenuWindow(button, QVID("background_menu"), 0);
    QVWidget::invokeEvent(menu, choose);
    EXPECT_EQ(backgroundEvents(), 1);
    EXPECT_EQ(button->kind(), kBackgroundBlack);
    EXPECT_EQ(button->preview.kind, kBackgroundBlack);
    EXPECT_EQ(viewer.backgroundKind, kBackgroundBlack);
    for (uint32_t bad : {0u, 6u, 0xFFFFFFFFu}) {
        WidgetEvent e(kEventClick);
        e.refId = bad;
        EXPECT_TRUE(QVWidget::invokeEvent(menu, e)) << bad;
    }
    EXPECT_EQ(backgroundEvents(), 1) << "ids outside 1..5 are swallowed";
    delete menu;

    // "Custom...": magenta first, then the picker's colour, painted opaque.
    auto* custom = new QVMenuWindow(button, QVID("background_menu"), 0);
    WidgetEvent pick(kEventClick);
    pick.refId = 5;
    QVWidget::invokeEvent(custom, pick);
    delete custom;
    EXPECT_EQ(viewer.backgroundKind, kBackgroundCustom);
    EXPECT_EQ(viewer.customColour, 0xFFFF00FFu);
    QVPopupWindow* popup = button->colorPopup();
    ASSERT_NE(popup, nullptr);
    QVColorPicker* picker = colorPickerOfPopup(popup);
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->getShowOpacity());
    EXPECT_TRUE(picker->getShowHex());
    EXPECT_TRUE(picker->getHexUppercase());
    const int before = backgroundEvents();
    picker->setColor(jx::Color(0, 0, 255, 0x80));
    WidgetEvent changed(kEventChanged);
    QVWidget::invokeEvent(picker, changed);
    EXPECT_GT(backgroundEvents(), before);
    EXPECT_EQ(viewer.customColour & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(button->preview.colour, viewer.customColour);
    // A press outside the popup closes it without opening the menu.
    WidgetEvent press(kEventMouseDown);
    EXPECT_TRUE(QVWidget::invokeEvent(button, press));
    frames(1.0, 10);
    EXPECT_TRUE(button->colorPopup() == nullptr || !button->colorPopup()->isShowing());
    for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
        EXPECT_EQ(jx::typedObjectCast<QVMenuWindow>(w), nullptr) << "no menu opened";
}

TEST_F(TexturesPageTest, OpeningTheMenuSelectsTheCurrentBackground) {
    open();
    TextureBackgroundButton* button = page->backgroundButton;
    button->setBackground(kBackgroundWhite);
    WidgetEvent click(kEventClick);
    QVWidget::invokeEvent(button, click);
    QVMenuWindow* menu = nullptr;
    for (QVWidget* w = root()->lastChild(); w && !menu; w = w->previousSibling())
        menu = jx::typedObjectCast<QVMenuWindow>(w);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->id, QVID("background_menu"));
    EXPECT_EQ(menu->getCurrentItem().row, 3);
    EXPECT_EQ(std::string(button->source.getItemString(menu->getCurrentItem(), 0).sv()), "White");
    menu->close();
}

TEST_F(TexturesPageTest, TheChooserRowsShowTheirOwnBackgrounds) {
    TextureBackgroundSource source;
    source.customColour = 0xFF00FF00u;
    ASSERT_EQ(source.childCount(source.rootIndex()), 5);
    const char* names[] = {"Light checkerboard", "Dark checkerboard", "Black", "White", "Custom..."};
    for (int32_t row = 0; row < 5; ++row) {
        const ItemIndex item = source.childAt(row, source.rootIndex());
        EXPECT_EQ(source.getItemId(item), QVID(uint32_t(row + 1)));
        int32_t extra = 0;
        QVWidget* w = source.createItemWidget(item, 0, nullptr, nullptr, extra);
        ASSERT_NE(w, nullptr);
        auto* preview = jx::typedObjectCast<TextureBackgroundPreview>(w->firstChild());
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->kind, row);
        EXPECT_EQ(preview->colour, 0xFF00FF00u);
        EXPECT_EQ(text(w->lastChild()), names[row]);
        auto* label = jx::typedObjectCast<QVTextArea>(w->lastChild());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getTextAlign(), int32_t(TextAlign::Left)) << "not left to the menu's style";
        EXPECT_FALSE(label->getTextSelect());
        EXPECT_EQ(source.createItemWidget(item, 0, w, nullptr, extra), w) << "reused";
        delete w;
    }
    TextureBackgroundPreview p;
    PreferredSize s;
    p.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefWidth, 20);
    EXPECT_EQ(s.maxHeight, 14);
    p.scale = 2.0f;
    p.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.minWidth, 40);
    EXPECT_EQ(s.prefHeight, 28);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(TexturesPageTest, SaveAtlasWritesTheAtlasByItsPixelFormat) {
    std::unique_ptr<FileDialogRequest> dialog;
    setFileDialogPresenter([&dialog](FileDialogRequest& r) {
        dialog = std::make_unique<FileDialogRequest>(r);
        return true;
    });
    open();
    WidgetEvent click(kEventClick);
    QVWidget::invokeEvent(page->getWidget(QVID("save_atlas_button")), click);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->options().title.sv(), "Save Atlas Texture");
    EXPECT_EQ(dialog->options().kind, 2);
    ASSERT_EQ(dialog->options().filters.size(), 1u);
    EXPECT_EQ(dialog->options().filters[0].name.sv(), "Png files");
    EXPECT_EQ(dialog->options().filters[0].patterns[0].sv(), "png");
    const std::string path = ::testing::TempDir() + "atlas_rgba.png";
    const jx::ImmutableString chosen[] = {jx::ImmutableString(jx::StringView(path.data(), path.size()))};
    dialog->deliverResult(true, chosen);
    const TextureAtlas& atlas = draw->context->atlas();
    ASSERT_TRUE(atlas.fourBytes());
    const Picture picture = decodePng(readFile(path));
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 256);
    EXPECT_EQ(std::memcmp(picture.pixels.data(), atlas.pageBuffer(), 256 * 256 * 4), 0);
    std::remove(path.c_str());

    CapturedLog log;
    const std::string bad = ::testing::TempDir() + "no/such/folder/atlas.png";
    dialog.reset();
    QVWidget::invokeEvent(page->getWidget(QVID("save_atlas_button")), click);
    ASSERT_NE(dialog, nullptr);
    const jx::ImmutableString badPath[] = {jx::ImmutableString(jx::StringView(bad.data(), bad.size()))};
    dialog->deliverResult(true, badPath);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Save Atlas: could not write " + bad);
}

TEST(SaveAtlasTest, AnA8AtlasBecomesAGreyPngOfItsSize) {
    TextureAtlas atlas(64, 32, 16, false);
    ASSERT_FALSE(atlas.fourBytes());
    const std::string path = ::testing::TempDir() + "atlas_a8.png";
    ASSERT_TRUE(saveAtlasPng(atlas, path.c_str()));
    const std::string bytes = readFile(path);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(uint8_t(bytes[25]), 0) << "colour type 0: grey";
    EXPECT_EQ(uint8_t(bytes[24]), 8) << "8 bits";
    const Picture picture = decodePng(bytes);
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 32);
    const uint8_t* page = atlas.pageBuffer();
    int mismatches = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t v = page[y * 64 + x];
            mismatches += picture.at(x, y) != (0xFF000000u | v << 16 | v << 8 | v);
        }
    EXPECT_EQ(mismatches, 0);
    std::remove(path.c_str());
    EXPECT_FALSE(saveAtlasPng(atlas, (::testing::TempDir() + "missing/a.png").c_str()));
    std::FILE* leftover = std::fopen((::testing::TempDir() + "missing/a.png.tmp").c_str(), "rb");
    EXPECT_EQ(leftover, nullptr);
}

// Links planted where a fixed temporary name would be: one at a file of
// the user's, one dangling. Saving writes neither through.
TEST(SaveAtlasTest, LinksAtTheOldTemporaryNameAreNotWrittenThrough) {
    std::string folder = ::testing::TempDir() + "atlas-links-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string victim = folder + "/victim.txt";
    const std::string dangling = folder + "/created-by-link";
    { std::ofstream(victim) << "keep me"; }
    const std::string saved = folder + "/atlas.png", other = folder + "/second.png";
    ASSERT_EQ(symlink(victim.c_str(), (saved + ".tmp").c_str()), 0);
    ASSERT_EQ(symlink(dangling.c_str(), (other + ".tmp").c_str()), 0);
    TextureAtlas atlas(64, 32, 16, true);
    for (const std::string& path : {saved, other}) {
        ASSERT_TRUE(saveAtlasPng(atlas, path.c_str())) << path;
        const Picture picture = decodePng(readFile(path));
        EXPECT_EQ(picture.width, 64) << path;
        struct stat st;
        ASSERT_EQ(lstat((path + ".tmp").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the planted link is left alone";
    }
    EXPECT_EQ(readFile(victim), "keep me");
    struct stat st;
    EXPECT_NE(lstat(dangling.c_str(), &st), 0) << "no file appears at the dangling link's target";
    for (const char* name : {"/atlas.png", "/atlas.png.tmp", "/second.png", "/second.png.tmp", "/victim.txt"})
        std::remove((folder + name).c_str());
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "no temporary file is left behind";
}

} // namespace
} // namespace qv::test

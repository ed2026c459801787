// The analyzer view with a recorder card attached: the REC button and the
// recording pill, showing and hiding the card, the card's events, and the
// confirmation before a recording goes to the trash.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "analyzers/analyzer_registration.h"
#include "analyzers/analyzer_view.h"
#include "analyzers/recorder_card.h"
#include "analyzers/tests/analyzer_test_support.h"
#include "audio/audio_tap.h"
#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/icon_button.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Gives every test a folder of its own and an 800 x 400 view with a recorder card already
// attached, but without a recordings folder until takes() sets one.
class AnalyzerRecorderTest : public AnimatedWidgetsTest {
protected:
    AnalyzerRecorderTest() {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        base = fs::temp_directory_path() / ("kmo-view-recorder-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base / "takes");
        // This becomes XDG_DATA_HOME, under which the desktop trash lives, so deleted takes land
        // here and not in the trash of whoever runs the tests.
        fs::create_directories(base / "data");
        ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
        jx::virtualFileSystem().mountDefaults();
        provideAnalyzerWidgetClasses();
        registerAudioKitWidgets(processWidgetFactories());
        // The thread keeps a pointer into the fixture's context, so the destructor has to clear it
        // again.
        setThreadUIConfig(&ctx().config);
        view = place<QVAnalyzerView>(root(), {0, 0, 800, 400});
        root()->layoutWindowTree();
        card = new RecorderCard;
        // The card and its layer join the view's widget tree and are not deleted by the fixture,
        // which deletes only the view.
        view->attachRecorderCard(card, new QVAnalyzerLayer);
        root()->layoutWindowTree();
    }
    ~AnalyzerRecorderTest() override {
        // The view is taken out of its parent first, so that the root is not left with a deleted
        // child.
        root()->removeChild(view, 0);
        delete view;
        setThreadUIConfig(nullptr);
        fs::remove_all(base);
    }
    // The files hold four bytes and no sound; they only need to exist to be listed. They are
    // written before setFolder so that the card finds them when it is given the folder.
    void takes(std::initializer_list<const char*> names) {
        for (const char* n : names) std::ofstream(base / "takes" / n) << "RIFF";
        card->setFolder((base / "takes").string());
        root()->layoutWindowTree();
    }
    // The event goes straight to the widget, with no pointer position or hit test, so it also
    // reaches a widget that is hidden or not laid out.
    void clickOn(QVWidget* w) {
        WidgetEvent e(kEventClick);
        QVWidget::invokeEvent(w, e);
    }
    bool barDimmed() const {
        return view->bar()->opacity == 0.3f && (view->bar()->flags & QVWidget::kIgnoreInput) != 0;
    }
    // Not simply the opposite of barDimmed: opacity and input must both be back, so a bar restored
    // only halfway fails both checks.
    bool barRestored() const {
        return view->bar()->opacity == 1.0f && (view->bar()->flags & QVWidget::kIgnoreInput) == 0;
    }
    // Sends the card the custom event, told apart by its refId, that asks for the selected
    // recording to be deleted.
    void requestDelete() {
        WidgetEvent e(kEventCustom);
        e.refId = kRecorderDeleteRequest;
        QVWidget::invokeEvent(card, e);
    }

    // As a member, the hook is in place before the constructor body makes the view, and it is put
    // back only after the destructor body has deleted it. No worker thread is started in between.
    kmo_test::ThreadStartHook hook{&kmo_test::ThreadStartHook::pretend};
    fs::path base;
    QVAnalyzerView* view = nullptr;
    RecorderCard* card = nullptr;
};

TEST_F(AnalyzerRecorderTest, RecButtonAndPill) {
    EXPECT_EQ(view->recordButton()->getVisibility(), QVWidget::kGone) << "a card without a folder";
    takes({"take 1.wav"});
    view->updateRecorderPill();
    EXPECT_EQ(view->recordButton()->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(view->recordPill()->getVisibility(), QVWidget::kGone);

    // The test sets the card's fields directly and no recording starts. The button and the pill
    // follow only when updateRecorderPill is called, and the time stays at 0:00.
    card->recording = true;
    root()->layoutWindowTree();
    view->updateRecorderPill();
    EXPECT_EQ(view->recordButton()->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(view->recordPill()->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(view->recordDot()->getIcon(), 6);
    EXPECT_EQ(QVWidget::getTooltip(view->recordDot()).sv(), "Recording - show the recorder");
    EXPECT_EQ(QVWidget::getTooltip(view->recordTime()).sv(), "Recording - show the recorder");
    EXPECT_FALSE(view->recordPill()->hasClass(QVID("playing")));
    EXPECT_EQ(view->recordTime()->getText().sv(), "0:00");

    card->recording = false;
    card->playing = true;
    view->updateRecorderPill();
    EXPECT_EQ(view->recordDot()->getIcon(), 8);
    EXPECT_EQ(QVWidget::getTooltip(view->recordDot()).sv(), "Playing - show the recorder");
    EXPECT_TRUE(view->recordPill()->hasClass(QVID("playing")));
    card->playing = false;
    view->updateRecorderPill();
    EXPECT_EQ(view->recordButton()->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(view->recordPill()->getVisibility(), QVWidget::kGone);
}

TEST_F(AnalyzerRecorderTest, ClicksShowAndHideTheCard) {
    takes({"take 1.wav"});
    // The panel is opened first so that the click below has something to close.
    view->setSettingsOpen(true);
    clickOn(view->recordButton());
    EXPECT_TRUE(view->recorderShown());
    EXPECT_FALSE(view->settingsOpen()) << "showing the card closes the panel";
    // recorderShown() changes at once but the reveal is animated; 0.3 s is longer than the 0.22 s
    // it takes to show a layer.
    frames(0.3, 6);
    EXPECT_EQ(static_cast<QVAnalyzerLayer*>(card->parent)->reveal(), 1.0f);
    clickOn(card->closeButton);
    EXPECT_FALSE(view->recorderShown());
    // Either part of the pill toggles the card: the dot opens it here and the time closes it.
    clickOn(view->recordDot());
    EXPECT_TRUE(view->recorderShown());
    clickOn(view->recordTime());
    EXPECT_FALSE(view->recorderShown());
}

TEST_F(AnalyzerRecorderTest, OpeningTheSettingsPanelHidesTheCardFirst) {
    takes({"take 1.wav"});
    clickOn(view->recordButton());
    ASSERT_TRUE(view->recorderShown());
    frames(0.3, 6);
    auto* layer = static_cast<QVAnalyzerLayer*>(card->parent);
    ASSERT_EQ(layer->reveal(), 1.0f);
    view->setSettingsOpen(true);
    EXPECT_TRUE(view->settingsOpen());
    EXPECT_FALSE(view->recorderShown()) << "the panel and the card never show together";
    frames(0.3, 6);
    EXPECT_EQ(layer->reveal(), 0.0f) << "the card's layer is hidden";
    clickOn(view->recordButton());
    EXPECT_TRUE(view->recorderShown());
    EXPECT_FALSE(view->settingsOpen());
}

TEST_F(AnalyzerRecorderTest, DetachedCardsRideALayerAboveTheRootStyledByTheCardsContext) {
    struct Case {
        bool ownContext;
    };
    // Runs once with the holder bound to its own style context and once without, because the
    // detached card must take over the first and leave its context empty in the second.
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.ownContext ? "under a context of its own" : "under the default context");
        auto* holder = place<QVWidget>(root(), {50, 30, 600, 300});
        std::unique_ptr<StyleContext> own(StyleContext::create());
        if (c.ownContext) holder->bindStyleContext(own.get());
        auto* detached = new QVAnalyzerView;
        detached->setRect({10, 20, 500, 250});
        holder->insertChild(detached, 0, nullptr, 0);
        // The flag is set before the card is attached; the card's layer then hangs under a card
        // layer at the root instead of inside the view.
        detached->detachedCards = true;
        root()->layoutWindowTree();
        auto* second = new RecorderCard;
        auto* layer = new QVAnalyzerLayer;
        detached->attachRecorderCard(second, layer);
        root()->layoutWindowTree();
        // A weak pointer that empties when the widget is deleted, so the end of the loop can tell
        // whether the view cleaned up its card layer.
        WidgetSafePtrT<QVWidget> carrier(detached->detachedCardLayer());
        ASSERT_TRUE(carrier);
        auto* cards = detached->detachedCardLayer();
        EXPECT_EQ(cards->parent, root());
        EXPECT_EQ(layer->parent, cards);
        EXPECT_EQ(second->parent, layer);
        EXPECT_EQ(cards->getContentRoot(), cards->stage.get());
        EXPECT_EQ(cards->getRectInRoot(), cards->stage->getRectInRoot()) << "it sits where the stage is";
        EXPECT_EQ(layer->getRect(), cards->getContentRect());
        EXPECT_EQ(bool(cards->flags2 & QVWidget::kOwnStyleContext), c.ownContext);
        EXPECT_EQ(cards->styleHolder.explicitContext, c.ownContext);
        EXPECT_EQ(cards->styleHolder.context, c.ownContext ? own.get() : nullptr);
        if (c.ownContext) {
            EXPECT_EQ(second->styleNode.styleContext, own.get()) << "the card styles by it";
        }
        // Called directly to show that resolving the style does not make the card layer record a
        // theme generation; it stays at -1.
        cards->onStyleResolved();
        EXPECT_EQ(cards->styleHolder.seenThemeGeneration, -1) << "an adopted context's theme is not its own";
        // While the card is being revealed the layer follows a stage that moved.
        WidgetEvent click(kEventClick);
        // This card had no folder so far, and without one the view does not offer recording. The
        // folder is empty of takes here.
        second->setFolder((base / "takes").string());
        QVWidget::invokeEvent(detached->recordButton(), click);
        ASSERT_TRUE(detached->recorderShown());
        // The view moves by 30 and 40 pixels and keeps its size. The card layer is a child of the
        // root and not of the view, so it does not move along by itself.
        detached->setRect({40, 60, 500, 250});
        root()->layoutWindowTree();
        cards->invalidateLayout(3, true);
        // One step of 0.05 s, well short of the 0.22 s reveal, so the position is compared while
        // the animation still runs.
        frames(0.05, 1);
        EXPECT_EQ(cards->getRectInRoot(), cards->stage->getRectInRoot());
        holder->removeChild(detached, 0);
        delete detached;
        EXPECT_FALSE(carrier) << "the view deletes its card layer";
        // The holder must let go of the context before the unique_ptr destroys it at the end of
        // this pass.
        if (c.ownContext) holder->bindStyleContext(nullptr);
        root()->removeChild(holder, 0);
        delete holder;
    }
}

// A part of the card whose height the test changes.
class Block : public QVWidget {
public:
    // The minimum equals the preferred size, so the layout cannot squeeze the block and a changed
    // height shows in the card's height.
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override {
        out.minWidth = out.prefWidth = 40;
        out.minHeight = out.prefHeight = height;
    }
    // Changing this does not announce itself; the test has to call invalidateLayout on the block
    // afterwards.
    int32_t height = 20;
};

TEST_F(AnalyzerRecorderTest, AShownCardThatChangesHeightHasTheLayersPlacedAgain) {
    auto* block = new Block;
    card->addChild(block, 0, nullptr, 0);
    takes({"take 1.wav"});
    clickOn(view->recordButton());
    frames(0.3, 6);
    QVWidget* layer = card->parent;
    const jx::Rect placed = layer->getRect();
    ASSERT_EQ(placed, view->stage()->getContentRect());
    // A rectangle the stage would not choose. Whether the layer still has it after a layout tells
    // whether the stage placed its layers again.
    const jx::Rect moved{placed.x + 7, placed.y + 5, 30, 30};

    layer->setRect(moved);
    view->invalidateLayout(3, true);
    root()->layoutWindowTree();
    EXPECT_EQ(layer->getRect(), moved) << "the same height: the layers stay where they are";

    // Growing from 20 to 90 changes the height of the card, and that must undo the marker
    // rectangle.
    block->height = 90;
    block->invalidateLayout(3, true);
    view->invalidateLayout(3, true);
    root()->layoutWindowTree();
    EXPECT_EQ(layer->getRect(), placed) << "a new height: the stage placed its layers again";

    clickOn(card->closeButton);
    // Lets the hide finish, so the height change from 90 to 30 below meets a card that is fully
    // hidden.
    frames(0.3, 6);
    layer->setRect(moved);
    block->height = 30;
    block->invalidateLayout(3, true);
    view->invalidateLayout(3, true);
    root()->layoutWindowTree();
    EXPECT_EQ(layer->getRect(), moved) << "a hidden card's height is not followed";
}

TEST_F(AnalyzerRecorderTest, TheCardsChangesStopAtTheViewAndTheSourceReachesIt) {
    card->playing = true; // the card leaves the slider's Changed to its parents
    WidgetEvent e(kEventChanged);
    e.target = card->positionSlider;
    // True means the view has handled the event, so it goes no further up to the view's parents.
    EXPECT_TRUE(view->onEvent(e));
    card->playing = false;
    qva::AudioTap tap;
    view->setAudioSource(&tap);
    EXPECT_EQ(card->source, &tap);
    // The tap is a local and the view outlives it, so the source is cleared before the test ends.
    view->setAudioSource(nullptr);
    EXPECT_EQ(card->source, nullptr);
}

TEST_F(AnalyzerRecorderTest, DeleteConfirmation) {
    takes({"take 1.wav", "take 2.wav"});
    card->selectRecording(0);
    requestDelete();
    ASSERT_TRUE(view->confirming());
    EXPECT_EQ(view->confirmLabel()->getText().sv(), "Move \"take 1.wav\" to the trash?");
    EXPECT_TRUE(barDimmed());
    frames(0.3, 6);
    // The confirmation is made of two layers, and both must be fully revealed.
    EXPECT_EQ(view->confirmLayer(0)->reveal(), 1.0f);
    EXPECT_EQ(view->confirmLayer(1)->reveal(), 1.0f);

    key(10, true); // Escape
    EXPECT_FALSE(view->confirming());
    EXPECT_TRUE(barRestored());
    EXPECT_EQ(card->recordings.size(), 2u);

    requestDelete();
    const jx::Rect stage = view->stage()->getRectInRoot();
    // Four pixels in from the lower left corner of the stage, which is away from the confirmation
    // card; pressing there cancels.
    press(stage.x + 4, stage.y + stage.height - 4); // outside the confirmation card
    release(stage.x + 4, stage.y + stage.height - 4);
    EXPECT_FALSE(view->confirming());
    EXPECT_TRUE(barRestored());

    requestDelete();
    const jx::Rect yes = view->confirmYes()->getRectInRoot();
    // Only a press and no release, so no click is made and the confirmation stays open for the
    // Enter key below.
    press(yes.x + yes.width / 2, yes.y + yes.height / 2); // inside: kept
    EXPECT_TRUE(view->confirming());
    key(11, true); // Enter
    EXPECT_FALSE(view->confirming());
    EXPECT_TRUE(barRestored());
    EXPECT_EQ(card->recordings.size(), 1u);
    // The trash keeps the file under files and a record of it under info, with .trashinfo added to
    // the name.
    EXPECT_TRUE(fs::exists(base / "data/Trash/files/take 1.wav"));
    EXPECT_TRUE(fs::exists(base / "data/Trash/info/take 1.wav.trashinfo"));

    // Nothing is selected again here: after the first take is gone, the request applies to the
    // remaining one.
    requestDelete();
    clickOn(view->confirmYes());
    EXPECT_FALSE(view->confirming());
    EXPECT_TRUE(card->recordings.empty());
    EXPECT_TRUE(fs::exists(base / "data/Trash/files/take 2.wav"));

    requestDelete();
    EXPECT_FALSE(view->confirming()) << "nothing selected";
}

} // namespace
} // namespace qv::test

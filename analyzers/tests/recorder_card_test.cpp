// The recorder card against a scripted worker: playback's preconditions
// and commands, selection and deletion over a real folder and the Trash,
// the worker's reports, and what refresh writes into the card's widgets.
#include "analyzers/recorder_card.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/audio_tap.h"
#include "audio_ui/icon_button.h"
#include "base/virtual_file_system.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A source of a fixed rate.
class RateSource : public qva::VisualizerAudioSource {
public:
    explicit RateSource(double rate) : rate_(rate) {}
    double sampleRate() const override { return rate_; }
    uint32_t channelCount() const override { return 2; }
    uint64_t writePosition() const override { return 0; }
    // Leaves the caller's buffer as it was, so no test here may depend on sample data.
    void readSamples(uint32_t, float*, uint64_t, uint64_t) const override {}

private:
    double rate_;
};

// A worker on its own thread that plays nothing: it acknowledges each
// command with the state it asks for and remembers what it was given.
class ScriptedWorker {
public:
    explicit ScriptedWorker(RecorderChannel& c) : channel(c), thread([this] { run(); }) {}
    // The shutdown comes first because it ends the loop in run(). Joining first would wait for a
    // thread that is still taking commands.
    ~ScriptedWorker() {
        channel.shutDown();
        thread.join();
    }
    // Returns a copy made under the lock, since the worker's thread may replace last_ at any
    // moment.
    RecorderChannel::Posted last() {
        std::lock_guard lock(mutex);
        return last_;
    }

    // Only a reference: the channel belongs to the card, so the worker has to be gone before the
    // card is deleted.
    RecorderChannel& channel;

private:
    void run() {
        RecorderChannel::Posted p;
        while (channel.take(p, 5000)) {
            {
                std::lock_guard lock(mutex);
                // Stored before the acknowledgement. A test that has waited for the worker can
                // then rely on last() being the command it waited for.
                last_ = p;
            }
            channel.acknowledge(p.number, p.command == RecorderChannel::kPlay ? RecorderChannel::kPlaying
                                                                              : RecorderChannel::kIdle);
        }
    }
    std::mutex mutex;
    RecorderChannel::Posted last_;
    // Declared last on purpose: the thread starts running in the constructor and uses the mutex
    // and last_, which must be constructed by then.
    std::thread thread;
};

// Gives each test its own folder tree and a card placed in the root. No worker runs until
// startWorker() is called, so tests that set the channel's fields by hand have no other thread
// writing to them.
class RecorderCardTest : public StandardWidgetsTest {
protected:
    RecorderCardTest() {
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's folders.
        base = fs::temp_directory_path() / ("kmo-recorder-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        folder = base / "takes";
        fs::create_directories(folder);
        // This folder becomes XDG_DATA_HOME, so deleted takes land in a Trash under base and not
        // in the user's own.
        fs::create_directories(base / "data");
        ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
        jx::virtualFileSystem().mountDefaults();
        card = place<RecorderCard>(root(), {0, 0, 400, 300});
    }
    ~RecorderCardTest() override {
        // Joins the worker's thread while the card and its channel still exist; the card is taken
        // out of the root and deleted only after that.
        worker.reset();
        root()->removeChild(card, 0);
        delete card;
        fs::remove_all(base);
    }
    // The files hold just four bytes, which is enough for a listing but not for playing. They are
    // written before setFolder() so that the card finds them there.
    void makeTakes(std::initializer_list<const char*> names) {
        for (const char* n : names) std::ofstream(folder / n) << "RIFF";
        card->setFolder(folder.string());
    }
    // Needed before a test waits for a posted command, as nothing else acknowledges one.
    void startWorker() { worker = std::make_unique<ScriptedWorker>(card->channel); }
    std::string text(QVWidget* w) { return std::string(w->getText().sv()); }
    bool disabled(QVWidget* w) { return (w->computeStyleState() & QVWidget::kStateDisabled) != 0; }

    fs::path base, folder;
    RecorderCard* card = nullptr;
    RateSource source{48000}, silent{0};
    std::unique_ptr<ScriptedWorker> worker;
};

TEST_F(RecorderCardTest, PlaybackNeedsASourceAPathAndARate) {
    makeTakes({"take 1.wav", "take 2.wav"});
    startWorker();
    EXPECT_FALSE(card->startPlayback()) << "no source";
    card->setSource(&silent);
    EXPECT_FALSE(card->startPlayback()) << "a rate of 0";
    card->setSource(&source);
    // The flag is set directly to pretend a recording runs; no writer or command is involved.
    card->recording = true;
    EXPECT_FALSE(card->startPlayback()) << "while recording";
    card->recording = false;
    // A refused start must leave no trace: the command number is still 0, so the worker was never
    // given anything.
    EXPECT_EQ(card->channel.postedNumber(), 0) << "nothing was posted";
    EXPECT_FALSE(card->playing);

    card->positionRatio = 0.25;
    ASSERT_TRUE(card->startPlayback());
    // The command is handled on the other thread. Without this wait last() could still return an
    // empty record.
    card->waitForWorker();
    EXPECT_EQ(worker->last().command, RecorderChannel::kPlay);
    EXPECT_EQ(worker->last().path, (folder / "take 2.wav").string());
    EXPECT_EQ(worker->last().startRatio, 0.25);
    EXPECT_EQ(text(card->stateLabel), "PLAYING");

    card->channel.duration = 10.0;
    // Position 15 of a duration of 10 is a ratio of 1.5. Stopping stores the ratio reached,
    // limited to 1.
    card->channel.position = 15.0;
    card->stopPlayback();
    EXPECT_EQ(card->positionRatio, 1.0) << "clamped";
    card->waitForWorker();
    EXPECT_EQ(worker->last().command, RecorderChannel::kStop);
    EXPECT_FALSE(card->playing);
}

TEST_F(RecorderCardTest, NoPathNoPlayback) {
    // The source is valid here, so the refusal can only come from the empty path.
    card->setSource(&source);
    EXPECT_TRUE(card->currentPath().empty());
    EXPECT_FALSE(card->startPlayback());
}

TEST_F(RecorderCardTest, SelectingClampsAndRestartsPlayback) {
    makeTakes({"a.wav", "b.wav", "c.wav"});
    startWorker();
    card->setSource(&source);
    EXPECT_EQ(card->selected, 2) << "the newest (last) is selected";
    card->selectRecording(-4);
    EXPECT_EQ(card->selected, 0);
    ASSERT_TRUE(card->startPlayback());
    // Index 9 is limited to 2, the last of three takes. As playback is running, the card must go
    // on with the new take: the final command is a play for c.wav, not a stop.
    card->selectRecording(9);
    EXPECT_EQ(card->selected, 2);
    EXPECT_TRUE(card->playing);
    card->waitForWorker();
    EXPECT_EQ(worker->last().path, (folder / "c.wav").string());
    EXPECT_EQ(worker->last().command, RecorderChannel::kPlay);
}

TEST_F(RecorderCardTest, DeletingMovesToTheTrash) {
    makeTakes({"a.wav", "b.wav", "c.wav"});
    startWorker();
    // The deleted take is also the selected one, so index 2 no longer exists and the selection
    // falls back to 1.
    ASSERT_TRUE(card->deleteRecording(2));
    EXPECT_EQ(card->recordings.size(), 2u);
    EXPECT_EQ(card->selected, 1) << "the new last one";
    EXPECT_FALSE(fs::exists(folder / "c.wav"));
    EXPECT_TRUE(fs::exists(base / "data/Trash/files/c.wav"));
    // A trashed file has two parts, the file itself and an info record of the same name with
    // .trashinfo added. Both have to be present.
    EXPECT_TRUE(fs::exists(base / "data/Trash/info/c.wav.trashinfo"));

    card->recording = true;
    EXPECT_FALSE(card->deleteRecording(0));
    card->recording = false;
    // Two takes remain, so index 5 is out of range and is refused, not limited as a selection
    // would be.
    EXPECT_FALSE(card->deleteRecording(5));
    EXPECT_EQ(card->recordings.size(), 2u);
    // A trash that cannot be made keeps the list.
    fs::remove_all(base / "data");
    // A plain file where the data folder was makes it impossible to create the Trash below it. The
    // failed deletion must then keep both the list entry and the take on disk.
    std::ofstream(base / "data") << "not a folder";
    EXPECT_FALSE(card->deleteRecording(0));
    EXPECT_EQ(card->recordings.size(), 2u);
    EXPECT_TRUE(fs::exists(folder / "a.wav"));
}

TEST_F(RecorderCardTest, DeletingTheOnlyOneLeavesNoSelection) {
    makeTakes({"only.flac"});
    startWorker();
    ASSERT_TRUE(card->deleteRecording(0));
    EXPECT_TRUE(card->recordings.empty());
    // -1 stands for no selection; 0 would point into an empty list.
    EXPECT_EQ(card->selected, -1);
}

TEST_F(RecorderCardTest, AFinishedRecordingIsListedAndSelected) {
    makeTakes({"a.wav", "c.wav"});
    card->selectRecording(0);
    std::ofstream(folder / "b.wav") << "RIFF";
    // Reports the finished file as a worker would, and afterWorker() is then called by hand. The
    // name b.wav sorts between the two listed takes, so it must appear at index 1 and take the
    // selection from index 0.
    card->channel.finishRecording((folder / "b.wav").string());
    card->afterWorker();
    ASSERT_EQ(card->recordings.size(), 3u);
    EXPECT_EQ(card->selected, 1);
}

TEST_F(RecorderCardTest, ANewSourceStopsEverythingFirst) {
    makeTakes({"a.wav"});
    startWorker();
    card->setSource(&source);
    ASSERT_TRUE(card->startPlayback());
    RateSource other(44100);
    card->setSource(&other);
    EXPECT_FALSE(card->playing);
    // No waitForWorker() here: setSource() itself must not return before the stop is acknowledged,
    // or the worker might still be busy with the old source.
    EXPECT_TRUE(card->channel.acknowledged()) << "waited for the worker";
    EXPECT_EQ(worker->last().command, RecorderChannel::kStop);
    EXPECT_EQ(card->source, &other);
}

TEST_F(RecorderCardTest, RefreshTexts) {
    makeTakes({"take 1.wav", "take 2.wav", "take 3.wav"});
    card->selectRecording(1);
    EXPECT_EQ(text(card->stateLabel), "NO INPUT");
    // The field shows the name without its extension. The counter counts from 1, so index 1 of
    // three takes reads 2/3.
    EXPECT_EQ(text(card->nameField), "take 2");
    EXPECT_EQ(QVWidget::getTooltip(card->nameField).sv(), "Click to rename");
    EXPECT_EQ(text(card->counterLabel), "2/3");
    EXPECT_EQ(text(card->folderLabel), "takes");
    EXPECT_EQ(card->closeButton->getIcon(), RecorderCard::kCloseIcon);
    EXPECT_EQ(QVWidget::getTooltip(card->closeButton).sv(), "Close");
    EXPECT_EQ(text(card->recordButton), "Record");
    // The label changes without a call to refresh() here; the fields set directly below do need
    // one.
    card->setSource(&source);
    EXPECT_EQ(text(card->stateLabel), "READY");

    card->recording = true;
    card->refresh();
    EXPECT_EQ(text(card->stateLabel), "RECORDING");
    EXPECT_EQ(card->closeButton->getIcon(), RecorderCard::kMinimiseIcon);
    EXPECT_EQ(QVWidget::getTooltip(card->closeButton).sv(), "Minimize (keeps recording)");
    EXPECT_EQ(text(card->recordButton), "Stop recording");
    EXPECT_TRUE(card->recordButton->hasClass(QVID("recording")));
    card->recording = false;
    card->playing = true;
    card->channel.workerState = RecorderChannel::kPlaying;
    // 65 seconds are one minute and five, with the seconds padded to two digits.
    card->channel.duration = 65.0;
    card->refresh();
    EXPECT_EQ(text(card->stateLabel), "PLAYING");
    EXPECT_EQ(QVWidget::getTooltip(card->closeButton).sv(), "Minimize (keeps playing)");
    EXPECT_EQ(text(card->playButton), "Stop playback");
    EXPECT_TRUE(card->playButton->hasClass(QVID("playing")));
    EXPECT_FALSE(card->recordButton->hasClass(QVID("recording")));
    EXPECT_EQ(text(card->durationLabel), "/ 1:05");
    card->playing = false;
    // A pending name takes the place of the selected take: the tooltip shows its full path and the
    // counter goes blank, although three takes are still listed.
    card->pendingName = "/x/new take.wav";
    card->refresh();
    EXPECT_EQ(QVWidget::getTooltip(card->nameField).sv(), "/x/new take.wav");
    EXPECT_EQ(text(card->counterLabel), "");

    card->pendingName.clear();
    card->folder.clear();
    card->refresh();
    EXPECT_EQ(text(card->folderLabel), "-");
}

// Which controls are live in each state.
TEST_F(RecorderCardTest, EnabledStates) {
    makeTakes({"a.wav", "b.wav", "c.wav"});
    struct Case {
        const char* what;
        bool recording, playing, withSource;
        int32_t selected;
        bool pending;
        bool name, previous, next, play, busy, record;
    };
    // The values after the pending flag are the expected states. Previous is off at the first take
    // and next at the last, recording leaves only busy and record on, and playing turns record
    // off. With a pending name previous is on even at index 0, and the name can't be edited.
    const Case cases[] = {
        {"idle, first", false, false, true, 0, false, true, false, true, true, false, true},
        {"idle, last", false, false, true, 2, false, true, true, false, true, false, true},
        {"no source", false, false, false, 1, false, true, true, true, false, false, false},
        {"recording", true, false, true, 1, false, false, false, false, false, true, true},
        {"playing", false, true, true, 1, false, true, true, true, true, true, false},
        {"pending", false, false, true, 0, true, false, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        // Called before the flags are set, because a change of source stops playback and would
        // undo them.
        card->setSource(c.withSource ? &source : nullptr);
        card->selected = c.selected;
        card->pendingName = c.pending ? "/t/pending.wav" : "";
        card->recording = c.recording;
        card->playing = c.playing;
        card->refresh();
        EXPECT_EQ(!disabled(card->nameField), c.name) << c.what;
        EXPECT_EQ(!disabled(card->previousButton), c.previous) << c.what;
        EXPECT_EQ(!disabled(card->nextButton), c.next) << c.what;
        EXPECT_EQ(!disabled(card->playButton), c.play) << c.what;
        EXPECT_EQ(!disabled(card->busyButton), c.busy) << c.what;
        EXPECT_EQ(!disabled(card->recordButton), c.record) << c.what;
        // Cleared so that the next case's setSource() finds nothing to stop; no worker runs here
        // to acknowledge a stop.
        card->recording = card->playing = false;
    }
}

TEST_F(RecorderCardTest, PositionRatioIsClampedAndShownWhenIdle) {
    card->setPositionRatio(1.7);
    EXPECT_EQ(card->positionRatio, 1.0);
    EXPECT_EQ(card->positionSlider->getValueDouble(), 1.0);
    card->playing = true;
    card->setPositionRatio(0.4);
    EXPECT_EQ(card->positionRatio, 0.4);
    // While playing, the new ratio is stored but the slider keeps the 1.0 from before.
    EXPECT_EQ(card->positionSlider->getValueDouble(), 1.0) << "playback moves the slider itself";
    card->playing = false;
    card->setPositionRatio(-2);
    EXPECT_EQ(card->positionSlider->getValueDouble(), 0.0);
}

// A writer whose frame count the test sets.
struct CountingWriter : IRecordingWriter {
    int64_t frames = 0;
    int64_t framesWritten() const override { return frames; }
    // A rate of 1000 makes frames read as milliseconds: 61500 frames are 61.5 s.
    int32_t sampleRate() const override { return 1000; }
};

TEST_F(RecorderCardTest, TheTimeIsWrittenOnlyWhenTheWholeSecondsChange) {
    CountingWriter writer;
    card->writer = &writer;
    card->recording = true;
    card->channel.workerState = RecorderChannel::kRecording;
    writer.frames = 61500;
    card->refresh();
    EXPECT_EQ(text(card->timeLabel), "1:01");
    // Overwrites the label so that another write would be noticed. 61.9 s is still second 61, so
    // the marker has to stay; at 62.0 s it has to go.
    card->timeLabel->setText(jx::ImmutableString("marker"));
    writer.frames = 61900;
    card->updateTime();
    EXPECT_EQ(text(card->timeLabel), "marker") << "same second";
    writer.frames = 62000;
    card->updateTime();
    EXPECT_EQ(text(card->timeLabel), "1:02");
}

} // namespace
} // namespace qv::test

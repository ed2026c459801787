#pragma once
// RecorderCard: the analyzer view's recorder. It records the view's audio
// source into a recordings folder (through an audio worker that embedding
// code supplies), lists the folder's recordings, plays one back, and shows
// its state, the time and the playback position. Commands go to the
// worker through a RecorderChannel; the worker reports its state, the
// duration and position of what it plays and finished recordings.
#include <cstdint>
#include <string>
#include <vector>

#include "analyzers/recordings.h"
#include "ui/core/box_layout.h"

namespace qva {
class VisualizerAudioSource;
}

namespace qv {

class QVButton;
class QVIconButton;
class QVLabel;
class QVEditField;
class QVSlider;

// What the card reads of the worker's writer and player.
class IRecordingWriter {
public:
    virtual ~IRecordingWriter() = default;
    virtual int64_t framesWritten() const = 0;
    virtual int32_t sampleRate() const = 0;
};
class IRecordingPlayer {
public:
    virtual ~IRecordingPlayer() = default;
    virtual int64_t currentFrame() const = 0;
    virtual double sampleRate() const = 0;
};

class RecorderCard : public QVBoxLayout {
    QVOBJECT(RecorderCard, QVBoxLayout)

public:
    // Icons of the close button: minimise (while busy) and close.
    static constexpr uint8_t kMinimiseIcon = 13, kCloseIcon = 14;

    RecorderCard();
    bool onEvent(WidgetEvent& event) override;

    void post(uint8_t command, const std::string& path);
    std::string currentPath() const;
    bool startPlayback();
    void stopPlayback();
    void stopRecording();
    // Polls for the worker's acknowledgement (at most 10 s), then afterWorker.
    void waitForWorker();
    void afterWorker();
    void setSource(qva::VisualizerAudioSource* source);
    void selectRecording(int32_t index);
    void setPositionRatio(double x);
    bool deleteRecording(int32_t index);
    void rescan();
    double playbackSeconds() const;
    double recordingSeconds() const;
    void refresh();
    void updateTime();
    void setFolder(const std::string& folder);

    RecorderChannel channel;
    IRecordingWriter* writer = nullptr;
    IRecordingPlayer* player = nullptr;
    qva::VisualizerAudioSource* source = nullptr;
    bool playing = false;
    bool recording = false;
    double positionRatio = 0;
    std::string folder;
    std::vector<std::string> recordings;
    int32_t selected = -1;
    std::string pendingName;
    int32_t lastShownSeconds = -1;
    // How long waitForWorker waits for an acknowledgement.
    double workerTimeoutSeconds = 10.0;

    QVIconButton* closeButton = nullptr;
    QVButton* recordButton = nullptr;
    QVLabel* timeLabel = nullptr;
    QVLabel* stateLabel = nullptr;
    QVLabel* folderLabel = nullptr;
    QVButton* folderButton = nullptr;
    QVButton* previousButton = nullptr;
    QVButton* nextButton = nullptr;
    QVButton* playButton = nullptr;
    QVButton* busyButton = nullptr; // live only while recording or playing
    QVEditField* nameField = nullptr;
    QVButton* renameButton = nullptr;
    QVButton* deleteButton = nullptr;
    QVLabel* counterLabel = nullptr;
    QVLabel* durationLabel = nullptr;
    QVSlider* positionSlider = nullptr;

private:
    bool busy() const { return recording || playing; }
    bool hasSelection() const { return selected >= 0 && selected < int32_t(recordings.size()); }
    void refreshEnabledStates();
};

// The Custom event id by which a card asks its view to confirm deleting
// the selected recording.
constexpr uint32_t kRecorderDeleteRequest = 0xC40AA30Au;

} // namespace qv

/*
 * Runs the recorder card by turning clicks into commands for an audio worker and by showing what
 * the worker reports back. The playing and recording flags state what the card expects, while the
 * channel holds the worker's own state; afterWorker brings the two together once a command is
 * acknowledged. Playback starts from positionRatio, which stopPlayback updates so that a later
 * start resumes there. A pending name takes precedence over the selected list entry. After a state
 * change, refresh rewrites the widgets, and updateTime alone keeps the clock and slider moving.
 */
#include "analyzers/recorder_card.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/audio_tap.h"
#include "audio_ui/icon_button.h"
#include "base/file_path.h"
#include "base/platform_file_system.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"
#include "ui/widgets/slider.h"

namespace qv {

namespace {

void setDisabled(QVWidget* w, bool on) {
    if (w) w->setStateBits(QVWidget::kStateDisabled, on);
}

void setClass(QVWidget* w, const char* name, bool on) {
    if (on)
        w->addClass(QVID(name));
    else
        w->removeClass(QVID(name));
}

// Returns the child in its concrete type, so the constructor can create, insert and store it in a
// typed field in one step.
template <class W> W* added(QVWidget* parent, W* child, const char* cssClass) {
    if (cssClass) child->setCssClass(jx::ImmutableString(cssClass));
    parent->insertChild(child, 0, nullptr, 0);
    return child;
}

QVBoxLayout* row(QVWidget* parent) {
    auto* b = added(parent, new QVBoxLayout(QVBoxLayout::kAxisX), "recorder-row");
    b->flags |= QVWidget::kIgnoreDirectInput;
    return b;
}

QVButton* button(QVWidget* parent, const char* text, const char* cssClass) {
    auto* b = added(parent, new QVButton, cssClass);
    b->setText(jx::ImmutableString(text));
    return b;
}

QVLabel* label(QVWidget* parent, const char* cssClass) {
    return added(parent, new QVLabel, cssClass);
}

// The file name after the last "/" or "\", without the part from its last ".".
std::string displayName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The dot is sought only after the folders are cut off, so a dot in a folder name does no
    // harm: "v1.2/take" stays "take", and "take.1.wav" becomes "take.1".
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string lastComponent(const std::string& path) {
    // Trailing separators go first, otherwise "/rec/takes/" would give an empty name instead of
    // "takes".
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Compares first, because refresh passes through here for many widgets whose text has not changed.
void setWidgetText(QVWidget* w, const std::string& text) {
    if (w->getText().sv() != text) w->setText(jx::ImmutableString(jx::StringView(text.data(), text.size())));
}

void setTip(QVWidget* w, const std::string& text) {
    QVWidget::setTooltip(w, jx::ImmutableString(jx::StringView(text.data(), text.size())));
}

} // namespace

// Creates every widget before the closing refresh, which uses the pointers without null checks.
RecorderCard::RecorderCard() : QVBoxLayout(kAxisY) {
    setCssClass(jx::ImmutableString("recorder-card"));
    QVBoxLayout* top = row(this);
    closeButton = added(top, new QVIconButton, "recorder-close");
    recordButton = button(top, "Record", "recorder-record");
    timeLabel = label(top, "recorder-time");
    stateLabel = label(top, "recorder-state");
    QVBoxLayout* place = row(this);
    folderLabel = label(place, "recorder-folder");
    folderButton = button(place, "...", "recorder-folder-button");
    QVBoxLayout* transport = row(this);
    previousButton = button(transport, "<", "recorder-previous");
    playButton = button(transport, "Play", "recorder-play");
    nextButton = button(transport, ">", "recorder-next");
    busyButton = button(transport, "Stop", "recorder-stop");
    QVBoxLayout* name = row(this);
    nameField = added(name, new QVEditField, "recorder-name");
    renameButton = button(name, "Rename", "recorder-rename");
    deleteButton = button(name, "Delete", "recorder-delete");
    QVBoxLayout* position = row(this);
    counterLabel = label(position, "recorder-counter");
    durationLabel = label(position, "recorder-duration");
    positionSlider = added(position, new QVSlider, "recorder-position");
    refresh();
}

// Clicks on the record, close, folder and rename buttons are not consumed here; they go on to the
// base class.
bool RecorderCard::onEvent(WidgetEvent& e) {
    if (e.type == kEventClick && e.target) {
        if (e.target == playButton) {
            if (playing)
                stopPlayback();
            else
                startPlayback();
            return true;
        }
        if (e.target == busyButton) {
            stopPlayback();
            stopRecording();
            return true;
        }
        if (e.target == previousButton || e.target == nextButton) {
            const int32_t step = e.target == nextButton ? 1 : -1;
            // With a pending name, either button only leaves it and returns to the selected entry.
            // From entry 2, next gives 3 normally but 2 when a name is pending. selectRecording
            // clamps the ends.
            selectRecording(pendingName.empty() ? selected + step : selected);
            return true;
        }
        if (e.target == deleteButton && hasSelection()) {
            // The view asks before anything goes to the trash.
            WidgetEvent request(kEventCustom);
            request.refId = kRecorderDeleteRequest;
            request.target = this;
            if (parent) QVWidget::invokeEvent(parent, request);
            return true;
        }
    }
    // During playback the slider shows the worker's progress, so only a change made while not
    // playing sets a new start point.
    if (e.type == kEventChanged && e.target == positionSlider && !playing) {
        positionRatio = std::clamp(positionSlider->getValueDouble(), 0.0, 1.0);
        return true;
    }
    return QVBoxLayout::onEvent(e);
}

// ---- commands ----

void RecorderCard::post(uint8_t command, const std::string& path) {
    // Each command carries the current source and positionRatio, so both must be set before
    // posting.
    channel.post(command, path, source, positionRatio);
}

std::string RecorderCard::currentPath() const {
    if (!pendingName.empty()) return pendingName;
    return hasSelection() ? recordings[size_t(selected)] : std::string();
}

bool RecorderCard::startPlayback() {
    if (busy() || !source || currentPath().empty() || !(source->sampleRate() > 0)) return false;
    // The flag is raised before the worker has answered. If playback does not start, afterWorker
    // lowers it after the acknowledgement.
    playing = true;
    post(RecorderChannel::kPlay, currentPath());
    refresh();
    invalidateLayout(3, true);
    return true;
}

void RecorderCard::stopPlayback() {
    if (!playing) return;
    const double duration = channel.duration.load();
    // The position is read before kStop is posted, while the worker still reports playback.
    // Stopping at 12 s of 48 s stores 0.25. A negative position means none was reported, and the
    // player's frame count stands in.
    if (channel.workerState.load() == RecorderChannel::kPlaying && duration > 0) {
        double p = channel.position.load();
        if (p < 0 && player && player->sampleRate() > 0)
            p = double(player->currentFrame()) / player->sampleRate();
        positionRatio = std::clamp(p / duration, 0.0, 1.0);
    }
    playing = false;
    post(RecorderChannel::kStop, {});
    refresh();
}

void RecorderCard::stopRecording() {
    if (!recording) return;
    // Only the flag changes here; the finished file enters the list later, when afterWorker sees
    // the channel's list change.
    recording = false;
    post(RecorderChannel::kStop, {});
    refresh();
    invalidateLayout(3, true);
}

// Blocks the calling thread and looks every 200 microseconds. After a timeout afterWorker still
// runs, but leaves the flags alone because the command is unacknowledged.
void RecorderCard::waitForWorker() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(workerTimeoutSeconds);
    while (!channel.acknowledged() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    afterWorker();
}

void RecorderCard::afterWorker() {
    // List changes are handled before the acknowledgement test, so a finished recording is listed
    // and selected even while a command is outstanding. If the finished path is not in the folder,
    // the choice made by rescan stands.
    if (channel.takeListChanged()) {
        rescan();
        const std::string finished = channel.lastFinished();
        const auto it = std::find(recordings.begin(), recordings.end(), finished);
        if (it != recordings.end()) {
            selected = int32_t(it - recordings.begin());
            refresh();
        }
    }
    // Before the acknowledgement the worker's state may predate the last command, and reading it
    // would cancel a playback that was only just requested.
    if (!channel.acknowledged()) return;
    const uint8_t state = channel.workerState.load();
    const bool wasPlaying = playing, wasRecording = recording;
    // These flags can only fall here, never rise. That is how playback which ends by itself
    // returns the card to its idle display.
    playing = playing && state == RecorderChannel::kPlaying;
    recording = recording && state == RecorderChannel::kRecording;
    // Marks the position as unreported, so playbackSeconds counts the player's frames until a new
    // value arrives.
    channel.position.store(-1.0);
    if (playing != wasPlaying || recording != wasRecording) refresh();
}

void RecorderCard::setSource(qva::VisualizerAudioSource* s) {
    if (s != source) {
        // Both stops are posted while the old source is still set, and the wait gives the worker
        // time to let go of it before the switch.
        stopRecording();
        stopPlayback();
        waitForWorker();
    }
    source = s;
    refresh();
}

// ---- the recordings ----

void RecorderCard::setFolder(const std::string& f) {
    folder = f;
    rescan();
}

// Out-of-range indexes are clamped: 7 among 5 recordings selects 4. Choosing the current entry
// does nothing unless a pending name has to be cleared.
void RecorderCard::selectRecording(int32_t index) {
    if (recordings.empty()) return;
    index = std::clamp(index, 0, int32_t(recordings.size()) - 1);
    if (index == selected && pendingName.empty()) return;
    const bool wasPlaying = playing;
    // Stopping comes first because startPlayback refuses while busy. It also stores the old
    // position, so the reset to 0 must follow it, and pendingName must be empty before the restart
    // or the pending path would play.
    stopPlayback();
    selected = index;
    pendingName.clear();
    positionRatio = 0;
    if (wasPlaying) startPlayback();
    refresh();
}

// The ratio is stored even during playback, but the slider then follows the worker. A slider being
// dragged is not moved under the pointer.
void RecorderCard::setPositionRatio(double x) {
    positionRatio = std::clamp(x, 0.0, 1.0);
    if (playing) return;
    if (positionSlider->getValueDouble() != positionRatio &&
        QVWidget::getCapturedWidget() != positionSlider) {
        positionSlider->setValueDouble(positionRatio);
        positionSlider->invalidate();
    }
}

bool RecorderCard::deleteRecording(int32_t index) {
    if (recording || index < 0 || index >= int32_t(recordings.size())) return false;
    // The selected file may be open in the worker, so playback is stopped and awaited before the
    // file is moved.
    if (index == selected) {
        stopPlayback();
        waitForWorker();
    }
    // This reference points into the list that rescan clears, so it must not be used after that
    // call.
    const std::string& path = recordings[size_t(index)];
    if (!jx::moveToRecycleBin(jx::FilePath::fromView(jx::StringView(path.data(), path.size())))) return false;
    rescan();
    // Replaces the choice rescan made. Deleting entry 1 of 0 to 4 leaves 1 selected, now the
    // following recording; deleting entry 4 selects 3.
    selected = recordings.empty() ? -1 : std::min(index, int32_t(recordings.size()) - 1);
    refresh();
    return true;
}

void RecorderCard::rescan() {
    // Remembers the selection by path, copied before the list is cleared, because indexes shift
    // when files come or go. If the path is gone the last entry is chosen, which is -1 for an
    // empty list.
    const std::string remembered = hasSelection() ? recordings[size_t(selected)] : std::string();
    recordings.clear();
    std::vector<std::string> folders;
    if (!folder.empty()) scanFolder(folder, folders, recordings, kScanAudio);
    selected = int32_t(recordings.size()) - 1;
    if (!remembered.empty()) {
        const auto it = std::find(recordings.begin(), recordings.end(), remembered);
        if (it != recordings.end()) selected = int32_t(it - recordings.begin());
    }
    refresh();
}

// Prefers the position the worker reported and falls back to frames divided by rate, but only once
// the worker is really playing. Otherwise the result is 0.
double RecorderCard::playbackSeconds() const {
    if (!playing) return 0;
    const double p = channel.position.load();
    if (p >= 0) return p;
    if (channel.workerState.load() == RecorderChannel::kPlaying && player && player->sampleRate() > 0)
        return double(player->currentFrame()) / player->sampleRate();
    return 0;
}

// Relies on the worker's state rather than the recording flag, so the time stays 0 until writing
// has begun. 96000 frames at 48000 Hz give 2 s.
double RecorderCard::recordingSeconds() const {
    if (channel.workerState.load() != RecorderChannel::kRecording || !writer || writer->sampleRate() == 0)
        return 0;
    return double(writer->framesWritten()) / double(writer->sampleRate());
}

// ---- the display ----

void RecorderCard::refresh() {
    closeButton->setIcon(busy() ? kMinimiseIcon : kCloseIcon);
    setTip(closeButton, recording ? "Minimize (keeps recording)"
                        : playing ? "Minimize (keeps playing)"
                                  : "Close");
    setWidgetText(stateLabel, recording ? "RECORDING" : playing ? "PLAYING" : source ? "READY" : "NO INPUT");
    const bool named = !pendingName.empty() || hasSelection();
    // A focused name field is left alone, or a refresh would overwrite what the user is typing.
    if (QVWidget::getFocusedWidget() != nameField)
        setWidgetText(nameField, named ? displayName(currentPath()) : "");
    setTip(nameField, pendingName.empty() ? "Click to rename" : pendingName);
    setWidgetText(counterLabel, hasSelection() && pendingName.empty()
                                    ? std::to_string(selected + 1) + "/" + std::to_string(recordings.size())
                                    : std::string());
    refreshEnabledStates();
    setClass(recordButton, "recording", recording);
    setClass(playButton, "playing", playing);
    setWidgetText(recordButton, recording ? "Stop recording" : "Record");
    setWidgetText(playButton, playing ? "Stop playback" : "Play");
    setWidgetText(folderLabel, folder.empty() ? "-" : lastComponent(folder));
    setTip(folderLabel, folder);
    setDisabled(folderLabel, recording);
    setDisabled(folderButton, folder.empty());
    const double duration =
        channel.workerState.load() == RecorderChannel::kPlaying ? channel.duration.load() : 0;
    setWidgetText(durationLabel, playing ? "/ " + formatDuration(duration) : std::string());
    // No real time equals -1, so updateTime is made to write the label again.
    lastShownSeconds = -1;
    updateTime();
}

// A pending name blocks renaming but enables next, which leaves it. Previous works at entry 0 too
// when a name is pending, since it returns to that entry. The record button stays live during
// recording because it then serves to stop it.
void RecorderCard::refreshEnabledStates() {
    const bool pending = !pendingName.empty(), chosen = hasSelection();
    setDisabled(nameField, recording || !(chosen && !pending));
    setDisabled(renameButton, recording || !(chosen && !pending));
    setDisabled(deleteButton, !pending && !chosen);
    setDisabled(previousButton, recording || (selected < 1 && !(pending && chosen)));
    const bool last = selected >= int32_t(recordings.size()) - 1;
    setDisabled(nextButton, recording || !((chosen && !last) || pending));
    setDisabled(playButton, recording || !((pending || chosen) && source));
    setDisabled(busyButton, !busy());
    setDisabled(recordButton, !(recording || (!playing && source && !folder.empty())));
}

void RecorderCard::updateTime() {
    // Leaves the slider alone while the user drags it. An unknown duration of 0 shows the start
    // instead of dividing by zero.
    if (QVWidget::getCapturedWidget() != positionSlider) {
        double ratio = positionRatio;
        if (playing) {
            const double duration = channel.duration.load();
            ratio = duration > 0 ? std::clamp(playbackSeconds() / duration, 0.0, 1.0) : 0.0;
        }
        if (positionSlider->getValueDouble() != ratio) positionSlider->setValueDouble(ratio);
    }
    const double seconds = recording ? recordingSeconds() : playing ? playbackSeconds() : 0.0;
    // The label changes only with the whole second, so 3.2 and 3.9 cause one update and frequent
    // calls stay cheap.
    const int32_t whole = int32_t(std::max(0.0, seconds));
    if (whole == lastShownSeconds) return;
    lastShownSeconds = whole;
    setWidgetText(timeLabel, formatDuration(seconds));
}

} // namespace qv

#pragma once
// OstRoot: the instrument editor's root widget. It paints the black ground,
// owns the per-frame poll list and the typing keyboard, takes the keyboard
// focus at its first layout and hands its key events to the typing
// keyboard. While the typing keyboard is on the viewport treats the editor
// as a widget that wants the keyboard, so typed keys reach it.
//
// It also owns the strip's preset browser (PresetBank) and the preset
// library, builds the browser's part of the status strip and opens the
// save preset dialog; every event is first offered to the browser.
#include <chrono>
#include <memory>

#include "base/background_writer.h"
#include "editor_shell/computer_keyboard.h"
#include "editor_shell/frame_poll.h"
#include "presets/preset_bank.h"
#include "presets/preset_folder_watch.h"
#include "presets/preset_library.h"
#include "ui/core/widget.h"
#include "ui/core/widget_listener.h"

namespace qva {
class PluginRuntime;
}

namespace qv {

class CpuMeter;
class FileSystemWatcher;
class PresetManager;
class PresetSaveDialog;
class StatusStrip;

class OstRoot : public QVWidget {
    QVOBJECT(OstRoot, QVWidget)

public:
    OstRoot();
    ~OstRoot() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    bool onEvent(WidgetEvent& event) override;
    bool wantsKeyboardInput() const override;

    // Fills the strip's left segments with the preset browser, configures
    // the bank and the library and shows the runtime's program; `host` is
    // the region the preset menu is placed within. Answers the preset
    // manager.
    QVWidget* buildBrowser(StatusStrip* statusStrip, QVWidget* hostRegion);
    // The browser's SAVE: the dialog, made on first use, over the whole root.
    void openSaveDialog();
    // The per-frame part of the editor's refresh: the browser's modified
    // check, the save dialog kept as large as the root, the manager placed
    // and its upkeep.
    void refreshPresets();

    // The meter of the status strip, set when the strip is built.
    CpuMeter* cpuMeter = nullptr;
    std::shared_ptr<FramePoll> framePoll;
    qva::ComputerKeyboard keyboard;
    qva::PluginRuntime* runtime = nullptr;
    bool firstLayoutDone = false;
    // Configures and scans the library, then makes the preset manager
    // (invisible) and installs its toggle as the browser's library action.
    PresetManager* buildManager(StatusStrip* statusStrip);
    // The folder and metadata file read again after another program
    // changed them; the strip and the manager then show what they hold.
    // The check whether they changed runs a part a frame (checkingDisk
    // while it goes on).
    void reloadLibrary();
    bool checkingDisk = false;
    // A metadata change that could not be written is tried again every
    // kMetadataRetry, and once more when the editor goes; the manager's
    // status says when it got through. False, with the file and the
    // reason in why, while it still cannot be written.
    bool writePendingMetadata(std::string* why = nullptr);
    void retryPendingMetadata();
    // The metadata is written by metadataWriter's thread from now on (the
    // editor of the program and of the plug-in; without it, in place).
    void useMetadataWriter();
    // Each frame: what the writer's metadata writes did reaches the
    // manager's status, and a write that runs longer than kSlowWrite shows
    // there while it runs.
    void followMetadataWrites();
    static constexpr std::chrono::milliseconds kSlowWrite{500};
    // The strip's word on a preset save or a bank export the writer did.
    void tellFileWrite(const qva::PresetLibrary::FileWrite& f);
    static std::string fileWriteText(const qva::PresetLibrary::FileWrite& f);
    void followSlowPresetWrite();
    static constexpr double kSavedNoticeSeconds = 4.0, kFailedNoticeSeconds = 60.0;
    bool presetWriteSlowShown = false;
    std::chrono::steady_clock::time_point lastFileTry{};
    jx::BackgroundWriter metadataWriter;
    jx::BackgroundWriter* writerInUse = nullptr;
    bool retryingMetadata = false;
    bool slowWriteShown = false;
    static constexpr std::chrono::seconds kMetadataRetry{5};
    std::chrono::steady_clock::time_point lastMetadataTry{};
    bool metadataPendingSeen = false;
    // The library button and "Browse...": opens or closes the manager.
    void togglePresetManager();
    // Loads a library preset through the browser; a failure is reported.
    void loadLibraryPreset(int32_t preset);
    // The manager's rectangle: over the strip, its share of the space above.
    void placePresetManager();
    qva::PresetBank presetBank{"Browse...", ".preset", "preset-menu", 32256};
    qva::PresetLibrary library;
    // Set by the program that owns the library (the editor of the
    // standalone program and of the plug-in): the library's folder is then
    // watched for other programs' changes. Null: not watched.
    FileSystemWatcher* folderWatcher = nullptr;
    qva::PresetFolderWatch folderWatch;
    // The preset folder was there at the last reload; it went while the
    // program ran and is not back yet.
    bool presetFolderThere = true;
    bool presetFolderGone = false;
    std::chrono::steady_clock::time_point lastReload{};
    PresetManager* presetManager = nullptr;
    PresetSaveDialog* saveDialog = nullptr;
    StatusStrip* strip = nullptr;
    WidgetSafePtrT<QVWidget> watchedHost;
};

} // namespace qv

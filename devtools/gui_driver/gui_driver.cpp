/*
 * Runs the commands of a command file on the program's own frames and writes each reply to a
 * response file. On a frame, onFrame first settles a pending close or wait; then the file is taken
 * into kept_, and its lines run one by one through the command table. A command that needs frames
 * to pass stops the loop, and the lines left in kept_ go on in a later frame, before any new file
 * is read. request_ carries the number of the last "#req" line to the replies. A successful start
 * comes before all this, and stop undoes its connections and its registry record.
 */
#include "devtools/gui_driver/gui_driver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "base/file_system_watcher.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "base/thread.h"
#include "base/wake_up.h"
#include "devtools/gui_driver/command_language.h"
#include "ui/core/core.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

// The host belongs to whoever set it. The driver is owned here and stays allocated after stop, so
// a non-null gDriver may be inactive; active_ tells which.
GUIDriverHost* gHost = nullptr;
GUIDriver* gDriver = nullptr;

// Used to measure how long a file has rested, which a change of the wall clock must not disturb.
int64_t monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The pid of "qv2_pid_<pid>_..." or "<pid>.json..." names; 0 for others.
int32_t pidOfName(const std::string& name, const char* prefix) {
    const size_t n = strlen(prefix);
    if (name.compare(0, n, prefix) != 0) return 0;
    int64_t pid = 0;
    size_t i = n;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1 << 30; ++i)
        pid = pid * 10 + (name[i] - '0');
    return i > n ? int32_t(pid) : 0;
}

bool isDeadPid(int32_t pid) {
    // Signal 0 delivers nothing and only asks whether the process exists. Another failure, such as
    // EPERM for another user's process, means that it does, so only ESRCH counts. The test for a
    // positive pid matters because kill treats 0 and negative numbers as process groups.
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

int64_t GUIDriverHost::wallSeconds() {
    return int64_t(time(nullptr));
}
int64_t GUIDriverHost::threadCpuNanoseconds() {
    return jx::threadCpuTime();
}
void GUIDriverHost::requestUpdate() {
    requestWakeUp();
}
void GUIDriverHost::logLine(const char* line, bool alsoStderr) {
    // The line goes in as an argument, never as the format, because it may hold a path with
    // percent signs.
    processLogger().log(jx::kLogInfo, "%s", line);
    if (alsoStderr) fprintf(stderr, "%s\n", line);
}

// Only the pointer is kept, and a started driver holds it as well, so the host must live until the
// driver has stopped. Setting another host does not move a driver that is already active.
void setGUIDriverHost(GUIDriverHost* host) {
    gHost = host;
}
GUIDriverHost* guiDriverHost() {
    return gHost;
}

bool isGuiDriverRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv && argv[i] && strcmp(argv[i], "--gui-driver") == 0) return true;
    return false;
}

GUIDriver* GUIDriver::instance() {
    return gDriver;
}

void GUIDriver::destroyInstance() {
    if (!gDriver) return;
    // Stopping first takes away the slots, the folder listener and the registry record while the
    // object they refer to still exists.
    gDriver->stop();
    delete gDriver;
    gDriver = nullptr;
}

GUIDriver* GUIDriver::createIfRequested() {
    if (gDriver && gDriver->active_) {
        // The host's signals or its widget context may have been replaced since the start; this
        // joins the driver to the present ones.
        gDriver->connectSignals();
        return gDriver;
    }
    GUIDriverHost* host = gHost;
    if (!host) return nullptr;
    const auto [argc, argv] = host->commandLine();
    if (!isGuiDriverRequested(argc, argv)) return nullptr;
    // A driver stopped with the last UI context starts again with a new one.
    if (gDriver) return gDriver->start(*host) ? gDriver : nullptr;
    auto* driver = new GUIDriver();
    if (!driver->start(*host)) {
        delete driver;
        return nullptr;
    }
    // Published only after a successful start, so a first start that fails leaves no instance
    // behind and a later call tries afresh.
    gDriver = driver;
    return driver;
}

// Also restarts a driver that was stopped, so every piece of state left from the earlier run has
// to be reset here or in stop. A refused folder returns before anything is connected.
bool GUIDriver::start(GUIDriverHost& host) {
    host_ = &host;
    const std::string path = PrivateFolder::defaultPath();
    if (!folder_.open(path)) {
        char line[1200];
        snprintf(line, sizeof line, "GUI driver off: %s is not a private folder of this user", path.c_str());
        host.logLine(line, true);
        return false;
    }
    const int pid = int(getpid());
    commandName_ = "qv2_pid_" + std::to_string(pid) + "_cmd.txt";
    responseName_ = "qv2_pid_" + std::to_string(pid) + "_resp.txt";
    frameSlot_.setCallback(this, &GUIDriver::onFrame);
    paintSlot_.setCallback(this, &GUIDriver::onViewportPainted);
    eventSlot_.setCallback(this, &GUIDriver::onWidgetEvent);
    focusSlot_.setCallback(this, &GUIDriver::onFocusChanged);
    waitFrames_ = 0;
    pointerKnown_ = false;
    ending_ = closePending_ = false;
    // Lines left over from a run that was stopped in the middle of a file must not run in this
    // one.
    kept_.clear();
    keptAt_ = 0;
    active_ = true;
    connectSignals();
    if (WidgetContext* context = host.widgetContext()) {
        context->config.showFrameRate = 1;
        context->config.frameRatePosition = 3;
        // By default the program repaints without pause, so every frame looks for a command file.
        // With the variable set, to any value, frames come only when the program needs them, and
        // watchFolder has to wake it instead.
        if (!getenv("QV2_GUI_DRIVER_REAL_FRAMES")) {
            context->config.cacheDrawLists = 0;
            if (context->core) context->core->continuousRepaint = true;
        }
    }
    // Pids are reused, so files under these names may come from an earlier process. They go before
    // the record is written, so a client that finds the record meets no old command or reply.
    folder_.removeFile(commandName_);
    folder_.removeFile(responseName_);
    if (getenv("QV2_GUI_DRIVER_REAL_FRAMES")) watchFolder();
    // Without this folder the driver still takes commands; the program is just not listed, since
    // registerApp then writes nothing.
    if (!apps_.openSubfolder(folder_, "qv2_apps")) {
        char line[1200];
        snprintf(line, sizeof line, "GUI driver: %s is not a private folder of this user",
                 folder_.pathOf("qv2_apps").c_str());
        host.logLine(line, false);
    }
    removeDeadRecords();
    // Last on purpose: the record announces the program to clients, and by now the driver is ready
    // for a command.
    registerApp();
    return true;
}

void GUIDriver::watchFolder() {
    // Nothing repaints on its own: a command file arriving wakes the UI
    // thread for an update that reads it and draws nothing. The folder's
    // other changes (a command file's temporary file, its removal, the
    // replies) wake nobody, so an idle window's frame figures hold only its
    // own frames and one update per command, however the changes come.
    FileSystemWatcher& watcher = FileSystemWatcher::instance();
    // The listener holds a bare pointer to this driver, so stop must remove it before the driver
    // can be deleted.
    watcherListener_ = watcher.addListener(
        [](void* user, ChangedDirectories) {
            auto* driver = static_cast<GUIDriver*>(user);
            if (driver->active_ && driver->folder_.hasEntry(driver->commandName_))
                driver->host_->requestUpdate();
        },
        this);
    watcher.watch(jx::StringView(folder_.path()), false);
}

// May be called again at any time: a slot is connected only when it is not already on that list. A
// signal or context the host does not have yet is skipped, and a later call picks it up.
void GUIDriver::connectSignals() {
    if (!host_) return;
    jx::SlotList<>* frames = host_->perFrameSignal();
    if (frames && frameSlot_.list() != frames) frames->connect(frameSlot_);
    jx::SlotList<uint16_t, Viewport*>* painted = host_->paintSignal();
    if (painted && paintSlot_.list() != painted) painted->connect(paintSlot_);
    if (WidgetContext* context = host_->widgetContext()) {
        if (eventSlot_.list() != &context->eventHook) context->eventHook.connect(eventSlot_);
        if (focusSlot_.list() != &context->focusSignal) context->focusSignal.connect(focusSlot_);
    }
}

void GUIDriver::removeDeadRecords() {
    folder_.forEachEntry([&](const std::string& name) {
        if (isDeadPid(pidOfName(name, "qv2_pid_"))) folder_.removeFile(name);
    });
    if (!apps_.isOpen()) return;
    apps_.forEachEntry([&](const std::string& name) {
        const int32_t pid = pidOfName(name, "");
        if (!isDeadPid(pid)) return;
        const std::string pidText = std::to_string(pid);
        // Only the exact names that go with a record are removed. The name is rebuilt from the
        // number, so "12.json" matches while "012.json" and "12.json.bak" stay.
        if (name == pidText + ".json" || name == pidText + ".json.tmp") apps_.removeFile(name);
    });
}

void GUIDriver::registerApp() {
    if (!apps_.isOpen()) return;
    const int pid = int(getpid());
    const auto [argc, argv] = host_->commandLine();
    const char* argv0 = argc > 0 && argv && argv[0] ? argv[0] : "";
    // The title is what follows the last slash or backslash: "/opt/tools/shell" gives "shell".
    const char* title = argv0;
    for (const char* p = argv0; *p; ++p)
        if (*p == '/' || *p == '\\') title = p + 1;
    char cwd[1024];
    // getcwd fails when the folder has been deleted or its path does not fit; the record then
    // carries an empty cwd and is still written.
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    char number[64];
    jx::ByteBuffer record;
    snprintf(number, sizeof number, "{\"pid\":%d,\"started\":%lld,\"id\":", pid,
             static_cast<long long>(host_->wallSeconds()));
    appendText(record, number);
    appendJsonString(record, ("pid_" + std::to_string(pid)));
    appendText(record, ",\"title\":");
    appendJsonString(record, title);
    appendText(record, ",\"argv0\":");
    appendJsonString(record, argv0);
    appendText(record, ",\"cwd\":");
    appendJsonString(record, cwd);
    appendText(record, ",\"cmd\":");
    // Full paths are recorded, so a client can read where the two files are. Like the other texts
    // they are escaped, since a path may hold quotes or backslashes.
    appendJsonString(record, folder_.pathOf(commandName_));
    appendText(record, ",\"resp\":");
    appendJsonString(record, folder_.pathOf(responseName_));
    appendText(record, "}\n");
    const std::string name = std::to_string(pid) + ".json";
    // The name is remembered only when the write succeeded, so stop removes just a record that
    // this driver wrote.
    if (apps_.writeFile(name, record.data(), record.length())) recordName_ = name;
}

void GUIDriver::stop() {
    // Makes a second stop, such as the one in destroyInstance, do nothing.
    if (!active_) return;
    if (watcherListener_) {
        FileSystemWatcher::instance().removeListener(watcherListener_);
        FileSystemWatcher::instance().unwatch(jx::StringView(folder_.path()), false);
        watcherListener_ = 0;
    }
    frameSlot_.disconnect();
    paintSlot_.disconnect();
    eventSlot_.disconnect();
    focusSlot_.disconnect();
    dropPendingScreenshots(this);
    // start does not clear this flag, and onFrame returns early while it is set, so left true it
    // would keep a restarted driver from reading any command.
    busy_ = false;
    if (!recordName_.empty()) {
        apps_.removeFile(recordName_);
        recordName_.clear();
    }
    // The widget context may already be gone when the driver stops, so its settings are put back
    // only if it still exists.
    if (WidgetContext* context = host_ ? host_->widgetContext() : nullptr) {
        context->config.showFrameRate = 0;
        if (context->core) context->core->continuousRepaint = false;
    }
    active_ = false;
}

// Books the CPU time used since `start` under the core's excludedCpu. `start` must be a
// threadCpuNanoseconds reading taken on the same thread, or the difference means nothing.
void GUIDriver::chargeDriverTime(int64_t start) {
    WidgetContext* context = host_->widgetContext();
    if (context && context->core) context->core->excludedCpu += host_->threadCpuNanoseconds() - start;
}

void GUIDriver::onFrame() {
    // ending_ stays set until the next start, so no command file is read once a quit is under way.
    if (!active_ || ending_ || busy_) return;
    if (closePending_) {
        // The close request was handled before this frame's update.
        closePending_ = false;
        // CLOSE has already been answered, so an ending program only drops the lines that were
        // left. If the close was refused, the code below goes on with them in this same frame.
        if (host_->isEnding()) {
            requestQuitAfter("CLOSE");
            return;
        }
    }
    // After "WAIT 2" with lines left, the first frame counts down to 1 and the second to 0, each
    // asking for one more frame; the third runs the next line.
    if (waitFrames_ > 0) {
        --waitFrames_;
        if (waitFrames_ > 0 || !kept_.empty()) {
            host_->requestFrames(1);
        } else if (folder_.hasEntry(commandName_)) {
            // A command file that came during the wait woke the program for
            // one of its frames: without an update of its own it would wait
            // for whatever next changes on the screen, perhaps for ever.
            host_->requestUpdate();
        }
        return;
    }
    readCommandFile();
}

void GUIDriver::readCommandFile() {
    // Lines of the earlier file come first. A new command file stays in the folder until they are
    // done, so two files never mix.
    if (!kept_.empty()) {
        runKeptLines();
        return;
    }
    const int64_t start = host_->threadCpuNanoseconds();
    PrivateFolder::FileState state;
    const auto result = folder_.readFile(commandName_, readBuffer_, &state, kMaxCommandFileBytes);
    // Handled apart so that a huge file is answered with an error instead of being left to sit in
    // the folder.
    if (result == PrivateFolder::ReadResult::TooLarge) {
        refuseLargeCommandFile(state.size);
        chargeDriverTime(start);
        return;
    }
    bool take = result == PrivateFolder::ReadResult::Read;
    if (take) {
        const char last = readBuffer_.data()[readBuffer_.length() - 1];
        // A final line break marks a finished file, which is taken at once. Without one, size and
        // modification time must stay the same for kRestNs; any change starts the rest anew.
        if (last != '\n' && last != '\r') {
            // Perhaps still being written: take it once it has rested.
            const int64_t now = monotonicClock ? monotonicClock() : monotonicNow();
            if (state.size != restSize_ || state.mtimeNs != restMtime_) {
                restSize_ = state.size;
                restMtime_ = state.mtimeNs;
                restSince_ = now;
                take = false;
            } else {
                take = now - restSince_ >= kRestNs;
            }
            // The rest can only be noticed in a later frame, and an idle program would have none,
            // so one is asked for.
            if (!take) host_->requestUpdate();
        }
    }
    if (take) {
        // Removed before its lines run: a command may end the program, and the file must not be
        // read a second time in the next frame.
        folder_.removeFile(commandName_);
        // No file has this size, so the next file without a final line break starts a rest of its
        // own.
        restSize_ = -1;
        kept_.assign(readBuffer_.data(), size_t(readBuffer_.length()));
        keptAt_ = 0;
    }
    readBuffer_.freeHeldBlock();
    // Charged before the lines run, so this entry covers reading the file and not the commands.
    chargeDriverTime(start);
    if (!take) return;
    // Replies carry no "#req" header until the file gives a number, so the number of an earlier
    // file cannot slip into this one's replies.
    request_ = -1;
    runKeptLines();
}

void GUIDriver::runKeptLines() {
    while (keptAt_ < kept_.size() && active_) {
        size_t end = keptAt_;
        while (end < kept_.size() && kept_[end] != '\n' && kept_[end] != '\r') ++end;
        const jx::StringView line(kept_.data() + keptAt_, end - keptAt_);
        size_t next = end;
        if (next < kept_.size())
            next += (kept_[next] == '\r' && next + 1 < kept_.size() && kept_[next + 1] == '\n') ? 2 : 1;
        // Moved on before the line runs. A command that yields is therefore not repeated when a
        // later frame resumes, and discardRestAfter counts only the lines behind it.
        keptAt_ = next;
        if (line.empty()) continue;
        if (!runLine(line)) break;
    }
    if (keptAt_ >= kept_.size() || ending_) {
        // Swapping with a fresh string gives the memory back, which clear need not do. An empty
        // kept_ is also what lets readCommandFile look for the next file.
        std::string().swap(kept_);
        keptAt_ = 0;
    }
}

void GUIDriver::refuseLargeCommandFile(int64_t size) {
    // Left in place, the file would be refused again in every frame.
    folder_.removeFile(commandName_);
    restSize_ = -1;
    // Its text was not taken, so no request number is known and the error goes out without a
    // header.
    request_ = -1;
    char text[96];
    snprintf(text, sizeof text, "ERROR command file too large (%lld bytes, at most %lld)",
             static_cast<long long>(size), static_cast<long long>(kMaxCommandFileBytes));
    replyLine(text);
}

// The line must not be empty, which runKeptLines sees to. False means stop for this frame: the
// rest of the file waits, or was dropped if the program is ending.
bool GUIDriver::runLine(jx::StringView line) {
    if (line[0] == '#') {
        jx::StringView rest = line;
        const jx::StringView word = nextWord(rest);
        if (equalsIgnoreCase(word, "#req")) {
            const jx::StringView number = nextWord(rest);
            // The number holds for all following lines up to the next "#req" or the end of the
            // file. A bare "#req" counts as 0, which still writes a header, unlike -1.
            request_ = number.empty() ? 0 : parseDriverInteger(number);
        }
        return true;
    }
    yieldFrame_ = false;
    dispatchCommand(line);
    if (ending_ || yieldFrame_ || busy_) return false;
    if (waitFrames_ > 0) {
        // The countdown runs on frames, and a program with nothing to draw might not produce one
        // by itself.
        host_->requestFrames(1);
        return false;
    }
    return true;
}

// Words are compared whole, so QUERY_WIDGET never catches QUERY_WIDGET_AT and the order of the
// entries does not matter.
const GUIDriver::Command GUIDriver::kCommands[] = {
    {"QUERY_WIDGET", &GUIDriver::commandQueryWidget},
    {"QUERY_WIDGET_AT", &GUIDriver::commandQueryWidgetAt},
    {"QUERY_TREE", &GUIDriver::commandQueryTree},
    {"QUERY_FOCUSED", &GUIDriver::commandQueryFocused},
    {"QUERY_TEXT", &GUIDriver::commandQueryText},
    {"QUERY_VALUE", &GUIDriver::commandQueryValue},
    {"QUERY_RECT", &GUIDriver::commandQueryRect},
    {"PICK", &GUIDriver::commandPick},
    {"INSPECT", &GUIDriver::commandInspect},
    {"STYLES", &GUIDriver::commandStyles},
    {"EVENTS", &GUIDriver::commandEvents},
    {"WAIT", &GUIDriver::commandWait},
    {"CLOSE", &GUIDriver::commandClose},
    {"QUIT", &GUIDriver::commandQuit},
    {"REQUEST_QUIT", &GUIDriver::commandRequestQuit},
    {"MOUSE_MOVE", &GUIDriver::commandMouseMove},
    {"MOUSE_DOWN", &GUIDriver::commandMouseDown},
    {"MOUSE_UP", &GUIDriver::commandMouseUp},
    {"MOUSE_CLICK", &GUIDriver::commandMouseClick},
    {"MOUSE_DOUBLE_CLICK", &GUIDriver::commandMouseDoubleClick},
    {"MOUSE_WHEEL", &GUIDriver::commandMouseWheel},
    {"TOUCHPAD_PAN", &GUIDriver::commandTouchpadPan},
    {"TOUCHPAD_PAN_START", &GUIDriver::commandTouchpadPanStart},
    {"TOUCHPAD_PAN_MOVE", &GUIDriver::commandTouchpadPanMove},
    {"TOUCHPAD_PAN_RELEASE", &GUIDriver::commandTouchpadPanRelease},
    {"KEY_DOWN", &GUIDriver::commandKeyDown},
    {"KEY_UP", &GUIDriver::commandKeyUp},
    {"KEY_PRESS", &GUIDriver::commandKeyPress},
    {"KEY_CHAR", &GUIDriver::commandKeyChar},
    {"TYPE", &GUIDriver::commandType},
    {"TOUCH_DOWN", &GUIDriver::commandTouchDown},
    {"TOUCH_UP", &GUIDriver::commandTouchUp},
    {"TOUCH_MOVE", &GUIDriver::commandTouchMove},
    {"TOUCH_CANCEL", &GUIDriver::commandTouchCancel},
    {"CURSOR", &GUIDriver::commandCursor},
    {"SCROLL_TO", &GUIDriver::commandScrollTo},
    {"WINDOW_MAXIMIZE", &GUIDriver::commandWindowMaximize},
    {"OS_WINDOW", &GUIDriver::commandOsWindow},
    {"LIST_VIEWPORTS", &GUIDriver::commandListViewports},
    {"SELECT_VIEWPORT", &GUIDriver::commandSelectViewport},
    {"FPS", &GUIDriver::commandFps},
    {"FRAMES", &GUIDriver::commandFrames},
    {"SCREENSHOT", &GUIDriver::commandScreenshot},
    {"SCREENSHOT_B64", &GUIDriver::commandScreenshotB64},
};

void GUIDriver::dispatchCommand(jx::StringView line) {
    jx::StringView args = line;
    const jx::StringView word = nextWord(args);
    // A line of blanks is passed over without a reply.
    if (word.empty()) return;
    for (const Command& command : kCommands) {
        if (equalsIgnoreCase(word, command.word)) {
            (this->*command.run)(args);
            return;
        }
    }
    jx::ByteBuffer text;
    appendText(text, "ERROR unknown command: ");
    appendJsonString(text, jx::StringView(word.data(), word.length() < 232 ? word.length() : 232), false);
    reply(text);
}

void GUIDriver::reply(const jx::ByteBuffer& text) {
    jx::ByteBuffer line;
    appendText(line, text.view());
    appendText(line, "\n");
    writeResponseBytes(line.data(), line.length(), request_);
}

void GUIDriver::replyLine(jx::StringView text) {
    jx::ByteBuffer line;
    appendText(line, text);
    appendText(line, "\n");
    writeResponseBytes(line.data(), line.length(), request_);
}

void GUIDriver::writeResponse(const char* text) {
    // A null text is answered as an empty line, so the response file still appears.
    replyLine(text ? text : "");
}

// Request 7 with "OK\n" gives a file of "#req 7\nOK\n"; a negative request leaves the first line
// out. Both parts go out in one write, so number and reply belong together.
void GUIDriver::writeResponseBytes(const char* bytes, int32_t length, int64_t request) {
    const int64_t start = host_->threadCpuNanoseconds();
    jx::ByteBuffer file;
    if (request >= 0) {
        char header[48];
        snprintf(header, sizeof header, "#req %lld\n", static_cast<long long>(request));
        appendText(file, header);
    }
    if (bytes && length > 0) file.append(bytes, length);
    if (file.length() > 0) folder_.writeFile(responseName_, file.data(), file.length());
    chargeDriverTime(start);
}

void GUIDriver::discardRestAfter(const char* word) {
    int32_t unrun = 0;
    for (size_t at = keptAt_; at < kept_.size();) {
        size_t end = at;
        while (end < kept_.size() && kept_[end] != '\n' && kept_[end] != '\r') ++end;
        // Only lines that would have run as commands are counted, so empty and '#' lines are left
        // out. The step by one below turns CR LF into an extra empty line, which this test drops
        // as well.
        if (end > at && kept_[at] != '#') ++unrun;
        at = end + 1;
    }
    // With nothing left to run, the loop in runKeptLines ends and releases the text.
    keptAt_ = kept_.size();
    if (unrun > 0) {
        char line[128];
        snprintf(line, sizeof line, "GUI driver: %d command lines after %s were not run", unrun, word);
        host_->logLine(line, false);
    }
}

void GUIDriver::requestQuitAfter(const char* word) {
    // From here onFrame does nothing more, even if the program still draws some frames before it
    // ends.
    ending_ = true;
    discardRestAfter(word);
}

void GUIDriver::commandWait(jx::StringView args) {
    const int32_t frames = int32_t(parseDriverInteger(nextWord(args)));
    // "WAIT", "WAIT 0" and negative counts all wait one frame. The OK goes out at once, so it
    // confirms the command and not the end of the wait.
    waitFrames_ = frames > 0 ? frames : 1;
    replyLine("OK");
}

void GUIDriver::commandClose(jx::StringView /*args*/) {
    // Answered before the close is requested, because the program may not get another chance to
    // write.
    replyLine("OK");
    // The rest of the file runs in the next frame, unless the close ends
    // the program.
    yieldFrame_ = true;
    // Whether the close went through is known only later, so the next frame asks isEnding; the
    // frame requested below makes sure that there is one.
    closePending_ = true;
    host_->requestCloseOrQuit();
    host_->requestFrames(1);
}

void GUIDriver::commandQuit(jx::StringView /*args*/) {
    replyLine("OK");
    // Marks the driver as ending before the host is asked to quit, so no further line runs
    // whatever that request sets off.
    requestQuitAfter("QUIT");
    host_->requestQuit();
}

void GUIDriver::commandRequestQuit(jx::StringView /*args*/) {
    // The veto is asked for before any reply, since the reply names the outcome. After a veto
    // ending_ stays false, so the next command file is read as usual.
    if (host_->queryQuitVetoed()) {
        replyLine("OK vetoed");
        // The program goes on, but what the file meant to do after the
        // quit is not done.
        discardRestAfter("REQUEST_QUIT");
        return;
    }
    replyLine("OK quit");
    requestQuitAfter("REQUEST_QUIT");
    host_->requestQuit();
}

} // namespace qv

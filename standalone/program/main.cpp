// KMOstrel: the standalone instrument. The main thread runs the platform's
// window loop (the X display, or the headless layer); the framework UI
// thread runs the detached back end over the framework, whose application
// plays the instrument through the audio host. On a display the UI thread
// draws the window through OpenGL on a connection of its own.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/x11_gl_renderer.h"
#include "audio/drivers/alsa_seq_driver.h"
#include "audio/drivers/audio_host.h"
#include "audio/drivers/device_list.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/state_files.h"
#include "base/startup_log.h"
#include "base/thread_heap.h"
#include "instrument_ui/editor_hosting.h"
#include "instrument_ui/editor_menu.h"
#include "instrument_ui/ostrel_app.h"
#include "platform/backend_detached.h"
#include "platform/detached_platform.h"
#include "platform/headless/headless_window_layer.h"
#include "platform/platform_events.h"
#include "platform/x11/x11_input_method.h"
#include "platform/x11/x11_window_hints.h"
#include "platform/x11/x11_window_layer.h"
#include "standalone/audio_settings.h"
#include "standalone/command_line.h"
#include "standalone/display_probe.h"
#include "standalone/program_icon.h"
#include "standalone/standalone_host.h"
#include "ui/image/svg/svg_raster_cache.h"
#include "ui/menus/menus_library.h"

namespace {

// The command line's rate, else the settings file's, else 48 kHz (the null
// driver's and most devices' own rate).
double expectedStreamRate(const ostrel::StandaloneOptions& options) {
    if (options.rate) return double(options.rate);
    const std::string folder = qva::userDataFolder(ostrel::pluginEntryPoints().descriptor().name);
    const uint32_t stored = ostrel::readStoredSampleRate(folder + "/audio.qva");
    return stored ? double(stored) : 48000.0;
}

// The block the stream is expected to open with: the warm-up settles in
// chunks of it.
uint32_t expectedStreamBlock(const ostrel::StandaloneOptions& options) {
    if (options.block) return options.block;
    const std::string folder = qva::userDataFolder(ostrel::pluginEntryPoints().descriptor().name);
    const uint32_t stored = ostrel::readStoredBlockSize(folder + "/audio.qva");
    return stored ? stored : 512;
}

int listDevices(bool useNull) {
    qva::AudioHost host;
    host.initialize(qva::kOpenDefaultOutput | qva::kOpenListLoopback,
                    useNull ? std::make_unique<qva::NullAudioDriver>() : nullptr);
    qva::printDeviceList(stdout, host);
    return 0;
}

int listMidi() {
    std::vector<qva::SeqPortInfo> ports;
    if (!qva::listSequencerPorts(ports)) {
        std::printf("MIDI: no ALSA sequencer (/dev/snd/seq is absent); running without MIDI ports\n");
        return 0;
    }
    for (const qva::SeqPortInfo& p : ports)
        std::printf("%3d:%-3d  %-32s %s\n", p.client, p.port, p.clientName.c_str(), p.portName.c_str());
    return 0;
}

// SIGINT, SIGTERM and SIGHUP end the program as closing the window does:
// a thread of its own waits for them and posts a close request of the main
// window to the platform; nothing runs inside a signal handler.
sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// The host a signal's quit asks nothing of (set before the signals come).
std::atomic<ostrel::StandaloneHost*> gSignalledHost{nullptr};

void* signalThread(void*) {
    const sigset_t set = endSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (ostrel::StandaloneHost* host = gSignalledHost.load(std::memory_order_acquire))
            host->endBySignal();
        qv::platform::postToPlatformInstance(0, detached::kCloseEvent);
    }
    return nullptr;
}

void startSignalThread() {
    const sigset_t set = endSignals();
    // Every thread made from here on inherits the mask; only the waiter takes them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &signalThread, nullptr) == 0) pthread_detach(thread);
}

// A run without a window that closes as soon as it has started: the
// instrument's files are read and written as any run's are.
int32_t endAtOnce(int argc, char** argv, std::optional<ostrel::CircuitSettler>& settler, double streamRate,
                  uint32_t streamBlock) {
    settler.emplace(streamRate, streamBlock);
    qv::platform::HeadlessWindowLayer layer;
    qv::platform::WindowMessage close;
    close.call = [] { qv::platform::postToPlatformInstance(0, detached::kCloseEvent); };
    layer.postMessage(std::move(close));
    return qv::platform::runPlatformProgram(&layer, argc, argv, nullptr);
}

} // namespace

// The start allocates in bursts on several threads (the GL driver's
// shader compiler, texture storage, the style sheets): each thread's heap
// grows in steps of the pad, one mprotect call each, some 2,600 calls with
// glibc's 128 KiB. Pages are still taken only when touched. The UI
// thread's heap, where the driver's texture storage is filled, takes huge
// pages: a few hundred faults fewer for each megabyte.
constexpr int kHeapGrowthPad = 32 << 20;

int main(int argc, char** argv) {
    mallopt(M_TOP_PAD, kHeapGrowthPad);
    // No fast bins: a small block freed is merged with its neighbours by
    // the thread that frees it. With them, the tens of thousands of
    // records a big edit leaves to the disposal thread were merged later
    // by the UI thread's next large allocation, 40-60 ms in one frame.
    mallopt(M_MXFAST, 0);
    jx::enableHugePageHeaps();
    ostrel::StandaloneOptions options;
    std::string error;
    if (!ostrel::parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "KMOstrel: %s\n%s", error.c_str(), ostrel::usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(ostrel::usageText(), stdout);
        return 0;
    }
    if (options.listDevices) return listDevices(options.nullAudio);
    if (options.listMidi) return listMidi();
    jx::enableStartupLog(options.logStartup);
    // Before the first thread: the input method's character type, so that
    // the window layer opens the method after the first frame without
    // switching the locale under the running threads.
    if (!options.headless) qv::platform::x11::takeUserCharacterType();

    // A write to a display or sound server that went away fails with EPIPE
    // (and the loss is handled there) instead of ending the program.
    signal(SIGPIPE, SIG_IGN);
    startSignalThread();
    // The first stream's warm-up of the circuits runs on a thread of its
    // own, at the rate the stream is expected to open at; a prepare at
    // another rate settles in place. Made after the signal mask is set.
    std::optional<ostrel::CircuitSettler> settler;
    const double streamRate = expectedStreamRate(options);
    const uint32_t streamBlock = expectedStreamBlock(options);
    qv::provideEditorKitClasses();
    qv::installFrameworkLibraries();
    jx::startupMark("libraries installed");
    // The editor's menus open as menu windows of the framework.
    qv::setEditorMenuOpener([](const qv::MenuOpenRequest& r) {
        return qv::openMenuFor(r.target, r.menuId, r.items, r.atPoint, r.point);
    });
    ostrel::StandaloneHost host(ostrel::pluginEntryPoints(), options);
    gSignalledHost.store(&host, std::memory_order_release);
    qva::PluginAppFactory factory(&ostrel::OstrelApp::create, &host);
    qv::registerApplicationFactory(&factory);
    // The instrument's fonts are the defaults from the framework's start.
    ostrel::OstrelApp::setDefaultFonts();
    qv::FrameworkBackend framework(qv::ProcessEnv::instance());
    qv::setBackendFramework(&framework);
    // The descriptor's editor size.
    qv::setInitialWindowSize(1400, 449);

    bool headless = options.headless;
    const char* display = std::getenv("DISPLAY");
    // Open until the program ends, so the server never sees its last client
    // leave while the program's own connections open.
    ostrel::HeldXDisplay held;
    if (!headless && (!display || !*display)) {
        std::fprintf(stderr, "KMOstrel: no X display ($DISPLAY is not set); running headless\n");
        headless = true;
    } else if (!headless) {
        // A display that does not answer is no display either.
        if (!held.open()) {
            std::fprintf(stderr, "KMOstrel: the X display \"%s\" cannot be opened; running headless\n",
                         display);
            headless = true;
        }
    }
    int32_t result = 0;
    jx::startupMark("display opened");
    const std::string cacheFolder = qva::userCacheFolder(ostrel::pluginEntryPoints().descriptor().name);
    qv::setSvgRasterCacheFolder(cacheFolder + "/svg-rasters");
    if (headless) {
        settler.emplace(streamRate, streamBlock);
        qv::platform::HeadlessWindowLayer layer;
        result = qv::platform::runPlatformProgram(&layer, argc, argv, nullptr);
    } else {
        // The GL device opens while the window is made and the UI thread
        // starts; the window layer goes before the renderer's maker.
        qv::X11GLRendererMaker gl;
        gl.setProgramCacheFolder(cacheFolder + "/gl-programs");
        qv::platform::x11::X11WindowLayer layer;
        std::string why;
        if (layer.open(nullptr, why)) {
            // With a window the circuits settle after its first frame, and
            // the stream opens once they have: the start-up's threads have
            // the processors to themselves and nothing before the first
            // frame waits for the settling.
            host.deferStreamPastFirstFrame(
                {[&settler, streamRate, streamBlock] { settler.emplace(streamRate, streamBlock); },
                 [&settler] { return settler && settler->done(); }});
            gl.openDeviceAhead(layer.displayName());
            // The program's windows carry its icon (the plug-in's carry none of ours).
            qv::platform::x11::setProgramIcon(&ostrel::drawProgramIcon);
            framework.setRendererMaker(&gl);
            result = qv::platform::runPlatformProgram(&layer, argc, argv, nullptr);
            framework.setRendererMaker(nullptr);
        } else if (held.isOpen()) {
            // The server went away between the first connection and the
            // window's: the program ends as a later loss ends it, its
            // sound saved.
            qv::platform::x11::tellConnectionLoss(display);
            result = endAtOnce(argc, argv, settler, streamRate, streamBlock);
        } else {
            std::fprintf(stderr, "%s\n", why.c_str());
            result = 1;
        }
    }
    qv::setBackendFramework(nullptr);
    qv::unregisterApplicationFactory(&factory);
    gSignalledHost.store(nullptr, std::memory_order_release);
    // The quit could not save everything (its line said what): not a clean end.
    if (result == 0 && !host.unsavedAtQuit().empty()) result = 1;
    // A raster still being written reaches its file before the program ends.
    qv::finishSvgRasterStores();
    return result;
}

// The program as a user starts it: headless on the null driver, ended by a
// signal, with its files in a temporary configuration folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "standalone/display_probe.h"
// Xlib last (its macros clash with other names).
#include "platform/x11/tests/x11_test_support.h"
#include <X11/Xutil.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the program with the arguments and XDG_CONFIG_HOME (and DISPLAY when
// given, else none; its cache folder is the build tree's); with waitFor it
// waits until that text was printed, then sends SIGTERM.
using Ending = std::function<void(pid_t)>;
void sigterm(pid_t pid) {
    kill(pid, SIGTERM);
}

ProgramRun runProgram(const std::vector<std::string>& args, const std::string& config,
                      const std::string& waitFor, const char* display = nullptr,
                      const Ending& end = &sigterm) {
    const std::string out = config + "/output.txt";
    std::remove(out.c_str()); // no earlier run's text is taken for this one's
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // What the program keeps between runs goes to the build tree.
        mkdir(KMO_TEST_CACHE_HOME, 0700);
        setenv("XDG_CACHE_HOME", KMO_TEST_CACHE_HOME, 1);
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        FILE* f = std::freopen(out.c_str(), "w", stderr);
        if (!f || !std::freopen(out.c_str(), "a", stdout)) _exit(127);
        std::vector<char*> argv;
        std::string program = KMO_STANDALONE_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun r;
    if (!waitFor.empty()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readFile(out).find(waitFor) == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        end(pid);
    }
    waitpid(pid, &r.status, 0);
    r.output = readFile(out);
    return r;
}

std::string tempFolder() {
    char name[] = "/tmp/kmo_program_XXXXXX";
    const char* made = mkdtemp(name);
    return made ? made : "";
}

TEST(Program, HeadlessOnTheNullDriverEndsBySigtermAndWritesItsFiles) {
    const std::string config = tempFolder();
    ASSERT_FALSE(config.empty());
    const ProgramRun r = runProgram({"--headless", "--null-audio"}, config, " Hz, ");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    EXPECT_NE(r.output.find("null driver"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("audio: Null, "), std::string::npos) << r.output;
    const std::string state = readFile(config + "/KM-Ostrel/state.qva");
    EXPECT_EQ(state.substr(0, 4), "SAVQ");
    const std::string audio = readFile(config + "/KM-Ostrel/audio.qva");
    ASSERT_EQ(audio.size(), 408u);
    EXPECT_EQ(audio.substr(0, 8), std::string("DAVQ\x02\0\0\0", 8));
    EXPECT_EQ(audio.substr(8, 4), std::string("\xe8\x03\0\0", 4)); // driver type 1000

    // A second run restores the state and leaves it as it was.
    const ProgramRun again = runProgram({"--headless", "--null-audio"}, config, " Hz, ");
    EXPECT_EQ(WEXITSTATUS(again.status), 0) << again.output;
    EXPECT_EQ(readFile(config + "/KM-Ostrel/state.qva"), state);
}

// A folder where state.qva should be: the start says so, and the end by a
// signal writes what it can (the audio settings), says in one line what
// it could not and why, and ends with a non-zero status.
TEST(Program, ASignalledQuitThatCannotSaveTheStateSaysWhyAndEndsNonZero) {
    const std::string config = tempFolder();
    const std::string folder = config + "/KM-Ostrel";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/state.qva").c_str(), 0700), 0);
    const ProgramRun r = runProgram({"--headless", "--null-audio", "--no-midi"}, config, " Hz, ");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.output;
    EXPECT_NE(r.output.find("A folder is where " + folder + "/state.qva should be"), std::string::npos)
        << r.output;
    const std::string line =
        "KMOstrel: quit without saving " + folder + "/state.qva: it is not a regular file\n";
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    size_t lines = 0;
    for (size_t at = r.output.find("state.qva: "); at != std::string::npos;
         at = r.output.find("state.qva: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << r.output;
    EXPECT_EQ(readFile(folder + "/audio.qva").size(), 408u);
}

TEST(Program, AProgramChosenOnTheCommandLineIsSavedWithTheState) {
    const std::string config = tempFolder();
    const ProgramRun r =
        runProgram({"--headless", "--null-audio", "--no-midi", "--program", "5"}, config, " Hz, ");
    ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    const std::string state = readFile(config + "/KM-Ostrel/state.qva");
    qva::PluginRuntime runtime;
    ASSERT_TRUE(runtime.initialize(ostrel::pluginEntryPoints()));
    ASSERT_TRUE(runtime.readState(reinterpret_cast<const uint8_t*>(state.data()), state.size()));
    EXPECT_EQ(runtime.currentProgram(), 5);
}

TEST(Program, WithoutAUsableDisplayItSaysSoAndRunsHeadless) {
    const std::string config = tempFolder();
    const ProgramRun unset = runProgram({"--null-audio", "--no-midi"}, config, " Hz, ");
    EXPECT_EQ(WEXITSTATUS(unset.status), 0) << unset.output;
    EXPECT_NE(unset.output.find("no X display"), std::string::npos) << unset.output;
    // A display number with no server behind it.
    const ProgramRun dead = runProgram({"--null-audio", "--no-midi"}, tempFolder(), " Hz, ", ":4711");
    EXPECT_EQ(WEXITSTATUS(dead.status), 0) << dead.output;
    EXPECT_NE(dead.output.find("cannot be opened; running headless"), std::string::npos) << dead.output;
}

// The top-level windows of the display titled so.
std::vector<Window> windowsTitled(Display* d, const char* title) {
    std::vector<Window> out;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::string(name) == title) out.push_back(children[i]);
            XFree(name);
        }
    }
    if (children) XFree(children);
    return out;
}

// The sides of the images of a window's _NET_WM_ICON, in order.
std::vector<unsigned long> iconSidesOf(Display* d, Window w) {
    std::vector<unsigned long> sides;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long at = 0; at + 1 < count; at += 2 + items[at] * items[at + 1])
            sides.push_back(items[at]);
    }
    if (data) XFree(data);
    return sides;
}

TEST(Program, OnADisplayItOpensOneWindowAndEndsWhenTheWindowManagerClosesIt) {
    qv::platform::x11::xtest::XvfbServer& server = qv::platform::x11::xtest::XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    const std::string display = server.display();
    size_t windows = 0;
    std::vector<unsigned long> iconSides;
    const ProgramRun r =
        runProgram({"--null-audio", "--no-midi"}, tempFolder(), " Hz, ", display.c_str(), [&](pid_t pid) {
            Display* d = XOpenDisplay(display.c_str());
            if (!d) return sigterm(pid);
            std::vector<Window> found;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (found.empty() && std::chrono::steady_clock::now() < until) {
                found = windowsTitled(d, "KM-Ostrel");
                if (found.empty()) usleep(20000);
            }
            windows = found.size();
            if (found.empty()) {
                XCloseDisplay(d);
                return sigterm(pid);
            }
            iconSides = iconSidesOf(d, found[0]);
            // What a window manager sends when the user closes it.
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = found[0];
            e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, found[0], False, NoEventMask, &e);
            XFlush(d);
            XCloseDisplay(d);
        });
    EXPECT_EQ(windows, 1u) << r.output;
    EXPECT_EQ(iconSides, (std::vector<unsigned long>{16, 32})) << "the program's icon, small and large";
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
}

// Distinct colours in a window's picture: a black or blank window has one
// or two, the panel hundreds.
size_t coloursOf(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return 0;
    std::vector<unsigned long> seen;
    for (int y = 0; y < a.height; y += 4)
        for (int x = 0; x < a.width; x += 4) {
            const unsigned long p = XGetPixel(image, x, y);
            if (seen.size() < 256 && std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
    XDestroyImage(image);
    return seen.size();
}

// An X server that resets when its last client leaves (Xvfb by default),
// with no other client: a display check that opened and closed a connection
// left the program's own connection to race that reset. Held, the check's
// connection keeps the server up for the connections that follow it.
TEST(DisplayProbe, WhileHeldAResettingServerTakesEveryNextConnection) {
    qv::platform::x11::xtest::XvfbServer server("1280x1024x24", true);
    if (!server.running()) GTEST_SKIP() << server.reason();
    const char* was = std::getenv("DISPLAY");
    const std::string saved = was ? was : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        ostrel::HeldXDisplay probe;
        ASSERT_TRUE(probe.open()) << "round " << i;
        Display* d = XOpenDisplay(nullptr);
        if (d)
            XCloseDisplay(d);
        else
            ++refused;
    }
    if (was)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_EQ(refused, 0);
}

TEST(Program, TwentyStartsOnAResettingServerWithNoOtherClientAllShowThePanel) {
    qv::platform::x11::xtest::XvfbServer server("1600x1000x24", true);
    if (!server.running()) GTEST_SKIP() << server.reason();
    const std::string display = server.display();
    for (int run = 0; run < 20; ++run) {
        size_t colours = 0;
        const ProgramRun r =
            runProgram({"--null-audio", "--no-midi"}, tempFolder(), " Hz, ", display.c_str(), [&](pid_t pid) {
                // Connected only once the program runs: the start met no
                // other client.
                Display* d = XOpenDisplay(display.c_str());
                for (int i = 0; d && i < 1500 && colours < 100; ++i) {
                    for (Window w : windowsTitled(d, "KM-Ostrel"))
                        colours = std::max(colours, coloursOf(d, w));
                    if (colours < 100) usleep(20000);
                }
                if (d) XCloseDisplay(d);
                sigterm(pid);
            });
        ASSERT_TRUE(WIFEXITED(r.status)) << "start " << run << ": " << r.output;
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << "start " << run << ": " << r.output;
        EXPECT_EQ(r.output.find("Cannot open"), std::string::npos) << "start " << run << ": " << r.output;
        EXPECT_EQ(r.output.find("headless"), std::string::npos) << "start " << run << ": " << r.output;
        EXPECT_GE(colours, 100u) << "start " << run << ": the panel was not shown\n" << r.output;
        if (HasFailure()) break;
    }
}

// Where EGL gives no OpenGL context (here: no EGL vendor library to load)
// the window stays black: one line says so and the program runs on.
TEST(Program, WithoutEGLItSaysSoInOneLineAndRunsOnInABlackWindow) {
    qv::platform::x11::xtest::XvfbServer& server = qv::platform::x11::xtest::XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
    const ProgramRun r =
        runProgram({"--null-audio", "--no-midi"}, tempFolder(), " Hz, ", server.display().c_str());
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    const std::string line = "GL: EGL gives no OpenGL 3.3 context";
    const size_t at = r.output.find(line);
    EXPECT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(line, at + 1), std::string::npos) << "one line: " << r.output;
}

TEST(Program, ABadOptionPrintsTheUsageAndExitsWith2) {
    const std::string config = tempFolder();
    const ProgramRun r = runProgram({"--bogus"}, config, "");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 2);
    EXPECT_NE(r.output.find("usage: KMOstrel"), std::string::npos);
    const ProgramRun badRate = runProgram({"--rate", "12x"}, config, "");
    EXPECT_EQ(WEXITSTATUS(badRate.status), 2);
}

TEST(Program, HelpPrintsTheUsageWithTheDriversOptionAndExitsWith0) {
    const ProgramRun r = runProgram({"--help"}, tempFolder(), "");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_EQ(r.output.rfind("usage: KMOstrel", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("\n  --gui-driver "), std::string::npos) << r.output;
}

TEST(Program, ListDevicesListsAndExits) {
    const std::string config = tempFolder();
    const ProgramRun r = runProgram({"--list-devices", "--null-audio"}, config, "");
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_NE(r.output.find("driver: Null (type 1000)"), std::string::npos) << r.output;
}

TEST(Program, ARejectedStateFileIsKeptAside) {
    const std::string config = tempFolder();
    const std::string folder = config + "/KM-Ostrel";
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    std::ofstream(folder + "/state.qva", std::ios::binary) << "not a state blob";
    const ProgramRun r = runProgram({"--headless", "--null-audio"}, config, " Hz, ");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    EXPECT_EQ(readFile(folder + "/state.qva.bad"), "not a state blob");
    EXPECT_NE(r.output.find("was not accepted"), std::string::npos) << r.output;
    EXPECT_EQ(readFile(folder + "/state.qva").substr(0, 4), "SAVQ");
}

// A state.qva whose Volume is not a number: the real program keeps it
// aside whole, says why on its report, and writes a state of its own.
TEST(Program, AStateFileWithAValueThatIsNotANumberIsKeptAsideWithTheReason) {
    const std::string config = tempFolder();
    const std::string folder = config + "/KM-Ostrel";
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    qva::PluginRuntime rt;
    ASSERT_TRUE(rt.initialize(ostrel::pluginEntryPoints()));
    std::string blob(rt.stateSize(), '\0');
    blob.resize(rt.writeState(reinterpret_cast<uint8_t*>(blob.data()), blob.size()));
    const float nan = NAN;
    std::memcpy(&blob[20 + 8 * 40], &nan, 4); // Volume
    std::ofstream(folder + "/state.qva", std::ios::binary) << blob;
    const ProgramRun r = runProgram({"--headless", "--null-audio"}, config, " Hz, ");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    EXPECT_EQ(readFile(folder + "/state.qva.bad"), blob);
    EXPECT_NE(r.output.find("was not accepted (it holds a value that is not a number for Volume); kept as " +
                            folder + "/state.qva.bad"),
              std::string::npos)
        << r.output;
    const std::string written = readFile(folder + "/state.qva");
    ASSERT_EQ(written.size(), blob.size());
    EXPECT_TRUE(rt.readState(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
}

} // namespace

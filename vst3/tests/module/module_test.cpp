// The built bundle as a host sees it: dlopen, the exports, the factory and
// one instance, through our ABI declarations only.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "vst3/abi/component.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/events.h"
#include "vst3/abi/factory.h"
#include "vst3/abi/processing.h"

namespace {

using namespace vst3;

// Spelled out here and not taken from the plug-in's headers, so a changed class id fails these
// tests. Hosts find a plug-in again by this id.
const uint8_t kClassId[16] = {0x4B, 0x4D, 0x4F, 0x73, 0x74, 0x72, 0x65, 0x6C,
                              0x9E, 0x31, 0xA7, 0xC4, 0x5D, 0x0B, 0x2F, 0x68};

const char* iidOf(const Uid& u) {
    return reinterpret_cast<const char*>(u.bytes);
}

// Collects standard output only. A command that cannot start gives an empty string or no useful
// text, so a test that expects something to be absent must first check that the output is real.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
    return out;
}

struct Module {
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;

    // Follows the order a Linux host uses: load, ModuleEntry with the library handle, and only
    // then GetPluginFactory. RTLD_NOW makes an unresolved symbol fail here and not at its first
    // call.
    bool open() {
        handle = dlopen(KMO_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return false;
        auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(handle, "ModuleEntry"));
        auto get = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
        if (entry == nullptr || get == nullptr || !entry(handle)) return false;
        factory = get();
        return factory != nullptr;
    }
    // ModuleExit has to run while the code is still mapped, so it comes before dlclose. The
    // library is closed even if ModuleExit fails, and the result is true only if both succeed. The
    // factory pointer is dead afterwards.
    bool close() {
        auto exit = reinterpret_cast<ModuleExitProc>(dlsym(handle, "ModuleExit"));
        const bool ok = exit != nullptr && exit();
        return dlclose(handle) == 0 && ok;
    }
};

// A dlclose that returns 0 only says the handle was given up; the memory map shows whether the
// library has really left the process.
bool mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("KMOstrel.so") != std::string::npos) return true;
    return false;
}

// The kernel keeps one directory per thread here. Skipping names that start with a dot leaves out
// "." and "..".
int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

TEST(Vst3Module, ExportsExactlyTheThreeEntryFunctions) {
    const std::string out = run(std::string("nm -D --defined-only ") + KMO_VST3_MODULE);
    std::set<std::string> names;
    char type = 0;
    char name[256];
    for (const char* line = out.c_str(); *line;) {
        unsigned long long address = 0;
        // A defined symbol prints as address, type and name, so lines that do not give three
        // fields are ignored. The width 255 leaves room for the terminator in name.
        if (std::sscanf(line, "%llx %c %255s", &address, &type, name) == 3) names.insert(name);
        line = std::strchr(line, '\n');
        if (line == nullptr) break;
        ++line;
    }
    // Comparing whole sets catches a missing entry point as well as an extra symbol that slipped
    // out of the library.
    EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"})) << out;
}

// The host plays the sound: no sound driver. The editor draws into the
// host's X window through EGL, so those are linked.
TEST(Vst3Module, LinksNoSoundDriverAndTheWindowLibraries) {
    const std::string out = run(std::string("readelf -d ") + KMO_VST3_MODULE);
    // Guards the check below it: without real readelf output, "no libasound" would pass on an
    // empty string.
    ASSERT_NE(out.find("NEEDED"), std::string::npos) << out;
    EXPECT_EQ(out.find("libasound"), std::string::npos);
    for (const char* lib : {"libX11", "libEGL"}) EXPECT_NE(out.find(lib), std::string::npos) << lib;
    // glibc never unloads a library that has bound a unique symbol, so a single one could make the
    // load and unload cycles fail. grep -c prints the count and a newline, hence "0\n".
    EXPECT_EQ(run(std::string("readelf -sW ") + KMO_VST3_MODULE + " | grep -c UNIQUE"), "0\n");
}

TEST(Vst3Module, TheBundleHasItsLinuxLayout) {
    const std::string expected = std::string(KMO_VST3_BUNDLE) + "/Contents/x86_64-linux/KMOstrel.so";
    EXPECT_EQ(expected, KMO_VST3_MODULE);
}

// Each test loads the module afresh and unloads it at its end, so no module state carries over,
// and every test also checks a clean exit.
class Vst3Factory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.open()) << dlerror(); }
    void TearDown() override { EXPECT_TRUE(module.close()); }
    Module module;
};

TEST_F(Vst3Factory, FactoryInfo) {
    PFactoryInfo info;
    // Filled with 0xFF so that a field the factory leaves alone, or a string without its
    // terminator, cannot pass for an empty or finished one.
    std::memset(&info, 0xFF, sizeof info);
    ASSERT_EQ(module.factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "KelmorAudio");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, 16);
    // The last byte of the field must be 0 as well, which shows that the text was padded to the
    // full width.
    EXPECT_EQ(info.vendor[63], 0);
    EXPECT_EQ(module.factory->countClasses(), 1);
}

TEST_F(Vst3Factory, ClassInfoAndClassInfo2) {
    PClassInfo info;
    std::memset(&info, 0xFF, sizeof info);
    ASSERT_EQ(module.factory->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kClassId, 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "KM-Ostrel");

    void* obj = nullptr;
    ASSERT_EQ(module.factory->queryInterface(iidOf(kIPluginFactory2Iid), &obj), kResultOk);
    auto* f2 = static_cast<IPluginFactory2*>(obj);
    PClassInfo2 info2;
    std::memset(&info2, 0xFF, sizeof info2);
    ASSERT_EQ(f2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, kClassId, 16), 0);
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Instrument|Synth");
    EXPECT_STREQ(info2.vendor, "KelmorAudio");
    EXPECT_STREQ(info2.version, "0.1.0");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.14");
    EXPECT_EQ(info2.subCategories[127], 0);
    // The module has one class, so 1 is the first index past the end and -1 the first below the
    // start.
    EXPECT_EQ(module.factory->getClassInfo(1, &info), kInvalidArgument);
    EXPECT_EQ(f2->getClassInfo2(-1, &info2), kInvalidArgument);
    f2->release();
}

TEST_F(Vst3Factory, CreateInstanceChecksTheClassAndTheInterface) {
    // Flips the lowest bit of one id byte at a time, so a comparison that ignored any of the 16
    // bytes would be caught.
    for (int byte = 0; byte < 16; ++byte) {
        char cid[16];
        std::memcpy(cid, kClassId, 16);
        cid[byte] ^= 0x01;
        // Starts as a non-null dummy, so the null check after the call proves that the factory
        // cleared it.
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(module.factory->createInstance(cid, iidOf(kIComponentIid), &obj), kNoInterface) << byte;
        EXPECT_EQ(obj, nullptr);
    }
    void* obj = reinterpret_cast<void*>(1);
    const char* cid = reinterpret_cast<const char*>(kClassId);
    // Here the class is right but the interface is one that the component does not offer, so the
    // refusal comes from the interface query.
    EXPECT_EQ(module.factory->createInstance(cid, iidOf(kIPluginFactoryIid), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // ASan's leak check at exit shows that the refused object was destroyed.
    ASSERT_EQ(module.factory->createInstance(cid, iidOf(kIComponentIid), &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    void* controller = nullptr;
    ASSERT_EQ(component->queryInterface(iidOf(kIEditControllerIid), &controller), kResultOk);
    // createInstance and queryInterface each gave one reference. The counts 1 and then 0 show that
    // both interfaces share one counter and that the last release ends the object.
    EXPECT_EQ(static_cast<IEditController*>(controller)->release(), 1u);
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3Factory, TheFactoryIsOneStaticObject) {
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(module.factory->queryInterface(iidOf(kIPluginFactory3Iid), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Ten releases with no matching addRef would destroy a counted object; the factory must still
    // answer and be the same one that GetPluginFactory returns.
    for (int i = 0; i < 10; ++i) module.factory->release();
    EXPECT_EQ(module.factory->countClasses(), 1);
    auto get = reinterpret_cast<GetFactoryProc>(dlsym(module.handle, "GetPluginFactory"));
    EXPECT_EQ(get(), module.factory);
}

// A memory stream, enough for a round trip.
class MemoryStream final : public IBStream {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult read(void* buffer, int32_t n, int32_t* got) override {
        // The subtraction cannot wrap: seek clamps pos to the size held, and read moves it on only
        // by what it copied.
        const size_t take = std::min<size_t>(static_cast<size_t>(n), bytes.size() - pos);
        std::memcpy(buffer, bytes.data() + pos, take);
        pos += take;
        if (got) *got = static_cast<int32_t>(take);
        return kResultOk;
    }
    tresult write(void* buffer, int32_t n, int32_t* written) override {
        const auto* b = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + n);
        if (written) *written = n;
        return kResultOk;
    }
    tresult seek(int64_t p, int32_t mode, int64_t* result) override {
        const int64_t base = mode == kIBSeekSet   ? 0
                             : mode == kIBSeekCur ? int64_t(pos)
                                                  : int64_t(bytes.size());
        pos = static_cast<size_t>(std::clamp<int64_t>(base + p, 0, int64_t(bytes.size())));
        if (result) *result = int64_t(pos);
        return kResultOk;
    }
    tresult tell(int64_t* p) override {
        *p = int64_t(pos);
        return kResultOk;
    }
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

// One host session of an instance: set up, a note, state out and in.
void playOneSession(IPluginFactory* factory) {
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<const char*>(kClassId), iidOf(kIComponentIid), &obj),
              kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    void* p = nullptr;
    // A second reference to the same object, so both processor and component have to be released
    // at the end.
    ASSERT_EQ(component->queryInterface(iidOf(kIAudioProcessorIid), &p), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(p);
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    // Zeroing leaves the event, parameter and context pointers null, so this block also checks
    // that process copes without them.
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 256;
    data.numOutputs = 1;
    data.outputs = &out;
    EXPECT_EQ(processor->process(data), kResultOk);
    MemoryStream stream;
    EXPECT_EQ(component->getState(&stream), kResultOk);
    // write leaves pos alone, but setting it to the start keeps setState reading from the first
    // byte, whatever getState did with the stream.
    stream.pos = 0;
    EXPECT_EQ(component->setState(&stream), kResultOk);
    // Taking down mirrors the set-up: inactive, terminated, then both references released. The
    // final count of 0 proves that nothing inside the plug-in still holds the instance.
    EXPECT_EQ(component->setActive(0), kResultOk);
    EXPECT_EQ(component->terminate(), kResultOk);
    processor->release();
    EXPECT_EQ(component->release(), 0u);
}

TEST(Vst3ModuleLoad, HundredLoadAndUnloadCyclesLeaveNothingBehind) {
    // The test means something only if the library is not mapped yet, so an earlier test that left
    // it loaded fails here and not in cycle 0.
    ASSERT_FALSE(mapped());
    const int threads = threadCount();
    for (int cycle = 0; cycle < 100; ++cycle) {
        Module module;
        ASSERT_TRUE(module.open()) << dlerror();
        playOneSession(module.factory);
        ASSERT_TRUE(module.close());
        // Checked in every cycle, because a library that stayed mapped would make the later loads
        // reuse the old image with its old static state.
        ASSERT_FALSE(mapped()) << "still mapped after cycle " << cycle;
    }
    // Any thread the plug-in started must have ended by now; one left behind in each cycle would
    // add 100 to the count.
    EXPECT_EQ(threadCount(), threads);
}

} // namespace

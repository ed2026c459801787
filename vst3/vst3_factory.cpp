/*
 * Tells a host which plug-in class this library offers and builds instances of it. The texts,
 * class id and version it reports are read from the descriptor behind entry_, so the id given out
 * by the info calls is the one createInstance compares against. A host asks for the class count,
 * reads the info for index 0 and passes that id back to createInstance. The reference count is
 * kept for the callers' sake but frees nothing, because the factory is a static object.
 */
#include "vst3/vst3_factory.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audio/instrument/ostrel_dsp.h"
#include "vst3/vst3_plugin.h"

namespace qva {

using namespace vst3;

namespace {

// The whole field is zeroed, so its last byte is always a terminator.
template <size_t N> void copyField(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    if (text == nullptr) return;
    // One byte is held back for the terminator, so a longer text is cut: a 64-byte field takes at
    // most 63 bytes.
    size_t n = 0;
    while (n < N - 1 && text[n] != 0) ++n;
    std::memcpy(field, text, n);
}

constexpr const char* kSdkVersion = "VST 3.7.14";
constexpr const char* kCategory = "Audio Module Class";

} // namespace

Uid Vst3Factory::classIdOf(const PluginDescriptor& d) {
    return makeUid(d.classId[0], d.classId[1], d.classId[2], d.classId[3]);
}

tresult Vst3Factory::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kNoInterface;
    // IPluginFactory2 extends the older factory interface, so one pointer serves all three ids.
    if (sameUid(iid, kFUnknownIid) || sameUid(iid, kIPluginFactoryIid) || sameUid(iid, kIPluginFactory2Iid)) {
        *obj = static_cast<IPluginFactory2*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t Vst3Factory::addRef() {
    return static_cast<uint32_t>(refCount_.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t Vst3Factory::release() {
    return static_cast<uint32_t>(refCount_.fetch_sub(1, std::memory_order_relaxed) - 1); // never freed
}

tresult Vst3Factory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    const PluginDescriptor& d = entry_.descriptor();
    copyField(info->vendor, d.vendor);
    copyField(info->url, d.vendorUrl);
    copyField(info->email, "");
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

int32_t Vst3Factory::countClasses() {
    return 1;
}

tresult Vst3Factory::getClassInfo(int32_t index, PClassInfo* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    const PluginDescriptor& d = entry_.descriptor();
    const Uid cid = classIdOf(d);
    std::memcpy(info->cid, cid.bytes, 16);
    info->cardinality = PClassInfo::kManyInstances;
    copyField(info->category, kCategory);
    copyField(info->name, d.name);
    return kResultOk;
}

tresult Vst3Factory::getClassInfo2(int32_t index, PClassInfo2* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    const PluginDescriptor& d = entry_.descriptor();
    const Uid cid = classIdOf(d);
    std::memcpy(info->cid, cid.bytes, 16);
    info->cardinality = PClassInfo::kManyInstances;
    copyField(info->category, kCategory);
    copyField(info->name, d.name);
    info->classFlags = 0;
    // A null or empty category is reported as "Fx".
    copyField(info->subCategories, d.category != nullptr && d.category[0] != 0 ? d.category : "Fx");
    copyField(info->vendor, d.vendor);
    char version[64];
    // Each number is one byte of the packed version: 0x010203 gives "1.2.3", and bits above the
    // lowest 24 are ignored.
    std::snprintf(version, sizeof version, "%u.%u.%u", (d.version >> 16) & 0xFF, (d.version >> 8) & 0xFF,
                  d.version & 0xFF);
    copyField(info->version, version);
    copyField(info->sdkVersion, kSdkVersion);
    return kResultOk;
}

tresult Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr || !sameUid(cid, classIdOf(entry_.descriptor())))
        return kNoInterface;
    auto* plugin = new (std::nothrow) Vst3Plugin(entry_);
    if (plugin == nullptr) return kOutOfMemory;
    // A successful query adds the host's reference to the creation one, so after the release below
    // the host holds the sole reference.
    const tresult r = plugin->queryInterface(iid, obj);
    plugin->release(); // the creation reference; a refused id destroys it
    return r;
}

Vst3Factory& instrumentFactory() {
    // Built by the first call; C++ guarantees that concurrent first calls wait for the same
    // object.
    static Vst3Factory factory(ostrel::pluginEntryPoints());
    return factory;
}

} // namespace qva

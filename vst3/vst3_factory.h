#pragma once
// The plug-in factory: one class, the instrument, described by its plug-in
// descriptor. One static factory serves the library.

#include <atomic>

#include "audio/plugin_descriptor.h"
#include "vst3/abi/factory.h"

namespace qva {

class Vst3Factory final : public vst3::IPluginFactory2 {
public:
    explicit Vst3Factory(const PluginEntryPoints& entryPoints) : entry_(entryPoints) {}

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;
    vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
    int32_t countClasses() override;
    vst3::tresult getClassInfo(int32_t index, vst3::PClassInfo* info) override;
    vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;
    vst3::tresult getClassInfo2(int32_t index, vst3::PClassInfo2* info) override;

    // The 16 bytes of the class id: each of the descriptor's four words,
    // most significant byte first.
    static vst3::Uid classIdOf(const PluginDescriptor& descriptor);

private:
    PluginEntryPoints entry_;
    std::atomic<int32_t> refCount_{1};
};

// The library's factory of the instrument.
Vst3Factory& instrumentFactory();

} // namespace qva

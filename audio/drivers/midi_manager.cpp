#include <chrono>
#include <new>

#include "audio/drivers/alsa_seq_driver.h"
#include "audio/drivers/midi_driver.h"
#include "audio/plugin_runtime.h"
#include "base/logger.h"

namespace qva {

namespace {

template <typename T> std::unique_ptr<T> allocate() {
    return std::unique_ptr<T>(new (std::nothrow) T());
}

} // namespace

MidiManager::MidiManager() : MidiManager(DriverFactory([] { return createAlsaSeqDriver(); })) {}

MidiManager::MidiManager(DriverFactory factory)
    : input_(allocate<MidiRing>()), output_(allocate<MidiRing>()), senderBatch_(allocate<MidiMessageBatch>()),
      factory_(std::move(factory)) {}

MidiManager::~MidiManager() {
    close();
}

bool MidiManager::open(const char* portName, bool input, bool output) {
    close();
    portName_ = portName != nullptr && portName[0] != '\0' ? portName : kDefaultPortName;
    driver_ = factory_ ? factory_() : nullptr;
    if (!driver_) return false;
    if (input && input_) inputOpen_ = driver_->openInput(portName_.c_str(), *this) ? 1 : 0;
    if (output && output_ && senderBatch_ && driver_->openOutput(portName_.c_str())) {
        outputOpen_ = 1;
        senderRunning_.store(1, std::memory_order_release);
        sender_ = std::thread(&MidiManager::senderLoop, this);
    }
    if (!inputOpen_ && !outputOpen_) {
        driver_->close();
        driver_.reset();
        return false;
    }
    return true;
}

void MidiManager::close() {
    if (senderRunning_.exchange(0, std::memory_order_acq_rel) != 0 && sender_.joinable()) {
        if (sender_.get_id() == std::this_thread::get_id()) {
            jx::reportError("MidiManager::close: the MIDI sender thread cannot join itself\n");
            sender_.detach();
        } else {
            sender_.join();
        }
    }
    if (driver_) {
        driver_->close();
        driver_.reset();
    }
    inputOpen_ = 0;
    outputOpen_ = 0;
}

uint32_t MidiManager::drainInput(MidiMessageBatch& batch) {
    batch.clear();
    return input_ ? input_->read(batch) : 0;
}

void MidiManager::sendEvents(PluginRuntime& runtime) {
    if (!outputOpen_ || !output_) return;
    mergeMidiOutput(runtime.outputEvents(), runtime.outputEventCount(), runtime.midiOutputList(),
                    &MidiRing::writeCallback, output_.get());
}

void MidiManager::senderLoop() {
    while (senderRunning_.load(std::memory_order_acquire) != 0) {
        senderBatch_->clear();
        output_->read(*senderBatch_);
        // Each send is bounded by the driver; a close stops between messages.
        for (uint32_t i = 0; i < senderBatch_->count && senderRunning_.load(std::memory_order_acquire); ++i)
            driver_->send(senderBatch_->packets[i].bytes, senderBatch_->packets[i].length);
        // The message times are not waited for; an empty pass sleeps about
        // a millisecond.
        if (senderBatch_->count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace qva

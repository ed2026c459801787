#pragma once
// The MIDI driver interface of the standalone program and the port manager
// that owns a driver, the input and output message rings and the output
// sender thread.
//
// Input: the driver's thread writes whole messages into the input ring; the
// audio thread drains it once per block (drainInput). Output: the audio thread
// writes the block's output into the output ring (sendEvents); the sender
// thread drains it and hands each message to the driver. The audio thread
// never locks, allocates or waits for MIDI.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "audio/midi/midi_ring.h"

namespace qva {

class MidiManager;
class PluginRuntime;

class MidiDriver {
public:
    virtual ~MidiDriver() = default;
    // Incoming messages go into owner's input ring from the driver's own
    // thread, with time 0.
    virtual bool openInput(const char* portName, MidiManager& owner) = 0;
    virtual bool openOutput(const char* portName) = 0;
    // Sender thread. Sends one whole message; returns within a bounded time
    // whatever the device does.
    virtual void send(const uint8_t* bytes, uint32_t length) = 0;
    // Closes input and output; the driver may be opened again.
    virtual void close() = 0;
};

class MidiManager {
public:
    using DriverFactory = std::function<std::unique_ptr<MidiDriver>()>;
    static constexpr const char* kDefaultPortName = "MIDI";

    // The ALSA sequencer driver.
    MidiManager();
    // Drivers made by factory (which may answer null).
    explicit MidiManager(DriverFactory factory);
    ~MidiManager();
    MidiManager(const MidiManager&) = delete;
    MidiManager& operator=(const MidiManager&) = delete;

    // UI thread. Closes first; a null or empty port name becomes "MIDI".
    // False only when neither direction opened (the driver is then gone).
    bool open(const char* portName, bool input, bool output);
    // UI thread, after the audio stream stopped: stops and joins the sender
    // thread, closes and deletes the driver, clears both open flags.
    void close();

    // Audio thread. Empties batch (its dropped count stays) and moves the
    // waiting input into it; what does not fit waits for the next block.
    // Answers the number of messages moved.
    uint32_t drainInput(MidiMessageBatch& batch);
    // Audio thread, after the block: with output open, writes the runtime's
    // output events and raw output messages into the output ring in time
    // order (events first at equal times).
    void sendEvents(PluginRuntime& runtime);

    // Told on the driver's thread after input was written, so that a
    // sleeping UI thread can wake for it; null for none. Set before open.
    using InputListener = void (*)(void* user);
    void setInputListener(InputListener listener, void* user) {
        listenerUser_ = user;
        listener_.store(listener, std::memory_order_release);
    }
    // The driver's thread, after it wrote input into the ring.
    void inputWritten() {
        if (InputListener l = listener_.load(std::memory_order_acquire)) l(listenerUser_);
    }

    MidiRing* inputRing() { return input_.get(); }
    MidiRing* outputRing() { return output_.get(); }
    bool inputOpen() const { return inputOpen_ != 0; }
    bool outputOpen() const { return outputOpen_ != 0; }
    bool senderRunning() const { return senderRunning_.load(std::memory_order_acquire) != 0; }
    const std::string& portName() const { return portName_; }

private:
    void senderLoop();

    std::unique_ptr<MidiRing> input_;
    std::unique_ptr<MidiRing> output_;
    std::unique_ptr<MidiMessageBatch> senderBatch_;
    std::thread sender_;
    std::atomic<uint8_t> senderRunning_{0};
    std::unique_ptr<MidiDriver> driver_;
    std::atomic<InputListener> listener_{nullptr};
    void* listenerUser_ = nullptr;
    uint8_t inputOpen_ = 0;
    uint8_t outputOpen_ = 0;
    DriverFactory factory_;
    std::string portName_;
};

} // namespace qva

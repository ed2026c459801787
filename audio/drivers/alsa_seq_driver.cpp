#include "audio/drivers/alsa_seq_driver.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/midi/midi_stream_parser.h"
#include "base/logger.h"

namespace qva {

namespace {

constexpr int kReaderPollMs = 100;     // how long the reader waits before checking its flag
constexpr int kSendTimeoutMs = 100;    // longest wait for room for one outgoing event
constexpr size_t kEncoderBuffer = 1024;  // system exclusive goes out in chunks of this size

bool skippedClient(const char* name, int client, int self) {
    return client == SND_SEQ_CLIENT_SYSTEM || client == self || name == nullptr ||
           std::strcmp(name, "System") == 0 || std::strncmp(name, "Midi Through", 12) == 0;
}

class AlsaSeqDriver final : public MidiDriver {
public:
    explicit AlsaSeqDriver(snd_seq_t* seq) : seq_(seq), self_(snd_seq_client_id(seq)) {}
    ~AlsaSeqDriver() override {
        close();
        if (decoder_) snd_midi_event_free(decoder_);
        if (encoder_) snd_midi_event_free(encoder_);
        snd_seq_close(seq_);
    }

    bool openInput(const char* portName, MidiManager& owner) override;
    bool openOutput(const char* portName) override;
    void send(const uint8_t* bytes, uint32_t length) override;
    void close() override;

private:
    // The first port of another client with the given capabilities that is
    // hardware; false when there is none.
    bool findHardwarePort(unsigned caps, int& client, int& port) const;
    void readerLoop();
    void deliver(const snd_seq_event_t* ev);
    bool outputBounded(snd_seq_event_t* ev);

    snd_seq_t* seq_;
    int self_;
    int inPort_ = -1;
    int outPort_ = -1;
    MidiRing* ring_ = nullptr;
    MidiBuffer parser_;
    snd_midi_event_t* decoder_ = nullptr;  // reader thread only
    snd_midi_event_t* encoder_ = nullptr;  // sender thread only
    std::thread reader_;
    std::atomic<bool> reading_{false};
};

bool AlsaSeqDriver::findHardwarePort(unsigned caps, int& client, int& port) const {
    snd_seq_client_info_t* cinfo;
    snd_seq_port_info_t* pinfo;
    snd_seq_client_info_alloca(&cinfo);
    snd_seq_port_info_alloca(&pinfo);
    snd_seq_client_info_set_client(cinfo, -1);
    while (snd_seq_query_next_client(seq_, cinfo) >= 0) {
        const int c = snd_seq_client_info_get_client(cinfo);
        if (skippedClient(snd_seq_client_info_get_name(cinfo), c, self_)) continue;
        snd_seq_port_info_set_client(pinfo, c);
        snd_seq_port_info_set_port(pinfo, -1);
        while (snd_seq_query_next_port(seq_, pinfo) >= 0) {
            if ((snd_seq_port_info_get_capability(pinfo) & caps) != caps) continue;
            if ((snd_seq_port_info_get_type(pinfo) & SND_SEQ_PORT_TYPE_HARDWARE) == 0) continue;
            client = c;
            port = snd_seq_port_info_get_port(pinfo);
            return true;
        }
    }
    return false;
}

bool AlsaSeqDriver::openInput(const char* portName, MidiManager& owner) {
    if (inPort_ >= 0 || owner.inputRing() == nullptr || !parser_.valid()) return false;
    if (!decoder_ && snd_midi_event_new(16, &decoder_) < 0) return false;
    snd_midi_event_no_status(decoder_, 1);  // every message carries its status byte
    snd_midi_event_reset_decode(decoder_);
    snd_seq_set_client_name(seq_, portName);
    inPort_ = snd_seq_create_simple_port(
        seq_, portName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (inPort_ < 0) {
        jx::reportError("MIDI: could not create the ALSA input port (%s)\n", snd_strerror(inPort_));
        inPort_ = -1;
        return false;
    }
    int client = 0, port = 0;
    if (findHardwarePort(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, client, port)) {
        if (snd_seq_connect_from(seq_, inPort_, client, port) < 0)
            jx::reportError("MIDI: could not connect from %d:%d\n", client, port);
    }
    ring_ = owner.inputRing();
    parser_.reset();
    reading_.store(true);
    reader_ = std::thread(&AlsaSeqDriver::readerLoop, this);
    return true;
}

void AlsaSeqDriver::readerLoop() {
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    std::vector<pollfd> fds(count > 0 ? size_t(count) : 1u);
    const int filled = snd_seq_poll_descriptors(seq_, fds.data(), unsigned(fds.size()), POLLIN);
    while (reading_.load(std::memory_order_acquire)) {
        if (filled <= 0 || poll(fds.data(), nfds_t(filled), kReaderPollMs) <= 0) {
            if (filled <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(kReaderPollMs));
            continue;
        }
        for (;;) {
            snd_seq_event_t* ev = nullptr;
            const int r = snd_seq_event_input(seq_, &ev);
            if (r == -EAGAIN) break;
            if (r == -ENOSPC) continue;  // the kernel's queue overran; events were lost
            if (r < 0 || ev == nullptr) break;
            if (ev->dest.port == inPort_) deliver(ev);
            if (snd_seq_event_input_pending(seq_, 0) <= 0) break;
        }
    }
}

void AlsaSeqDriver::deliver(const snd_seq_event_t* ev) {
    if (ev->type == SND_SEQ_EVENT_SYSEX) {
        // A chunk of a system-exclusive message; the parser joins the chunks.
        MidiStreamParser::parse(parser_, static_cast<const uint8_t*>(ev->data.ext.ptr),
                                ev->data.ext.len, *ring_);
        return;
    }
    uint8_t bytes[16];
    const long n = snd_midi_event_decode(decoder_, bytes, sizeof bytes, ev);
    if (n <= 0) return;  // not a MIDI message (port and client notices)
    if (bytes[0] >= 0xF8) {
        ring_->write(0, bytes, 1);
        return;
    }
    writeShortMidiMessage(*ring_, bytes, uint32_t(n));
}

bool AlsaSeqDriver::openOutput(const char* portName) {
    if (outPort_ >= 0) return false;
    if (!encoder_ && snd_midi_event_new(kEncoderBuffer, &encoder_) < 0) return false;
    snd_seq_set_client_name(seq_, portName);
    outPort_ = snd_seq_create_simple_port(
        seq_, portName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (outPort_ < 0) {
        jx::reportError("MIDI: could not create the ALSA output port (%s)\n", snd_strerror(outPort_));
        outPort_ = -1;
        return false;
    }
    int client = 0, port = 0;
    if (findHardwarePort(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, client, port)) {
        if (snd_seq_connect_to(seq_, outPort_, client, port) < 0)
            jx::reportError("MIDI: could not connect to %d:%d\n", client, port);
    }
    return true;
}

bool AlsaSeqDriver::outputBounded(snd_seq_event_t* ev) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    for (;;) {
        const int r = snd_seq_event_output_direct(seq_, ev);
        if (r >= 0) return true;
        if (r != -EAGAIN) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd fds[4];
        const int n = snd_seq_poll_descriptors(seq_, fds, 4, POLLOUT);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            poll(fds, nfds_t(n), int(left));
        }
    }
}

void AlsaSeqDriver::send(const uint8_t* bytes, uint32_t length) {
    if (outPort_ < 0 || bytes == nullptr || length == 0) return;
    snd_midi_event_reset_encode(encoder_);
    const uint8_t* p = bytes;
    long left = long(length);
    while (left > 0) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        const long used = snd_midi_event_encode(encoder_, p, left, &ev);
        if (used <= 0) return;
        p += used;
        left -= used;
        if (ev.type == SND_SEQ_EVENT_NONE) continue;  // the message goes on
        snd_seq_ev_set_source(&ev, outPort_);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        if (!outputBounded(&ev)) return;  // the device takes nothing: drop the rest
    }
}

void AlsaSeqDriver::close() {
    if (reader_.joinable()) {
        reading_.store(false, std::memory_order_release);
        reader_.join();
    }
    if (inPort_ >= 0) snd_seq_delete_simple_port(seq_, inPort_);
    if (outPort_ >= 0) snd_seq_delete_simple_port(seq_, outPort_);
    inPort_ = -1;
    outPort_ = -1;
    ring_ = nullptr;
}

}  // namespace

bool alsaSequencerPresent() { return access("/dev/snd/seq", F_OK) == 0; }

std::unique_ptr<MidiDriver> createAlsaSeqDriver() {
    snd_seq_t* seq = nullptr;
    const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
        jx::reportError("MIDI: no ALSA sequencer (%s); running without MIDI ports\n",
                        alsaSequencerPresent() ? snd_strerror(err) : "/dev/snd/seq is absent");
        return nullptr;
    }
    auto driver = std::make_unique<AlsaSeqDriver>(seq);
    return driver;
}

}  // namespace qva

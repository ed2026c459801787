/*
 * Carries MIDI between the host and the ALSA sequencer through one non-blocking handle that both
 * directions share. Opening the input creates a port, subscribes it to the named ports or to the
 * first hardware port, and starts a reader thread that passes events through the codec into the
 * owner's ring. Sending runs on the caller's thread: the codec splits a message into events and
 * hands each to a callback that waits out a full queue until the message's deadline. Either
 * direction can be opened without the other. Closing joins the reader and removes the ports, while
 * the handle lives until the destructor.
 */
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

#include "audio/drivers/alsa_error_log.h"
#include "audio/drivers/alsa_seq_codec.h"
#include "base/logger.h"

namespace qva {

namespace {

constexpr int kReaderPollMs = 100;  // how long the reader waits before checking its flag
constexpr int kSendTimeoutMs = 100; // longest wait for room for one outgoing message

// The null test comes before the string comparisons, which need a real pointer. Twelve characters
// are compared, so a name with a suffix, such as "Midi Through Port-0", is skipped too.
bool skippedClient(const char* name, int client, int self) {
    return client == SND_SEQ_CLIENT_SYSTEM || client == self || name == nullptr ||
           std::strcmp(name, "System") == 0 || std::strncmp(name, "Midi Through", 12) == 0;
}

class AlsaSeqDriver final : public MidiDriver {
public:
    // Members initialise in declaration order, so connected_ takes its size from named_ after the
    // move has filled it. The driver owns seq from here on.
    AlsaSeqDriver(snd_seq_t* seq, std::vector<std::string> named)
        : seq_(seq), self_(snd_seq_client_id(seq)), named_(std::move(named)),
          connected_(named_.size(), false) {}
    ~AlsaSeqDriver() override {
        // The reader uses seq_ and the ports are deleted through it, so both must be finished
        // before the handle is closed.
        close();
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
    // Connects the ports the named input names; false when it names none.
    bool connectNamed(size_t index);
    void readerLoop();
    static bool outputEvent(void* self, snd_seq_event_t& ev);

    snd_seq_t* seq_;
    int self_;
    int inPort_ = -1;
    int outPort_ = -1;
    // Borrowed from the owner, which must outlive the reader; set by openInput and cleared by
    // close.
    MidiRing* ring_ = nullptr;
    MidiManager* owner_ = nullptr;
    AlsaSeqCodec codec_;
    std::chrono::steady_clock::time_point sendDeadline_; // of the message being sent
    std::thread reader_;
    std::atomic<bool> reading_{false};
    std::vector<std::string> named_;
    std::vector<bool> connected_;
};

// Appends to out without clearing it. Setting the client or port to -1 makes the next query start
// from the lowest number. Both capability bits are required: a port that is readable but not open
// to subscription is left out.
void collectPorts(snd_seq_t* seq, int self, std::vector<SeqPortInfo>& out) {
    snd_seq_client_info_t* cinfo;
    snd_seq_port_info_t* pinfo;
    snd_seq_client_info_alloca(&cinfo);
    snd_seq_port_info_alloca(&pinfo);
    snd_seq_client_info_set_client(cinfo, -1);
    const unsigned caps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    while (snd_seq_query_next_client(seq, cinfo) >= 0) {
        const int c = snd_seq_client_info_get_client(cinfo);
        if (c == SND_SEQ_CLIENT_SYSTEM || c == self) continue;
        snd_seq_port_info_set_client(pinfo, c);
        snd_seq_port_info_set_port(pinfo, -1);
        while (snd_seq_query_next_port(seq, pinfo) >= 0) {
            if ((snd_seq_port_info_get_capability(pinfo) & caps) != caps) continue;
            SeqPortInfo p;
            p.client = c;
            p.port = snd_seq_port_info_get_port(pinfo);
            p.clientName = snd_seq_client_info_get_name(cinfo);
            p.portName = snd_seq_port_info_get_name(pinfo);
            out.push_back(std::move(p));
        }
    }
}

// A refused connection is only reported; the name still counts as matched, so later announcements
// do not try it again.
bool AlsaSeqDriver::connectNamed(size_t index) {
    std::vector<SeqPortInfo> ports;
    collectPorts(seq_, self_, ports);
    const std::vector<SeqPortInfo> matched = matchSequencerPorts(ports, named_[index]);
    for (const SeqPortInfo& p : matched)
        if (snd_seq_connect_from(seq_, inPort_, p.client, p.port) < 0)
            jx::reportError("MIDI: could not connect from %d:%d\n", p.client, p.port);
    return !matched.empty();
}

// Walks clients and ports in ascending number, so the lowest match wins. The two results are left
// untouched when nothing matches.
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
    if (inPort_ >= 0 || owner.inputRing() == nullptr || !codec_.valid()) return false;
    snd_seq_set_client_name(seq_, portName);
    inPort_ = snd_seq_create_simple_port(seq_, portName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (inPort_ < 0) {
        // inPort_ still holds the negative error code here, so it has to be printed before it is
        // set back to -1.
        jx::reportError("MIDI: could not create the ALSA input port (%s)\n", snd_strerror(inPort_));
        inPort_ = -1;
        return false;
    }
    int client = 0, port = 0;
    if (named_.empty()) {
        if (findHardwarePort(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, client, port)) {
            if (snd_seq_connect_from(seq_, inPort_, client, port) < 0)
                jx::reportError("MIDI: could not connect from %d:%d\n", client, port);
        }
    } else {
        // Named ports replace the automatic connection; the announcements
        // tell of ports that appear later.
        snd_seq_connect_from(seq_, inPort_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        // The announcement subscription comes before this scan, so a port that appears while it
        // runs still leaves an event for the reader.
        for (size_t i = 0; i < named_.size(); ++i) {
            connected_[i] = connectNamed(i);
            if (!connected_[i])
                jx::reportError("MIDI: no sequencer port matches \"%s\"; it is connected when it appears\n",
                                named_[i].c_str());
        }
    }
    ring_ = owner.inputRing();
    owner_ = &owner;
    codec_.resetInput();
    // The thread starts last because it uses ring_, owner_ and the codec without a lock. From here
    // until close joins it, only the reader changes connected_.
    reading_.store(true);
    reader_ = std::thread(&AlsaSeqDriver::readerLoop, this);
    return true;
}

void AlsaSeqDriver::readerLoop() {
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    std::vector<pollfd> fds(count > 0 ? size_t(count) : 1u);
    const int filled = snd_seq_poll_descriptors(seq_, fds.data(), unsigned(fds.size()), POLLIN);
    while (reading_.load(std::memory_order_acquire)) {
        if (filled > 0) {
            // A timeout or an interrupted wait goes back to the flag test, so an idle reader
            // notices close within about 100 ms.
            if (poll(fds.data(), nfds_t(filled), kReaderPollMs) <= 0) continue;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (;;) {
            snd_seq_event_t* ev = nullptr;
            const int r = snd_seq_event_input(seq_, &ev);
            if (r == -EAGAIN) break;
            if (r == -ENOSPC) continue; // the kernel's queue overran; events were lost
            if (r < 0 || ev == nullptr) break;
            if (ev->type == SND_SEQ_EVENT_PORT_START) {
                for (size_t i = 0; i < named_.size(); ++i)
                    if (!connected_[i]) connected_[i] = connectNamed(i);
            } else if (ev->dest.port == inPort_ && ev->source.client != SND_SEQ_CLIENT_SYSTEM) {
                // The port also receives the announcements, and the source test above keeps those
                // out of the ring. The owner is told only after the ring has been written.
                codec_.deliver(*ev, *ring_);
                owner_->inputWritten();
            }
            // One read can bring several events into the library's buffer, where poll no longer
            // sees them, so they are drained before waiting again. The 0 asks for the buffered
            // count without fetching more; what is still in the kernel wakes the next poll.
            if (snd_seq_event_input_pending(seq_, 0) <= 0) break;
        }
    }
}

bool AlsaSeqDriver::openOutput(const char* portName) {
    if (outPort_ >= 0 || !codec_.valid()) return false;
    snd_seq_set_client_name(seq_, portName);
    outPort_ = snd_seq_create_simple_port(seq_, portName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (outPort_ < 0) {
        jx::reportError("MIDI: could not create the ALSA output port (%s)\n", snd_strerror(outPort_));
        outPort_ = -1;
        return false;
    }
    int client = 0, port = 0;
    // Having no hardware port is not a failure: the output port exists, and other clients can
    // subscribe to it.
    if (findHardwarePort(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, client, port)) {
        if (snd_seq_connect_to(seq_, outPort_, client, port) < 0)
            jx::reportError("MIDI: could not connect to %d:%d\n", client, port);
    }
    return true;
}

bool AlsaSeqDriver::outputEvent(void* self, snd_seq_event_t& ev) {
    AlsaSeqDriver& d = *static_cast<AlsaSeqDriver*>(self);
    // The event goes to every subscriber of the output port, bypassing the sequencer's timing
    // queues. The direct output call below also skips the library's output buffer, so no drain is
    // needed.
    snd_seq_ev_set_source(&ev, d.outPort_);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    // The sequencer is non-blocking: a full output queue is waited for, but
    // never past the message's deadline.
    for (;;) {
        const int r = snd_seq_event_output_direct(d.seq_, &ev);
        if (r >= 0) return true;
        if (r != -EAGAIN) return false;
        // The deadline covers the whole message, not each event: if the first of three chunks
        // waits 70 ms, about 30 ms remain for the other two. The cast truncates, so less than a
        // millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              d.sendDeadline_ - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd fds[4];
        // With no descriptor to wait on, the short sleep keeps the retry from spinning. After
        // either wait the output is simply tried again, whatever poll answered.
        const int n = snd_seq_poll_descriptors(d.seq_, fds, 4, POLLOUT);
        if (n <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            poll(fds, nfds_t(n), int(left));
    }
}

// Nothing is reported to the caller: when an event fails or the time runs out, the rest of the
// message is dropped.
void AlsaSeqDriver::send(const uint8_t* bytes, uint32_t length) {
    if (outPort_ < 0 || bytes == nullptr || length == 0) return;
    sendDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    codec_.encode(bytes, length, &AlsaSeqDriver::outputEvent, this);
}

// The join comes first, since the reader still uses the port, ring_ and owner_. Resetting the
// ports to -1 makes a second call harmless and lets either direction be opened again.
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
    owner_ = nullptr;
}

} // namespace

bool alsaSequencerPresent() {
    // Tests existence only, not permission, so callers still have to handle a failed open.
    return access("/dev/snd/seq", F_OK) == 0;
}

bool listSequencerPorts(std::vector<SeqPortInfo>& out) {
    if (!alsaSequencerPresent()) return false;
    // Routed before the open, so that the library's own messages about a failure go to the log as
    // well.
    routeAlsaErrorsToLog();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return false;
    // This temporary client passes its own id so that it does not list itself.
    collectPorts(seq, snd_seq_client_id(seq), out);
    snd_seq_close(seq);
    return true;
}

std::unique_ptr<MidiDriver> createAlsaSeqDriver(const std::vector<std::string>& namedInputs) {
    if (!alsaSequencerPresent()) {
        jx::reportError("MIDI: no ALSA sequencer (/dev/snd/seq is absent); running without MIDI ports\n");
        return nullptr;
    }
    routeAlsaErrorsToLog();
    snd_seq_t* seq = nullptr;
    const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
        jx::reportError("MIDI: the ALSA sequencer did not open (%s); running without MIDI ports\n",
                        snd_strerror(err));
        return nullptr;
    }
    auto driver = std::make_unique<AlsaSeqDriver>(seq, namedInputs);
    return driver;
}

} // namespace qva

/*
 * Plays and captures audio through ALSA on one stream thread that polls the devices and calls the
 * client's process function. Enumeration probes the PCMs and remembers their channel counts and
 * ids; open() turns an id back into a PCM name, sets up the streams and allocates the buffers,
 * start() launches the thread, and stop() joins it before anything is freed. With both directions
 * open, captured frames pass through a FIFO and playback sets the pace of the callbacks; with
 * capture alone, the reads do. A separate watcher thread raises a flag when devices change.
 */
#include "audio/drivers/alsa_audio_driver.h"

#include "audio/drivers/alsa_error_log.h"
#include "audio/drivers/null_audio_driver.h"
#include "base/logger.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qva {

namespace {

// The name under which a stream's plug layer is added to a private copy of
// the configuration.
const char* const kStreamPcmName = "__kmo_stream";
// The PCM that captures what the system plays: in a configuration of our
// own, the one it defines under this name; on the system's configuration,
// the sound server's monitor of its default output through the ALSA
// "pulse" plugin (PulseAudio, or PipeWire's PulseAudio server). Where the
// plugin or the server is missing it does not open and is not listed.
const char* const kLoopbackPcmName = "__kmo_loopback";
const char* const kSystemLoopbackPcm = "{ type pulse device \"@DEFAULT_MONITOR@\" }";
const char* const kLoopbackDeviceName = "System Audio (Loopback)";
// open() refuses a block or rate above these limits; a block of exactly 65536 frames is still
// accepted.
constexpr uint32_t kMaxBlockFrames = 65536;
constexpr uint32_t kMaxRate = 768000;
// Caps the channel counts reported by probe(). Plugin PCMs may accept very large counts, and one
// whose minimum is above 32 gets no channels at all.
constexpr uint32_t kMaxListedChannels = 32;
// Bounds both the stream thread's poll and the wait inside writeAll, so running_ is looked at
// again even when a device stays silent.
constexpr int kStreamPollTimeoutMs = 2000;

// Turns a PCM name into a quoted string of the ALSA configuration syntax. Names contain colons and
// commas, as in hw:0,0, and may contain quotes or backslashes, which are escaped so they cannot
// end the string early: a"b becomes "a\"b".
std::string quoteConfigString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Merges the text into the given configuration tree. A failed load may leave part of it behind, so
// both callers discard the tree when this answers false.
bool loadConfigText(snd_config_t* config, const std::string& text) {
    snd_input_t* input = nullptr;
    if (snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size())) < 0) return false;
    const int err = snd_config_load(config, input);
    snd_input_close(input);
    return err >= 0;
}

// Gives the text to show for a device, or the fallback when the description is null or empty.
// "Card\nFront output" becomes "Card - Front output".
std::string describe(const char* desc, const std::string& fallback) {
    if (!desc || !*desc) return fallback;
    std::string text = desc;
    // Hints put the card name and the device's role on two lines.
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " - ");
    return text;
}

} // namespace

// Raises the host's device-change flag when /dev/snd changes (a card or a
// PCM node came or went); without /dev/snd it raises the flag every few
// seconds so the device list is re-enumerated periodically.
class AlsaAudioDriver::DeviceWatch {
public:
    // The watch is in place when the constructor returns.
    DeviceWatch(std::atomic<uint8_t>* flag, std::string folder) : flag_(flag), folder_(std::move(folder)) {
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        addWatch();
        stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Without an eventfd the destructor would have no way to wake the thread, so no thread is
        // started then.
        if (stopFd_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~DeviceWatch() {
        if (thread_.joinable()) {
            // The eventfd interrupts a poll that may have no timeout. The thread must be joined
            // before the descriptors it polls are closed.
            const uint64_t one = 1;
            (void)!write(stopFd_, &one, sizeof one);
            thread_.join();
        }
        if (stopFd_ >= 0) ::close(stopFd_);
        if (fd_ >= 0) ::close(fd_);
    }

private:
    // Does nothing while a watch is in place, so the loop can call it on each pass. It fails while
    // the folder does not exist, which leaves wd_ at -1 and selects the timed poll in run().
    void addWatch() {
        if (fd_ >= 0 && wd_ < 0)
            wd_ = inotify_add_watch(fd_, folder_.c_str(), IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF);
    }

    void run() {
        const int fd = fd_;
        int& wd = wd_;
        for (;;) {
            addWatch();
            pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd, POLLIN, 0}};
            // With a watch the thread sleeps until an event comes; without one it wakes every 5000
            // ms, raises the flag and tries to add the watch again. The stop descriptor comes
            // first so that it is polled even when inotify is unavailable.
            const int r = poll(fds, fd >= 0 ? 2 : 1, wd >= 0 ? -1 : 5000);
            if (r < 0 && errno != EINTR) break;
            if (fds[0].revents) break;
            if (r == 0) {
                flag_->store(1, std::memory_order_release);
                continue;
            }
            if (fd >= 0 && (fds[1].revents & POLLIN)) {
                alignas(inotify_event) char buffer[4096];
                bool gone = false;
                // The descriptor is non-blocking, so this drains all queued events and ends when
                // read() answers -1. Many changes at once thus raise the flag a single time.
                for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
                    for (ssize_t at = 0; at < n;) {
                        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                        if (ev->mask & (IN_DELETE_SELF | IN_IGNORED)) gone = true;
                        // Records have a variable length: a fixed header followed by len bytes of
                        // name, with padding already counted in len.
                        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                    }
                }
                // The kernel drops the watch together with the folder. Forgetting the descriptor
                // makes the next pass add a new one, or fall back to the timed poll until the
                // folder returns.
                if (gone) wd = -1;
                flag_->store(1, std::memory_order_release);
            }
        }
    }

    std::atomic<uint8_t>* flag_;
    std::string folder_;
    int fd_ = -1;
    int wd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

AlsaAudioDriver::AlsaAudioDriver() {
    routeAlsaErrorsToLog();
}

// Builds a driver on a configuration given as text instead of the system's. If the text does not
// load, config_ stays null; enumeration then lists nothing and open() fails with the message for a
// missing enumerator.
AlsaAudioDriver::AlsaAudioDriver(const std::string& configText) : ownConfig_(true) {
    routeAlsaErrorsToLog();
    if (snd_config_top(&config_) < 0) {
        config_ = nullptr;
        return;
    }
    if (!loadConfigText(config_, configText)) {
        snd_config_delete(config_);
        config_ = nullptr;
    }
}

AlsaAudioDriver::~AlsaAudioDriver() {
    // The watcher thread is joined first, and close() ends the stream thread, before the
    // configuration goes.
    watch_.reset();
    close();
    if (config_) snd_config_delete(config_);
}

void AlsaAudioDriver::watchDevices(std::atomic<uint8_t>* flag) {
    // A configuration of our own is fixed; only the system's devices change.
    if (ownConfig_)
        watch_.reset();
    else
        watchDevicesIn(flag, "/dev/snd");
}

// Replaces the current watch. The old one is destroyed before the new one is made, so at most one
// thread raises a flag; a null flag just ends watching. The flag must outlive the watch, which
// keeps only the pointer.
void AlsaAudioDriver::watchDevicesIn(std::atomic<uint8_t>* flag, const std::string& folder) {
    watch_.reset();
    if (flag) watch_ = std::make_unique<DeviceWatch>(flag, folder);
}

// Answers the configuration to open PCMs from, or null. When owned comes back true the caller
// holds a reference and must give it back with snd_config_unref; the driver's own tree is never
// handed over that way.
snd_config_t* AlsaAudioDriver::baseConfig(bool& owned) {
    owned = false;
    if (ownConfig_) return config_;
    snd_config_t* top = nullptr;
    if (snd_config_update_ref(&top) < 0) return nullptr;
    owned = true;
    return top;
}

// Opens a PCM by name; with plug, through a "plug" layer over it so format,
// channel count and rate are converted as needed.
int AlsaAudioDriver::openPcm(snd_pcm_t** pcm, const std::string& name, bool capture, int mode, bool plug) {
    const snd_pcm_stream_t dir = capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    bool owned = false;
    snd_config_t* base = baseConfig(owned);
    if (!base) return -ENOENT;
    // Definitions added to a private copy of the configuration: the
    // system's loopback PCM, and the plug layer.
    std::string text;
    // Only the system's configuration needs this definition; a configuration of our own is
    // expected to define the name itself.
    if (!ownConfig_ && name == kLoopbackPcmName)
        text += std::string("pcm.") + kLoopbackPcmName + " " + kSystemLoopbackPcm + "\n";
    if (plug)
        text += std::string("pcm.") + kStreamPcmName + " { type plug slave.pcm " + quoteConfigString(name) +
                " }\n";
    const char* const opened = plug ? kStreamPcmName : name.c_str();
    int err;
    if (text.empty()) {
        err = snd_pcm_open_lconf(pcm, opened, dir, mode, base);
    } else {
        // Definitions go into a copy because the base tree is shared: adding them there would
        // leave the stream's plug layer visible to later lookups. The copy is deleted whether or
        // not the open succeeded.
        snd_config_t* copy = nullptr;
        err = snd_config_copy(&copy, base);
        if (err >= 0) {
            err = loadConfigText(copy, text) ? snd_pcm_open_lconf(pcm, opened, dir, mode, copy) : -EINVAL;
            snd_config_delete(copy);
        }
    }
    if (owned) snd_config_unref(base);
    return err;
}

// Finds out what a PCM offers by opening it briefly in each wanted direction. A null ioid means
// both directions, "Output" or "Input" just one, and other text neither. The answer is false when
// no direction gave any channels, which includes a device that is busy.
bool AlsaAudioDriver::probe(const std::string& endpoint, const char* ioid, Probe& out) {
    out = Probe{};
    const bool wantOut = !ioid || std::strcmp(ioid, "Output") == 0;
    const bool wantIn = !ioid || std::strcmp(ioid, "Input") == 0;
    for (int capture = 0; capture < 2; ++capture) {
        if ((capture && !wantIn) || (!capture && !wantOut)) continue;
        snd_pcm_t* pcm = nullptr;
        // Non-blocking mode makes a busy device fail at once instead of stalling the enumeration.
        // No plug layer and no automatic resampling are used, so the numbers describe the PCM
        // itself and not what conversion could make of it.
        if (openPcm(&pcm, endpoint, capture != 0, SND_PCM_NONBLOCK | SND_PCM_NO_AUTO_RESAMPLE, false) < 0)
            continue;
        snd_pcm_hw_params_t* hw = nullptr;
        unsigned minCh = 0, maxCh = 0, rate = 48000;
        if (snd_pcm_hw_params_malloc(&hw) >= 0) {
            if (snd_pcm_hw_params_any(pcm, hw) >= 0 && snd_pcm_hw_params_get_channels_min(hw, &minCh) >= 0 &&
                snd_pcm_hw_params_get_channels_max(hw, &maxCh) >= 0 && minCh <= kMaxListedChannels) {
                snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
                // The rate the device itself runs at: its only rate, or the
                // one it accepts nearest 48000.
                if (snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0) rate = 0;
                // A PCM that accepts up to 10000 channels is listed with 32, and one that reports
                // a maximum of 0 with 1.
                const uint32_t ch = std::min<unsigned>(std::max(maxCh, 1u), kMaxListedChannels);
                if (capture)
                    out.inputChannels = ch;
                else
                    out.outputChannels = ch;
                // Playback is probed first and its rate wins; a capture rate is taken only when
                // playback gave none. With 44100 for playback and 48000 for capture, the device is
                // listed at 44100.
                if (rate != 0 && (out.nativeRate == 0 || !capture)) out.nativeRate = rate;
            }
            snd_pcm_hw_params_free(hw);
        }
        snd_pcm_close(pcm);
    }
    return out.outputChannels > 0 || out.inputChannels > 0;
}

// Appends the usable devices to the list in three steps: collect candidate names, probe them, and
// describe those that answered. The probe results are kept in probes_, where open() later finds
// the channel limits.
void AlsaAudioDriver::enumerateDevices(std::vector<AudioDeviceInfo>& list, bool includeLoopback) {
    struct Candidate {
        std::string endpoint;
        std::string name;
        std::string ioid;
        bool hasIoid = false;
    };
    std::vector<Candidate> candidates;
    if (ownConfig_) {
        snd_config_t* pcms = nullptr;
        if (!config_ || snd_config_search(config_, "pcm", &pcms) < 0) return;
        snd_config_iterator_t it, next;
        snd_config_for_each(it, next, pcms) {
            snd_config_t* node = snd_config_iterator_entry(it);
            const char* id = nullptr;
            // The driver's own helper names are not devices of the user; the loopback is added
            // separately below when it is asked for.
            if (snd_config_get_id(node, &id) < 0 || !id || std::strcmp(id, kStreamPcmName) == 0 ||
                std::strcmp(id, kLoopbackPcmName) == 0)
                continue;
            Candidate c{id, id, "", false};
            snd_config_t* hint = nullptr;
            const char* text = nullptr;
            if (snd_config_search(node, "hint.description", &hint) >= 0 &&
                snd_config_get_string(hint, &text) >= 0)
                c.name = describe(text, id);
            if (snd_config_search(node, "hint.ioid", &hint) >= 0 && snd_config_get_string(hint, &text) >= 0) {
                c.ioid = text;
                c.hasIoid = true;
            }
            candidates.push_back(std::move(c));
        }
    } else {
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) >= 0 && hints) {
            for (void** h = hints; *h; ++h) {
                char* name = snd_device_name_get_hint(*h, "NAME");
                char* desc = snd_device_name_get_hint(*h, "DESC");
                char* ioid = snd_device_name_get_hint(*h, "IOID");
                // "null" discards everything; it is not a sound device.
                if (name && std::strcmp(name, "null") != 0)
                    candidates.push_back({name, describe(desc, name), ioid ? ioid : "", ioid != nullptr});
                // The hint strings are allocated by ALSA and belong to the caller. free() accepts
                // the null that stands for a hint that is not there.
                std::free(name);
                std::free(desc);
                std::free(ioid);
            }
            snd_device_name_free_hint(hints);
        }
        if (candidates.empty()) {
            // No hints: the cards' PCM devices from the control interface.
            int card = -1;
            // snd_card_next and snd_ctl_pcm_next_device both step from -1 to the first entry and
            // give -1 again after the last one, which ends the loops.
            while (snd_card_next(&card) >= 0 && card >= 0) {
                const std::string ctlName = "hw:" + std::to_string(card);
                snd_ctl_t* ctl = nullptr;
                if (snd_ctl_open(&ctl, ctlName.c_str(), SND_CTL_NONBLOCK) < 0) continue;
                snd_ctl_card_info_t* info = nullptr;
                std::string cardName = ctlName;
                if (snd_ctl_card_info_malloc(&info) >= 0) {
                    if (snd_ctl_card_info(ctl, info) >= 0) cardName = snd_ctl_card_info_get_name(info);
                    snd_ctl_card_info_free(info);
                }
                int device = -1;
                while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0)
                    candidates.push_back({"hw:" + std::to_string(card) + "," + std::to_string(device),
                                          cardName + " - device " + std::to_string(device), "", false});
                snd_ctl_close(ctl);
            }
        }
        // "default" is offered even when the hints leave it out, and is put first. It is still
        // probed like the others, so it disappears again if it does not open.
        const bool hasDefault = std::any_of(candidates.begin(), candidates.end(),
                                            [](const Candidate& c) { return c.endpoint == "default"; });
        if (!hasDefault) candidates.insert(candidates.begin(), {"default", "Default", "", false});
    }
    // What the system plays, after the devices, as a capture only.
    if (includeLoopback) candidates.push_back({kLoopbackPcmName, kLoopbackDeviceName, "Input", true});

    std::map<std::string, Probe> seen;
    for (const Candidate& c : candidates) {
        Probe p;
        // A PCM our own stream holds is never opened again; it keeps what the
        // previous enumeration found.
        const bool held = open_ && (c.endpoint == outputEndpoint_ || c.endpoint == inputEndpoint_);
        auto cached = probes_.find(c.endpoint);
        if (held && cached != probes_.end()) {
            p = cached->second;
        } else if (held) {
            // Opened without an enumeration before: what the stream uses.
            p.outputChannels = c.endpoint == outputEndpoint_ ? render_.channels : 0;
            p.inputChannels = c.endpoint == inputEndpoint_ ? capture_.channels : 0;
            p.nativeRate = request_.sampleRate;
        } else if (!probe(c.endpoint, c.hasIoid ? c.ioid.c_str() : nullptr, p)) {
            continue;
        }
        const bool loopback = c.endpoint == kLoopbackPcmName;
        // The loopback is useful only for capture, so without input channels it is left out.
        if (loopback && p.inputChannels == 0) continue;
        seen[c.endpoint] = p;
        AudioDeviceInfo info;
        info.name = c.name;
        // The loopback has a fixed id; the others get theirs from the endpoint name. open() goes
        // the opposite way, from id to endpoint, and treats the loopback id separately there too.
        info.id = loopback ? kLoopbackDeviceId : ids_.getOrAdd(c.endpoint);
        info.isLoopback = loopback;
        info.outputChannels = p.outputChannels;
        info.inputChannels = p.inputChannels;
        info.mixRate = info.defaultRate = p.nativeRate ? p.nativeRate : 48000;
        info.sampleRates = standardRatesWith(info.defaultRate);
        const bool isDefault = c.endpoint == "default";
        info.isDefaultOutput = isDefault && p.outputChannels > 0;
        info.isDefaultInput = isDefault && p.inputChannels > 0;
        list.push_back(std::move(info));
    }
    // Replacing the whole map drops PCMs that are gone. A held PCM was copied into the new map
    // above, so its result survives repeated enumerations.
    probes_.swap(seen);
}

// Resetting the struct clears the pointers as well, so a second release, as when close() follows a
// failed openStream, does nothing.
void AlsaAudioDriver::releaseStream(Stream& s) {
    if (s.pcm) snd_pcm_close(s.pcm);
    std::free(s.interleaved);
    s = Stream{};
}

// Opens and configures one direction through the plug layer, which lets the client's float format,
// rate and channel count work on hardware that lacks them. On failure everything acquired here is
// released and s is empty again.
bool AlsaAudioDriver::openStream(const std::string& endpoint, bool capture, uint32_t channels, Stream& s) {
    if (openPcm(&s.pcm, endpoint, capture, 0, true) < 0) {
        s.pcm = nullptr;
        return false;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_sw_params_t* sw = nullptr;
    bool ok = snd_pcm_hw_params_malloc(&hw) >= 0 && snd_pcm_sw_params_malloc(&sw) >= 0;
    // The block size is only a wish: the device may choose another period, and the size actually
    // granted is read back after the parameters are installed.
    snd_pcm_uframes_t period = request_.blockSize, buffer = 0;
    unsigned periodsMin = 2, periodsMax = 3;
    ok = ok && snd_pcm_hw_params_any(s.pcm, hw) >= 0 &&
         snd_pcm_hw_params_set_access(s.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
         snd_pcm_hw_params_set_format(s.pcm, hw, SND_PCM_FORMAT_FLOAT_LE) >= 0 &&
         snd_pcm_hw_params_set_channels(s.pcm, hw, channels) >= 0 &&
         snd_pcm_hw_params_set_rate_resample(s.pcm, hw, 1) >= 0 &&
         snd_pcm_hw_params_set_rate(s.pcm, hw, request_.sampleRate, 0) >= 0 &&
         snd_pcm_hw_params_set_period_size_near(s.pcm, hw, &period, nullptr) >= 0;
    if (ok) {
        // 2 or 3 periods where the device allows it; otherwise what it offers.
        snd_pcm_hw_params_t* tryHw = nullptr;
        // The period count is tried on a copy because a refused restriction must not spoil the
        // settings already made. With a period of 512 frames, 2 or 3 periods mean a buffer of 1024
        // or 1536 frames.
        if (snd_pcm_hw_params_malloc(&tryHw) >= 0) {
            snd_pcm_hw_params_copy(tryHw, hw);
            if (snd_pcm_hw_params_set_periods_minmax(s.pcm, tryHw, &periodsMin, nullptr, &periodsMax,
                                                     nullptr) >= 0)
                snd_pcm_hw_params_copy(hw, tryHw);
            snd_pcm_hw_params_free(tryHw);
        }
        ok = snd_pcm_hw_params(s.pcm, hw) >= 0 &&
             snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0 &&
             snd_pcm_hw_params_get_buffer_size(hw, &buffer) >= 0 && period > 0 && buffer > 0;
    }
    if (ok) {
        // Playback starts by itself only once the whole buffer is filled, which the silence
        // written by streamThread brings about; capture has a threshold of one frame. Using the
        // smaller of period and block for avail_min wakes the poll as soon as either is available.
        ok = snd_pcm_sw_params_current(s.pcm, sw) >= 0 &&
             snd_pcm_sw_params_set_start_threshold(s.pcm, sw, capture ? 1 : buffer) >= 0 &&
             snd_pcm_sw_params_set_avail_min(s.pcm, sw,
                                             std::min<snd_pcm_uframes_t>(period, request_.blockSize)) >= 0 &&
             snd_pcm_sw_params(s.pcm, sw) >= 0;
    }
    if (hw) snd_pcm_hw_params_free(hw);
    if (sw) snd_pcm_sw_params_free(sw);
    if (ok) {
        s.channels = channels;
        s.periodFrames = static_cast<uint32_t>(period);
        s.bufferFrames = static_cast<uint32_t>(buffer);
        s.pollCount = snd_pcm_poll_descriptors_count(s.pcm);
        s.interleaved =
            static_cast<float*>(std::calloc(size_t(request_.blockSize) * channels, sizeof(float)));
        ok = s.pollCount > 0 && s.interleaved;
    }
    if (!ok) releaseStream(s);
    return ok;
}

// Opens the requested directions and, on success, writes the values in use back into the request.
// A direction counts as wanted only with both a device id and a channel count other than 0. The
// first failure is kept and skips the later steps, so cleanup and reporting happen in one place.
bool AlsaAudioDriver::open(AudioStreamRequest& request) {
    close();
    request_ = request;
    if (request_.sampleRate == 0) request_.sampleRate = 48000;
    if (request_.blockSize == 0) request_.blockSize = 512;
    const bool wantOut = request_.outputDevice != 0 && request_.outputChannels != 0;
    const bool wantIn = request_.inputDevice != 0 && request_.inputChannels != 0;
    const char* failure = nullptr;
    bool owned = false;
    snd_config_t* base = baseConfig(owned);
    if (!base) failure = kMsgNoEnumerator;
    if (owned) snd_config_unref(base);
    if (!failure && (request_.blockSize > kMaxBlockFrames || request_.sampleRate > kMaxRate))
        failure = kMsgEndpointFailed;
    // Channels used: what was asked, at most what the device has.
    auto usedChannels = [this](const std::string& endpoint, uint32_t requested, bool capture) {
        auto it = probes_.find(endpoint);
        // An endpoint that was never probed has no known limit, so the request stands. A request
        // for 2 channels on a device probed with 1 opens 1; a direction probed with 0 makes the
        // open fail.
        uint32_t device = it == probes_.end()
                              ? requested
                              : (capture ? it->second.inputChannels : it->second.outputChannels);
        return std::min(requested, device);
    };
    if (!failure && wantOut) {
        const std::string* ep = ids_.lookup(request_.outputDevice);
        const uint32_t ch = ep ? usedChannels(*ep, request_.outputChannels, false) : 0;
        if (!ep || ch == 0 || !openStream(*ep, false, ch, render_))
            failure = kMsgEndpointFailed;
        else
            outputEndpoint_ = *ep;
    }
    if (!failure && wantIn) {
        static const std::string loopback = kLoopbackPcmName;
        const std::string* ep =
            request_.inputDevice == kLoopbackDeviceId ? &loopback : ids_.lookup(request_.inputDevice);
        const uint32_t ch = ep ? usedChannels(*ep, request_.inputChannels, true) : 0;
        if (!ep || ch == 0 || !openStream(*ep, true, ch, capture_))
            failure = kMsgEndpointFailed;
        else
            inputEndpoint_ = *ep;
    }
    if (!failure && !wantOut && !wantIn) failure = kMsgNoDevice;
    if (!failure) {
        const size_t block = request_.blockSize;
        inputBlock_ = static_cast<float*>(std::calloc(2 * block, sizeof(float)));
        outputBlock_ = static_cast<float*>(std::calloc(2 * block, sizeof(float)));
        if (!inputBlock_ || !outputBlock_) failure = kMsgEndpointFailed;
    }
    // The FIFO is needed only when both directions are open, since they have separate devices and
    // buffers. The sizes follow the largest transfer: with periods and block of 512 and a capture
    // buffer of 1536, g is 512, the capacity 12288 and the last argument 1536.
    if (!failure && capture_.pcm && render_.pcm) {
        const uint32_t g = std::max({capture_.periodFrames, render_.periodFrames, request_.blockSize});
        const uint32_t capacity = 8 * std::max(capture_.bufferFrames, g);
        if (!fifo_.allocate(capture_.channels, capacity, g, 3 * g)) failure = kMsgEndpointFailed;
    }
    if (!failure) {
        stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // One slot more than the PCMs need; start() puts the stop descriptor there, and
        // streamThread expects it to be last.
        pollTotal_ = render_.pollCount + capture_.pollCount + 1;
        pollFds_ = static_cast<pollfd*>(std::calloc(size_t(pollTotal_), sizeof(pollfd)));
        if (stopFd_ < 0 || !pollFds_) failure = kMsgEndpointFailed;
    }
    if (failure) {
        AudioEventFn event = request_.event;
        void* user = request_.user;
        // Everything is released before the event is sent, so the client's handler finds the
        // driver closed. This event comes on the thread that called open().
        close();
        if (event) event(user, kAudioEventFailure, failure);
        return false;
    }
    open_ = true;
    request_.inputChannels = capture_.channels;
    request_.outputChannels = render_.channels;
    request = request_;
    return true;
}

// Resets what belongs to one run, arms the poll set and launches the thread. It answers false
// unless open() succeeded, and true without doing anything while running_ is set.
bool AlsaAudioDriver::start() {
    if (!open_) return false;
    if (running_.load()) return true;
    fifo_.reset();
    position_ = 0;
    pendingStatus_ = 0;
    failed_.store(false);
    uint64_t drained;
    // stop() leaves its wake-up count in the eventfd. Unless it is drained here, the new thread
    // would see the stop descriptor as signalled right away.
    while (read(stopFd_, &drained, sizeof drained) > 0) {
    }
    // The descriptors are fixed from here until close; the thread only polls.
    int at = 0;
    // Playback descriptors come first, then capture, then the stop descriptor. streamThread walks
    // the array in the same order, so the two must change together.
    if (render_.pcm) {
        snd_pcm_prepare(render_.pcm);
        snd_pcm_poll_descriptors(render_.pcm, pollFds_ + at, render_.pollCount);
        at += render_.pollCount;
    }
    if (capture_.pcm) {
        snd_pcm_prepare(capture_.pcm);
        snd_pcm_poll_descriptors(capture_.pcm, pollFds_ + at, capture_.pollCount);
        at += capture_.pollCount;
    }
    pollFds_[at] = {stopFd_, POLLIN, 0};
    // Must be set before the thread exists, because its loops end as soon as they see false.
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this] { streamThread(); });
    return true;
}

// May be called at any stage, even without a stream. A thread that ended by itself after an error
// is still joinable and is collected here. It must not be called from the client's callbacks,
// which run on the stream thread, because that thread would then join itself.
void AlsaAudioDriver::stop() {
    // The flag is cleared before the eventfd is written, so the thread finds it false when the
    // poll wakes.
    running_.store(false, std::memory_order_release);
    if (thread_.joinable()) {
        const uint64_t one = 1;
        (void)!write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    // Drop discards queued frames instead of playing them out. It comes after the join, when no
    // other thread uses the PCMs.
    if (render_.pcm) snd_pcm_drop(render_.pcm);
    if (capture_.pcm) snd_pcm_drop(capture_.pcm);
}

// Ends the thread first, since it uses all the buffers and descriptors freed below. The members
// return to their empty values, so repeated calls are harmless; open() relies on this both at its
// start and after a failure.
void AlsaAudioDriver::close() {
    stop();
    releaseStream(capture_);
    releaseStream(render_);
    fifo_.release();
    if (stopFd_ >= 0) ::close(stopFd_);
    stopFd_ = -1;
    std::free(pollFds_);
    pollFds_ = nullptr;
    pollTotal_ = 0;
    std::free(inputBlock_);
    std::free(outputBlock_);
    inputBlock_ = outputBlock_ = nullptr;
    outputEndpoint_.clear();
    inputEndpoint_.clear();
    open_ = false;
    failed_.store(false);
}

AlsaStreamEvent alsaStreamEvent(int error) {
    // A device that went away answers ENODEV (or EIO, ENXIO on some
    // drivers); anything else is a failure of the stream itself.
    if (error == -ENODEV || error == -EIO || error == -ENXIO)
        return {kAudioEventDisconnected, kMsgDisconnected};
    return {kAudioEventFailure, kMsgStreamFailed};
}

// Runs on the stream thread as its last act, so the client's event handler is called there and
// must not stop or close the driver from inside the call.
void AlsaAudioDriver::fail(int error) {
    failed_.store(true, std::memory_order_release);
    const AlsaStreamEvent event = alsaStreamEvent(error);
    if (request_.event) request_.event(request_.user, event.code, event.message);
}

// Under- and overruns (and a suspended device) are recovered in place; the
// answer is 0 then, else the error that ends the stream.
int AlsaAudioDriver::recoverOrFail(snd_pcm_t* pcm, int error, bool capture) {
    // Nothing available yet is not an error; the caller simply tries again later.
    if (error == -EAGAIN) return 0;
    if (error == -EPIPE || error == -ESTRPIPE || error == -EINTR) {
        const int r = snd_pcm_recover(pcm, error, 1);
        if (r < 0) return r;
        // Recovery leaves the PCM prepared but not running. Playback starts again when its buffer
        // fills, while capture has to be started by hand. The lost input is noted in
        // pendingStatus_ for the next process call.
        if (capture) {
            pendingStatus_ = kStreamStatusInputDiscontinuity;
            snd_pcm_start(pcm);
        }
        return 0;
    }
    return error;
}

// Takes everything the device has captured, in pieces of at most one block, and either queues it
// for writeRender or hands it to the client directly. After a recovered overrun it answers 0, and
// reading resumes on the next pass of the stream loop.
int AlsaAudioDriver::readCapture() {
    snd_pcm_sframes_t avail = snd_pcm_avail_update(capture_.pcm);
    if (avail < 0) return recoverOrFail(capture_.pcm, static_cast<int>(avail), true);
    const uint32_t block = request_.blockSize;
    const uint32_t channels = capture_.channels;
    while (avail > 0) {
        const uint32_t want = static_cast<uint32_t>(std::min<snd_pcm_sframes_t>(avail, block));
        const snd_pcm_sframes_t got = snd_pcm_readi(capture_.pcm, capture_.interleaved, want);
        if (got < 0) return recoverOrFail(capture_.pcm, static_cast<int>(got), true);
        if (got == 0) break;
        const uint32_t n = static_cast<uint32_t>(got);
        for (uint32_t c = 0; c < channels; ++c) {
            // Channels are laid end to end with a stride of n, the frames of this piece, not the
            // full block size. With n = 100, channel 1 begins at index 100. The FIFO and the
            // process function get the same layout.
            float* dst = inputBlock_ + size_t(c) * n;
            for (uint32_t i = 0; i < n; ++i) dst[i] = capture_.interleaved[size_t(i) * channels + c];
        }
        if (render_.pcm) {
            fifo_.write(inputBlock_, n);
        } else {
            // Without playback this is where the client is called; what it puts into outputBlock_
            // is not used. The time is in seconds: position 24000 at 48000 Hz gives 0.5.
            request_.process(request_.user, outputBlock_, inputBlock_, n,
                             double(position_) / request_.sampleRate, pendingStatus_);
            position_ += n;
            pendingStatus_ = 0;
        }
        avail -= got;
    }
    return 0;
}

// Fills the free space of the playback buffer by calling the client for pieces of at most one
// block. With 1200 frames free and a block of 512, the client gets 512, 512 and then 176 frames,
// so it must accept varying sizes.
int AlsaAudioDriver::writeRender() {
    snd_pcm_sframes_t avail = snd_pcm_avail_update(render_.pcm);
    if (avail < 0) return recoverOrFail(render_.pcm, static_cast<int>(avail), false);
    const uint32_t block = request_.blockSize;
    const uint32_t channels = render_.channels;
    // A stop ends the loop: after a block cut short by it nothing follows.
    while (avail > 0 && running_.load(std::memory_order_acquire)) {
        const uint32_t n = static_cast<uint32_t>(std::min<snd_pcm_sframes_t>(avail, block));
        float* input = nullptr;
        int32_t status = 0;
        if (capture_.pcm) {
            const int32_t fifoStatus = fifo_.read(inputBlock_, n);
            // A discontinuity noted during capture recovery takes precedence over the FIFO's own
            // status and is reported once.
            status = pendingStatus_ != 0 ? pendingStatus_ : fifoStatus;
            pendingStatus_ = 0;
            input = inputBlock_;
        }
        request_.process(request_.user, outputBlock_, input, n, double(position_) / request_.sampleRate,
                         status);
        for (uint32_t c = 0; c < channels; ++c) {
            const float* src = outputBlock_ + size_t(c) * n;
            for (uint32_t i = 0; i < n; ++i) render_.interleaved[size_t(i) * channels + c] = src[i];
        }
        position_ += n;
        // The position has already moved on, because the client has produced these frames whether
        // or not the device takes them.
        if (const int error = writeAll(n)) return error;
        avail -= n;
    }
    return 0;
}

// Writes the first frames of the interleaved block, all of them: a short
// write is continued where it stopped, and an under-run or a suspend is
// recovered and the rest written after it. The answer is 0, or the error
// that ends the stream.
int AlsaAudioDriver::writeAll(uint32_t frames) {
    const float* at = render_.interleaved;
    uint32_t left = frames;
    while (left > 0) {
        const snd_pcm_sframes_t put = snd_pcm_writei(render_.pcm, at, left);
        if (put > 0) {
            const uint32_t n = static_cast<uint32_t>(std::min<snd_pcm_sframes_t>(put, left));
            at += size_t(n) * render_.channels;
            left -= n;
            continue;
        }
        if (put < 0)
            if (const int error = recoverOrFail(render_.pcm, static_cast<int>(put), false)) return error;
        // Reached only when nothing was written. A stop seen here leaves the rest of the block
        // unwritten and is not an error, so 0 is answered.
        if (!running_.load(std::memory_order_acquire)) return 0;
        // After a recovered under-run the write is repeated at once; waiting is only for a device
        // that took nothing.
        if (put == 0 || put == -EAGAIN) snd_pcm_wait(render_.pcm, kStreamPollTimeoutMs);
    }
    return 0;
}

// Body of the stream thread: asks for real-time priority, fills the playback buffer, starts
// capture and then serves both directions until a stop or an error. Only an error is passed on to
// fail(); a stop ends it quietly.
void AlsaAudioDriver::streamThread() {
    sched_param param{};
    // Keeps 70 within the range the system allows; with a range of 1 to 99 it stays 70. A refusal
    // is only recorded in realtime_, and the stream runs on at normal priority.
    param.sched_priority =
        std::min(std::max(sched_get_priority_min(SCHED_FIFO), 70), sched_get_priority_max(SCHED_FIFO));
    realtime_.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0,
                    std::memory_order_release);

    int error = 0;
    if (render_.pcm) {
        // One buffer of silence first, so the device starts with a full
        // buffer and the first callback has a period of slack.
        std::memset(render_.interleaved, 0, sizeof(float) * request_.blockSize * render_.channels);
        // The same silent block is written repeatedly: a buffer of 1536 frames with a block of 512
        // takes three writes. The last one reaches the start threshold and sets playback going.
        for (uint32_t left = render_.bufferFrames; left > 0 && error == 0;) {
            const uint32_t n = std::min(left, request_.blockSize);
            error = writeAll(n);
            left -= n;
        }
    }
    if (capture_.pcm && error == 0) {
        const int r = snd_pcm_start(capture_.pcm);
        if (r < 0) error = r;
    }
    const int stopIndex = pollTotal_ - 1;
    while (error == 0 && running_.load(std::memory_order_acquire)) {
        // A timeout is not treated as an error: the code below runs anyway, and asking the PCMs
        // for their available frames brings out any error they have.
        const int r = poll(pollFds_, static_cast<nfds_t>(pollTotal_), kStreamPollTimeoutMs);
        if (!running_.load(std::memory_order_acquire)) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            error = -errno;
            break;
        }
        if (pollFds_[stopIndex].revents) continue;
        // Plug-ins with their own descriptors need their events read back.
        int at = 0;
        unsigned short revents = 0;
        if (render_.pcm) {
            // The translated events themselves are not used; readCapture and writeRender ask the
            // PCMs how many frames are available.
            snd_pcm_poll_descriptors_revents(render_.pcm, pollFds_ + at, render_.pollCount, &revents);
            at += render_.pollCount;
        }
        if (capture_.pcm)
            snd_pcm_poll_descriptors_revents(capture_.pcm, pollFds_ + at, capture_.pollCount, &revents);
        // Capture goes first so that the frames just read are in the FIFO when writeRender takes
        // its input from it.
        if (capture_.pcm) error = readCapture();
        if (error == 0 && render_.pcm) error = writeRender();
    }
    if (error != 0) fail(error);
}

// Settles on ALSA when at least one device can be opened, else on the silent driver. The loopback
// is left out of the count, since it cannot play anything. The enumeration also fills the ids and
// probe results of the driver that is returned.
std::unique_ptr<AudioDriver> createAlsaOrNullDriver() {
    auto alsa = std::make_unique<AlsaAudioDriver>();
    std::vector<AudioDeviceInfo> devices;
    alsa->enumerateDevices(devices, false);
    if (!devices.empty()) return alsa;
    jx::reportError("audio: ALSA lists no usable sound device; playing through the null driver (no sound)\n");
    return std::make_unique<NullAudioDriver>();
}

std::unique_ptr<AudioDriver> createDefaultAudioDriver() {
    return createAlsaOrNullDriver();
}

} // namespace qva

/*
 * Runs one stream at a time on a driver and links the control calls, the driver's callbacks and
 * the application's callbacks. Control calls hold configMutex_ and, inside it, stateMutex_ for the
 * parameters and device list or callbackMutex_ for the callbacks. Blocks arrive through a static
 * thunk and are processed at once, while driver events are parked in atomics until service or the
 * next start hands them on. pollDeviceState enumerates again after a device change or a lost
 * stream and reopens with adjusted parameters. It does nothing until initialize has run.
 */
#include "audio/drivers/audio_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace qva {

namespace {

// Two seconds between attempts to revive a lost stream; a reported device change does not wait for
// it.
constexpr int64_t kRetryIntervalNs = 2000000000;

int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Peak meter: instant attack, a decay of 0.99998 per sample, and a floor
// below which the level reads exactly 0.
float peakFollow(float previous, const float* samples, uint32_t count) {
    float level = previous;
    // Null samples count as silence. A level of 1.0 falls to about 0.38 over 48000 silent samples,
    // whatever the block size.
    if (samples)
        for (uint32_t i = 0; i < count; ++i) level = std::max(std::fabs(samples[i]), level * 0.99998f);
    else
        for (uint32_t i = 0; i < count; ++i) level = level * 0.99998f;
    // Ends the decay far above the denormal range, where float arithmetic can become slow.
    if (level < 1e-15f) level = 0.0f;
    return level;
}

} // namespace

bool AudioStreamParameters::sameStream(const AudioStreamParameters& o) const {
    // The follow flags count, so switching from a fixed device to following the default reopens
    // the stream even when both name the same device.
    return driverType == o.driverType && inputDevice == o.inputDevice && inputChannels == o.inputChannels &&
           outputDevice == o.outputDevice && outputChannels == o.outputChannels &&
           sampleRate == o.sampleRate && blockSize == o.blockSize &&
           inputFollowsDefault == o.inputFollowsDefault && outputFollowsDefault == o.outputFollowsDefault;
}

int32_t AudioStreamParameters::deviceChoice(bool output) const {
    if (output ? outputFollowsDefault : inputFollowsDefault) return kFollowDefaultChoice;
    return int32_t(output ? outputDevice : inputDevice);
}

void AudioStreamParameters::setDeviceChoice(bool output, int32_t value) {
    const bool follow = value == kFollowDefaultChoice;
    // Device 0 is a placeholder while following: setStreamParameters sees that it differs from the
    // default and puts in the real id. The cast turns a picker's -1 back into kLoopbackDeviceId.
    const uint32_t device = follow ? 0u : uint32_t(value);
    if (output) {
        outputFollowsDefault = follow ? 1 : 0;
        outputDevice = device;
        outputChannels = 0;
    } else {
        inputFollowsDefault = follow ? 1 : 0;
        inputDevice = device;
        inputChannels = 0;
    }
}

AudioHost::AudioHost() {
    params_.inputChannels = 2;
    params_.outputChannels = 2;
    params_.sampleRate = 44100;
}

AudioHost::~AudioHost() {
    // Must come before the driver is destroyed, because watch_ keeps a raw pointer to it and the
    // driver holds the address of a flag inside this host.
    unregisterWatch();
    {
        std::lock_guard<std::recursive_mutex> config(configMutex_);
        if (driver_) {
            driver_->close();
            driver_.reset();
        }
    }
}

void AudioHost::initialize(uint32_t openFlags, std::unique_ptr<AudioDriver> driver) {
    std::lock_guard<std::recursive_mutex> config(configMutex_);
    if (initialized_) return; // a driver handed in is deleted here
    // Set before setDriver, whose enumeration already reads it.
    listLoopback_ = (openFlags & kOpenListLoopback) != 0;
    openFlags_ = openFlags;
    initialized_ = true;
    // A driver handed in replaces one that ensureDriver made earlier; without one, the existing
    // driver is kept.
    if (driver)
        setDriver(std::move(driver), openFlags);
    else if (!driver_)
        setDriver(createDefaultAudioDriver(), openFlags);
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        driverTypes_.clear();
        if (driver_) driverTypes_.push_back({driverName_, driverTypeId_});
    }
    registerWatch();
}

void AudioHost::ensureDriver(uint32_t openFlags) {
    std::lock_guard<std::recursive_mutex> config(configMutex_);
    // Neither marks the host initialized nor registers the device watch; both wait for initialize.
    if (!driver_) setDriver(createDefaultAudioDriver(), openFlags);
}

void AudioHost::registerWatch() {
    if (watch_.registeredWith || !driver_) return;
    watch_.registeredWith = driver_.get();
    driver_->watchDevices(&watch_.deviceChanged);
}

void AudioHost::unregisterWatch() {
    if (!watch_.registeredWith) return;
    watch_.registeredWith->watchDevices(nullptr);
    watch_.registeredWith = nullptr;
}

void AudioHost::setDriver(std::unique_ptr<AudioDriver> driver, uint32_t openFlags) {
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        // The assignment destroys any previous driver while stateMutex_ is held, so the methods
        // that read the host state under that lock do not see a half-replaced driver.
        driver_ = std::move(driver);
        if (driver_) {
            AudioDriverType type = driver_->typeInfo();
            driverName_ = type.name;
            driverTypeId_ = type.typeId;
        } else {
            driverName_.clear();
            driverTypeId_ = 0;
        }
    }
    // Runs after stateMutex_ is released, so a slow enumeration does not hold up readers of the
    // parameters or device list.
    if (driver_) selectDefaultDevices(openFlags);
}

void AudioHost::selectDefaultDevices(uint32_t openFlags) {
    refreshDevices();
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    // Starts from fresh parameters, so earlier choices are lost. With both open flags set, the
    // output's rate wins because it is applied last: an input at 48000 and an output at 44100 give
    // 44100. The block size stays 0 until fillDefaults makes it 512.
    AudioStreamParameters p;
    p.outputChannels = 2;
    p.sampleRate = 44100;
    if (openFlags & kOpenDefaultInput) {
        if (const AudioDeviceInfo* d = findDevice(defaultInput_)) {
            p.inputDevice = d->id;
            p.inputChannels = std::min<uint32_t>(d->inputChannels, 2);
            p.sampleRate = d->defaultRate;
            p.inputFollowsDefault = 1;
        }
    }
    if (openFlags & kOpenDefaultOutput) {
        if (const AudioDeviceInfo* d = findDevice(defaultOutput_)) {
            p.outputDevice = d->id;
            p.outputChannels = std::min<uint32_t>(d->outputChannels, 2);
            p.sampleRate = d->defaultRate;
            p.outputFollowsDefault = 1;
        }
    }
    p.driverType = driverTypeId_;
    p.reserved = 0;
    params_ = p;
}

void AudioHost::refreshDevices() {
    if (!driver_) return;
    // Enumerates into a local list and holds the lock just for the swap. The swap invalidates
    // every pointer that findDevice returned before it.
    std::vector<AudioDeviceInfo> fresh;
    driver_->enumerateDevices(fresh, listLoopback_);
    // 0 stands for no default device; if several entries carry the flag, the last one counts.
    uint32_t defIn = 0, defOut = 0;
    for (const AudioDeviceInfo& d : fresh) {
        if (d.isDefaultInput) defIn = d.id;
        if (d.isDefaultOutput) defOut = d.id;
    }
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    devices_.swap(fresh);
    defaultInput_ = defIn;
    defaultOutput_ = defOut;
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

const AudioDeviceInfo* AudioHost::findDevice(uint32_t id) const {
    // The caller must hold stateMutex_ for as long as it uses the returned pointer, which points
    // into devices_.
    if (id == 0) return nullptr;
    for (const AudioDeviceInfo& d : devices_)
        if (d.id == id) return &d;
    return nullptr;
}

void AudioHost::fillDefaults(AudioStreamParameters& p) const {
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    const AudioDeviceInfo* in = findDevice(p.inputDevice);
    const AudioDeviceInfo* out = findDevice(p.outputDevice);
    // Replaces zero fields and leaves the others alone. Here the input's rate comes first, unlike
    // in selectDefaultDevices: 48000 in and 44100 out give 48000.
    if (p.sampleRate == 0) {
        if (in && in->defaultRate != 0)
            p.sampleRate = in->defaultRate;
        else if (out && out->defaultRate != 0)
            p.sampleRate = out->defaultRate;
        else
            p.sampleRate = 44100;
    }
    // Without a matching device the count stays 0, and openStream then leaves that side out.
    if (p.inputChannels == 0) p.inputChannels = in ? std::min<uint32_t>(in->inputChannels, 2) : 0;
    if (p.outputChannels == 0) p.outputChannels = out ? std::min<uint32_t>(out->outputChannels, 2) : 0;
    if (p.blockSize == 0) p.blockSize = 512;
}

void AudioHost::setAudioCallback(AudioBlockFn fn) {
    // processBlock holds this mutex while it runs the callback, so the old function is no longer
    // running once this returns. For the same reason the audio callback must not call any of these
    // setters: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(callbackMutex_);
    audioCallback_ = std::move(fn);
}

void AudioHost::setStreamConfigCallback(StreamConfigFn fn) {
    // Unlike the audio callback, the other three are copied under the lock and called after it is
    // released. A copy taken earlier can still run after this returns.
    std::lock_guard<std::mutex> lock(callbackMutex_);
    streamConfigCallback_ = std::move(fn);
}

void AudioHost::setEventCallback(EventFn fn) {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    eventCallback_ = std::move(fn);
}

void AudioHost::setStreamStoppedCallback(StreamStoppedFn fn) {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    streamStoppedCallback_ = std::move(fn);
}

AudioStreamParameters AudioHost::streamParameters() const {
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    return params_;
}

AudioDriverType AudioHost::currentDriver() const {
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    return {driverName_, driverTypeId_};
}

std::vector<AudioDeviceInfo> AudioHost::deviceList() const {
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    return devices_;
}

std::vector<AudioDriverType> AudioHost::driverTypes() const {
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    return driverTypes_;
}

bool AudioHost::deviceById(uint32_t id, AudioDeviceInfo& out) const {
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    const AudioDeviceInfo* d = findDevice(id);
    if (!d) return false;
    out = *d;
    return true;
}

std::vector<uint32_t> AudioHost::supportedRates() const {
    std::lock_guard<std::recursive_mutex> state(stateMutex_);
    if (!driver_) return {};
    const AudioDeviceInfo* in = findDevice(params_.inputDevice);
    const AudioDeviceInfo* out = findDevice(params_.outputDevice);
    if (in && out) {
        std::vector<uint32_t> both;
        // Intersects the two lists in one pass, which depends on both being ascending: {44100,
        // 48000, 96000} and {48000, 192000} give {48000}.
        size_t i = 0, o = 0;
        while (i < in->sampleRates.size() && o < out->sampleRates.size()) {
            if (in->sampleRates[i] == out->sampleRates[o]) {
                both.push_back(in->sampleRates[i]);
                ++i;
                ++o;
            } else if (in->sampleRates[i] < out->sampleRates[o]) {
                ++i;
            } else {
                ++o;
            }
        }
        return both;
    }
    if (in) return in->sampleRates;
    if (out) return out->sampleRates;
    return {};
}

void AudioHost::closeDriverStream() {
    if (!driver_) return;
    if (driver_->isRunning()) driver_->stop();
    // Cleared before the close so that nativeContext() does not go on returning a pointer that
    // belongs to the closed stream.
    nativeContext_ = nullptr;
    if (driver_->isOpen()) driver_->close();
    inputIsLoopback_ = false;
}

void AudioHost::prepareBuffers() {
    // Call this before the driver starts: processBlock reads these sizes and counts without a
    // lock. The views have two channels even for a mono stream, so the application callback sees
    // one fixed layout.
    AudioStreamParameters p = streamParameters();
    const uint32_t block = p.blockSize ? p.blockSize : 512;
    inputView_.setSize(2, block);
    outputView_.setSize(2, block);
    maxBlockFrames_ = block;
    streamInputChannels_ = p.inputChannels;
    streamOutputChannels_ = p.outputChannels;
}

void AudioHost::dispatchPendingEvent() {
    // Clearing the flag before reading the slot means that an event arriving meanwhile raises it
    // again and gets its own dispatch. There is one slot, so a newer event replaces one not yet
    // delivered.
    if (!eventPending_.exchange(false, std::memory_order_acq_rel)) return;
    const char* message = pendingMessage_.load(std::memory_order_acquire);
    const int32_t code = pendingCode_.load(std::memory_order_acquire);
    std::string text = message ? message : "";
    EventFn fn;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        fn = eventCallback_;
    }
    if (fn) fn(code, text);
}

void AudioHost::notifyStreamStarted() {
    // Comes before driver_->start() at both call sites, so the application learns the rate and
    // block size ahead of the first block. If that start fails, started_ stays true and
    // pollDeviceState keeps trying.
    running_.store(true, std::memory_order_release);
    stopRequested_.store(false, std::memory_order_release);
    started_ = true;
    StreamConfigFn fn;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        fn = streamConfigCallback_;
    }
    if (fn) fn(streamParameters());
}

void AudioHost::notifyStreamStopped() {
    stopRequested_.store(false, std::memory_order_release);
    // The exchange lets one caller through per start, so stop(), service() and a reopen cannot
    // report the same stop twice.
    if (!running_.exchange(false, std::memory_order_acq_rel)) return;
    StreamStoppedFn fn;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        fn = streamStoppedCallback_;
    }
    if (fn) fn();
}

bool AudioHost::openStream() {
    if (!driver_) return false;
    // Delivers what is left of the old stream first, so that its event and its stop notice reach
    // the application before the new stream's configuration.
    dispatchPendingEvent();
    notifyStreamStopped();
    closeDriverStream();

    AudioStreamParameters p = streamParameters();
    AudioStreamRequest request;
    // A side is requested when it has both a device and a channel count; otherwise its zeros tell
    // the driver to leave it out. Counts are capped at 2, the width of the views.
    if (p.inputDevice != 0 && p.inputChannels != 0) {
        request.inputDevice = p.inputDevice;
        request.inputChannels = std::min<uint32_t>(p.inputChannels, 2);
    }
    if (p.outputDevice != 0 && p.outputChannels != 0) {
        request.outputDevice = p.outputDevice;
        request.outputChannels = std::min<uint32_t>(p.outputChannels, 2);
    }
    request.sampleRate = p.sampleRate;
    request.blockSize = p.blockSize;
    request.process = &AudioHost::processThunk;
    request.event = &AudioHost::eventThunk;
    request.user = this;

    const bool opened = driver_->open(request);
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        // The channel counts are taken over even after a failure, but the rate and block size just
        // on success, so a failed open keeps the wanted values for the next try.
        params_.inputChannels = request.inputChannels;
        params_.outputChannels = request.outputChannels;
        if (opened) {
            params_.sampleRate = request.sampleRate;
            params_.blockSize = request.blockSize;
        }
        if (opened) {
            const AudioDeviceInfo* in = findDevice(params_.inputDevice);
            inputIsLoopback_ = in && in->isLoopback;
        }
    }
    if (!opened) return false;
    nativeContext_ = driver_->nativeContext();
    prepareBuffers();
    generation_.fetch_add(1, std::memory_order_acq_rel);
    notifyStreamStarted();
    // The driver's stream is not closed here, so a later start can take the shorter path for an
    // open stream.
    if (!driver_->start()) {
        notifyStreamStopped();
        return false;
    }
    return true;
}

bool AudioHost::start() {
    std::lock_guard<std::recursive_mutex> config(configMutex_);
    return startLocked();
}

bool AudioHost::startLocked() {
    if (!driver_) return false;
    // A failed driver, or one still running after its stop was reported, is closed and opened
    // anew. A stream that runs and is known to run needs nothing.
    if (driver_->hasFailed()) {
        closeDriverStream();
    } else if (driver_->isRunning()) {
        if (running_.load(std::memory_order_acquire)) return true;
        closeDriverStream();
    }
    // After a plain stop() the stream is usually still open and restarts with the values agreed at
    // the last open.
    if (driver_->isOpen()) {
        prepareBuffers();
        dispatchPendingEvent();
        notifyStreamStarted();
        const bool ok = driver_->start();
        if (!ok) notifyStreamStopped();
        return ok;
    }
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        fillDefaults(params_);
    }
    return openStream();
}

void AudioHost::stop() {
    std::lock_guard<std::recursive_mutex> config(configMutex_);
    // Tells pollDeviceState that the silence is wanted, so it does not treat the stopped stream as
    // lost. The driver stream is stopped but not closed.
    started_ = false;
    if (driver_) driver_->stop();
    notifyStreamStopped();
}

bool AudioHost::setStreamParameters(const AudioStreamParameters& parameters) {
    std::lock_guard<std::recursive_mutex> config(configMutex_);
    // Without a driver the parameters are just stored, unresolved, and the answer is false.
    if (!driver_) {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        params_ = parameters;
        return false;
    }
    AudioStreamParameters p = parameters;
    uint32_t defOut, defIn;
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        p.driverType = driverTypeId_;
        defOut = defaultOutput_;
        defIn = defaultInput_;
    }
    // A following side takes the current default. Its channel count goes to 0 so that fillDefaults
    // reads it from the new device: a default with 8 outputs gives 2.
    if (p.outputFollowsDefault && defOut != p.outputDevice) {
        p.outputDevice = defOut;
        p.outputChannels = 0;
    }
    if (p.inputFollowsDefault && defIn != p.inputDevice) {
        p.inputDevice = defIn;
        p.inputChannels = 0;
    }
    fillDefaults(p);
    // Compared after the zeros are filled in, so asking for block size 0 matches a stream at 512.
    // Matching parameters still start a stopped stream.
    if (p.sameStream(streamParameters())) return startLocked();
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        params_ = p;
    }
    return openStream();
}

void AudioHost::service() {
    // Costs two atomic loads in a frame where nothing happened.
    if (!eventPending_.load(std::memory_order_acquire) && !stopRequested_.load(std::memory_order_acquire))
        return;
    // Never waits for a configuration call in progress; the flags stay set and the next frame
    // tries again.
    std::unique_lock<std::recursive_mutex> config(configMutex_, std::try_to_lock);
    if (!config.owns_lock()) return;
    dispatchPendingEvent();
    // Follows the event, so the application hears the reason before the stop.
    if (stopRequested_.exchange(false, std::memory_order_acq_rel)) notifyStreamStopped();
}

void AudioHost::pollDeviceState() {
    std::unique_lock<std::recursive_mutex> config(configMutex_, std::try_to_lock);
    if (!config.owns_lock()) return;
    if (!initialized_ || !driver_) return;
    // True for a stream that was started and then lost, not for one ended by stop().
    const bool wantRunning = started_ && !running_.load(std::memory_order_acquire);
    const bool changed = watch_.deviceChanged.exchange(0, std::memory_order_acq_rel) != 0;
    if (!wantRunning && !changed) return;
    const int64_t now = monotonicNs();
    // A device change is acted on at once, while retries are spaced: after an attempt at 10 s, the
    // next comes at 12 s or later.
    if (!changed && now < nextPollTime_) return;
    nextPollTime_ = now + kRetryIntervalNs;

    refreshDevices();
    AudioStreamParameters p = streamParameters();
    const uint32_t oldIn = p.inputDevice, oldOut = p.outputDevice;
    uint32_t defIn, defOut;
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        defIn = defaultInput_;
        defOut = defaultOutput_;
        // An output that has vanished moves to the system default and goes on following it.
        if (p.outputDevice != 0 && !findDevice(p.outputDevice)) p.outputFollowsDefault = 1;
        if (p.inputDevice != 0 && !findDevice(p.inputDevice)) {
            // A vanished input is dropped. It moves to the default input just when the host was
            // opened with kOpenDefaultInput.
            p.inputDevice = 0;
            p.inputChannels = 0;
            p.inputFollowsDefault = (openFlags_ & kOpenDefaultInput) ? 1 : 0;
        }
    }
    if (p.outputFollowsDefault && defOut != p.outputDevice) {
        p.outputDevice = defOut;
        p.outputChannels = 0;
    }
    if (p.inputFollowsDefault && defIn != p.inputDevice) {
        p.inputDevice = defIn;
        p.inputChannels = 0;
    }
    // The device set changed but not the devices in use, so a running stream is left undisturbed.
    if (p.inputDevice == oldIn && p.outputDevice == oldOut && !wantRunning) return;
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        for (const AudioDeviceInfo* d : {findDevice(p.inputDevice), findDevice(p.outputDevice)}) {
            // A rate missing from either device's list is reset so that fillDefaults picks a
            // device's own: 96000 on a device that lists 44100 and 48000 becomes its default rate.
            // An empty list accepts any rate.
            if (d && !d->sampleRates.empty() &&
                std::find(d->sampleRates.begin(), d->sampleRates.end(), p.sampleRate) == d->sampleRates.end())
                p.sampleRate = 0;
        }
    }
    fillDefaults(p);
    {
        std::lock_guard<std::recursive_mutex> state(stateMutex_);
        params_ = p;
    }
    openStream();
}

void AudioHost::onDriverEvent(int32_t code, const char* message) {
    // Can run on a driver thread, so it takes no lock and calls no application code. The message
    // is kept as a pointer and must stay valid until it is dispatched, as the static texts do. The
    // flag is stored last, so whoever sees it also sees the message and code.
    pendingMessage_.store(message, std::memory_order_release);
    pendingCode_.store(code, std::memory_order_release);
    eventPending_.store(true, std::memory_order_release);
    if (code > 1) stopRequested_.store(true, std::memory_order_release);
}

void AudioHost::processThunk(void* user, float* output, float* input, uint32_t frames, double time,
                             int32_t status) {
    static_cast<AudioHost*>(user)->processBlock(output, input, frames, time, status);
}

void AudioHost::eventThunk(void* user, int32_t code, const char* message) {
    static_cast<AudioHost*>(user)->onDriverEvent(code, message);
}

void AudioHost::processBlock(float* output, float* input, uint32_t frames, double time, int32_t status) {
    float previous[4];
    // Relaxed order is enough for the meters: each value stands alone and guards no other data.
    for (int i = 0; i < 4; ++i) previous[i] = peaks_[i].load(std::memory_order_relaxed);
    const uint32_t outChannels = std::min<uint32_t>(streamOutputChannels_, 2);
    const uint32_t inChannels = std::min<uint32_t>(streamInputChannels_, 2);
    // A block larger than the views were prepared for is answered with silence; the callback is
    // skipped and the meters keep their values.
    if (frames > maxBlockFrames_) {
        if (output) std::memset(output, 0, sizeof(float) * size_t(outChannels) * frames);
        return;
    }
    // Both views were sized for the largest block when the stream opened, so
    // none of this allocates.
    outputView_.setSize(2, frames);
    if (inChannels > 0 && input) {
        // The second channel starts one block after the first. A mono input repeats its pointer,
        // so both entries are valid.
        const float* sources[2] = {input, inChannels >= 2 ? input + frames : input};
        inputView_.setSize(2, frames);
        inputView_.fill(sources, inChannels, frames);
    } else {
        inputView_.setSize(2, frames);
    }
    peaks_[0].store(peakFollow(previous[0], inputView_.channel(0), frames), std::memory_order_relaxed);
    peaks_[1].store(peakFollow(previous[1], inputView_.channel(1), frames), std::memory_order_relaxed);

    // The audio thread must not wait for a setter. If the mutex is taken, the callback is skipped
    // for this block.
    std::unique_lock<std::mutex> lock(callbackMutex_, std::try_to_lock);
    if (lock.owns_lock()) {
        if (audioCallback_)
            audioCallback_(inputView_, outputView_, time, static_cast<AudioStreamStatus>(status));
        lock.unlock();
    }

    const float* left = outputView_.channel(0);
    const float* right = outputView_.channel(1);
    if (output && frames > 0) {
        if (outChannels == 2) {
            std::memcpy(output, left, sizeof(float) * frames);
            std::memcpy(output + frames, right, sizeof(float) * frames);
        } else if (outChannels == 1) {
            // A mono device gets the average, which cannot exceed the louder channel: 0.8 and 0.4
            // give 0.6.
            for (uint32_t i = 0; i < frames; ++i) output[i] = (left[i] + right[i]) * 0.5f;
        }
    }
    // Measured on the stereo view, so both output meters stay separate even when the device gets
    // the mono mix.
    peaks_[2].store(peakFollow(previous[2], left, frames), std::memory_order_relaxed);
    peaks_[3].store(peakFollow(previous[3], right, frames), std::memory_order_relaxed);
}

} // namespace qva

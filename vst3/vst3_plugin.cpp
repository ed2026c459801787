// Identity, reference counting, life cycle, buses and processing setup.

#include "vst3/vst3_plugin.h"

#include "vst3/vst3_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/channel_layout.h"
#include "vst3/host_args.h"
#include "vst3/speakers.h"
#include "vst3/text16.h"

namespace qva {

using namespace vst3;

namespace {

// Counts objects between a successful initialize and their terminate, not constructed ones. It is
// a plain integer without a lock, so changes must stay on the host's thread.
int32_t gInitializedCount = 0;

void registerPluginInstance() {
    ++gInitializedCount;
}

void uncountPluginInstance() {
    if (gInitializedCount > 0) --gInitializedCount;
}

// The last object gone with no editor window open stops the editors' UI
// thread and destroys the platform.
void stopIdlePlatform() {
    if (gInitializedCount == 0 && hostPlatform() != nullptr && openHostWindowCount() == 0)
        stopPlatformThread();
}

} // namespace

int32_t initializedPluginInstances() {
    return gInitializedCount;
}

Vst3Plugin::Vst3Plugin(const PluginEntryPoints& entryPoints)
    : entry_(entryPoints), midiInput_(std::make_unique<MidiMessageBatch>()) {
    // Stays null when the entry points carry no descriptor function; the bus helpers below then
    // answer zero or false.
    descriptor_ = entry_.descriptor != nullptr ? &entry_.descriptor() : nullptr;
    for (auto& v : midiProxyValues_) v.store(0.0f, std::memory_order_relaxed);
}

Vst3Plugin::~Vst3Plugin() {
    stopDebtTimer();
    cutMenuLink();
    if (handler3_ != nullptr) handler3_->release();
    // terminate releases the runtime and clears the flag, so this release is for an object
    // destroyed while still initialised.
    if (initialized_) runtime_.release();
}

tresult Vst3Plugin::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kNoInterface;
    void* found = nullptr;
    // The class reaches FUnknown through several bases. Answering with the IComponent pointer each
    // time keeps the object's identity the same for a host that compares FUnknown pointers.
    if (sameUid(iid, kFUnknownIid) || sameUid(iid, kIPluginBaseIid) || sameUid(iid, kIComponentIid))
        found = static_cast<IComponent*>(this);
    else if (sameUid(iid, kIAudioProcessorIid))
        found = static_cast<IAudioProcessor*>(this);
    else if (sameUid(iid, kIProcessContextRequirementsIid))
        found = static_cast<IProcessContextRequirements*>(this);
    else if (sameUid(iid, kIEditControllerIid))
        found = static_cast<IEditController*>(this);
    else if (sameUid(iid, kIMidiMappingIid) && hasEventInput())
        found = static_cast<IMidiMapping*>(this);
    else if (sameUid(iid, kINoteExpressionControllerIid) && descriptor_ != nullptr &&
             descriptor_->noteExpression)
        found = static_cast<INoteExpressionController*>(this);
    else if (sameUid(iid, kIUnitInfoIid) &&
             (programListSize() > 0 || (descriptor_ && descriptor_->groupCount > 0)))
        found = static_cast<IUnitInfo*>(this);
    *obj = found;
    // A null here also covers the optional interfaces: MIDI mapping, note expression and units are
    // refused when the descriptor offers nothing for them, so a host does not query an empty one.
    if (found == nullptr) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32_t Vst3Plugin::addRef() {
    return static_cast<uint32_t>(refCount_.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t Vst3Plugin::release() {
    // The old value is kept in a local because another thread may delete the object once this
    // reference is gone. Acquire-release ordering makes the writes of earlier releasers visible to
    // the thread that runs the destructor.
    const int32_t before = refCount_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(before - 1);
}

tresult Vst3Plugin::initialize(FUnknown* context) {
    // A repeated call succeeds without effect, so the object is counted once.
    if (initialized_) return kResultOk;
    // After a failed start the runtime is released at once and initialized_ stays false, so the
    // object is never counted and a later terminate skips the runtime.
    if (!runtime_.initialize(entry_)) {
        runtime_.release();
        return kInternalError;
    }
    // The edit ring is read by the ticks of the editor views: what the
    // editor writes while no view ticks waits there (and in the runtime's
    // overflow list) for the first tick of the next attached view.
    selectBusConfig(0, false, false);
    // Counted together with setting initialized_, once the runtime has started, so that terminate
    // takes back exactly what was added here.
    registerPluginInstance();
    initialized_ = true;
    hostThread_ = std::this_thread::get_id();
    startDebtTimer(context);
    return kResultOk;
}

// A host may terminate with the editor still open: the object is uncounted
// first (so that the window's stop hook sees the count after this call),
// its windows close (each waits until its UI context stopped and the
// binder let go of the runtime), its views stop and forget their windows,
// and only then is the runtime released.
tresult Vst3Plugin::terminate() {
    // What the host is owed goes with its handler.
    stopDebtTimer();
    owedRestart_.store(0, std::memory_order_relaxed);
    cutMenuLink();
    if (initialized_) {
        uncountPluginInstance();
        for (Vst3ViewBase* view : views_)
            if (view->isAttached()) {
                // The window is closed first because detachForTerminate makes the view forget it.
                // Nothing called in this loop may reach viewDestroyed, which erases from views_
                // and would invalidate the iteration.
                closeEditorChildWindow(view->window());
                view->detachForTerminate();
            }
        runtime_.release();
        initialized_ = false;
        // Comes last: the count is already lowered and this object's windows are closed, so the
        // platform stops here if no other object or window needs it.
        stopIdlePlatform();
    }
    handler_ = nullptr;
    return kResultOk;
}

void Vst3Plugin::cutMenuLink() {
    // Holders of the old link keep a valid object but find its runtime null, so a menu opened
    // earlier cannot reach a released runtime through it. This object goes on with a fresh link.
    menuLink_->runtime = nullptr;
    menuLink_ = std::make_shared<Vst3MenuLink>();
}

void Vst3Plugin::editorSize(int32_t& width, int32_t& height, float scale) const {
    width = height = 0;
    // Without a remembered size the result stays 0 by 0, which startingEditorSize takes as the
    // sign to use the descriptor's size.
    if (editorWidth_ <= 0 || editorHeight_ <= 0) return;
    const float s = scale > 0.0f ? scale : 1.0f;
    // The remembered size was measured at editorScale_; at that same scale it is returned as
    // stored.
    if (s == editorScale_) {
        width = editorWidth_;
        height = editorHeight_;
        return;
    }
    // Converts from the remembered scale to the requested one: a width of 900 kept at scale 1.5
    // becomes 900 * 1.0 / 1.5 = 600 at scale 1.0.
    width = static_cast<int32_t>(std::lround(double(editorWidth_) * s / editorScale_));
    height = static_cast<int32_t>(std::lround(double(editorHeight_) * s / editorScale_));
}

void Vst3Plugin::constrainEditorSize(int32_t& width, int32_t& height, float scale) const {
    // An editor that is not resizable keeps the size it was given.
    if (descriptor_ != nullptr && descriptor_->editorResizable)
        runtime_.constrainEditorSize(width, height, scale);
}

void Vst3Plugin::startingEditorSize(int32_t& width, int32_t& height, float scale, int32_t workWidth,
                                    int32_t workHeight) const {
    editorSize(width, height, scale);
    if (width <= 0 || height <= 0) {
        const float s = scale > 0.0f ? scale : 1.0f;
        // Adding 0.5 and truncating rounds halves up: a descriptor width of 333 at scale 1.5 is
        // 499.5 and becomes 500.
        width =
            descriptor_ ? static_cast<int32_t>(std::trunc(s * float(descriptor_->editorWidth) + 0.5f)) : 0;
        height =
            descriptor_ ? static_cast<int32_t>(std::trunc(s * float(descriptor_->editorHeight) + 0.5f)) : 0;
    }
    if (width <= 0 || height <= 0) return;
    constrainEditorSize(width, height, scale);
    // Off the screen the strip is out of sight: the work area wins over
    // the rule's smallest size, and the shape is kept.
    if (workWidth > 0 && workHeight > 0 && (width > workWidth || height > workHeight)) {
        // The tighter side sets one factor for both: 1600 by 1200 in a work area of 1280 by 900
        // gives min(0.8, 0.75) = 0.75, so 1200 by 900. The clamps below keep rounding from passing
        // the work area or reaching zero.
        const double fit = std::min(double(workWidth) / width, double(workHeight) / height);
        width = std::max(1, std::min(workWidth, static_cast<int32_t>(std::lround(width * fit))));
        height = std::max(1, std::min(workHeight, static_cast<int32_t>(std::lround(height * fit))));
    }
}

NativeWindow Vst3Plugin::openEditorChildWindow(NativeWindow parent, int32_t& width, int32_t& height,
                                               vst3::Linux::IRunLoop* runLoop) {
    // The editor reads the runtime's arrays: none before initialize.
    if (!initialized_ || descriptor_ == nullptr) return 0;
    int32_t workWidth = 0, workHeight = 0;
    primaryWorkArea(workWidth, workHeight);
    // Size and scale are taken from the primary monitor, and the result goes back to the caller
    // through width and height.
    startingEditorSize(width, height, primaryMonitorScale(), workWidth, workHeight);
    // The runtime's address becomes the host data that Vst3AppHost::start reads back from its UI
    // context. The window must therefore close before the runtime is released, which is the order
    // terminate keeps.
    return openHostChildWindow(parent, width, height, &runtime_, runLoop);
}

void Vst3Plugin::closeEditorChildWindow(NativeWindow window) {
    if (window) closeHostChildWindow(window);
}

NativeWindow Vst3Plugin::editorWindow() const {
    // The first attached view answers for the object; 0 means that none is attached.
    for (const Vst3ViewBase* view : views_)
        if (view->isAttached()) return view->window();
    return 0;
}

void Vst3Plugin::viewDestroyed(Vst3ViewBase* view) {
    std::erase(views_, view);
}

void Vst3Plugin::runProcessorIdle() {
    if (initialized_ && runtime_.processor() != nullptr) runtime_.processor()->idle(runtime_);
}

tresult Vst3Plugin::getControllerClassId(TUID) {
    return kResultFalse; // this object is its own controller
}

tresult Vst3Plugin::setIoMode(int32_t) {
    return kResultOk;
}

tresult Vst3Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
    return kNotImplemented;
}

// --- bus model ----------------------------------------------------------------

uint16_t Vst3Plugin::mainIn() const {
    return descriptor_ ? descriptor_->mainInputs : 0;
}
uint16_t Vst3Plugin::mainOut() const {
    return descriptor_ ? descriptor_->mainOutputs : 0;
}
uint16_t Vst3Plugin::sidechain() const {
    return descriptor_ ? descriptor_->auxInputs : 0;
}
uint16_t Vst3Plugin::extraIns() const {
    return descriptor_ ? descriptor_->extraInputBuses : 0;
}
uint16_t Vst3Plugin::auxOuts() const {
    return descriptor_ ? descriptor_->extraOutputBuses : 0;
}
bool Vst3Plugin::hasEventInput() const {
    // A plug-in without a main audio input gets an event input by default; one with audio input
    // gets it only when the descriptor asks.
    return descriptor_ != nullptr && (descriptor_->mainInputs == 0 || descriptor_->eventsWithAudioInput);
}
bool Vst3Plugin::hasMidiOutput() const {
    return descriptor_ != nullptr && descriptor_->eventOutput;
}

uint32_t Vst3Plugin::inputChannelCount(uint16_t config) const {
    if (descriptor_ == nullptr) return 0;
    // channelLayouts packs two codes into 16 bits, input in the low byte and output in the high
    // byte: 0x0201 means input code 1 and output code 2. A discrete layout has no count of its
    // own, so the descriptor's channel number is used.
    const uint8_t code = descriptor_->channelLayouts(config) & 0xFF;
    return code == kLayoutDiscrete ? descriptor_->mainInputs : channelLayoutInfo(code).channels;
}

uint32_t Vst3Plugin::outputChannelCount(uint16_t config) const {
    if (descriptor_ == nullptr) return 0;
    const uint8_t code = descriptor_->channelLayouts(config) >> 8;
    return code == kLayoutDiscrete ? descriptor_->mainOutputs : channelLayoutInfo(code).channels;
}

int32_t Vst3Plugin::getBusCount(MediaType type, BusDirection dir) {
    if (type == kAudio) {
        // The comparisons add up as 0 or 1: a main input, no sidechain and two extra buses give 1
        // + 0 + 2 = 3.
        if (dir == kInput) return (mainIn() > 0) + (sidechain() > 0) + extraIns();
        // Extra outputs exist only beside a main output; without one the count is 0.
        return mainOut() > 0 ? auxOuts() + 1 : 0;
    }
    if (type == kEvent) return dir == kInput ? (hasEventInput() ? 1 : 0) : (hasMidiOutput() ? 1 : 0);
    return 0;
}

tresult Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) {
    // The argument is a reference, so one the host left out can only be noticed by its address.
    if (absent(&bus)) return kInvalidArgument;
    int32_t channels = 0;
    BusType busType = kAux;
    uint32_t flags = 0;
    char name[32] = {};
    if (type == kEvent) {
        const bool present = dir == kInput ? hasEventInput() : hasMidiOutput();
        if (index != 0 || !present) return kInvalidArgument;
        channels = 16;
        busType = kMain;
        flags = BusInfo::kDefaultActive;
        std::snprintf(name, sizeof name, "%s", dir == kInput ? "Events" : "MIDI Out");
    } else if (type == kAudio && dir == kInput) {
        // These are 0 or 1 and double as offsets, because inputs are ordered main, sidechain,
        // extra. With both present the extras start at index 2, with neither at index 0.
        // activateBus and the arrangement calls rely on the same order.
        const int32_t hasMain = mainIn() > 0, hasSide = sidechain() > 0;
        if (index < 0) return kInvalidArgument;
        if (hasMain && index == 0) {
            channels = static_cast<int32_t>(inputChannelCount(busConfig_));
            // A configuration whose layout gives the main bus no channels has no such bus to
            // describe.
            if (channels == 0) return kInvalidArgument;
            busType = kMain;
            flags = BusInfo::kDefaultActive;
            std::snprintf(name, sizeof name, "Input");
        } else if (hasSide && index == hasMain) {
            channels = sidechain();
            // Without a main input the auxiliary bus moves to index 0 and is named as an ordinary
            // input.
            std::snprintf(name, sizeof name, "%s", hasMain ? "Sidechain" : "Audio In");
        } else if (index - hasMain - hasSide < extraIns()) {
            channels = 2;
            // Numbering starts at 2 for the first extra bus: with main and sidechain present,
            // index 2 gives 2 - 1 - 1 + 2 = 2.
            std::snprintf(name, sizeof name, "Audio In %d", index - hasMain - hasSide + 2);
        } else {
            return kInvalidArgument;
        }
    } else if (type == kAudio) {
        if (mainOut() == 0 || index < 0 || index > auxOuts()) return kInvalidArgument;
        if (index == 0) {
            channels = static_cast<int32_t>(outputChannelCount(busConfig_));
            if (channels == 0) return kInvalidArgument;
            busType = kMain;
            flags = BusInfo::kDefaultActive;
            std::snprintf(name, sizeof name, "Output");
        } else {
            channels = 2;
            // The main output counts as the first, so index 1 is named "Out 2".
            std::snprintf(name, sizeof name, "Out %d", index + 1);
        }
    } else {
        return kInvalidArgument;
    }
    // The host's structure is written only after every check has passed, so a refused call leaves
    // it untouched.
    bus.mediaType = type;
    bus.direction = dir;
    bus.channelCount = channels;
    toString128(name, bus.name);
    bus.busType = busType;
    bus.flags = flags;
    return kResultOk;
}

tresult Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32_t index, TBool state) {
    // Activation is tracked for audio inputs alone; output and event buses are accepted without
    // keeping any state.
    if (type != kAudio || dir != kInput) return kResultOk;
    const int32_t hasMain = mainIn() > 0, hasSide = sidechain() > 0;
    if (hasSide && index == hasMain) {
        sidechainActive_ = state != 0;
        return kResultOk;
    }
    // k is the extra bus's bit in the mask: with main and sidechain present, index 3 gives k = 1
    // and mask 2.
    const int32_t k = index - hasMain - hasSide;
    if (k >= 0 && k < extraIns() && index >= hasMain + hasSide) {
        if (state)
            extraInputsActive_.fetch_or(1u << k, std::memory_order_relaxed);
        else
            extraInputsActive_.fetch_and(~(1u << k), std::memory_order_relaxed);
    }
    // The main input and unknown indexes also end here, accepted with nothing stored.
    return kResultOk;
}

// Hosts call this from their audio thread too, so it only resets what the
// stream holds: the prepare, with its allocations and its settling of the
// circuits, happened in setupProcessing (or setBusArrangements) on the
// host's main thread.
tresult Vst3Plugin::setActive(TBool state) {
    if (state && initialized_) runtime_.resetStream();
    // The reset silences every voice: what zero-length blocks carried goes.
    carried_ = 0;
    // Runs on activation and deactivation alike, so no pending message or note id is carried into
    // the next run.
    midiInput_->clear();
    noteIds_.clear();
    return kResultOk;
}

// --- arrangements and setup ---------------------------------------------------

void Vst3Plugin::selectBusConfig(uint16_t index, bool inputVariant, bool outputVariant) {
    // Stores the choice and rebuilds both channel maps, but does not prepare the stream; that is
    // left to the callers, since initialize selects a configuration before any setup has arrived.
    busConfig_ = index;
    inputVariant_ = inputVariant;
    outputVariant_ = outputVariant;
    const uint16_t codes = descriptor_ ? descriptor_->channelLayouts(index) : 0;
    channelOrderFor(codes & 0xFF, inputChannelCount(index), inputVariant, inputMap_);
    channelOrderFor(codes >> 8, outputChannelCount(index), outputVariant, outputMap_);
}

tresult Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                       SpeakerArrangement* outputs, int32_t numOuts) {
    const int32_t in = mainIn() > 0, sc = sidechain() > 0, out = mainOut() > 0;
    // The main buses are required and the ones after them may be left out from the end: with a
    // main input, a sidechain and two extras, numIns may be 1 to 4.
    if (numIns < in || numIns > in + sc + extraIns() || numOuts < out || numOuts > (out ? auxOuts() + 1 : 0))
        return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
    const uint16_t configs = descriptor_->busConfigCount > 0 ? descriptor_->busConfigCount : 1;
    int32_t found = -1;
    bool inVariant = false, outVariant = false;
    // The first matching configuration wins, so the descriptor's order is an order of preference.
    // A side without a main bus is not compared and cannot rule a configuration out.
    for (uint16_t i = 0; i < configs && found < 0; ++i) {
        const uint16_t codes = descriptor_->channelLayouts(i);
        if (in && !matchesArrangement(inputs[0], codes & 0xFF, mainIn(), inVariant)) continue;
        if (out && !matchesArrangement(outputs[0], codes >> 8, mainOut(), outVariant)) continue;
        found = i;
    }
    if (found < 0) return kResultFalse;
    // The sidechain and extra buses have one fixed arrangement each; they are checked against it
    // and play no part in choosing the configuration.
    if (sc && numIns > in && inputs[in] != speakerArrangementForCount(sidechain())) return kResultFalse;
    for (int32_t i = in + sc; i < numIns; ++i)
        if (inputs[i] != kStereo) return kResultFalse;
    for (int32_t i = 1; i < numOuts; ++i)
        if (outputs[i] != kStereo) return kResultFalse;
    // Nothing is changed before this point, so a refused proposal leaves the current arrangement
    // in force. When only a variant differs, the new channel maps are enough and the stream is not
    // prepared again.
    selectBusConfig(static_cast<uint16_t>(found), inVariant, outVariant);
    // A new arrangement after setupProcessing is prepared here, on the
    // host's main thread, never in the activation.
    if (setupReceived_ && busConfig_ != preparedBusConfig_ && !prepareStreamFromSetup()) return kOutOfMemory;
    return kResultOk;
}

tresult Vst3Plugin::getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) {
    if (absent(&arr)) return kInvalidArgument;
    const int32_t in = mainIn() > 0, sc = sidechain() > 0;
    if (dir == kInput && sc && index == in) {
        arr = speakerArrangementForCount(sidechain());
        return kResultOk;
    }
    if (dir == kInput && index >= in + sc && index < in + sc + extraIns()) {
        arr = kStereo;
        return kResultOk;
    }
    // Extra outputs are stereo in every configuration, matching what setBusArrangements accepts.
    if (dir != kInput && index >= 1) {
        if (index > auxOuts()) return kInvalidArgument;
        arr = kStereo;
        return kResultOk;
    }
    if (index != 0 || descriptor_ == nullptr) return kInvalidArgument;
    const uint16_t codes = descriptor_->channelLayouts(busConfig_);
    const bool input = dir == kInput;
    const uint8_t code = input ? (codes & 0xFF) : (codes >> 8);
    if (code == 0) return kInvalidArgument;
    // The stored variant flag is passed along so that the host reads back the speaker variant
    // settled in setBusArrangements.
    arr = speakerArrangementFor(code, input ? mainIn() : mainOut(), input ? inputVariant_ : outputVariant_);
    return kResultOk;
}

tresult Vst3Plugin::canProcessSampleSize(int32_t size) {
    if (size == kSample32) return kResultOk;
    if (size == kSample64) {
        Processor* p = runtime_.processor();
        // Double precision depends on the processor, so without one only 32-bit samples are
        // accepted.
        return p != nullptr && p->supportsDoublePrecision() ? kResultOk : kResultFalse;
    }
    return kResultFalse;
}

uint32_t Vst3Plugin::getLatencySamples() {
    Processor* p = runtime_.processor();
    return p != nullptr ? p->latencySamples() : 0;
}

uint32_t Vst3Plugin::getTailSamples() {
    Processor* p = runtime_.processor();
    if (p == nullptr) return 0;
    const uint64_t t = hostTailSamples(p->tailSeconds(), runtime_.streamSetup().sampleRate);
    // A tail too long for 32 bits is reported as UINT32_MAX, which VST 3 defines as an infinite
    // tail, instead of wrapping round to a short one.
    return t > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(t);
}

uint32_t Vst3Plugin::getProcessContextRequirements() {
    using R = IProcessContextRequirements;
    // A host may leave out context fields that are not requested here, so code that starts to read
    // another field must add its flag.
    return R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic | R::kNeedCycleMusic | R::kNeedTempo |
           R::kNeedTimeSignature | R::kNeedTransportState;
}

tresult Vst3Plugin::setupProcessing(ProcessSetup& setup) {
    if (absent(&setup)) return kInvalidArgument;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultOk) return kResultFalse;
    // The negated comparison also refuses NaN, for which sampleRate > 0.0 is false, and isfinite
    // refuses infinity. A maximum block of 0 is allowed.
    if (setup.maxSamplesPerBlock < 0 || !(setup.sampleRate > 0.0) || !std::isfinite(setup.sampleRate))
        return kInvalidArgument;
    // Kept so that setBusArrangements can prepare the stream again for a new configuration without
    // another call from the host.
    setup_ = setup;
    setupReceived_ = true;
    return prepareStreamFromSetup() ? kResultOk : kOutOfMemory;
}

bool Vst3Plugin::prepareStreamFromSetup() {
    StreamSetup s;
    s.sampleRate = setup_.sampleRate;
    // setupProcessing has refused negative block sizes, so the cast keeps the value.
    s.maxBlock = static_cast<uint32_t>(setup_.maxSamplesPerBlock);
    s.mainInputs = static_cast<uint16_t>(inputChannelCount(busConfig_));
    s.mainOutputs = static_cast<uint16_t>(outputChannelCount(busConfig_));
    s.extraOutputBuses = auxOuts();
    s.auxInputs = sidechain();
    s.doublePrecision = setup_.symbolicSampleSize == kSample64 ? 1 : 0;
    const uint16_t codes = descriptor_ ? descriptor_->channelLayouts(busConfig_) : 0;
    s.inputLayout = codes & 0xFF;
    s.outputLayout = codes >> 8;
    runtime_.prepareStream(s);
    // setBusArrangements compares against this to tell whether a new choice needs another prepare.
    preparedBusConfig_ = busConfig_;
    // The old buffer is freed before the new one is requested, so the two never exist together,
    // and none is kept without extra outputs.
    auxScratch_.reset();
    if (auxOuts() > 0) {
        // Room for two channels of the largest block: 512 samples need 1024 doubles. The minimum
        // of 1 keeps the buffer non-empty for a maximum block of 0, and a failed allocation comes
        // back as null, which the callers report as kOutOfMemory.
        auxScratch_.reset(new (std::nothrow) double[2 * std::max<size_t>(s.maxBlock, 1)]);
        if (!auxScratch_) return false;
    }
    return true;
}

tresult Vst3Plugin::setProcessing(TBool) {
    // Nothing to do at this switch: the stream is reset in setActive.
    return kResultOk;
}

// Pays the host nothing on its way in (see payOnHostEntry): a host may
// hand it over just before setState.
tresult Vst3Plugin::setComponentState(IBStream*) {
    return kResultOk; // the component's state is this object's state already
}

} // namespace qva

#pragma once
// The one object a VST3 host gets for each instance: component, audio
// processor and edit controller at once, with process-context requirements,
// MIDI mapping, unit information and note expression. The embedded runtime
// does the instrument's work; this object translates.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/plugin_runtime.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/events.h"
#include "vst3/abi/gui.h"
#include "vst3/abi/midi_mapping.h"
#include "vst3/abi/note_expression.h"
#include "vst3/abi/parameter_changes.h"
#include "vst3/abi/processing.h"
#include "vst3/abi/units.h"
#include "vst3/host_window.h"
#include "vst3/note_id_table.h"

namespace qva {

inline constexpr uint32_t kProgramParamId = 0x3FFFFFFF;
inline constexpr uint32_t kMidiProxyParamBase = 0x40000000;
inline constexpr uint32_t kMidiProxyCount = 130;
// The period of the host-thread ticks: the editor view's and the debt timer's.
inline constexpr uint64_t kHostTickMilliseconds = 33;

// The process-wide count of initialised objects (host main thread only).
int32_t initializedPluginInstances();

class Vst3ViewBase;

// The link of the host menus' targets to their object's runtime; cut when
// the object terminates or goes, so that a menu the host still holds does
// nothing then.
struct Vst3MenuLink {
    PluginRuntime* runtime = nullptr;
};

// The target of one host menu: it carries the parameter of its own menu
// and lives while the host holds it (counted, freed at the last release).
class Vst3ParamMenuTarget final : public vst3::IContextMenuTarget {
public:
    Vst3ParamMenuTarget(std::shared_ptr<Vst3MenuLink> link, int32_t parameter)
        : link_(std::move(link)), parameter_(parameter) {}
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;
    // Hands the command with this menu's parameter to the runtime's
    // mailbox; kResultOk in every case.
    vst3::tresult executeMenuItem(int32_t tag) override;
    int32_t parameter() const { return parameter_; }

private:
    ~Vst3ParamMenuTarget() = default;
    std::shared_ptr<Vst3MenuLink> link_;
    int32_t parameter_;
    std::atomic<int32_t> refs_{1};
};

class Vst3Plugin;

// The timer on the host context's run loop that pays the host's debts.
class Vst3DebtTimer final : public vst3::Linux::ITimerHandler {
public:
    explicit Vst3DebtTimer(Vst3Plugin* plugin) : plugin_(plugin) {}
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override { return 1; } // lives and dies with its object
    uint32_t release() override { return 1; }
    void onTimer() override;

private:
    Vst3Plugin* plugin_;
};

class Vst3Plugin final : public vst3::IComponent,
                         public vst3::IAudioProcessor,
                         public vst3::IProcessContextRequirements,
                         public vst3::IEditController,
                         public vst3::IMidiMapping,
                         public vst3::IUnitInfo,
                         public vst3::INoteExpressionController {
public:
    static constexpr uint32_t kMaxEvents = 2048;
    static constexpr uint32_t kChunk = 4096;
    // A stream holds at most the runtime's largest state, so that whatever
    // setState takes getState can give back.
    static constexpr int64_t kMaxStateBytes = int64_t(PluginRuntime::kMaxStateBytes);

    explicit Vst3Plugin(const PluginEntryPoints& entryPoints);
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    // FUnknown
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;
    // IPluginBase (component and controller alike)
    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;
    // IComponent
    vst3::tresult getControllerClassId(vst3::TUID classId) override;
    vst3::tresult setIoMode(int32_t mode) override;
    int32_t getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                             vst3::BusInfo& bus) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool state) override;
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;
    // IAudioProcessor
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                     vst3::SpeakerArrangement* outputs, int32_t numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection dir, int32_t index,
                                    vst3::SpeakerArrangement& arr) override;
    vst3::tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t getLatencySamples() override;
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult setProcessing(vst3::TBool state) override;
    vst3::tresult process(vst3::ProcessData& data) override;
    uint32_t getTailSamples() override;
    // IProcessContextRequirements
    uint32_t getProcessContextRequirements() override;
    // IEditController
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    int32_t getParameterCount() override;
    vst3::tresult getParameterInfo(int32_t paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                        vst3::String128 string) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                        vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override;
    // IMidiMapping
    vst3::tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel, vst3::CtrlNumber number,
                                              vst3::ParamID& id) override;
    // IUnitInfo
    int32_t getUnitCount() override;
    vst3::tresult getUnitInfo(int32_t unitIndex, vst3::UnitInfo& info) override;
    int32_t getProgramListCount() override;
    vst3::tresult getProgramListInfo(int32_t listIndex, vst3::ProgramListInfo& info) override;
    vst3::tresult getProgramName(vst3::ProgramListID listId, int32_t programIndex,
                                 vst3::String128 name) override;
    vst3::tresult getProgramInfo(vst3::ProgramListID listId, int32_t programIndex, vst3::CString attributeId,
                                 vst3::String128 attributeValue) override;
    vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId, int32_t programIndex) override;
    vst3::tresult getProgramPitchName(vst3::ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                      vst3::String128 name) override;
    vst3::UnitID getSelectedUnit() override;
    vst3::tresult selectUnit(vst3::UnitID unitId) override;
    vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, int32_t busIndex,
                               int32_t channel, vst3::UnitID& unitId) override;
    vst3::tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                     vst3::IBStream* data) override;
    // INoteExpressionController
    int32_t getNoteExpressionCount(int32_t busIndex, int16_t channel) override;
    vst3::tresult getNoteExpressionInfo(int32_t busIndex, int16_t channel, int32_t index,
                                        vst3::NoteExpressionTypeInfo& info) override;
    vst3::tresult getNoteExpressionStringByValue(int32_t busIndex, int16_t channel,
                                                 vst3::NoteExpressionTypeID id,
                                                 vst3::NoteExpressionValue valueNormalized,
                                                 vst3::String128 string) override;
    vst3::tresult getNoteExpressionValueByString(int32_t busIndex, int16_t channel,
                                                 vst3::NoteExpressionTypeID id, const vst3::TChar* string,
                                                 vst3::NoteExpressionValue& valueNormalized) override;

    // Delivers the editor's gestures from the runtime's ring to the host's
    // handler, in record order; without a handler nothing is consumed. One
    // call takes at most a ring's worth; the rest waits for the next tick.
    void flushHostNotifications();
    // What a host call changed is told to the host only after that call: a
    // host may hold its own locks around its calls into this object and
    // take them again in its handler. A call raises the restart reasons it
    // owes (merged) and returns; they are paid in one restartComponent on
    // the host's UI thread at a moment this object owns: a view's tick, the
    // timer on the host context's run loop, or, with neither, the start of
    // the host's next call on its UI thread (but for a conversion or text
    // of a value, or a state on its way in).
    void oweHostRestart(int32_t flags);
    // The same from the audio thread, which does not read the handler: the
    // debt is paid only while there is one.
    void oweHostRestartFromAudio(int32_t flags) { owedRestart_.fetch_or(flags, std::memory_order_acq_rel); }
    void payHostDebts();
    int32_t owedHostRestart() const { return owedRestart_.load(std::memory_order_relaxed); }
    // A parameter menu the editor asked for, in the host's own menu (or
    // handed back to the editor when the host makes none); true when the
    // host's menu popped up.
    bool showHostContextMenu(vst3::IPlugView* view, float scale);
    void runProcessorIdle();

    // The editor's window (views, host UI thread). The size is the last
    // one a view took, kept with the scale of the screen then; it outlives
    // the views, and a later view starts at it at the scale of its time.
    NativeWindow openEditorChildWindow(NativeWindow parent, int32_t& width, int32_t& height,
                                       vst3::Linux::IRunLoop* runLoop);
    void closeEditorChildWindow(NativeWindow window);
    // The last size at the given scale; 0 x 0 when no view took one yet.
    void editorSize(int32_t& width, int32_t& height, float scale) const;
    void setEditorSize(int32_t width, int32_t height, float scale) {
        editorWidth_ = width;
        editorHeight_ = height;
        editorScale_ = scale > 0.0f ? scale : 1.0f;
    }
    // The size a view starts at: the last size (else the descriptor's
    // default) at the scale given, by the editor's size rule, then within
    // the monitor's work area (a work area of 0 x 0: none known).
    void startingEditorSize(int32_t& width, int32_t& height, float scale, int32_t workWidth,
                            int32_t workHeight) const;
    // The size rule applied to a size at a scale, in place.
    void constrainEditorSize(int32_t& width, int32_t& height, float scale) const;
    // The window of the first attached view, or 0.
    NativeWindow editorWindow() const;
    void viewCreated(Vst3ViewBase* view) { views_.push_back(view); }
    void viewDestroyed(Vst3ViewBase* view);

    PluginRuntime& runtime() { return runtime_; }
    bool initialized() const { return initialized_; }
    uint16_t programListSize() const;
    float midiProxyValue(uint32_t k) const { return midiProxyValues_[k].load(std::memory_order_relaxed); }
    const uint8_t* outputChannelMap() const { return outputMap_; }
    const uint8_t* inputChannelMap() const { return inputMap_; }
    uint16_t busConfig() const { return busConfig_; }
    uint32_t carriedEventCount() const { return carried_; }

private:
    ~Vst3Plugin();

    // Bus model.
    uint16_t mainIn() const;
    uint16_t mainOut() const;
    uint16_t sidechain() const;
    uint16_t extraIns() const;
    uint16_t auxOuts() const;
    bool hasEventInput() const;
    bool hasMidiOutput() const;
    uint32_t inputChannelCount(uint16_t config) const;
    uint32_t outputChannelCount(uint16_t config) const;
    void selectBusConfig(uint16_t index, bool inputVariant, bool outputVariant);
    bool prepareStreamFromSetup();

    // Block processing.
    void applyParameterChanges(vst3::ProcessData& data);
    void collectEvents(vst3::IEventList* list);
    void appendSysEx(uint32_t offset, const uint8_t* bytes, uint32_t length);
    bool appendRecord(const EventRecord& record);
    void carryEvents();
    template <typename T> bool processBlock(vst3::ProcessData& data, const TransportInfo& transport);
    void sendOutputEvents(vst3::IEventList* out);

    // Controller helpers.
    // The host's debts are paid here when nothing of ours ticks.
    void payOnHostEntry();
    bool hasOwnTick() const;
    void startDebtTimer(vst3::FUnknown* context);
    void stopDebtTimer();
    int32_t programIndexOf(double normalized) const;
    bool isProxy(vst3::ParamID id) const;
    void cutMenuLink();

    std::atomic<int32_t> refCount_{1};
    PluginRuntime runtime_;
    PluginEntryPoints entry_;
    const PluginDescriptor* descriptor_ = nullptr;
    vst3::IComponentHandler* handler_ = nullptr;
    vst3::IComponentHandler3* handler3_ = nullptr;
    bool initialized_ = false;
    std::atomic<float> midiProxyValues_[kMidiProxyCount];
    std::unique_ptr<double[]> auxScratch_;
    std::unique_ptr<MidiMessageBatch> midiInput_;
    NoteIdTable noteIds_;
    EventRecord events_[kMaxEvents];
    uint32_t eventCount_ = 0;
    uint32_t carried_ = 0; // records of zero-length blocks waiting at the list's start
    bool sidechainActive_ = false;
    std::atomic<uint32_t> extraInputsActive_{0};
    uint16_t busConfig_ = 0;
    uint16_t preparedBusConfig_ = 0;
    vst3::ProcessSetup setup_{};
    bool setupReceived_ = false;
    bool inputVariant_ = false;
    bool outputVariant_ = false;
    uint8_t inputMap_[16] = {};
    uint8_t outputMap_[16] = {};
    std::shared_ptr<Vst3MenuLink> menuLink_ = std::make_shared<Vst3MenuLink>();
    std::vector<Vst3ViewBase*> views_;
    int32_t editorWidth_ = 0, editorHeight_ = 0;
    float editorScale_ = 1.0f;
    // The state the host gave last when setState refused it (a newer
    // version's, say), and this version's state then: until the sound
    // changes getState gives the host that state back, so that saving the
    // project does not replace it (host thread only).
    std::vector<uint8_t> refusedState_;
    std::vector<uint8_t> stateAtRefusal_;
    // The state this version would write now, the editor's size with it.
    vst3::tresult currentState(std::vector<uint8_t>& out);
    std::atomic<int32_t> owedRestart_{0};
    vst3::Linux::IRunLoop* contextLoop_ = nullptr; // one reference while the debt timer runs
    Vst3DebtTimer debtTimer_{this};
    std::thread::id hostThread_; // the thread that initialised: the host's UI thread
};

} // namespace qva

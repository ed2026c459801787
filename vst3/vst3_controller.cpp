// The edit controller: the parameters the host sees, their conversions and
// texts, host values, the component handler and the editor's gestures.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "instrument_ui/editor.h"
#include "vst3/host_args.h"
#include "vst3/text16.h"
#include "vst3/vst3_plugin.h"
#include "vst3/vst3_view.h"

namespace qva {

using namespace vst3;

namespace {

// Translates the flags one by one, because the table's bits and the host's are separate sets. A
// row flag without a line here does not reach the host.
int32_t reportedFlags(uint32_t rowFlags) {
    int32_t f = 0;
    if (rowFlags & kParamAutomatable) f |= ParameterInfo::kCanAutomate;
    if (rowFlags & kParamBypass) f |= ParameterInfo::kIsBypass;
    if (rowFlags & kParamHidden) f |= ParameterInfo::kIsHidden;
    return f;
}

} // namespace

// The subtraction is unsigned, so an id below the base wraps to a huge number and a single
// comparison checks both ends of the range.
bool Vst3Plugin::isProxy(ParamID id) const {
    return hasEventInput() && id - kMidiProxyParamBase < kMidiProxyCount;
}

// The index order is the descriptor's parameters, then the MIDI proxies if there is an event
// input, then the program parameter if there are programs. getParameterInfo relies on the same
// order, so change both together. With 10 parameters, 130 proxies and some programs, the indexes
// are 0 to 9, 10 to 139 and 140.
int32_t Vst3Plugin::getParameterCount() {
    payOnHostEntry();
    if (descriptor_ == nullptr) return 0;
    return descriptor_->parameterCount + (hasEventInput() ? int32_t(kMidiProxyCount) : 0) +
           (descriptor_->programCount > 0 ? 1 : 0);
}

tresult Vst3Plugin::getParameterInfo(int32_t index, ParameterInfo& info) {
    payOnHostEntry();
    if (descriptor_ == nullptr || absent(&info)) return kInvalidArgument;
    const int32_t p = descriptor_->parameterCount;
    const int32_t n = descriptor_->programCount;
    if (n > 0 && index == getParameterCount() - 1) {
        info.id = kProgramParamId;
        toString128("Program", info.title);
        toString128("Program", info.shortTitle);
        toString128("", info.units);
        // A step count is one less than the number of values, so 16 programs give 15. A single
        // program would give 0, which VST3 reads as a continuous parameter, so it reports 1.
        info.stepCount = n == 1 ? 1 : n - 1;
        info.defaultNormalizedValue = 0.0;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
        return kResultOk;
    }
    if (hasEventInput() && index >= p && index < p + int32_t(kMidiProxyCount)) {
        const int32_t k = index - p;
        char title[32];
        if (k == 129)
            std::snprintf(title, sizeof title, "MIDI Pitch Bend");
        else if (k == 128)
            std::snprintf(title, sizeof title, "MIDI Aftertouch");
        else
            std::snprintf(title, sizeof title, "MIDI CC %d", k);
        info.id = kMidiProxyParamBase + static_cast<uint32_t>(k);
        toString128(title, info.title);
        toString128(title, info.shortTitle);
        toString128("", info.units);
        info.stepCount = 0;
        // Controller 129 is the pitch bend, which rests at its centre; the others rest at zero.
        info.defaultNormalizedValue = k == 129 ? 0.5 : 0.0;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kIsHidden;
        return kResultOk;
    }
    // Proxies and the program parameter have been answered by now, so whatever remains must be a
    // row of the descriptor's own table.
    if (index < 0 || index >= p || descriptor_->parameters == nullptr) return kInvalidArgument;
    const ParameterRow& r = descriptor_->parameters[index];
    info.id = r.id;
    toString128(r.name, info.title);
    toString128(r.name, info.shortTitle);
    toString128(r.unit, info.units);
    info.stepCount = r.steps;
    info.defaultNormalizedValue = toNormalizedRow(r, r.defaultValue);
    info.unitId = kRootUnitId;
    if (descriptor_->parameterGroups != nullptr) {
        // Group numbers count from 1, and 0 means no group: group 2 is groups[1]. A number past
        // the last group leaves the parameter in the root unit.
        const uint16_t g = descriptor_->parameterGroups[index];
        if (g != 0 && g - 1 < descriptor_->groupCount) info.unitId = descriptor_->groups[g - 1].id;
    }
    info.flags = reportedFlags(r.flags);
    return kResultOk;
}

tresult Vst3Plugin::getParamStringByValue(ParamID id, ParamValue v, String128 string) {
    if (string == nullptr) return kInvalidArgument;
    // Program names come from the descriptor alone, so they can be read before initialization.
    // Other texts need the runtime's table and are refused until then.
    if (id == kProgramParamId && descriptor_ && descriptor_->programCount > 0) {
        toString128(descriptor_->programs[programIndexOf(v)].name, string);
        return kResultOk;
    }
    if (!initialized_) return kInvalidArgument;
    const ParameterTable& table = runtime_.parameters();
    const int32_t i = table.indexOfId(id);
    if (i < 0) return kInvalidArgument;
    char text[128];
    table.formatValue(static_cast<uint32_t>(i), table.fromNormalized(i, static_cast<float>(v)), text,
                      sizeof text);
    toString128(text, string);
    return kResultOk;
}

tresult Vst3Plugin::getParamValueByString(ParamID id, TChar* string, ParamValue& v) {
    if (string == nullptr || absent(&v)) return kInvalidArgument;
    char text[kString128Utf8Size];
    fromString128(string, text, sizeof text);
    const int32_t n = descriptor_ ? descriptor_->programCount : 0;
    if (id == kProgramParamId && n > 0) {
        for (int32_t i = 0; i < n; ++i) {
            const char* name = descriptor_->programs[i].name;
            if (name != nullptr && std::strcmp(name, text) == 0) {
                // Spreads the indexes evenly over 0 to 1: of 16 programs, index 3 is 3 / 15 = 0.2.
                // A single program has no span to divide by and gets 0. When two programs share a
                // name, the first one wins.
                v = n < 2 ? 0.0 : double(i) / (n - 1);
                return kResultOk;
            }
        }
        return kResultFalse;
    }
    if (!initialized_) return kInvalidArgument;
    const ParameterTable& table = runtime_.parameters();
    const int32_t i = table.indexOfId(id);
    if (i < 0) return kInvalidArgument;
    float plain = 0.0f;
    // A text that does not parse leaves v as it was; the parameter itself exists, so the answer is
    // kResultFalse and not a bad argument.
    if (!table.parseValue(static_cast<uint32_t>(i), text, plain)) return kResultFalse;
    v = table.toNormalized(static_cast<uint32_t>(i), plain);
    return kResultOk;
}

ParamValue Vst3Plugin::normalizedParamToPlain(ParamID id, ParamValue v) {
    if (id == kProgramParamId && descriptor_ && descriptor_->programCount > 0) return programIndexOf(v);
    if (!initialized_) return 0.0;
    const ParameterTable& table = runtime_.parameters();
    const int32_t i = table.indexOfId(id);
    return i < 0 ? 0.0 : double(table.fromNormalized(static_cast<uint32_t>(i), static_cast<float>(v)));
}

ParamValue Vst3Plugin::plainParamToNormalized(ParamID id, ParamValue plain) {
    const int32_t n = descriptor_ ? descriptor_->programCount : 0;
    if (id == kProgramParamId && n > 0) {
        if (n < 2) return 0.0;
        // Scales the program number to 0 to 1, lets programIndexOf pick the program as it does for
        // host values, and scales that back. The result is thus the exact value of one program.
        return double(programIndexOf(plain / (n - 1))) / (n - 1);
    }
    if (!initialized_) return 0.0;
    const ParameterTable& table = runtime_.parameters();
    const int32_t i = table.indexOfId(id);
    return i < 0 ? 0.0 : double(table.toNormalized(static_cast<uint32_t>(i), static_cast<float>(plain)));
}

ParamValue Vst3Plugin::getParamNormalized(ParamID id) {
    payOnHostEntry();
    // Relaxed order is enough, as each proxy value stands alone and publishes no other data.
    if (isProxy(id)) return midiProxyValues_[id - kMidiProxyParamBase].load(std::memory_order_relaxed);
    const int32_t n = descriptor_ ? descriptor_->programCount : 0;
    if (id == kProgramParamId && n > 0) {
        const int32_t p = runtime_.currentProgram();
        // Reports 0 while no valid program is current, and also for a single program, where n - 1
        // would divide by zero.
        return p < 0 || p >= n || n < 2 ? 0.0 : double(p) / (n - 1);
    }
    if (!initialized_) return 0.0;
    const ParameterTable& table = runtime_.parameters();
    const int32_t i = table.indexOfId(id);
    return i < 0 ? 0.0 : double(table.toNormalized(static_cast<uint32_t>(i), table.plain(i)));
}

tresult Vst3Plugin::setParamNormalized(ParamID id, ParamValue v) {
    payOnHostEntry();
    // Proxies come before the initialization check because their values live in this object, not
    // in the runtime. Storing one changes no parameter and owes the host nothing.
    if (isProxy(id)) {
        midiProxyValues_[id - kMidiProxyParamBase].store(static_cast<float>(v), std::memory_order_relaxed);
        return kResultOk;
    }
    if (!initialized_) return kInvalidArgument;
    if (id == kProgramParamId && descriptor_->programCount > 0) {
        const int32_t program = programIndexOf(v);
        // A host may send the value it already has. Selecting the same program again could replace
        // values edited since, so it is accepted without effect.
        if (program == runtime_.currentProgram()) return kResultOk;
        runtime_.selectProgramFromHost(program);
        // A new program can change many parameters, so the host has to read them all again. This
        // only notes the debt: calling restartComponent here would re-enter the host in the middle
        // of its own call.
        oweHostRestart(kParamValuesChanged);
        return kResultOk;
    }
    const int32_t i = runtime_.parameters().indexOfId(id);
    if (i < 0) return kInvalidArgument;
    if (runtime_.applyHostValue(static_cast<uint32_t>(i), static_cast<float>(v)))
        oweHostRestart(kParamValuesChanged);
    return kResultOk;
}

tresult Vst3Plugin::setComponentHandler(IComponentHandler* handler) {
    payOnHostEntry();
    // Kept without a reference of its own, so the host has to pass null or another handler before
    // it destroys this one. handler3_ differs: queryInterface returns it with a reference, which
    // is released above all when the handler changes.
    handler_ = handler;
    if (handler3_ != nullptr) {
        handler3_->release();
        handler3_ = nullptr;
    }
    if (handler != nullptr) {
        void* obj = nullptr;
        if (handler->queryInterface(reinterpret_cast<const char*>(kIComponentHandler3Iid.bytes), &obj) ==
                kResultOk &&
            obj != nullptr)
            handler3_ = static_cast<IComponentHandler3*>(obj);
    }
    // The runtime learns whether the host can build context menus, which only the handler's third
    // interface can do.
    runtime_.setHostContextMenu(handler3_ != nullptr);
    // Menu targets reach the runtime through this shared link instead of the plug-in, since a host
    // may keep a target longer than the menu it came from.
    menuLink_->runtime = &runtime_;
    return kResultOk;
}

// Only the name "editor", in these letters, gives a view.
IPlugView* Vst3Plugin::createView(FIDString name) {
    payOnHostEntry();
    if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
    return new Vst3ViewX11(this);
}

// Flags gather until they are paid, so ten changes between two ticks cost the host one restart.
// Without a handler there is nobody to tell, and nothing is noted.
void Vst3Plugin::oweHostRestart(int32_t flags) {
    if (handler_ != nullptr) owedRestart_.fetch_or(flags, std::memory_order_acq_rel);
}

// Taken before the host hears of it: a change the host makes from inside
// its restartComponent is owed again, not lost.
void Vst3Plugin::payHostDebts() {
    const int32_t flags = owedRestart_.exchange(0, std::memory_order_acq_rel);
    if (flags != 0 && handler_ != nullptr) handler_->restartComponent(flags);
}

// True when a timer will pay the debts: the one on the context's run loop, or that of any open
// view. payOnHostEntry then stays out of the way.
bool Vst3Plugin::hasOwnTick() const {
    if (contextLoop_ != nullptr) return true;
    for (const Vst3ViewBase* view : views_)
        if (view->timerRunning()) return true;
    return false;
}

// The last resort of a host that gives this object no tick: the host's
// next call on its UI thread pays, before its own work. The conversions
// and texts of a value the host passes in do not pay: a host calls them
// while it applies values of its own (a project's, one by one, between
// its program and its state), and a restart inside would show it values
// it is about to replace, which it would take for this object's edits.
// Nor does a state on its way in: it replaces every value, and the host
// is told after it.
void Vst3Plugin::payOnHostEntry() {
    // The common case of no debt costs one relaxed load. On any other thread the debt stays noted
    // for a later call or tick, as restartComponent belongs to the host's UI thread.
    if (owedRestart_.load(std::memory_order_relaxed) == 0 || std::this_thread::get_id() != hostThread_)
        return;
    if (!hasOwnTick()) payHostDebts();
}

// Asks the host context for a run loop, which not every host offers. Without one, debts are paid
// by a view's timer or by payOnHostEntry.
void Vst3Plugin::startDebtTimer(FUnknown* context) {
    void* obj = nullptr;
    if (context == nullptr ||
        context->queryInterface(reinterpret_cast<const char*>(Linux::kIRunLoopIid.bytes), &obj) !=
            kResultOk ||
        obj == nullptr)
        return;
    auto* loop = static_cast<Linux::IRunLoop*>(obj);
    // queryInterface returned the loop with a reference. It is kept while the timer is registered,
    // for stopDebtTimer to release, and given back at once if registration fails.
    if (loop->registerTimer(&debtTimer_, kHostTickMilliseconds) == kResultOk)
        contextLoop_ = loop;
    else
        loop->release();
}

void Vst3Plugin::stopDebtTimer() {
    if (contextLoop_ == nullptr) return;
    // Unregisters while the loop is still held, then lets it go. Clearing the pointer makes a
    // second call harmless and tells hasOwnTick that this timer is gone.
    contextLoop_->unregisterTimer(&debtTimer_);
    contextLoop_->release();
    contextLoop_ = nullptr;
}

tresult Vst3DebtTimer::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kNoInterface;
    if (sameUid(iid, kFUnknownIid) || sameUid(iid, Linux::kITimerHandlerIid)) {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void Vst3DebtTimer::onTimer() {
    plugin_->payHostDebts();
}

// Passes the editor's gestures to the host in the order they were queued, in batches of up to 64.
// The order matters because a host expects each performEdit between its beginEdit and endEdit.
void Vst3Plugin::flushHostNotifications() {
    if (handler_ == nullptr || !initialized_) return;
    const ParameterTable& table = runtime_.parameters();
    HostEditRecord records[64];
    // At most one ring's worth per call: the editor refills the ring while
    // this reads it, and a host tick must return however fast it does.
    for (uint32_t budget = PluginRuntime::kHostRingSize; budget > 0;) {
        const uint32_t taken = runtime_.readHostEdits(records, std::min<uint32_t>(64, budget));
        budget -= taken;
        for (uint32_t k = 0; k < taken; ++k) {
            const HostEditRecord& r = records[k];
            // The index comes from a record and is used to look up a row, so one outside the table
            // is dropped first.
            if (r.index >= table.count()) continue;
            const ParamID id = table.row(r.index).id;
            if (r.kind == kHostEditBegin)
                handler_->beginEdit(id);
            else if (r.kind == kHostEditPerform)
                handler_->performEdit(id, table.toNormalized(r.index, r.value));
            else if (r.kind == kHostEditEnd)
                handler_->endEdit(id);
        }
        // A short batch means that the ring ran empty or the budget is spent. Records queued after
        // this wait for the next tick.
        if (taken < 64) break;
    }
}

} // namespace qva

namespace qva {

tresult Vst3ParamMenuTarget::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kNoInterface;
    if (sameUid(iid, kFUnknownIid) || sameUid(iid, kIContextMenuTargetIid)) {
        *obj = static_cast<IContextMenuTarget*>(this);
        // This target is counted, unlike the debt timer, so each pointer handed out carries a
        // reference that its holder must release.
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t Vst3ParamMenuTarget::addRef() {
    return uint32_t(refs_.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t Vst3ParamMenuTarget::release() {
    // The decrement is acquire-release so that the thread that deletes the target sees what other
    // holders wrote before they let go. The count is copied to a local because the members are
    // gone after the delete.
    const int32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return uint32_t(left);
}

tresult Vst3ParamMenuTarget::executeMenuItem(int32_t tag) {
    // The command is only posted to the runtime. A null link means that there is no runtime left
    // to take it, and the choice is dropped.
    if (link_->runtime != nullptr) link_->runtime->postMenuCommand(parameter_, tag);
    return kResultOk;
}

namespace {

int32_t hostItemFlags(uint32_t flags) {
    int32_t out = 0;
    if (flags & kEditorMenuSeparator) out |= IContextMenuItem::kIsSeparator;
    if (flags & kEditorMenuDisabled) out |= IContextMenuItem::kIsDisabled;
    if (flags & kEditorMenuChecked) out |= IContextMenuItem::kIsChecked;
    return out;
}

int32_t toViewPixels(float v, float scale) {
    // Adding a half before the cut rounds to the nearest pixel: 10.5 at a scale of 1.5 is 15.75,
    // then 16.25, and gives 16.
    return static_cast<int32_t>(std::trunc(v * scale + 0.5f));
}

} // namespace

// Answers true only when the host's own menu was shown. Taking the request removes it from the
// runtime, so each way out below has to account for it.
bool Vst3Plugin::showHostContextMenu(IPlugView* view, float scale) {
    ContextMenuRequest record;
    if (!initialized_ || !runtime_.takeMenuRequestForHost(record)) return false;
    const EditorMenuRequest request = unpackMenuRequest(record);
    const ParameterTable& table = runtime_.parameters();
    if (request.parameter >= table.count()) return false;
    const ParamID id = table.row(request.parameter).id;
    IContextMenu* menu = handler3_ != nullptr ? handler3_->createContextMenu(view, &id) : nullptr;
    if (menu == nullptr) {
        // The host made no menu, so the request taken above is handed to the editor, which can
        // then show its own. Without this the user's click would open nothing.
        runtime_.publishMenuRequestForEditor(record);
        return false;
    }
    // This menu's own target: a command chosen in it acts on its parameter
    // even when a newer menu was opened meanwhile.
    auto* target = new Vst3ParamMenuTarget(menuLink_, int32_t(request.parameter));
    for (uint32_t k = 0; k < request.count; ++k) {
        const EditorMenuItemRecord& r = request.items[k];
        IContextMenuItem item{};
        toString128(r.text, item.name);
        // The host passes this tag back to executeMenuItem, so it must be the item's command code
        // and not its position in the menu.
        item.tag = int32_t(r.code);
        item.flags = hostItemFlags(r.flags);
        menu->addItem(item, target);
    }
    // The request's position is in editor units; the host wants pixels of the view, hence the
    // scale.
    menu->popup(toViewPixels(request.x, scale), toViewPixels(request.y, scale));
    menu->release();
    // Gives up the reference held here. The target deletes itself when its last holder lets go,
    // which can be after this method returns.
    target->release();
    return true;
}

} // namespace qva

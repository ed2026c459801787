// The parameter binder: slots, gestures, the per-frame exchange and the
// parameter context menu.
#include "instrument_ui/param_binder.h"
#include "base/c_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/parameter_table.h"
#include "audio_ui/knob.h"
#include "instrument_ui/editor_menu.h"
#include "instrument_ui/param_enum.h"
#include "instrument_ui/param_widgets.h"
#include "ui/core/item_flags.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/slider.h"

namespace qv {

namespace {

// Largest row.steps that gives a knob detents. configureKnob sets steps + 1, so 23 becomes a step
// count of 24, while a row with 24 steps leaves the knob's own step count alone.
constexpr uint16_t kMostKnobSteps = 23;
constexpr const char* kMenuWindowId = "qva-param-menu";

bool differs(float a, float b) {
    return !(a == b); // a NaN on either side counts as different
}

// A touch cancel counts as a release, so an interrupted touch still ends the edit it began.
bool isRelease(uint32_t type) {
    return type == kEventMouseUp || type == kEventTouchUp || type == kEventTouchCancel;
}

// Needs a binder with a runtime; the callers below test for one first.
const qva::ParameterTable& tableOf(const ParamBinder::Slot& slot) {
    return slot.binder->runtime()->parameters();
}

// The context is the Slot that configureKnob handed to the knob. Slots are heap objects held by
// unique_ptr, so this address stays the same when slots_ grows. With no runtime the value passes
// through unchanged.
double knobToNormalized(void* context, double value) {
    const auto& slot = *static_cast<ParamBinder::Slot*>(context);
    return slot.binder->runtime() ? tableOf(slot).toNormalized(slot.index, float(value)) : value;
}

double knobFromNormalized(void* context, double value) {
    const auto& slot = *static_cast<ParamBinder::Slot*>(context);
    return slot.binder->runtime() ? tableOf(slot).fromNormalized(slot.index, float(value)) : value;
}

// Writes the parameter's display text into the knob's buffer. The size test comes before the casts
// to size_t, where a negative size would turn into a huge one. With no runtime the plain number is
// printed, so 0.5 gives "0.500".
void knobFormat(void* context, double value, char* buffer, int32_t size) {
    const auto& slot = *static_cast<ParamBinder::Slot*>(context);
    if (size <= 0) return;
    if (!slot.binder->runtime()) {
        jx::snprintfC(buffer, size_t(size), "%.3f", value);
        return;
    }
    tableOf(slot).formatValue(slot.index, float(value), buffer, size_t(size));
}

// The row's value snap as the knob's drag filter.
class SnapCallback final : public QVKnob::CallbackFunction {
public:
    explicit SnapCallback(qva::SnapFn snap) : snap_(snap) {}
    double operator()(double value) override { return snap_(float(value)); }
    std::unique_ptr<CallbackFunction> clone() const override { return std::make_unique<SnapCallback>(snap_); }

private:
    qva::SnapFn snap_;
};

// Called from bind with applying_ set, so a Changed event raised by these setters is not taken for
// a user edit.
void configureKnob(QVKnob& knob, const qva::ParameterRow& row, ParamBinder::Slot& slot) {
    jx::RangeD range{row.minimum, row.maximum};
    knob.setRange(range);
    knob.setValueMapping(&knobToNormalized, &knobFromNormalized, &slot);
    knob.setFormatter(&knobFormat, &slot);
    knob.defaultValue = row.defaultValue;
    knob.resetsToDefault = true;
    // A step count already set on the knob wins over the row's. A row with steps 1 has two
    // positions and so gives a step count of 2.
    if (row.steps >= 1 && row.steps <= kMostKnobSteps && knob.getStepCount() == 0)
        knob.setStepCount(int32_t(row.steps) + 1);
    if (row.snap) knob.setCallbackFunction(std::make_unique<SnapCallback>(row.snap));
}

// The power curve is used only with a positive curve parameter and a minimum of zero or more. A
// Power row that starts at -12 therefore gets the linear 1.0.
void configureSlider(QVSlider& slider, const qva::ParameterRow& row) {
    slider.setRange({row.minimum, row.maximum});
    const bool power = row.curve == qva::CurveKind::Power && row.curveParameter > 0 && row.minimum >= 0;
    slider.setPower(power ? double(row.curveParameter) : 1.0);
}

// Taking the array by reference makes sizeof the full 64 bytes, so longer text is cut to 63
// characters and a terminator. The "%s" keeps percent signs in the text literal.
void copyText(char (&out)[64], const char* text) {
    std::snprintf(out, sizeof out, "%s", text);
}

} // namespace

// ---- Slot ----

ParamBinder::Slot::Slot(ParamBinder* b, QVWidget* w, uint32_t i, float value)
    : binder(b), widget(w), index(i), lastValue(value) {
    // Only the callback is set here; openGesture connects the watch for the length of a gesture.
    releaseWatch_.setCallback(this, &Slot::onAnyEvent);
}

ParamBinder::Slot::~Slot() = default;

// The gesture is closed first, while the binder still has its runtime, so that the begin already
// sent gets its end. A widget that has died has left null here and needs no removeListener.
void ParamBinder::Slot::release() {
    closeGesture();
    if (!widget) return;
    widget->removeListener(this);
    widget = nullptr;
}

// Clearing the pointer makes the slot inert: poll skips it and slotOf no longer finds it. The slot
// itself stays in slots_ until detach.
void ParamBinder::Slot::onWidgetDelete(QVWidget* w) {
    if (w != widget) return;
    closeGesture();
    widget = nullptr;
}

// While a gesture is open the slot watches every delivered event: the part
// of the widget that the press captured may take the release itself, and
// then the release never bubbles up to the widget.
void ParamBinder::Slot::openGesture() {
    // A second press during an open gesture sends no second begin, so begins and ends stay paired.
    // The runtime is not tested here because onWidgetInvokeEvent has done so.
    if (gestureOpen) return;
    binder->runtime()->beginParameterEdit(index);
    gestureOpen = true;
    if (WidgetContext* ctx = WidgetContext::current()) ctx->eventHook.connect(releaseWatch_);
}

// May be called with no gesture open: endParameterEdit is sent only when a begin went out. The
// flag is cleared even without a runtime.
void ParamBinder::Slot::closeGesture() {
    releaseWatch_.disconnect();
    if (gestureOpen && binder && binder->runtime()) binder->runtime()->endParameterEdit(index);
    gestureOpen = false;
}

// Turns the widget's events into edits: a press opens a gesture, a release closes it and a
// finished change sets the value. Events raised while the binder itself writes to a widget are
// ignored, otherwise a value coming from the runtime would go back to it as a user edit. The early
// range test relies on the handled event types lying between kEventMouseDown and kEventChanged.
bool ParamBinder::Slot::onWidgetInvokeEvent(QVWidget*, const WidgetEvent& event) {
    if (!binder || !widget || binder->applying() || event.type < kEventMouseDown ||
        event.type > kEventChanged)
        return false;
    // Events aimed at a part inside the widget are ignored, except a release while a gesture is
    // open, which must still end it.
    if (event.target != widget && !(isRelease(event.type) && gestureOpen)) return false;
    if (!binder->runtime()) return false;
    switch (event.type) {
    case kEventMouseDown:
    case kEventTouchDown:
        openGesture();
        break;
    case kEventMouseUp:
    case kEventTouchUp:
    case kEventTouchCancel:
        closeGesture();
        break;
    case kEventChanged:
        if (!isChangeInProgress(event)) onChanged();
        break;
    default:
        break;
    }
    return false;
}

// Passes on releases aimed at other widgets, which get through the target test above because the
// gesture is open. Releases aimed at the widget itself are skipped, so they are not handled twice.
void ParamBinder::Slot::onAnyEvent(QVWidget* target, const WidgetEvent& event, bool&) {
    // The widget's own events reach the slot as its listener.
    if (target == widget || !isRelease(event.type)) return;
    onWidgetInvokeEvent(widget, event);
}

// Sends the widget's value to the runtime and records the quantized one in cache_ and lastValue.
// When the table reads back that same value, the next poll sees no change here and does not call
// parameterChanged for it. Another slot bound to the same parameter has its own lastValue and is
// still updated by poll.
void ParamBinder::Slot::onChanged() {
    qva::PluginRuntime& runtime = *binder->runtime();
    const float v = float(widget->getValueDouble());
    const float q = runtime.parameters().quantize(index, v);
    if (index < binder->cacheCount_) binder->cache_[index] = q;
    lastValue = q;
    if (gestureOpen) {
        runtime.setParameter(index, v);
    } else {
        // A change without a press, such as one made outside a drag, gets its own begin and end so
        // that it forms a complete edit.
        runtime.beginParameterEdit(index);
        runtime.setParameter(index, v);
        runtime.endParameterEdit(index);
    }
    // Moves the widget onto the quantized value. If quantize turned 3.4 into 3, the widget would
    // be set to 3, with applying_ set so that this causes no second edit.
    if (q != v && widget) binder->setWidgetValue(widget, q);
}

// ---- ParamBinder ----

ParamBinder::ParamBinder() = default;

ParamBinder::~ParamBinder() {
    detach();
}

float ParamBinder::cachedValue(uint32_t index) const {
    return index < cacheCount_ ? cache_[index] : 0.0f;
}

// The earlier flag is restored rather than cleared, so a nested call does not lift the guard of an
// outer one.
void ParamBinder::setWidgetValue(QVWidget* widget, double value) {
    const bool was = applying_;
    applying_ = true;
    widget->setValueDouble(value);
    applying_ = was;
}

// Must come before bind, which does nothing without a runtime. The cache starts with the current
// values, so the first poll reports only what changed since then. A null runtime leaves an empty
// cache.
void ParamBinder::attachRuntime(qva::PluginRuntime* runtime) {
    runtime_ = runtime;
    cacheCount_ = runtime ? runtime->parameters().count() : 0;
    cache_ = cacheCount_ ? std::make_unique<float[]>(cacheCount_) : nullptr;
    for (uint32_t i = 0; i < cacheCount_; ++i) cache_[i] = runtime->parameters().plain(i);
}

// Needs the runtime and index that bind has checked. Widgets of other kinds get no set-up and only
// receive the value.
void ParamBinder::configure(QVWidget* widget, uint32_t index, Slot& slot) {
    const qva::ParameterRow& row = runtime_->parameters().row(index);
    if (auto* knob = jx::typedObjectCast<QVKnob>(widget)) {
        configureKnob(*knob, row, slot);
    } else if (auto* combo = jx::typedObjectCast<ParamComboBox>(widget)) {
        combo->bindParameter(&runtime_->parameters(), index);
    } else if (auto* slider = jx::typedObjectCast<QVSlider>(widget)) {
        configureSlider(*slider, row);
    }
}

// Does nothing without a runtime or widget, or for an index past the table. The value is written
// after configure, once the range is in place, and lastValue starts equal to it so the next poll
// has nothing to copy.
void ParamBinder::bind(QVWidget* widget, uint32_t index) {
    if (!runtime_ || !widget || index >= runtime_->parameters().count()) return;
    const float value = runtime_->parameters().plain(index);
    auto slot = std::make_unique<Slot>(this, widget, index, value);
    const bool was = applying_;
    applying_ = true;
    configure(widget, index, *slot);
    widget->setValueDouble(value);
    applying_ = was;
    // A widget that refuses the listener leaves an inert slot. It is stored all the same, because
    // a knob has already been given its address as callback context.
    if (!widget->addListener(slot.get())) slot->widget = nullptr;
    slots_.push_back(std::move(slot));
}

ParamBinder::Slot* ParamBinder::slotOf(const QVWidget* widget) const {
    for (const std::unique_ptr<Slot>& s : slots_)
        if (s->widget == widget) return s.get();
    return nullptr;
}

// The handler is registered with this as its key, which is how it is removed from the old root
// here and in detach. A null root only removes the old handler.
void ParamBinder::setRoot(QVWidget* root) {
    if (QVWidget* old = root_.get()) old->removeEventHandlers(this);
    root_.set(root);
    if (!root) return;
    root->addEventHandler([this](QVWidget*, const WidgetEvent& event) { return onContentEvent(event); },
                          this);
}

// Handles two events that bubble up to the root. A click from the window with the menu's id
// carries the chosen code in refId and applies to the parameter stored when the menu opened. A
// context menu request walks up from its target to the nearest bound widget, so a click on a part
// inside a knob finds the knob; the root itself is not looked up.
bool ParamBinder::onContentEvent(const WidgetEvent& event) {
    QVWidget* root = root_.get();
    if (!runtime_ || !root) return false;
    if (event.type == kEventClick) {
        if (!event.target || event.target->id != QVID(kMenuWindowId)) return false;
        handleMenuCommand(menuParameter_, event.refId);
        return true;
    }
    if (event.type != kEventContextMenu) return false;
    for (QVWidget* w = event.target; w && w != root; w = w->parent) {
        if (Slot* slot = slotOf(w)) {
            openParamMenu(*slot, event);
            return true;
        }
    }
    return false;
}

// The s > 0 test also turns a NaN into 1, so callers can divide by the result.
float ParamBinder::treeScale() const {
    QVWidget* root = root_.get();
    const float s = root ? root->getRoot()->getScale() : 1.0f;
    return s > 0 ? s : 1.0f;
}

// Returns the number of records written. The array needs room for kEditorOwnItemLimit items plus
// four: separator, default, learn and forget. Two editor items on a parameter with a controller
// give 2 + 1 + 3 = 6.
int32_t ParamBinder::buildMenuItems(uint32_t index, qva::EditorMenuItemRecord* items) {
    if (!runtime_ || index >= runtime_->parameters().count()) return 0;
    int32_t n = editor_ ? editor_->contextMenuItems(index, items, qva::kEditorOwnItemLimit) : 0;
    // The editor's count is clamped because the standard items are written from index n on.
    n = n < 0 ? 0 : (n > qva::kEditorOwnItemLimit ? qva::kEditorOwnItemLimit : n);
    if (!standardItems_) return n;
    auto add = [&](const char* text, uint32_t code, uint32_t flags) {
        items[n] = qva::EditorMenuItemRecord();
        copyText(items[n].text, text);
        items[n].code = code;
        items[n].flags = flags;
        ++n;
    };
    if (n > 0) add("", 0, qva::kEditorMenuSeparator);
    add("Set to Default", kCommandSetDefault, 0);
    const bool armed = runtime_->midiLearnTarget() == int32_t(index);
    // Without a MIDI input no controller can come: the item says so.
    add(runtime_->midiInputOpen() ? "Learn MIDI CC" : kLearnWithoutInput, kCommandLearn,
        armed ? qva::kEditorMenuChecked : 0);
    const int32_t controller = runtime_->controllerOf(index);
    if (controller != -1) {
        char text[64];
        std::snprintf(text, sizeof text, "Forget MIDI CC %d", int(controller));
        add(text, kCommandForget, 0);
    }
    return n;
}

// Zero items open no menu. The items go into the member menuItems_ because the request keeps only
// a pointer to them.
void ParamBinder::openOwnMenu(const qva::EditorMenuItemRecord* items, uint32_t count, WidgetPoint point) {
    QVWidget* root = root_.get();
    if (count == 0 || !root) return;
    menuItems_.clearItems();
    for (uint32_t i = 0; i < count; ++i) {
        const qva::EditorMenuItemRecord& r = items[i];
        if (r.flags & qva::kEditorMenuSeparator) {
            menuItems_.appendItem(MenuItem::createSeparator());
            continue;
        }
        uint32_t flags = 0;
        // A checked entry also shows its mark, else the menu draws no check column.
        if (r.flags & qva::kEditorMenuChecked) flags |= kItemChecked | kItemCheckBox;
        if (r.flags & qva::kEditorMenuDisabled) flags |= kItemDisabled;
        // The bounded length also copes with a text that fills its array without a terminator.
        const size_t length = strnlen(r.text, sizeof r.text);
        menuItems_.appendItem(
            new MenuItem(jx::ImmutableString(jx::StringView(r.text, length)), QVID(r.code), flags));
    }
    MenuOpenRequest request;
    request.target = root;
    request.menuId = QVID(kMenuWindowId);
    request.items = &menuItems_;
    request.atPoint = true;
    request.point = point;
    openEditorMenu(request);
}

// With a host menu the request is published and menuParameter_ is left alone; poll sets it if the
// request comes back to be shown here. Otherwise the menu opens at once.
void ParamBinder::openParamMenu(Slot& slot, const WidgetEvent& event) {
    if (!runtime_) return;
    qva::EditorMenuRequest request;
    request.count = uint32_t(buildMenuItems(slot.index, request.items));
    const QVWidget* from = event.target ? event.target : slot.widget;
    const WidgetPoint inTree = from ? from->convertToRoot({event.x, event.y}) : WidgetPoint{event.x, event.y};
    if (runtime_->hostContextMenu()) {
        const float s = treeScale();
        request.parameter = slot.index;
        // The published position is free of the UI scale: 300 at scale 1.5 goes out as 200, and
        // poll multiplies it back to 300.
        request.x = float(inTree.x) / s;
        request.y = float(inTree.y) / s;
        qva::ContextMenuRequest record;
        qva::packMenuRequest(request, record);
        runtime_->publishContextMenuRequest(record);
        return;
    }
    QVWidget* root = root_.get();
    if (!root) return;
    menuParameter_ = slot.index;
    openOwnMenu(request.items, request.count, root->convertFromRoot(inTree));
}

// The index is checked here because it can come from the runtime's mailbox as well as from the
// menu. Codes below kFirstStandardCode go to the editor, and unknown codes from there up are
// ignored.
void ParamBinder::handleMenuCommand(uint32_t index, uint32_t code) {
    if (!runtime_ || index >= runtime_->parameters().count()) return;
    if (code < kFirstStandardCode) {
        if (editor_) editor_->menuCommand(index, code);
        return;
    }
    switch (code) {
    case kCommandSetDefault:
        // Sent as one complete edit. The widgets are not touched here; poll copies the new value
        // to them.
        runtime_->beginParameterEdit(index);
        runtime_->setParameter(index, runtime_->parameters().row(index).defaultValue);
        runtime_->endParameterEdit(index);
        break;
    case kCommandLearn:
        // Choosing learn for the parameter that is already armed disarms it with -1.
        runtime_->armMidiLearn(runtime_->midiLearnTarget() == int32_t(index) ? -1 : int32_t(index));
        break;
    case kCommandForget:
        runtime_->assignController(index, -1);
        break;
    default:
        break;
    }
}

// The hook runs even without a runtime, and runtime_ is read after it because the hook may detach
// the binder. Menu commands come before the value loops, so a value they set can reach the widgets
// in the same pass.
void ParamBinder::poll(qva::Editor* editor) {
    if (idleHook_) idleHook_(idleContext_, editor);
    if (!runtime_) return;
    qva::PluginRuntime& rt = *runtime_;
    const uint32_t count = rt.parameters().count();
    rt.flushUiEvents();
    int32_t index = 0, code = 0;
    // The cast also rejects negative indices, since -1 becomes 4294967295.
    if (rt.takeMenuCommand(index, code) && uint32_t(index) < count)
        handleMenuCommand(uint32_t(index), uint32_t(code));
    qva::ContextMenuRequest record;
    if (rt.fetchContextMenuRequest(record) && root_) {
        const qva::EditorMenuRequest request = qva::unpackMenuRequest(record);
        const float s = treeScale();
        // Adding 0.5 rounds to the nearest pixel: 101 at scale 1.25 is 126.25 and gives 126.
        const WidgetPoint inTree{int32_t(s * request.x + 0.5f), int32_t(s * request.y + 0.5f)};
        if (request.parameter < count) {
            menuParameter_ = request.parameter;
            openOwnMenu(request.items, request.count, root_->convertFromRoot(inTree));
        }
    }
    const uint32_t cached = count < cacheCount_ ? count : cacheCount_;
    for (uint32_t i = 0; i < cached; ++i) {
        const float v = rt.parameters().plain(i);
        if (!differs(v, cache_[i])) continue;
        // Stored before the callback, so cachedValue already returns the new value inside
        // parameterChanged.
        cache_[i] = v;
        if (!editor) continue;
        const bool was = applying_;
        // Widgets the editor sets from parameterChanged must not be read as user edits.
        applying_ = true;
        editor->parameterChanged(i, v);
        applying_ = was;
        // Detaching frees cache_, so the loop cannot go on after it.
        if (runtime_ != &rt) return; // the editor detached the binder
    }
    // The size and runtime are tested again on each turn because setting a widget can run code
    // that binds more widgets or detaches.
    for (size_t k = 0; k < slots_.size() && runtime_ == &rt; ++k) {
        Slot& slot = *slots_[k];
        if (!slot.widget) continue;
        const float v = rt.parameters().plain(slot.index);
        if (!differs(v, slot.lastValue)) continue;
        // Stored before the widget is written, so the slot is not touched after a call that may
        // have destroyed it.
        slot.lastValue = v;
        setWidgetValue(slot.widget, v);
    }
}

// The runtime is tested after poll, which may have detached it. The scope makes parameter names
// resolve against this plug-in's own list while refresh runs, then puts the previous list back.
void ParamBinder::onIdle(qva::Editor* editor) {
    poll(editor);
    if (!editor) return;
    if (!runtime_ || !runtime_->descriptor()) {
        editor->refresh();
        return;
    }
    const qva::PluginDescriptor& d = *runtime_->descriptor();
    ParamEnumScope scope(d.parameters, d.parameterCount);
    editor->refresh();
}

// The slots are released before runtime_ is cleared, because closing an open gesture still needs
// the runtime to send its end. A second call, such as the destructor's, finds nothing left to
// undo.
void ParamBinder::detach() {
    if (QVWidget* root = root_.get()) root->removeEventHandlers(this);
    root_.set(nullptr);
    menuItems_.clearItems();
    for (std::unique_ptr<Slot>& slot : slots_) slot->release();
    slots_.clear();
    cache_.reset();
    cacheCount_ = 0;
    runtime_ = nullptr;
    editor_ = nullptr;
}

// Walks the tree depth first, binding a child before its descendants, and also descends below
// bound widgets.
void bindParameterWidgets(QVWidget* widget, const qva::EditorContext& context) {
    if (!widget || !context.binder || !context.runtime) return;
    const qva::ParameterTable& table = context.runtime->parameters();
    for (QVWidget* child = widget->firstChild(); child; child = child->nextSibling()) {
        int64_t id = kNoParameter;
        if (auto* k = jx::typedObjectCast<ParamKnob>(child)) id = k->parameterId;
        if (auto* c = jx::typedObjectCast<ParamCheckBox>(child)) id = c->parameterId;
        if (auto* c = jx::typedObjectCast<ParamComboBox>(child)) id = c->parameterId;
        // The widget carries a parameter id while bind takes a row index, hence the lookup. Ids
        // outside the 32-bit range or absent from the table bind nothing.
        if (id >= 0 && id <= int64_t(UINT32_MAX)) {
            const int32_t index = table.indexOfId(uint32_t(id));
            if (index >= 0) context.binder->bind(child, uint32_t(index));
        }
        bindParameterWidgets(child, context);
    }
}

} // namespace qv

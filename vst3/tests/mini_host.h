/*
 * Test code drives a plug-in from the host's side and reads back what it did. An Instance owns the
 * plug-in; start brings it up to the active state, and run packs a StereoOut, ParamChanges and
 * EventList into one ProcessData for a single process call. Calls going the other way land in
 * handlers, menus and run loops that keep them in public vectors for the test to inspect.
 * Reference counts on these host objects are fixed or mere numbers and delete nothing, so a test
 * must keep each object alive for as long as the plug-in may use it.
 */
#pragma once
// The in-tree mini host: the host-side objects a VST3 host hands to a
// plug-in (streams, parameter changes, event lists, component handlers),
// and helpers that drive a Vst3Plugin through its interfaces.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/events.h"
#include "vst3/abi/gui.h"
#include "vst3/abi/parameter_changes.h"
#include "vst3/abi/processing.h"
#include "vst3/text16.h"
#include "vst3/vst3_plugin.h"

namespace mini_host {

using namespace vst3;

inline const char* iid(const Uid& u) {
    return reinterpret_cast<const char*>(u.bytes);
}

// Host objects live on the test's stack: counting is not needed.
template <typename Interface> class HostObject : public Interface {
public:
    // Answers for the FUnknown id alone, not for the id of Interface itself. Code under test gets
    // these objects as typed pointers, so it has no need to query for them.
    tresult queryInterface(const TUID id, void** obj) override {
        if (sameUid(id, kFUnknownIid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
};

// A memory stream with switches for the ways host streams misbehave.
class MemoryStream final : public HostObject<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> b) : bytes(std::move(b)) {}

    // Gives as many bytes as are asked for, held and allowed by maxRead. With 10 bytes held and
    // pos 8, a read of 4 gives 2 and still returns kResultOk, so a caller has to look at the
    // count.
    tresult read(void* buffer, int32_t n, int32_t* got) override {
        // Counted before the checks, so refused and failed reads are included.
        ++reads;
        if (n < 0) return kInvalidArgument;
        // The inner min matters when fakeSize let seek put pos past the bytes held: with 10 bytes
        // and pos 20 it gives 10 - 10 = 0, where 10 - 20 would wrap to a huge unsigned size.
        size_t take = std::min<size_t>(static_cast<size_t>(n), bytes.size() - std::min(pos, bytes.size()));
        if (maxRead > 0) take = std::min<size_t>(take, maxRead);
        // Failure is judged on the whole read, after shortening. With pos 8 and take 2, failAt 9
        // fails (10 > 9) and failAt 10 passes. A failed read copies nothing and leaves pos where
        // it was.
        if ((failAt >= 0 && pos + take > static_cast<size_t>(failAt)) || (failAtEnd && take == 0)) {
            if (got) *got = 0;
            return kResultFalse;
        }
        // With pos beyond the held bytes take is 0, and skipping the copy avoids forming a pointer
        // past the end of the vector.
        if (take > 0) std::memcpy(buffer, bytes.data() + pos, take);
        pos += take;
        if (got) *got = static_cast<int32_t>(take);
        return kResultOk;
    }
    // Appends at the end whatever pos is, and does not move pos. After writing into a new stream
    // pos is still 0, so the next read starts at the first byte.
    tresult write(void* buffer, int32_t n, int32_t* written) override {
        const auto* b = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + n);
        if (written) *written = n;
        return kResultOk;
    }
    // Clamps the target to 0..reportedSize() instead of failing. With 10 bytes held and fakeSize
    // 20, seeking to the end reports 20, and the read after it finds no bytes. noLength refuses
    // seeks from the end only; noSeek refuses every one.
    tresult seek(int64_t p, int32_t mode, int64_t* result) override {
        if (noSeek || (noLength && mode == kIBSeekEnd)) return kResultFalse;
        const int64_t base = mode == kIBSeekSet   ? 0
                             : mode == kIBSeekCur ? int64_t(pos)
                                                  : int64_t(reportedSize());
        pos = static_cast<size_t>(std::clamp<int64_t>(base + p, 0, int64_t(reportedSize())));
        if (result) *result = int64_t(pos);
        return kResultOk;
    }
    tresult tell(int64_t* p) override {
        if (p) *p = int64_t(pos);
        return kResultOk;
    }
    // Only seek believes this size; read goes by the bytes really held. That gap is how a host
    // that overstates its stream length is played.
    size_t reportedSize() const { return fakeSize > 0 ? fakeSize : bytes.size(); }

    std::vector<uint8_t> bytes;
    size_t pos = 0;
    bool noSeek = false;
    bool noLength = false;
    int64_t failAt = -1;    // a read reaching this byte fails
    bool failAtEnd = false; // a read at the end fails instead of giving 0 bytes
    size_t maxRead = 0;     // short reads: at most this many bytes each
    size_t fakeSize = 0;    // a length larger than the bytes held
    int reads = 0;
};

// The points of one parameter within one block, each a sample offset and a value. They stay in the
// order added, since nothing sorts them by offset.
class ParamQueue final : public HostObject<IParamValueQueue> {
public:
    explicit ParamQueue(ParamID id) : id_(id) {}
    ParamID getParameterId() override { return id_; }
    int32_t getPointCount() override { return static_cast<int32_t>(points.size()); }
    tresult getPoint(int32_t index, int32_t& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount()) return kInvalidArgument;
        offset = points[index].first;
        value = points[index].second;
        return kResultOk;
    }
    tresult addPoint(int32_t offset, ParamValue value, int32_t& index) override {
        index = static_cast<int32_t>(points.size());
        points.emplace_back(offset, value);
        return kResultOk;
    }
    std::vector<std::pair<int32_t, ParamValue>> points;

private:
    ParamID id_;
};

// One queue for each parameter id, all held by value in one vector. The plug-in and the test get
// pointers into that vector, so it must not reallocate while they are in use.
class ParamChanges final : public HostObject<IParameterChanges> {
public:
    // Space is taken up front so that adding a queue neither allocates nor moves the queues
    // already handed out.
    ParamChanges() { queues.reserve(256); }
    int32_t getParameterCount() override { return static_cast<int32_t>(queues.size()); }
    IParamValueQueue* getParameterData(int32_t index) override {
        return index >= 0 && index < getParameterCount() ? &queues[index] : nullptr;
    }
    // An id that already has a queue gets that same queue back, so two points for one parameter
    // end up together. For example, adding id 5, id 9 and id 5 again gives indexes 0, 1 and 0.
    IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) override {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].getParameterId() == id) {
                index = static_cast<int32_t>(i);
                return &queues[i];
            }
        // A full list refuses the new id: growing would reallocate and leave earlier queue
        // pointers dangling.
        if (queues.size() == queues.capacity()) return nullptr;
        index = static_cast<int32_t>(queues.size());
        queues.emplace_back(id);
        return &queues.back();
    }
    // Shortcut for tests; i and k only receive the indexes that the interface insists on
    // returning. The list must have room for the id.
    void add(ParamID id, int32_t offset, ParamValue v) {
        int32_t i = 0, k = 0;
        addParameterData(id, i)->addPoint(offset, v, k);
    }
    // Drops the queues but keeps the vector's capacity, so one object can serve block after block.
    // Queue pointers from before are invalid afterwards.
    void clear() { queues.clear(); }
    std::vector<ParamQueue> queues;
};

// Serves as both input and output list of a block. Tests fill it with noteOn, noteOff and sysex; a
// plug-in writing to it goes through addEvent.
class EventList final : public HostObject<IEventList> {
public:
    EventList() { events.reserve(4096); }
    int32_t getEventCount() override { return static_cast<int32_t>(events.size()); }
    tresult getEvent(int32_t index, Event& e) override {
        if (index < 0 || index >= getEventCount()) return kInvalidArgument;
        e = events[index];
        return kResultOk;
    }
    tresult addEvent(Event& e) override {
        // Full means refused, never grown, so a plug-in that sends too many events sees
        // kResultFalse and the list does not allocate during process.
        if (events.size() == events.capacity()) return kResultFalse;
        events.push_back(e);
        return kResultOk;
    }
    // Builds an event without adding it, for tests that need a note id or a tuning. The id -1
    // stands for a note without one. Tuning reaches note-ons only; a note-off carries 0.
    static Event note(bool on, int32_t offset, int16_t pitch, float velocity = 0.8f, int32_t noteId = -1,
                      float tuning = 0.0f) {
        Event e;
        // The event holds a union, so the whole of it is zeroed first; fields not set below, such
        // as the bus index, then read as 0 and not as stack leftovers.
        std::memset(&e, 0, sizeof e);
        e.sampleOffset = offset;
        if (on) {
            e.type = Event::kNoteOnEvent;
            e.noteOn = NoteOnEvent{0, pitch, tuning, velocity, 0, noteId};
        } else {
            e.type = Event::kNoteOffEvent;
            e.noteOff = NoteOffEvent{0, pitch, velocity, noteId, 0.0f};
        }
        return e;
    }
    void noteOn(int32_t offset, int16_t pitch, float velocity = 0.8f) {
        events.push_back(note(true, offset, pitch, velocity));
    }
    void noteOff(int32_t offset, int16_t pitch) { events.push_back(note(false, offset, pitch, 0.0f)); }
    // The event carries only a pointer to its bytes, so a copy is kept in storage for the life of
    // the list.
    void sysex(int32_t offset, const std::vector<uint8_t>& bytes) {
        storage.push_back(bytes);
        Event e;
        std::memset(&e, 0, sizeof e);
        e.sampleOffset = offset;
        e.type = Event::kDataEvent;
        // The pointer stays good when storage grows later: reallocating the outer vector moves the
        // inner vectors, and a moved vector keeps its heap buffer.
        e.data = DataEvent{static_cast<uint32_t>(storage.back().size()), DataEvent::kMidiSysEx,
                           storage.back().data()};
        events.push_back(e);
    }
    std::vector<Event> events;
    std::vector<std::vector<uint8_t>> storage;
};

// One callback in order of arrival. For a restart, id is 0 and value holds the flags, which a
// double represents exactly.
struct HandlerCall {
    char kind; // 'b' begin, 'p' perform, 'e' end, 'r' restart
    ParamID id;
    double value;
};

// Logs every edit and restart callback in a single list, so a test can check the order across
// kinds, for instance b, p, e for one complete edit.
class RecordingHandler : public IComponentHandler {
public:
    tresult queryInterface(const TUID id, void** obj) override {
        if (sameUid(id, kFUnknownIid) || sameUid(id, kIComponentHandlerIid)) {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return static_cast<uint32_t>(++refs); }
    uint32_t release() override { return static_cast<uint32_t>(--refs); }
    tresult beginEdit(ParamID id) override { return record('b', id, 0.0); }
    tresult performEdit(ParamID id, ParamValue v) override { return record('p', id, v); }
    tresult endEdit(ParamID id) override { return record('e', id, 0.0); }
    tresult restartComponent(int32_t flags) override { return record('r', 0, flags); }
    std::vector<HandlerCall> calls;
    int refs = 1;

protected:
    tresult record(char kind, ParamID id, double v) {
        calls.push_back({kind, id, v});
        return kResultOk;
    }
};

// The counted identity of the mini host's run loops.
class CountedRunLoop : public Linux::IRunLoop {
public:
    // Hands out a counted reference, as a real host would. A test can compare refs before and
    // after to see whether the plug-in gave back all it took.
    tresult queryInterface(const TUID id, void** obj) override {
        if (sameUid(id, kFUnknownIid) || sameUid(id, Linux::kIRunLoopIid)) {
            *obj = this;
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    int refs = 1;
};

// A host run loop whose timers fire when the test says so; the test's
// thread plays the host's UI thread.
class ManualRunLoop final : public CountedRunLoop {
public:
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override {
        return kNotImplemented;
    }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kNotImplemented; }
    // A handler registered twice is listed twice and fires twice in a round; unregisterTimer takes
    // out one entry at a time.
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        if (handler == nullptr || ms == 0) return kInvalidArgument;
        timers.push_back(handler);
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override {
        const auto at = std::find(timers.begin(), timers.end(), handler);
        if (at == timers.end()) return kInvalidArgument;
        timers.erase(at);
        return kResultOk;
    }
    // One round of the loop: every timer fires once.
    void fire() {
        // Works on a copy because onTimer may register or unregister timers, which would
        // invalidate iterators into the live list. Timers added during a round wait for the next
        // one.
        const std::vector<Linux::ITimerHandler*> now = timers;
        for (Linux::ITimerHandler* t : now)
            if (std::find(timers.begin(), timers.end(), t) != timers.end()) t->onTimer();
    }
    std::vector<Linux::ITimerHandler*> timers;
};

// The host application context handed to initialize; it offers its run
// loop when it has one.
class HostContext final : public FUnknown {
public:
    explicit HostContext(Linux::IRunLoop* loop = nullptr) : loop_(loop) {}
    tresult queryInterface(const TUID id, void** obj) override {
        if (sameUid(id, kFUnknownIid)) {
            *obj = this;
            return kResultOk;
        }
        // The run loop answers for itself, so the reference is counted on the loop and not on this
        // uncounted context.
        if (loop_ != nullptr && sameUid(id, Linux::kIRunLoopIid)) return loop_->queryInterface(id, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

private:
    Linux::IRunLoop* loop_;
};

// The lock of a host that holds it around every call it makes into the
// plug-in and takes it again in its handler's callbacks. It is not
// recursive: a callback made from inside a locked call would wait for ever;
// here it waits until the watchdog gives up, and counts a deadlock instead
// of hanging the test.
class HostLock {
public:
    explicit HostLock(std::chrono::milliseconds watchdog = std::chrono::milliseconds(1000))
        : watchdog_(watchdog) {}
    // Returns false when the watchdog runs out; the caller then does not hold the lock and must
    // not call unlock. With the default, a callback inside a locked call waits 1000 ms, adds 1 to
    // deadlocks and gives up, while the outer call keeps its hold.
    bool lock() {
        std::unique_lock<std::mutex> l(mutex_);
        // The predicate covers spurious wake-ups and a lock that is already free, in which case
        // there is no wait at all.
        if (!free_.wait_for(l, watchdog_, [this] { return !held_; })) {
            ++deadlocks_;
            return false;
        }
        held_ = true;
        return true;
    }
    void unlock() {
        {
            std::lock_guard<std::mutex> l(mutex_);
            held_ = false;
        }
        free_.notify_one();
    }
    // One call into the plug-in with the lock held.
    template <typename F> auto around(F&& call) {
        const bool locked = lock();
        // Unlocks when around is left, after the call's result has been formed and also if the
        // call throws. It holds null when locking failed, so it never frees a lock that another
        // call holds.
        struct Unlock {
            HostLock* lock;
            ~Unlock() {
                if (lock) lock->unlock();
            }
        } unlock{locked ? this : nullptr};
        // Runs even when the lock was not obtained; the test learns of that from deadlocks().
        return call();
    }
    int deadlocks() const {
        std::lock_guard<std::mutex> l(mutex_);
        return deadlocks_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
    int deadlocks_ = 0;
    std::chrono::milliseconds watchdog_;
};

// The handler of a locking host: every callback takes the host's lock
// first. On restartComponent it re-reads every parameter the controller
// lists, under the lock, as a host refreshing its controls would.
class LockingHandler final : public RecordingHandler {
public:
    explicit LockingHandler(HostLock& lock) : lock_(lock) {}
    tresult beginEdit(ParamID id) override { return locked('b', id, 0.0); }
    tresult performEdit(ParamID id, ParamValue v) override { return locked('p', id, v); }
    tresult endEdit(ParamID id) override { return locked('e', id, 0.0); }
    tresult restartComponent(int32_t flags) override {
        // On a timeout nothing is recorded, so a missing 'r' call goes together with a raised
        // deadlock count.
        if (!lock_.lock()) return kResultFalse;
        record('r', 0, flags);
        threads.push_back(std::this_thread::get_id());
        if (controller != nullptr) {
            reread.clear();
            // These reads run with the lock held. If the controller called back into this handler
            // from one of them, that callback would wait for the same lock until the watchdog gave
            // up.
            const int32_t n = controller->getParameterCount();
            for (int32_t k = 0; k < n; ++k) {
                ParameterInfo info{};
                if (controller->getParameterInfo(k, info) == kResultOk)
                    reread.emplace_back(info.id, controller->getParamNormalized(info.id));
            }
        }
        lock_.unlock();
        return kResultOk;
    }
    // Normalized values lie in 0..1, so -1 cannot be mistaken for a value read back; it means the
    // last restart did not list this id.
    double rereadValue(ParamID id) const {
        for (const auto& [k, v] : reread)
            if (k == id) return v;
        return -1.0;
    }

    IEditController* controller = nullptr;
    std::vector<std::pair<ParamID, double>> reread; // what the last restart read back
    std::vector<std::thread::id> threads;           // where each restart arrived

private:
    tresult locked(char kind, ParamID id, double v) {
        // Taken and released around each callback by itself, so another thread may get the lock
        // between a beginEdit and its endEdit.
        if (!lock_.lock()) return kResultFalse;
        record(kind, id, v);
        lock_.unlock();
        return kResultOk;
    }
    HostLock& lock_;
};

inline std::string utf8(const char16_t* s) {
    char out[qva::kString128Utf8Size];
    qva::fromString128(s, out, sizeof out);
    return out;
}

// A host menu that records what the plug-in adds and holds the targets.
class RecordingMenu final : public IContextMenu {
public:
    tresult queryInterface(const TUID id, void** obj) override {
        if (sameUid(id, kFUnknownIid) || sameUid(id, kIContextMenuIid)) {
            *obj = this;
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    int32_t getItemCount() override { return int32_t(items.size()); }
    tresult getItem(int32_t index, Item& item, IContextMenuTarget** target) override {
        if (index < 0 || size_t(index) >= items.size()) return kInvalidArgument;
        item = items[size_t(index)].item;
        if (target) *target = items[size_t(index)].target;
        return kResultOk;
    }
    tresult addItem(const Item& item, IContextMenuTarget* target) override {
        // The menu keeps its own reference to the target until close, since the plug-in may
        // release its one as soon as the item is added.
        if (target) target->addRef();
        items.push_back({item, target});
        return kResultOk;
    }
    tresult removeItem(const Item&, IContextMenuTarget*) override { return kNotImplemented; }
    tresult popup(UCoord x, UCoord y) override {
        popups.push_back({x, y});
        return kResultOk;
    }
    // The user picks item k: its target hears the tag.
    tresult choose(size_t k) { return items.at(k).target->executeMenuItem(items.at(k).item.tag); }
    std::string text(size_t k) const { return utf8(items.at(k).item.name); }
    // The host lets go of the menu and its targets.
    void close() {
        for (Entry& e : items)
            if (e.target) e.target->release();
        // Emptying the list makes a second close harmless: the destructor calls it again and must
        // not release the targets twice.
        items.clear();
    }
    ~RecordingMenu() { close(); }

    struct Entry {
        Item item;
        IContextMenuTarget* target;
    };
    std::vector<Entry> items;
    std::vector<std::pair<int32_t, int32_t>> popups;
    int refs = 1;
};

// A handler that also offers the context-menu interface: its menus record
// what the plug-in adds (null menus on request).
class RecordingHandler3 final : public RecordingHandler, public IComponentHandler3 {
public:
    // The menu interface sits in a second base with its own vtable, so the cast picks that base's
    // address. Other ids go to RecordingHandler.
    tresult queryInterface(const TUID id, void** obj) override {
        if (sameUid(id, kIComponentHandler3Iid)) {
            *obj = static_cast<IComponentHandler3*>(this);
            addRef();
            return kResultOk;
        }
        return RecordingHandler::queryInterface(id, obj);
    }
    // Both bases declare addRef and release; overriding them here makes both interfaces share the
    // one count.
    uint32_t addRef() override { return RecordingHandler::addRef(); }
    uint32_t release() override { return RecordingHandler::release(); }
    IContextMenu* createContextMenu(IPlugView*, const ParamID* id) override {
        // Noted before the noMenus check, so refused requests show up too. A request without a
        // parameter is stored as 0xFFFFFFFF.
        menuIds.push_back(id ? *id : 0xFFFFFFFFu);
        if (noMenus) return nullptr;
        menus.push_back(std::make_unique<RecordingMenu>());
        // The handler owns the menu. The plug-in's release only lowers refs, so the test can still
        // read the items and choose one afterwards.
        return menus.back().get();
    }
    std::vector<std::unique_ptr<RecordingMenu>> menus;
    std::vector<ParamID> menuIds;
    bool noMenus = false;
};

// Stereo output buffers of one block, 32 or 64 bits.
template <typename T> struct StereoOut {
    // The bus points at this object's own channels array, which points into its vectors, so pass
    // it by reference and do not resize the vectors. A fill other than 0 shows which samples
    // process really wrote.
    explicit StereoOut(uint32_t frames, T fill = T(0)) : left(frames, fill), right(frames, fill) {
        channels[0] = left.data();
        channels[1] = right.data();
        bus.numChannels = 2;
        bus.silenceFlags = 0;
        if constexpr (sizeof(T) == 8)
            bus.channelBuffers64 = channels;
        else
            bus.channelBuffers32 = channels;
    }
    std::vector<T> left, right;
    T* channels[2];
    AudioBusBuffers bus{};
};

// One instance, created and released as a host would.
class Instance {
public:
    explicit Instance(const qva::PluginEntryPoints& entry = ostrel::pluginEntryPoints())
        : plugin_(new qva::Vst3Plugin(entry)) {}
    // Terminates before giving up the reference from the constructor, the order the interface asks
    // for. This also happens when start failed or was never called.
    ~Instance() {
        component()->terminate();
        plugin_->release();
    }
    // A copy would release the same single reference a second time.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Borrowed pointer: the reference that queryInterface added is dropped at once. Callers must
    // not release it or use it after the Instance is gone. An interface the plug-in lacks gives
    // null.
    template <typename I> I* as(const Uid& id) {
        void* obj = nullptr;
        if (plugin_->queryInterface(iid(id), &obj) != kResultOk) return nullptr;
        plugin_->release(); // the instance keeps its own reference
        return static_cast<I*>(obj);
    }
    IComponent* component() { return as<IComponent>(kIComponentIid); }
    IAudioProcessor* processor() { return as<IAudioProcessor>(kIAudioProcessorIid); }
    IEditController* controller() { return as<IEditController>(kIEditControllerIid); }
    qva::Vst3Plugin& plugin() { return *plugin_; }
    qva::PluginRuntime& runtime() { return plugin_->runtime(); }

    // initialize (with the host's context, when given), setupProcessing and
    // setActive (true).
    bool start(int32_t maxBlock = 512, double rate = 48000.0, int32_t sampleSize = kSample32,
               FUnknown* context = nullptr) {
        if (component()->initialize(context) != kResultOk) return false;
        ProcessSetup setup{kRealtime, sampleSize, maxBlock, rate};
        if (processor()->setupProcessing(setup) != kResultOk) return false;
        return component()->setActive(1) == kResultOk;
    }

    template <typename T>
    tresult run(StereoOut<T>& out, int32_t frames, ParamChanges* changes = nullptr,
                EventList* events = nullptr, EventList* outEvents = nullptr,
                ProcessContext* context = nullptr) {
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = sizeof(T) == 8 ? kSample64 : kSample32;
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &out.bus;
        data.inputParameterChanges = changes;
        data.inputEvents = events;
        data.outputEvents = outEvents;
        data.processContext = context;
        return processor()->process(data);
    }

private:
    qva::Vst3Plugin* plugin_;
};

} // namespace mini_host

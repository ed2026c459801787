// Parameter keys, the process's key lists and the enumeration over them.
#include "instrument_ui/param_enum.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace qv {

// Three parallel vectors in which one index stands for one entry. Entries go in through add, which
// keeps the vectors equal in length and enabledCount in step with the true flags.
struct ParamKeyList {
    std::vector<jx::ImmutableString> names;
    std::vector<int64_t> values;
    std::vector<bool> enabled;
    int32_t enabledCount = 0;

    // Does not look for duplicates; buildList makes each key unique beforehand.
    void add(const std::string& name, int64_t value, bool on) {
        names.emplace_back(jx::ImmutableString(name.c_str()));
        values.push_back(value);
        enabled.push_back(on);
        enabledCount += on ? 1 : 0;
    }
    bool hasName(const std::string& name) const {
        for (const jx::ImmutableString& n : names)
            if (n.sv() == name) return true;
        return false;
    }
};

namespace {

// Rows with this bit still get a key, so they can be found by name or value, but isListed is false
// for them.
constexpr uint32_t kRowFlagHidden = 0x10;
// The loop in parameterKeyOf stops once the key is longer than this. The last turn can add a dash
// and a character to 123, so a key has at most 125 characters before any number suffix.
constexpr size_t kKeyLimit = 123;

// Lists are keyed by the address of the row array and are not removed or altered once built, so a
// pointer to one stays usable after the mutex is released.
struct Registry {
    std::mutex mutex;
    std::map<const qva::ParameterRow*, std::unique_ptr<ParamKeyList>> lists;
    const ParamKeyList* registered = nullptr;
    ParamKeyList fallback;
    Registry() { fallback.add("none", -1, true); }
};

Registry& registry() {
    static Registry r;
    return r;
}

// Set per thread, so a scope on one thread does not change names on another, and it is read
// without the lock.
thread_local const ParamKeyList* scopedList = nullptr;

// Entry 0 is "none" with value -1, so parameter row i sits at entry i + 1.
std::unique_ptr<ParamKeyList> buildList(const qva::ParameterRow* rows, uint32_t count) {
    auto list = std::make_unique<ParamKeyList>();
    list->add("none", -1, true);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string base = parameterKeyOf(rows[i].name);
        std::string key = base;
        // Repeated keys get numbers from 2: three rows named "Cutoff" become cutoff, cutoff-2 and
        // cutoff-3. A row named "None" becomes none-2, as entry 0 holds the plain key.
        for (int n = 2; list->hasName(key); ++n) key = base + "-" + std::to_string(n);
        list->add(key, int64_t(rows[i].id), (rows[i].flags & kRowFlagHidden) == 0);
    }
    return list;
}

const ParamKeyList& current() {
    if (const ParamKeyList* l = currentParamKeyList()) return *l;
    return registry().fallback;
}

} // namespace

// Lowers ASCII letters, keeps digits and turns each run of other bytes between them into one dash:
// "Osc 1 / Level" gives osc-1-level. The dash waits for the next kept character, so "(Mix)" gives
// mix with none at either end. Null gives an empty key.
std::string parameterKeyOf(const char* name) {
    std::string key;
    bool pending = false;
    for (const char* p = name ? name : ""; *p && key.size() <= kKeyLimit; ++p) {
        const char c = *p;
        const bool lower = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool upper = c >= 'A' && c <= 'Z';
        if (!lower && !upper) {
            pending = true;
            continue;
        }
        if (pending && !key.empty()) key += '-';
        pending = false;
        key += upper ? char(c - 'A' + 'a') : c;
    }
    return key;
}

// Builds the list on the first call for an array; later calls return that list whatever count they
// pass. Null rows give null.
const ParamKeyList* paramKeyListFor(const qva::ParameterRow* rows, uint32_t count) {
    if (!rows) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::unique_ptr<ParamKeyList>& slot = r.lists[rows];
    if (!slot) slot = buildList(rows, count);
    return slot.get();
}

void registerParamKeyList(const qva::ParameterRow* rows, uint32_t count) {
    // Fetched before the lock below, because paramKeyListFor takes the same non-recursive mutex
    // and would deadlock under it. Null rows clear the registration.
    const ParamKeyList* list = paramKeyListFor(rows, count);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.registered = list;
}

// The thread's scope wins, then the registered list, then the fallback, so the result is not null.
const ParamKeyList* currentParamKeyList() {
    if (scopedList) return scopedList;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.registered ? r.registered : &r.fallback;
}

// Scopes nest and must end in reverse order on the thread that opened them. Null rows leave the
// current list in force.
ParamEnumScope::ParamEnumScope(const qva::ParameterRow* rows, uint32_t count) : previous_(scopedList) {
    if (const ParamKeyList* list = paramKeyListFor(rows, count)) scopedList = list;
}

ParamEnumScope::~ParamEnumScope() {
    scopedList = previous_;
}

int32_t ParamEnumInfo::count() const {
    return int32_t(current().names.size());
}

// The row must lie in 0 to count() - 1; it is not checked here, nor in nameAt or isListed.
int64_t ParamEnumInfo::valueAt(int32_t row) const {
    return current().values[size_t(row)];
}

jx::ImmutableString ParamEnumInfo::nameAt(int32_t row) const {
    return current().names[size_t(row)];
}

bool ParamEnumInfo::isListed(int32_t row) const {
    return current().enabled[size_t(row)];
}

int32_t ParamEnumInfo::listedCount() const {
    return current().enabledCount;
}

// A result of -1 means not found, which differs from the value -1: that one belongs to "none" and
// gives row 0.
int32_t ParamEnumInfo::indexOfValue(int64_t value) const {
    const ParamKeyList& l = current();
    for (size_t i = 0; i < l.values.size(); ++i)
        if (l.values[i] == value) return int32_t(i);
    return -1;
}

// The text is not lowered here while the keys are lower case, so "Cutoff" does not find cutoff.
int32_t ParamEnumInfo::indexOfName(jx::StringView text) const {
    const ParamKeyList& l = current();
    for (size_t i = 0; i < l.names.size(); ++i)
        if (l.names[i].view() == text) return int32_t(i);
    return -1;
}

int64_t ParamEnumInfo::valueOfName(jx::StringView text, int64_t fallback) const {
    const int32_t i = indexOfName(text);
    return i < 0 ? fallback : current().values[size_t(i)];
}

jx::ImmutableString ParamEnumInfo::nameOfValue(int64_t value) const {
    const int32_t i = indexOfValue(value);
    return i < 0 ? jx::ImmutableString() : current().names[size_t(i)];
}

void ParamEnumInfo::writeText(int64_t value, jx::ImmutableString& out, jx::StringView) const {
    out = nameOfValue(value);
}

jx::ImmutableString ParamEnumInfo::toText(int64_t value, jx::StringView) const {
    return nameOfValue(value);
}

int64_t ParamEnumInfo::parseText(jx::StringView text, int64_t fallback) const {
    return valueOfName(text, fallback);
}

// The copy is built in the caller's memory, which must have room for a VirtualEnumInfoI; the
// assertion keeps this class within that size. No list is copied, as each query looks up the
// current one.
VirtualEnumInfoI* ParamEnumInfo::copyInto(void* memory) const {
    static_assert(sizeof(ParamEnumInfo) <= sizeof(VirtualEnumInfoI));
    return new (memory) ParamEnumInfo();
}

jx::TypeId ParamEnumInfo::getEnumTypeId() const {
    // The address of this static serves as the type's identity; its value is not used.
    static const char identity = 0;
    return &identity;
}

const ParamEnumInfo& paramEnumInfo() {
    static const ParamEnumInfo info;
    return info;
}

} // namespace qv

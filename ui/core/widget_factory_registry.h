#pragma once
// The widget factory registry: widget type names to the function that
// creates an instance, the class's type id, the kind of value it holds and
// its property table. Resource text names widgets by type; the widgets
// reader looks every name up here. The process environment owns one.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/typed_object.h"

namespace qv {

class QVWidget;
class PropertyTable;

// 64-bit FNV-1a of the name's bytes.
constexpr uint64_t typeNameHash64(std::string_view name) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : name) {
        h ^= uint8_t(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

struct WidgetFactoryEntry {
    // Kept as a view: the text must outlive the registry (callers pass literals).
    std::string_view name;
    QVWidget* (*create)() = nullptr;
    jx::TypeId typeId = nullptr;
    // 0 none, 1 text, 2 double, 3 bool, 4 int: how the reader takes "value".
    int32_t valueType = 0;
    PropertyTable* properties = nullptr;
};

class WidgetFactoryRegistry {
public:
    // Appends the entry; the name keeps its first entry when registered
    // again. Answers the entry's position and whether the name was new.
    std::pair<uint32_t, bool> registerFactory(std::string_view name, QVWidget* (*create)(), jx::TypeId typeId,
                                              int32_t valueType, PropertyTable* properties);
    // Null for an unknown name (names are case-sensitive). The pointer
    // stays valid until the next registration.
    const WidgetFactoryEntry* findFactory(std::string_view name) const;

    size_t entryCount() const { return entries_.size(); }
    const WidgetFactoryEntry& entryAt(size_t i) const { return entries_[i]; }

    // Registers T under `name` with its own create function and table.
    template <class T> std::pair<uint32_t, bool> registerClass(std::string_view name, int32_t valueType);

private:
    struct NameHash {
        size_t operator()(std::string_view s) const { return size_t(typeNameHash64(s)); }
    };
    std::vector<WidgetFactoryEntry> entries_;
    std::unordered_map<std::string_view, uint32_t, NameHash> index_;
};

template <class T>
std::pair<uint32_t, bool> WidgetFactoryRegistry::registerClass(std::string_view name, int32_t valueType) {
    T probe;
    return registerFactory(
        name, []() -> QVWidget* { return new T; }, T::staticTypeId(), valueType, probe.getProperties());
}

// The process's registry, made on first use; the process environment hands
// out the same one.
WidgetFactoryRegistry& processWidgetFactories();

// The framework batch: the widget classes that exist so far, "QVWidget"
// first. Runs once however often it is called.
void registerWidgetFactories(WidgetFactoryRegistry& registry);
// The framework window's registration, which the standard widgets install:
// "QVWindow" takes its place after "QVWindowPanel" (nothing without it).
inline void (*registerWindowTypeHook)(WidgetFactoryRegistry& registry) = nullptr;

// Start-up registration. Every library that owns widget types exports an
// install function that adds its batch to the process's start-up list; the
// programs (and test mains) call the install functions, through the
// composition root's installFrameworkLibraries, before the process
// environment initialises, and its last initialisation step runs the
// batches in the order they were added. Nothing registers itself from a
// static initialiser (the linker drops those from static libraries).
using WidgetTypeBatch = void (*)(WidgetFactoryRegistry& registry);
// Adds a batch once; a batch added again keeps its first place.
void addStartupWidgetBatch(WidgetTypeBatch batch);
// Runs every batch added so far into the registry, in order.
void runStartupWidgetBatches(WidgetFactoryRegistry& registry);
size_t startupWidgetBatchCount();
// The widget core's install function: adds registerWidgetFactories.
void installWidgetCoreTypes();

} // namespace qv

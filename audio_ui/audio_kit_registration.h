#pragma once
// The audio widget kit's registration: a table of 37 rows in the kit's
// order, each naming a widget class, its create function, type id, value
// type and property table, or empty. The kit fills its own rows; libraries
// above it (analyzers, sequencing editors, the instrument editor) fill
// theirs through provideAudioKitClass before registering.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/typed_object.h"

namespace qv {

class QVWidget;
class PropertyTable;
class WidgetFactoryRegistry;

struct AudioKitClass {
    std::string_view name;
    QVWidget* (*create)() = nullptr;
    jx::TypeId typeId = nullptr;
    // 0 none, 2 double, 3 bool, 4 int: how the reader takes "value".
    int32_t valueType = 0;
    // Builds the table once and answers the same table afterwards.
    PropertyTable* (*properties)() = nullptr;
    bool filled() const { return create != nullptr; }
};

constexpr size_t kAudioKitRowCount = 37;

// The table's type names in row order (row 1 first).
extern const std::string_view kAudioKitRowNames[kAudioKitRowCount];

// The row (1-based) of the table; an empty entry when the row is not filled.
AudioKitClass audioKitRow(size_t row);
// Fills a row (1-based) with a class; refused (false) for a row outside the
// table or an entry whose name is not that row's.
bool provideAudioKitClass(size_t row, const AudioKitClass& entry);
// Whether the kit was registered: the first call registers every filled
// row in table order, without looking the registry up, and sets the flag
// before the first registration; every later call returns at once (a row
// filled after that is not registered, so libraries above the kit fill
// theirs before the first call).
class AudioKitRegistration {
public:
    void registerRows(WidgetFactoryRegistry& registry);
    bool done() const { return done_; }

private:
    bool done_ = false;
};
// The process's record; never cleared.
AudioKitRegistration& processAudioKitRegistration();
// Registers the kit's rows once per process into the registry given (the
// process's registry when none is given; the start-up batch passes it).
void registerAudioKitWidgets(WidgetFactoryRegistry& registry);
void registerAudioKitWidgets();
// Adds registerAudioKitWidgets to the start-up widget batches.
void installAudioKitWidgets();

} // namespace qv

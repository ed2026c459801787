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
// Records which rows of the table were registered. Each row is registered
// once: a later call registers only the rows filled since (a library above
// the kit may provide its row after the kit's first registration), in table
// order, and never looks the registry up; a registry that replaced the
// first one gets nothing of what went before.
class AudioKitRegistration {
public:
    void registerRows(WidgetFactoryRegistry& registry);
    bool registered(size_t row) const { return row >= 1 && row <= kAudioKitRowCount && registered_[row - 1]; }

private:
    bool registered_[kAudioKitRowCount] = {};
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

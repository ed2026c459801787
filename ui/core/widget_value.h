#pragma once
// Values shared by the widgets connected to them. A WidgetValue is a named
// Variant in a value table (the UI context's global table or a group
// root's); every connected widget is told when one of them changes it.
#include <cstdint>

#include "base/hash_table.h"
#include "base/link_list.h"
#include "base/text_id.h"
#include "base/variant.h"

namespace qv {

class QVWidget;
class WidgetValue;
class WidgetValueTable;

// Told of every change of a value of its table.
class WidgetValueTableListener : public jx::LinkOf<WidgetValueTableListener> {
public:
    virtual ~WidgetValueTableListener() = default;
    virtual void onWidgetValueChanged(WidgetValue* /*value*/) {}
};

// The pooled record of a connected widget or a group root.
struct WidgetExtension : jx::LinkOf<WidgetExtension> {
    WidgetValue* value = nullptr;
    QVWidget* widget = nullptr;
    // The value table of a group root (empty otherwise).
    WidgetValueTable* groupTable = nullptr;

    WidgetExtension() = default;
    ~WidgetExtension();

    // Leaves the previous value, joins `value` and applies it to the widget.
    bool connect(WidgetValue* value, QVWidget* widget);
    void disconnect();
    // A connected widget reports a change.
    void takeFromWidget(QVWidget* widget);
    // The group table, made on first use.
    WidgetValueTable& table();
};

class WidgetValueTable : public jx::HashTableAutoDeleteOf<WidgetValue> {
public:
    ~WidgetValueTable() override;
    // Deletes every value (which disconnects their widgets).
    void clearValues();
    jx::LinkListOf<WidgetValueTableListener> listeners;
};

class WidgetValue {
public:
    // Variant kinds a value can hold.
    enum Kind : uint32_t { kNone = 0, kText = 1, kDouble = 2, kBool = 3, kInt = 4 };

    WidgetValue(QVID name, uint32_t kind, WidgetValueTable* table);
    ~WidgetValue();
    WidgetValue(const WidgetValue&) = delete;
    WidgetValue& operator=(const WidgetValue&) = delete;

    // The existing value, or a new empty one of that kind; null when the table refuses it.
    static WidgetValue* getOrCreate(WidgetValueTable& table, QVID name, uint32_t kind);

    void setFromWidget(QVWidget* widget);
    bool applyToWidget(QVWidget* widget);
    // Tells the table's listeners, then applies the value to every connected
    // widget but `except`; the AND of those applications.
    bool notify(QVWidget* except);

    QVID name;
    jx::Variant value;
    uint32_t kind = kNone;
    WidgetValueTable* table = nullptr;
    jx::LinkListOf<WidgetExtension> connections;
    uint8_t busy = 0;
};

} // namespace qv

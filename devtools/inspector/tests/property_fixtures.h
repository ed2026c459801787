#pragma once
// Small widget classes with property tables for the property tree tests:
// compounds with and without field addresses, a list of compounds, a flag
// set, an enumeration, a list of numbers, a child-layout property on a
// layout container, a class that declares nothing, a subclass that appends
// properties and an unrelated sibling class.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ui/core/widget.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/list_property.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv::test {

struct Pt {
    float x = 0, y = 0;
};
struct Span {
    int32_t from = 0, to = 0;
};
struct Entry {
    jx::ImmutableString name;
    int32_t weight = 0;
};

class Gauge : public QVWidget {
    QVOBJECT(Gauge, QVWidget)

public:
    PropertyTable* getProperties() override;
    static PropertyTable* table();

    Span getSpan() const { return span; }
    void setSpan(Span s) {
        span = s;
        ++spanSets;
    }

    float level = 0;
    Pt pos;
    Span span;
    int32_t spanSets = 0;
    std::vector<Entry> entries;
    Gravity gravity = Gravity::None;
    TextAlign align = TextAlign::Left;
    std::vector<int32_t> values;
    bool levelValid = true;
};

// Declares nothing of its own.
class Middle : public Gauge {
    QVOBJECT(Middle, Gauge)
};

class Dial : public Middle {
    QVOBJECT(Dial, Middle)

public:
    PropertyTable* getProperties() override;
    static PropertyTable* table();
    int32_t turns = 0;
};

class Sibling : public QVWidget {
    QVOBJECT(Sibling, QVWidget)

public:
    PropertyTable* getProperties() override;
    int32_t notches = 0;
};

// Reads a "slot" from each child.
class Rack : public QVWidget {
    QVOBJECT(Rack, QVWidget)

public:
    PropertyTable* getProperties() override;
    std::unordered_map<const QVWidget*, int32_t> slots;
    std::unordered_map<const QVWidget*, Gravity> anchors;
    // Reads of the child-layout properties that came without a rack.
    static inline int32_t readsWithoutRack = 0;
};

// A container whose class gives its children nothing.
class Shelf : public QVWidget {
    QVOBJECT(Shelf, QVWidget)
};

// Two classes over the widget table that both append one shared descriptor
// at the same later index, after properties of their own.
class Left : public QVWidget {
    QVOBJECT(Left, QVWidget)

public:
    PropertyTable* getProperties() override;
    int32_t a = 0;
    int32_t shared = 0;
};
class Right : public QVWidget {
    QVOBJECT(Right, QVWidget)

public:
    PropertyTable* getProperties() override;
    int32_t b = 0;
    int32_t shared = 0;
};

// A class whose table starts empty: it shares no property with the others.
class Loner : public QVWidget {
    QVOBJECT(Loner, QVWidget)

public:
    PropertyTable* getProperties() override;
    int32_t solo = 0;
};

// The own-property descriptors by key.
const PropertyBase* ownProperty(const PropertyTable* table, const char* key);

} // namespace qv::test

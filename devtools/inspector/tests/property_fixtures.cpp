/*
 * Describes the fixture widgets to the property system. Each widget class has one static table
 * that is filled on first use and linked to the table given to its constructor, so Dial leads to
 * Gauge and on to the common widget table, while Loner's stands alone. The compound types register
 * their fields separately, through functions that append shared descriptors to an owning property.
 * Values are reached through member pointers or through free functions, some of which also take
 * the rack that holds a value for its child.
 */
#include "devtools/inspector/tests/property_fixtures.h"

#include <memory>

#include "ui/properties/build_guard.h"

using namespace qv;
using namespace qv::test;

// Specialisations must be declared before anything instantiates the template for their type, so
// they stand ahead of the tables that make properties of these types.
template <> struct qv::SubPropertyRegistration<Pt> {
    static void run(MultiPropertyBase& owner) {
        // Static, so the descriptor is made once and every owner that runs this appends the same
        // one.
        static auto* x = newDetailProperty<Pt&>("x", &Pt::x, &Pt::x, "Pt");
        static auto* y = newDetailProperty<Pt&>("y", &Pt::y, &Pt::y, "Pt");
        owner.appendSubProperty(x);
        owner.appendSubProperty(y);
    }
};
template <> struct qv::SubPropertyRegistration<Span> {
    static void run(MultiPropertyBase& owner) {
        // Takes Span by value, unlike the references used for the other two types. The gauge gives
        // its span through a getter and a setter, so a field is changed in a copy and the whole
        // goes back.
        static auto* from = newDetailProperty<Span>("from", &Span::from, &Span::from, "Span");
        static auto* to = newDetailProperty<Span>("to", &Span::to, &Span::to, "Span");
        owner.appendSubProperty(from);
        owner.appendSubProperty(to);
    }
};
template <> struct qv::SubPropertyRegistration<Entry> {
    static void run(MultiPropertyBase& owner) {
        static auto* name = newDetailProperty<Entry&>("name", &Entry::name, &Entry::name, "Entry");
        static auto* weight = newDetailProperty<Entry&>("weight", &Entry::weight, &Entry::weight, "Entry");
        owner.appendSubProperty(name);
        owner.appendSubProperty(weight);
    }
};

namespace qv::test {

namespace {

// Returns the gauge's own vector and not a copy, so the list property works on the live entries.
std::vector<Entry>& gaugeEntries(Gauge* g) {
    return g->entries;
}
// A list of numbers: each element is one Int value of the owner's vector.
class IntListProperty : public PropertyT<int32_t> {
public:
    IntListProperty() : PropertyT<int32_t>(jx::ImmutableString("values"), false, true, false) {
        setOwnerClassName(jx::ImmutableString("Gauge"));
        setDisplayName(jx::ImmutableString("values"));
    }
    // The cast gives null for a widget that is no Gauge. Reads then find no value, the count is 0
    // and writes are dropped.
    static std::vector<int32_t>* listOf(const PropertyContext& c) {
        auto* g = jx::typedObjectCast<Gauge>(static_cast<QVWidget*>(c.widget));
        return g ? &g->values : nullptr;
    }
    std::optional<int32_t> getValue(const PropertyContext& c, bool) const override { return readRaw(c); }
    void setValue(const PropertyContext& c, const int32_t& v) const override {
        auto* l = listOf(c);
        // An index outside the list is ignored and the list does not grow: with three values, 0 to
        // 2 are written, while -1 and 3 do nothing.
        if (l && c.index >= 0 && size_t(c.index) < l->size()) (*l)[size_t(c.index)] = v;
    }
    int32_t getElementCount(const PropertyContext& c) const override {
        auto* l = listOf(c);
        return l ? static_cast<int32_t>(l->size()) : 0;
    }
    // The storage must point to an int32_t. It is left untouched when there is no value, so the
    // caller has to look at the result first.
    bool getValueInto(const PropertyContext& c, void* storage, bool, bool) const override {
        const std::optional<int32_t> v = readRaw(c);
        if (v) *static_cast<int32_t*>(storage) = *v;
        return v.has_value();
    }
    void setValueFrom(const PropertyContext& c, const void* v) const override {
        setValue(c, *static_cast<const int32_t*>(v));
    }

protected:
    std::optional<int32_t> readRaw(const PropertyContext& c) const override {
        auto* l = listOf(c);
        // Applies the same index limits as setValue and answers with no value outside them.
        if (!l || c.index < 0 || size_t(c.index) >= l->size()) return std::nullopt;
        return (*l)[size_t(c.index)];
    }
};
// While levelValid is false the gauge reports no level at all, whatever number is stored.
std::optional<float> gaugeLevel(Gauge* g) {
    return g->levelValid ? std::optional<float>(g->level) : std::nullopt;
}
void setGaugeLevel(Gauge* g, std::optional<float> v) {
    // An empty value changes nothing. A written level does not touch levelValid, so it stays
    // unreadable for as long as that is false.
    if (v) g->level = *v;
}
int32_t rackSlot(QVWidget* child, Rack* rack) {
    // Without a rack the read is counted, so tests can notice it, and the comma then yields -1. A
    // child the rack does not know gives 0 instead.
    if (!rack) return ++Rack::readsWithoutRack, -1;
    auto it = rack->slots.find(child);
    return it == rack->slots.end() ? 0 : it->second;
}
void setRackSlot(QVWidget* child, Rack* rack, int32_t v) {
    // The first write for a child creates its entry. The getters use find, so a mere read adds
    // none.
    if (rack) rack->slots[child] = v;
}
Gravity rackAnchor(QVWidget* child, Rack* rack) {
    // Missing rack and unknown child both give None here, so only the counter tells them apart.
    if (!rack) return ++Rack::readsWithoutRack, Gravity::None;
    auto it = rack->anchors.find(child);
    return it == rack->anchors.end() ? Gravity::None : it->second;
}
void setRackAnchor(QVWidget* child, Rack* rack, Gravity v) {
    if (rack) rack->anchors[child] = v;
}

// The tables live for the whole run; their descriptors go with them.
template <class P> P* kept(P* p) {
    // There is one such list for each descriptor type, and it deletes its descriptors at exit. The
    // vector may grow, as it moves only the owning pointers and not the descriptors. Passing the
    // same pointer twice would delete it twice.
    static std::vector<std::unique_ptr<P>> all;
    all.emplace_back(p);
    return p;
}

template <class P> P* named(P* p, const char* display, const char* category) {
    // Takes over ownership, so a descriptor passed to named must not be passed to kept as well.
    kept(p);
    p->setDisplayName(jx::ImmutableString(display));
    p->setCategory(jx::ImmutableString(category));
    return p;
}

// Left and Right are told apart at run time, so one getter serves both. For another widget it
// gives -1, and the setter does nothing.
int32_t sharedOf(QVWidget* w) {
    if (auto* l = jx::typedObjectCast<Left>(w)) return l->shared;
    if (auto* r = jx::typedObjectCast<Right>(w)) return r->shared;
    return -1;
}
void setShared(QVWidget* w, int32_t v) {
    if (auto* l = jx::typedObjectCast<Left>(w)) l->shared = v;
    if (auto* r = jx::typedObjectCast<Right>(w)) r->shared = v;
}
PropertyBase* sharedDescriptor() {
    // Both tables receive this same pointer, so the property can be recognised as one and the same
    // across Left and Right. It does not go through kept.
    static auto* p = newDetailProperty("shared", &setShared, &sharedOf, "Shared");
    return p;
}

} // namespace

PropertyTable* Gauge::table() {
    static PropertyTable t(widgetPropertyTable());
    // The guard lets the fill run once, however often the table is asked for. Without it, each
    // call would add every property again.
    static TableFillOnce filled;
    filled.run([] {
        t.addProperty(
            named(newDetailProperty("level", &setGaugeLevel, &gaugeLevel, "Gauge"), "Level", "Meter"));
        t.addProperty(
            named(newDetailProperty("pos", &Gauge::pos, &Gauge::pos, "Gauge"), "Position", "Meter"));
        t.addProperty(
            named(newDetailProperty("span", &Gauge::setSpan, &Gauge::getSpan, "Gauge"), "Span", ""));
        auto* entries = named(newListProperty("entries", &gaugeEntries, "Gauge"), "Entries", "Data");
        // Possible because named returns the descriptor's own type and not the base class.
        entries->setItemName(jx::ImmutableString("entry"));
        t.addProperty(entries);
        // The key and the shown name differ here, "gravity" and "Mount", as they do for "align"
        // and "Facing". A lookup has to use the right one of the two.
        t.addProperty(
            named(newDetailProperty("gravity", &Gauge::gravity, &Gauge::gravity, "Gauge"), "Mount", "Meter"));
        t.addProperty(named(newDetailProperty("align", &Gauge::align, &Gauge::align, "Gauge"), "Facing", ""));
        t.addProperty(named(new IntListProperty(), "Values", "Data"));
    });
    return &t;
}
PropertyTable* Gauge::getProperties() {
    return table();
}

PropertyTable* Dial::table() {
    // Calls the static function, which needs no Gauge object and fills the gauge's table before
    // this one links to it.
    static PropertyTable t(Gauge::table());
    static TableFillOnce filled;
    filled.run([] {
        t.addProperty(named(newDetailProperty("turns", &Dial::turns, &Dial::turns, "Dial"), "Turns", ""));
    });
    return &t;
}
PropertyTable* Dial::getProperties() {
    return table();
}

PropertyTable* Sibling::getProperties() {
    static PropertyTable t(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        // All properties of this table read the same field, so they differ only in name and in the
        // settings that decide whether they apply.
        t.addProperty(named(newDetailProperty("notches", &Sibling::notches, &Sibling::notches, "Sibling"),
                            "Notches", ""));
        auto* inapplicable =
            named(newDetailProperty("never", &Sibling::notches, &Sibling::notches, "Sibling"), "Never", "");
        // Refuses every context, so the property does not apply even to its own class.
        inapplicable->setApplicabilityPredicate([](const PropertyContext&) { return false; });
        t.addProperty(inapplicable);
        auto* hinted =
            named(newDetailProperty("hinted", &Sibling::notches, &Sibling::notches, "Sibling"), "Hinted", "");
        hinted->addHints(kHintNotApplicable);
        t.addProperty(hinted);
        auto* unshown = named(newDetailProperty("unshown", &Sibling::notches, &Sibling::notches, "Sibling"),
                              "Unshown", "");
        // Off by default and without a predicate that could say otherwise.
        unshown->setApplicableByDefault(false);
        t.addProperty(unshown);
        auto* always =
            named(newDetailProperty("always", &Sibling::notches, &Sibling::notches, "Sibling"), "Always", "");
        // Off by default like the one before, but with a predicate that accepts any widget.
        always->setApplicableByDefault(false);
        always->setApplicabilityPredicate([](const PropertyContext& c) { return c.widget != nullptr; });
        t.addProperty(always);
    });
    return &t;
}

PropertyTable* Rack::getProperties() {
    static PropertyTable t(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        // The value belongs to a child but is stored in the rack, so getter and setter take both.
        // Passed to kept directly, it gets no category.
        auto* slot = kept(newDetailProperty("slot", &setRackSlot, &rackSlot, "Rack"));
        slot->setDisplayName(jx::ImmutableString("Slot"));
        t.addProperty(slot);
        auto* anchor = kept(newDetailProperty("anchor", &setRackAnchor, &rackAnchor, "Rack"));
        anchor->setDisplayName(jx::ImmutableString("Anchor"));
        t.addProperty(anchor);
    });
    return &t;
}

PropertyTable* Left::getProperties() {
    static PropertyTable t(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        t.addProperty(kept(newDetailProperty("a", &Left::a, &Left::a, "Left")));
        t.addProperty(sharedDescriptor());
    });
    return &t;
}
PropertyTable* Right::getProperties() {
    static PropertyTable t(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        t.addProperty(kept(newDetailProperty("b", &Right::b, &Right::b, "Right")));
        t.addProperty(sharedDescriptor());
    });
    return &t;
}

PropertyTable* Loner::getProperties() {
    // Made without a parent table, so a Loner offers "solo" and none of the common widget
    // properties.
    static PropertyTable t;
    static TableFillOnce filled;
    filled.run([] { t.addProperty(kept(newDetailProperty("solo", &Loner::solo, &Loner::solo, "Loner"))); });
    return &t;
}

const PropertyBase* ownProperty(const PropertyTable* table, const char* key) {
    // Looks only at the table's own properties and not along its parents: Dial's table finds
    // "turns" but not "level".
    const int32_t i = table->ownProperties().findByName(key);
    // A negative index means the key was not found. It has to be caught before the cast, which
    // would turn it into a huge position.
    return i < 0 ? nullptr : table->ownProperties().at(static_cast<uint32_t>(i));
}

} // namespace qv::test

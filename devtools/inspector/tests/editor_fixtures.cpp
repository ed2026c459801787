/*
 * Gives the Knob test widget its property table and ties editors to the rows made from it. The
 * registrations for Outer and Inner describe nested fields, so the "outer" property opens into
 * "in" and "k", and "in" into "n". Most properties point straight at a member, while the tag goes
 * through a pair of functions and the width through a class of its own, so that both can answer
 * that there is no value. Tests find a row by its text with rowNamed and hand it to bindTo.
 */
#include "devtools/inspector/tests/editor_fixtures.h"

#include <memory>
#include <vector>

#include "ui/properties/build_guard.h"
#include "ui/properties/number_limits.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

// The property is static and never deleted, so the pointer given to the owner stays valid until
// the process ends.
template <> struct qv::SubPropertyRegistration<qv::test::Inner> {
    static void run(MultiPropertyBase& owner) {
        using qv::test::Inner;
        static auto* n = newDetailProperty<Inner&>("n", &Inner::n, &Inner::n, "Inner");
        owner.appendSubProperty(n);
    }
};
template <> struct qv::SubPropertyRegistration<qv::test::Outer> {
    static void run(MultiPropertyBase& owner) {
        using qv::test::Outer;
        static auto* in = newDetailProperty<Outer&>("in", &Outer::in, &Outer::in, "Outer");
        static auto* k = newDetailProperty<Outer&>("k", &Outer::k, &Outer::k, "Outer");
        owner.appendSubProperty(in);
        owner.appendSubProperty(k);
    }
};

namespace qv::test {

namespace {

// An Int that may be unset: the plain read answers none while it is, the
// effective read the width layout would use.
class WidthProperty : public PropertyT<int32_t> {
public:
    static constexpr int32_t kEffective = 77;
    WidthProperty() : PropertyT<int32_t>(jx::ImmutableString("width"), false, false, true) {
        setOwnerClassName(jx::ImmutableString("Knob"));
        setDisplayName(jx::ImmutableString("width"));
        addHints(kHintDisplayForm);
    }
    // The cast gives null for a widget of another class; reads then answer none and writes are
    // dropped.
    static Knob* knobOf(const PropertyContext& c) {
        return jx::typedObjectCast<Knob>(static_cast<QVWidget*>(c.widget));
    }
    // With width at kUnsetLength the plain read gives none and the display read 77. Once width is
    // 40, both give 40.
    std::optional<int32_t> getValue(const PropertyContext& c, bool display) const override {
        Knob* k = knobOf(c);
        if (!k) return std::nullopt;
        if (k->width != kUnsetLength) return k->width;
        return display ? std::optional<int32_t>(kEffective) : std::nullopt;
    }
    void setValue(const PropertyContext& c, const int32_t& v) const override {
        if (Knob* k = knobOf(c)) k->width = v;
    }
    // When there is no value, storage is left as it was and the result is false, so a caller must
    // not use storage without checking.
    bool getValueInto(const PropertyContext& c, void* storage, bool display, bool) const override {
        const std::optional<int32_t> v = getValue(c, display);
        if (v) *static_cast<int32_t*>(storage) = *v;
        return v.has_value();
    }
    void setValueFrom(const PropertyContext& c, const void* v) const override {
        setValue(c, *static_cast<const int32_t*>(v));
    }

protected:
    // Passes false for display, so an unset width comes out as none and not as the effective 77.
    std::optional<int32_t> readRaw(const PropertyContext& c) const override { return getValue(c, false); }
};

// Clearing tagReadable makes the tag answer none, while setKnobTag can still write it.
std::optional<QVID> knobTag(Knob* k) {
    return k->tagReadable ? std::optional<QVID>(k->tag) : std::nullopt;
}
// Writing none keeps the old tag instead of clearing it.
void setKnobTag(Knob* k, std::optional<QVID> v) {
    if (v) k->tag = *v;
}

// Takes ownership of p in a static vector, one for each property type P, because the table is
// handed raw pointers. It also makes the display name equal to the key, which lets tests look rows
// up by key.
template <class P> P* kept(P* p, uint32_t hints = 0) {
    static std::vector<std::unique_ptr<PropertyBase>> all;
    all.emplace_back(p);
    p->setDisplayName(p->key());
    p->addHints(hints);
    return p;
}

} // namespace

PropertyTable* Knob::getProperties() {
    static PropertyTable t(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        t.addProperty(kept(newDetailProperty("lit", &Knob::lit, &Knob::lit, "Knob")));
        t.addProperty(
            kept(newDetailProperty("armed", &Knob::armed, &Knob::armed, "Knob"), kHintToggleSwitch));
        t.addProperty(kept(newDetailProperty("latched", &Knob::latched, &Knob::latched, "Knob"),
                           kHintFileName | kHintToggleSwitch));
        t.addProperty(kept(newDetailProperty("label", &Knob::label, &Knob::label, "Knob")));
        t.addProperty(kept(newDetailProperty("file", &Knob::file, &Knob::file, "Knob"), kHintFileName));
        t.addProperty(kept(newDetailProperty("tag", &setKnobTag, &knobTag, "Knob")));
        t.addProperty(kept(newDetailProperty("steps", &Knob::steps, &Knob::steps, "Knob")));
        t.addProperty(kept(newDetailProperty("ratio", &Knob::ratio, &Knob::ratio, "Knob")));
        t.addProperty(kept(newDetailProperty("tint", &Knob::tint, &Knob::tint, "Knob")));
        t.addProperty(kept(newDetailProperty("align", &Knob::align, &Knob::align, "Knob")));
        t.addProperty(kept(newDetailProperty("gravity", &Knob::gravity, &Knob::gravity, "Knob")));
        t.addProperty(kept(new WidthProperty()));
        t.addProperty(kept(newDetailProperty("facing", &Knob::facing, &Knob::facing, "Knob")));
        t.addProperty(kept(newDetailProperty("note", &Knob::note, &Knob::note, "Knob"), kHintNoInlineEditor));
        // Edits the same member as "label", so a write through either property is seen by both.
        // Only this one has a description, and it is added last, after "outer".
        auto* label = kept(newDetailProperty("caption", &Knob::label, &Knob::label, "Knob"));
        NumberLimitsRef steps = t.editLimits("steps");
        // The drag range 0 to 20 lies strictly inside the allowed -3 to 40, so a test can tell
        // which of the two was applied.
        steps.setMin(-3).setMax(40).setDragRange(0, 20).setDigits(1);
        steps.record()->emptyValue.setInt(7);
        steps.record()->hasEmptyValue = true;
        t.addProperty(kept(newDetailProperty("outer", &Knob::outer, &Knob::outer, "Knob")));
        label->setDescription(jx::ImmutableString("The text beside the knob."));
        t.addProperty(label);
    });
    return &t;
}

// Looks only at direct children, so a nested field such as "k" needs the index of its compound row
// as parent; an invalid parent means the root. The first match wins, and no match gives an invalid
// index, which editorFor reports.
ItemIndex EditorTest::rowNamed(const std::string& name, ItemIndex parent) {
    if (!parent.isValid()) parent = source.rootIndex();
    for (int32_t r = 0; r < source.childCount(parent); ++r) {
        const ItemIndex c = source.childAt(r, parent);
        if (name == source.getItemString(c, 0).c_str()) return c;
    }
    return {};
}

// The source and the row handle are set before bind is called, so the editor already knows its row
// while it takes in the row's data.
void EditorTest::bindTo(PropertyEditorBase* e, const ItemIndex& i) {
    const PropertyRowRef ref = source.rowOf(i);
    e->itemSource = &source;
    e->rowHandle = ref.handle;
    e->bind(source.rows().data(ref.handle), i.row);
}

} // namespace qv::test

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/properties/number_limits.h"
#include "ui/properties/property_detail.h"

using namespace qv;

namespace {

struct Knob {
    int32_t count = 0;
    uint8_t small = 0;
    int16_t inset = 0;
    float ratio = 0;
    double amount = 0;
    bool on = false;
    jx::ImmutableString label;
    jx::Color color;
    QVID id;
    Gravity gravity = Gravity::Default;
    Visibility visibility = Visibility::Visible;
    int sets = 0;

    int32_t getCount() const { return count; }
    void setCount(int32_t v) { count = v, ++sets; }
    uint8_t getSmall() const { return small; }
    void setSmall(uint8_t v) { small = v, ++sets; }
    int16_t getInset() const { return inset; }
    void setInset(int16_t v) { inset = v, ++sets; }
    float getRatio() const { return ratio; }
    void setRatio(float v) { ratio = v, ++sets; }
    double getAmount() const { return amount; }
    void setAmount(double v) { amount = v, ++sets; }
    bool isOn() const { return on; }
    void setOn(bool v) { on = v, ++sets; }
    const jx::ImmutableString& getLabel() const { return label; }
    void setLabel(const jx::ImmutableString& v) { label = v, ++sets; }
    jx::Color getColor() const { return color; }
    void setColor(jx::Color v) { color = v, ++sets; }
    QVID getId() const { return id; }
    void setId(QVID v) { id = v, ++sets; }
    Gravity getGravity() const { return gravity; }
    void setGravity(Gravity v) { gravity = v, ++sets; }
    Visibility getVisibility() const { return visibility; }
    void setVisibility(Visibility v) { visibility = v, ++sets; }
};

#define KNOB_PROPERTY(name, key, setter, getter)                                                             \
    auto& name() {                                                                                           \
        static auto* p = newDetailProperty(key, &Knob::setter, &Knob::getter, "Knob");                       \
        return *p;                                                                                           \
    }
KNOB_PROPERTY(countP, "count", setCount, getCount)
KNOB_PROPERTY(smallP, "small", setSmall, getSmall)
KNOB_PROPERTY(insetP, "inset", setInset, getInset)
KNOB_PROPERTY(ratioP, "ratio", setRatio, getRatio)
KNOB_PROPERTY(amountP, "amount", setAmount, getAmount)
KNOB_PROPERTY(onP, "on", setOn, isOn)
KNOB_PROPERTY(labelP, "label", setLabel, getLabel)
KNOB_PROPERTY(colorP, "color", setColor, getColor)
KNOB_PROPERTY(idP, "id", setId, getId)
KNOB_PROPERTY(gravityP, "gravity", setGravity, getGravity)
KNOB_PROPERTY(visibilityP, "visibility", setVisibility, getVisibility)

PropertyContext at(const PropertyBase& p, Knob& k) {
    PropertyContext c;
    c.init(&p, &k, 1, 0);
    return c;
}

std::string textOf(const PropertyBase& p, Knob& k, bool display = false) {
    jx::ImmutableString out("stale");
    p.getValueText(at(p, k), out, display);
    return std::string(out.sv());
}

jx::Variant text(const char* s) {
    jx::Variant v;
    v.setString(jx::ImmutableString(s));
    return v;
}
jx::Variant number(double d) {
    jx::Variant v;
    v.setDouble(d);
    return v;
}
jx::Variant integer(int32_t i) {
    jx::Variant v;
    v.setInt(i);
    return v;
}
jx::Variant wide(uint64_t i) {
    jx::Variant v;
    v.setInt64(i);
    return v;
}
jx::Variant boolean(bool b) {
    jx::Variant v;
    v.setBool(b);
    return v;
}
jx::Variant colour(jx::Color c) {
    jx::Variant v;
    v.setColor(c);
    return v;
}
jx::Variant idOf(uint32_t id) {
    jx::Variant v;
    v.setUInt(id);
    return v;
}
jx::Variant array() {
    return jx::Variant(jx::kVariantArray);
}

} // namespace

TEST(ValueText, NumbersColoursAndIds) {
    Knob k;
    k.ratio = 3.14159274f;
    k.amount = 0.00001;
    EXPECT_EQ(textOf(ratioP(), k), "3.142");
    EXPECT_EQ(textOf(amountP(), k), "1e-05");
    k.amount = 100;
    EXPECT_EQ(textOf(amountP(), k), "100");
    k.ratio = 0.241808f;
    EXPECT_EQ(textOf(ratioP(), k), "0.2418");
    k.small = 200;
    k.inset = -1;
    k.count = -5555;
    EXPECT_EQ(textOf(smallP(), k), "200");
    EXPECT_EQ(textOf(insetP(), k), "-1");
    EXPECT_EQ(textOf(countP(), k), "-5555");
    k.color = jx::Color(255, 128, 0, 255);
    EXPECT_EQ(textOf(colorP(), k), "#FF8000");
    k.color = jx::Color(255, 128, 0, 128);
    EXPECT_EQ(textOf(colorP(), k), "#FF800080");
    k.id = QVID(0x80000001u);
    EXPECT_EQ(textOf(idP(), k), "-2147483647");
    // No default: zero and false are written.
    k.on = false;
    EXPECT_EQ(textOf(onP(), k), "false");
    k.count = 0;
    EXPECT_EQ(textOf(countP(), k), "0");
}

TEST(ValueText, DefaultOmissionAndDisplayGetter) {
    auto* p = newDetailProperty("level", &Knob::setCount, &Knob::getCount, "Knob");
    p->setDefaultValue(7);
    Knob k;
    k.count = 7;
    EXPECT_EQ(textOf(*p, k), "");
    EXPECT_EQ(textOf(*p, k, true), "") << "no display getter: the default rule holds";
    p->setDisplayGetter([](const PropertyContext& c) { return static_cast<Knob*>(c.widget)->count; });
    EXPECT_EQ(textOf(*p, k, true), "7");
    jx::Variant v = integer(1);
    p->getValueVariant(at(*p, k), v, false);
    EXPECT_TRUE(v.isNone());
    delete p;
}

TEST(ValueVariant, ReadForms) {
    Knob k;
    k.small = 250;
    k.inset = -3;
    k.ratio = 0.5f;
    k.id = QVID(0xFFFFFFFFu);
    k.color = jx::Color(1, 2, 3, 4);
    k.visibility = static_cast<Visibility>(9);
    jx::Variant v;
    smallP().getValueVariant(at(smallP(), k), v, false);
    EXPECT_EQ(v.type(), jx::kVariantInt);
    EXPECT_EQ(v.getInt(), 250);
    insetP().getValueVariant(at(insetP(), k), v, false);
    EXPECT_EQ(v.getInt(), -3);
    ratioP().getValueVariant(at(ratioP(), k), v, false);
    EXPECT_EQ(v.type(), jx::kVariantDouble);
    idP().getValueVariant(at(idP(), k), v, false);
    EXPECT_EQ(v.type(), jx::kVariantUInt);
    EXPECT_EQ(v.getUInt64(), 0xFFFFFFFFu);
    colorP().getValueVariant(at(colorP(), k), v, false);
    EXPECT_EQ(v.type(), jx::kVariantColor);
    EXPECT_EQ(v.getColor(), k.color);
    visibilityP().getValueVariant(at(visibilityP(), k), v, false);
    EXPECT_EQ(v.type(), jx::kVariantString) << "a value without a row is an empty string";
    EXPECT_TRUE(v.stringRef().empty());
}

TEST(ValueVariant, WriteTable) {
    struct Case {
        const char* what;
        const PropertyBase* property;
        jx::Variant in;
        bool taken;
        std::string after; // the text form afterwards
    };
    const Case cases[] = {
        {"int from 2.9", &countP(), number(2.9), true, "2"},
        {"int from -2.9", &countP(), number(-2.9), true, "-2"},
        {"int from a 64-bit int", &countP(), wide(0x100000005ull), true, "5"},
        {"int from text", &countP(), text("12"), false, "1"},
        {"int from bool", &countP(), boolean(true), false, "1"},
        {"int from id", &countP(), idOf(3), false, "1"},
        {"u8 from 300", &smallP(), integer(300), true, "44"},
        {"i16 keeps low bits", &insetP(), integer(0x18000), true, "-32768"},
        {"float from int", &ratioP(), integer(3), true, "3"},
        {"float from bool", &ratioP(), boolean(true), false, "1"},
        {"bool from YES", &onP(), text("YES"), true, "true"},
        {"bool from 0", &onP(), text("0"), true, "false"},
        {"bool from 2", &onP(), text("2"), true, "true"},
        {"bool from abc", &onP(), text("abc"), true, "false"},
        {"bool from colour", &onP(), colour(jx::Color()), false, "true"},
        {"bool from none", &onP(), jx::Variant(), false, "true"},
        {"string from 0.5", &labelP(), number(0.5), true, "0.5"},
        {"string from true", &labelP(), boolean(true), true, "true"},
        {"string from none", &labelP(), jx::Variant(), false, "x"},
        {"colour from #f80", &colorP(), text("#f80"), true, "#FF8800"},
        {"colour from #ff800080", &colorP(), text("#ff800080"), true, "#FF800080"},
        {"colour from red", &colorP(), text("red"), false, "#010203"},
        {"colour from #12345", &colorP(), text("#12345"), false, "#010203"},
        {"colour from double", &colorP(), number(1), false, "#010203"},
        {"id from empty text", &idP(), text(""), true, "0"},
        {"id from a name", &idP(), text("abc"), true, std::to_string(int32_t(QVID("abc").value))},
        {"id from its signed text", &idP(), text("-2"), true, "-2"},
        {"id from its unsigned text", &idP(), text("4294967294"), true, "-2"},
        {"id from int", &idP(), integer(9), true, "9"},
        {"id from none", &idP(), jx::Variant(), true, "0"},
        {"id from double", &idP(), number(2), false, "5"},
        {"id from bool", &idP(), boolean(true), false, "5"},
        {"id from 64-bit", &idP(), wide(3), false, "5"},
        {"id from colour", &idP(), colour(jx::Color()), false, "5"},
        {"id from array", &idP(), array(), false, "5"},
        {"enum by name", &visibilityP(), text("gone"), true, "gone"},
        {"enum wrong case", &visibilityP(), text("Gone"), false, "invisible"},
        {"enum from int", &visibilityP(), integer(2), false, "invisible"},
        {"flags two spaces", &gravityP(), text("left  top"), true, "left top"},
        {"flags with an unknown word", &gravityP(), text("left wobble"), true, "left"},
        {"flags unknown words only", &gravityP(), text("wobble"), false, "right bottom"},
        {"flags empty text: the current value", &gravityP(), text(""), true, "right bottom"},
    };
    for (const Case& c : cases) {
        Knob k;
        k.count = 1;
        k.ratio = 1;
        k.on = true;
        k.label = jx::ImmutableString("x");
        k.color = jx::Color(1, 2, 3, 255);
        k.id = QVID(5u);
        k.visibility = Visibility::Invisible;
        k.gravity = static_cast<Gravity>(10);
        EXPECT_EQ(c.property->setValueVariant(at(*c.property, k), c.in), c.taken) << c.what;
        EXPECT_EQ(k.sets, c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(textOf(*c.property, k), c.after) << c.what;
    }
}

TEST(ValueVariant, ColourChannelsAndUnknownWordAtDefault) {
    Knob k;
    ASSERT_TRUE(colorP().setValueVariant(at(colorP(), k), text("#f80")));
    EXPECT_EQ(k.color, jx::Color(255, 136, 0, 255));
    ASSERT_TRUE(colorP().setValueVariant(at(colorP(), k), text("#ff800080")));
    EXPECT_EQ(k.color.a, 128);
    // A Gravity at its default (left top) reads as absent; an unknown word
    // must not turn it into none.
    auto* g = newDetailProperty("gravity", &Knob::setGravity, &Knob::getGravity, "Knob");
    g->setDefaultValue(Gravity::Default);
    k.gravity = Gravity::Default;
    EXPECT_FALSE(g->setValueVariant(at(*g, k), text("wobble")));
    EXPECT_EQ(k.gravity, Gravity::Default);
    // The empty text writes the current value, and 0 where it reads as
    // absent (at a default).
    g->setDefaultValue(static_cast<Gravity>(10));
    k.gravity = static_cast<Gravity>(10);
    k.sets = 0;
    EXPECT_TRUE(g->setValueVariant(at(*g, k), text("")));
    EXPECT_EQ(k.sets, 1);
    EXPECT_EQ(static_cast<int>(k.gravity), 0);
    delete g;
}

TEST(ValueVariant, IdSurvivesTheInspectorRoundTrip) {
    for (uint32_t id : {0u, 7u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, QVID("header").value}) {
        Knob k;
        k.id = QVID(id);
        const std::string shown = textOf(idP(), k);
        jx::Variant asVariant;
        idP().getValueVariant(at(idP(), k), asVariant, false);
        k.id = QVID(1u);
        ASSERT_TRUE(idP().setValueVariant(at(idP(), k), text(shown.c_str())));
        EXPECT_EQ(k.id.value, id) << shown;
        k.id = QVID(1u);
        ASSERT_TRUE(
            idP().setValueVariant(at(idP(), k), text(std::string(asVariant.getString().sv()).c_str())));
        EXPECT_EQ(k.id.value, id) << "unsigned form";
    }
}

// ---- number limits ----

namespace {

PropertyDetailT<decltype(&Knob::setRatio), decltype(&Knob::getRatio)>& limitedRatio() {
    static auto* p = [] {
        auto* q = newDetailProperty("ratio", &Knob::setRatio, &Knob::getRatio, "Knob");
        q->limits().min = 0.5f;
        q->limits().dragRange = std::pair<float, float>{0.f, 2.5f};
        q->setDigits(2);
        q->setDefaultValue(1.25f);
        return q;
    }();
    return *p;
}

double itemsMinusOne(const PropertyContext& c) {
    return static_cast<Knob*>(c.widget)->count - 1;
}
std::pair<double, double> wobblyRange(const PropertyContext&) {
    return {-2.9, 2.9};
}

} // namespace

TEST(NumberLimits, DerivedDefaultsAndChainedEdits) {
    const NumberLimitsT derived = deriveDefaultLimits(&limitedRatio());
    ASSERT_TRUE(derived.hasMin);
    EXPECT_DOUBLE_EQ(derived.min.asDouble(), 0.5);
    EXPECT_FALSE(derived.hasMax);
    EXPECT_TRUE(derived.hasDragRange);
    EXPECT_DOUBLE_EQ(derived.dragHigh, 2.5);
    EXPECT_EQ(derived.digitsOrNone(), 2);
    ASSERT_TRUE(derived.hasEmptyValue);
    EXPECT_DOUBLE_EQ(derived.emptyValue.asDouble(), 1.25);
    EXPECT_FALSE(deriveDefaultLimits(&onP()).hasMin);
    EXPECT_FALSE(deriveDefaultLimits(nullptr).hasEmptyValue);

    PropertyTable base;
    base.addProperty(&limitedRatio());
    base.addProperty(&countP());
    PropertyTable derivedTable(&base);
    NumberLimitsRef first = derivedTable.editLimits("ratio");
    ASSERT_GE(first.index, 0);
    EXPECT_EQ(first.kind, kPropertyFloat);
    first.setMin(3);
    EXPECT_DOUBLE_EQ(first.record()->min.asDouble(), 3.0);
    NumberLimitsRef second = derivedTable.editLimits("ratio");
    EXPECT_EQ(second.index, first.index + 1);
    second.setMaxDouble(9);
    const NumberLimitsT now = getEntryLimits(derivedTable.ownProperties()[0]);
    EXPECT_DOUBLE_EQ(now.min.asDouble(), 3.0) << "the second edit starts from the first";
    EXPECT_DOUBLE_EQ(now.max.asDouble(), 9.0);
    EXPECT_EQ(base.ownProperties()[0].limitsIndex, -1);
    EXPECT_DOUBLE_EQ(getEntryLimits(base.ownProperties()[0]).min.asDouble(), 0.5);

    NumberLimitsRef ints = derivedTable.editLimits("count");
    ints.setMin(3);
    EXPECT_EQ(ints.record()->min.asInt(), 3);

    NumberLimitsRef none = derivedTable.editLimits("nothing");
    EXPECT_EQ(none.index, -1);
    EXPECT_EQ(none.record(), nullptr);
    none.setMin(1).setMaxProvider(&itemsMinusOne); // does nothing
    EXPECT_EQ(getPropertyLimits(&countP(), 1 << 30).hasMin, false);
}

TEST(NumberLimits, ProvidersWinAndChoiceLimits) {
    PropertyTable base;
    base.addProperty(&countP());
    PropertyTable combo(&base);
    combo.editLimits("count")
        .setMax(100)
        .setMin(0)
        .setMaxProvider(&itemsMinusOne)
        .setDragRangeProvider(&wobblyRange);
    const NumberLimitsT limits = getEntryLimits(combo.ownProperties()[0]);
    Knob k;
    k.count = 5;
    PropertyContext c = at(countP(), k);
    EXPECT_EQ(limits.getMin(c), 0);
    EXPECT_EQ(limits.getMax(c), 4) << "the provider wins over the stored maximum";
    k.count = 0;
    EXPECT_EQ(limits.getMax(c), -1);
    const auto range = limits.getDragRange(c);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, -2);
    EXPECT_EQ(range->second, 2);
    EXPECT_FALSE(limits.getEmptyValue());
}

// ---- virtual enumeration ----

namespace {

// A parameter list with ids beyond 32 bits.
class FakeParameters final : public VirtualEnumInfoI {
public:
    struct Row {
        const char* name;
        int64_t id;
    };
    static constexpr Row kRows[] = {{"cutoff", 10}, {"drive", 0x100000007ll}, {"mix", 7}};

    int32_t count() const override { return 3; }
    bool isFlags() const override { return false; }
    int64_t valueAt(int32_t row) const override { return kRows[row].id; }
    jx::ImmutableString nameAt(int32_t row) const override { return jx::ImmutableString(kRows[row].name); }
    bool isListed(int32_t) const override { return true; }
    int32_t listedCount() const override { return 3; }
    int32_t indexOfValue(int64_t value) const override {
        for (int32_t i = 0; i < 3; ++i)
            if (kRows[i].id == value) return i;
        return -1;
    }
    int32_t indexOfName(jx::StringView text) const override {
        for (int32_t i = 0; i < 3; ++i)
            if (text.sv() == kRows[i].name) return i;
        return -1;
    }
    int64_t valueOfName(jx::StringView text, int64_t fallback) const override {
        const int32_t i = indexOfName(text);
        return i < 0 ? fallback : kRows[i].id;
    }
    jx::ImmutableString nameOfValue(int64_t value) const override {
        const int32_t i = indexOfValue(value);
        return i < 0 ? jx::ImmutableString() : nameAt(i);
    }
    int32_t valueKind() const override { return 5; }
    void writeText(int64_t value, jx::ImmutableString& out, jx::StringView) const override {
        out = nameOfValue(value);
    }
    jx::ImmutableString toText(int64_t value, jx::StringView) const override { return nameOfValue(value); }
    int64_t parseText(jx::StringView text, int64_t fallback) const override {
        return valueOfName(text, fallback);
    }
    VirtualEnumInfoI* copyInto(void* memory) const override { return new (memory) FakeParameters; }
    void destroyInPlace() override {}
    const char* extraText() const override { return ""; }
    jx::TypeId getEnumTypeId() const override { return nullptr; }
};

struct Bound {
    int64_t param = -1;
    int sets = 0;
};
void setParam(void* w, int64_t v) {
    static_cast<Bound*>(w)->param = v;
    ++static_cast<Bound*>(w)->sets;
}
int64_t getParam(void* w) {
    return static_cast<Bound*>(w)->param;
}

} // namespace

TEST(VirtualEnum, BindsByNameAndNumberAtFullWidth) {
    static const FakeParameters params;
    PropertyVirtualEnum p(jx::ImmutableString("param"), &params, &setParam, &getParam, -1);
    EXPECT_EQ(p.kind(), kPropertyEnum);
    EXPECT_FALSE(p.inPlaceReadable());
    EXPECT_EQ(p.getDefaultValue(), std::optional<int64_t>(-1));
    Bound b;
    PropertyContext c;
    c.init(&p, &b, 2, 0);

    // Unbound: no value, empty text, default.
    jx::ImmutableString out("stale");
    p.getValueText(c, out, false);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(p.isDefaultValue(c));

    EXPECT_TRUE(p.setValueVariant(c, text("drive")));
    EXPECT_EQ(b.param, 0x100000007ll);
    p.getValueText(c, out, false);
    EXPECT_EQ(out, "drive");
    jx::Variant v;
    p.getValueVariant(c, v, false);
    EXPECT_EQ(v.stringRef(), "drive");

    EXPECT_FALSE(p.setValueVariant(c, text("resonance")));
    EXPECT_EQ(b.param, 0x100000007ll);
    // 7 is "mix"; a 64-bit id whose low half is 7 is "drive": no narrowing.
    EXPECT_TRUE(p.setValueVariant(c, integer(7)));
    EXPECT_EQ(b.param, 7);
    EXPECT_TRUE(p.setValueVariant(c, wide(0x100000007ull)));
    EXPECT_EQ(b.param, 0x100000007ll);
    EXPECT_FALSE(p.setValueVariant(c, wide(0x20000000Aull))) << "no parameter has this id";
    EXPECT_TRUE(p.setValueVariant(c, number(10.0)));
    EXPECT_EQ(b.param, 10);
    EXPECT_FALSE(p.setValueVariant(c, integer(11)));
    EXPECT_FALSE(p.setValueVariant(c, boolean(true)));
    EXPECT_EQ(b.param, 10);

    EXPECT_TRUE(p.setValueVariant(c, integer(-1)));
    EXPECT_EQ(b.param, -1);
    EXPECT_TRUE(p.isDefaultValue(c));

    b.param = 7;
    p.commitValue(c);
    EXPECT_EQ(b.param, -1) << "commit unbinds";

    // Without a widget nothing is read or written.
    PropertyContext empty;
    empty.init(&p, nullptr, 2, 0);
    const int before = b.sets;
    EXPECT_FALSE(p.getMappedValue(empty, false));
    p.setMappedValue(empty, 7);
    p.commitValue(empty);
    EXPECT_EQ(b.sets, before);

    int32_t count = 0;
    EXPECT_TRUE(p.transferAlongPath(c, nullptr, 0, kTransferCount, &count));
    EXPECT_EQ(count, 1);

    // The path transfer moves the value by operation at full width.
    b.param = -1;
    int64_t got = 5;
    PropertyTransferGet get{&got, false};
    EXPECT_FALSE(p.transferAlongPath(c, nullptr, 0, kTransferGet, &get)) << "unbound";
    EXPECT_EQ(got, 5);
    const int64_t drive = 0x100000007ll;
    EXPECT_TRUE(p.transferAlongPath(c, nullptr, 0, kTransferSet, const_cast<int64_t*>(&drive)));
    EXPECT_TRUE(p.transferAlongPath(c, nullptr, 0, kTransferGet, &get));
    EXPECT_EQ(got, drive);
    jx::Variant v2;
    EXPECT_TRUE(p.transferAlongPath(c, nullptr, 0, kTransferToVariant, &v2));
    EXPECT_EQ(v2.stringRef(), "drive");
    EXPECT_FALSE(p.transferAlongPath(c, nullptr, 0, kTransferFromVariant, &(v2 = text("resonance"))));
    EXPECT_TRUE(p.transferAlongPath(c, nullptr, 0, kTransferFromVariant, &(v2 = integer(7))));
    EXPECT_EQ(b.param, 7);
    const int sets = b.sets;
    for (int32_t op : {-1, 5}) EXPECT_FALSE(p.transferAlongPath(c, nullptr, 0, op, &get));
    EXPECT_EQ(b.sets, sets);
    EXPECT_EQ(got, drive);
}

TEST(ValueText, NotANumberNeverEqualsItsDefault) {
    auto* p = newDetailProperty("amount", &Knob::setAmount, &Knob::getAmount, "Knob");
    p->setDefaultValue(1.5);
    Knob k;
    k.amount = 1.5;
    EXPECT_FALSE(p->getValue(at(*p, k), false));
    p->setDefaultValue(std::nan(""));
    k.amount = std::nan("");
    EXPECT_TRUE(p->getValue(at(*p, k), false));
    EXPECT_EQ(textOf(*p, k), "nan");
    delete p;
}

#include "base/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using jx::ImmutableString;
using jx::Variant;
using jx::VariantArray;

namespace {

// Counts live instances so tests can see owned objects being deleted.
class Probe : public jx::TypedObject {
    QVOBJECT(Probe, jx::TypedObject)
public:
    explicit Probe(int* live) : live_(live) { ++*live_; }
    ~Probe() override { --*live_; }

private:
    int* live_;
};

// A compact description of a parsed value: "i:42", "d:-3.5", "b:1", "s:text",
// "a[i:1,i:2]", "none".
std::string describe(const Variant& v) {
    switch (v.type()) {
    case jx::kVariantNone:
        return "none";
    case jx::kVariantString:
        return "s:" + std::string(v.stringRef().sv());
    case jx::kVariantDouble:
        return "d:" + std::string(ImmutableString::fromDouble(v.getDouble()).sv());
    case jx::kVariantBool:
        return std::string("b:") + (v.getBool() ? "1" : "0");
    case jx::kVariantInt:
        return "i:" + std::to_string(v.getInt());
    case jx::kVariantArray: {
        std::string out = "a[";
        bool first = true;
        for (const Variant* item : *v.getArray()) {
            if (!first) out += ",";
            out += describe(*item);
            first = false;
        }
        return out + "]";
    }
    default:
        return "tag" + std::to_string(v.type());
    }
}

TEST(Variant, ParseTable) {
    struct Case {
        const char* text;
        const char* parsed;
    } cases[] = {
        {"", "none"},
        {"42", "i:42"},
        {"-3.5", "d:-3.5"},
        {"5.", "d:5"},
        {".5", "d:0.5"},
        {"+7", "i:7"},
        {"-0", "i:0"},
        {"12  ", "i:12"},
        {" 12", "s: 12"},
        {"1e5", "s:1e5"},
        {"True", "s:True"},
        {"true", "b:1"},
        {"yes", "b:1"},
        {"false", "b:0"},
        {"no", "b:0"},
        {"-", "s:-"},
        {".", "s:."},
        {"+", "s:+"},
        {"+-1", "s:+-1"},
        {"1.2.3", "s:1.2.3"},
        {"99999999999", "i:2147483647"}, // saturates as a 32-bit long
        {"-99999999999", "i:-2147483648"},
        {"1 2 3", "a[i:1,i:2,i:3]"},
        {"1, 2, 3", "a[i:1,i:2,i:3]"},
        {"1,2,3", "s:1,2,3"},
        {"a b", "s:a b"},
        {"1 true x", "a[i:1,b:1,s:x]"},
        {"-1.5 .25  7", "a[d:-1.5,d:0.25,i:7]"},
        {"1 ", "i:1"},
        {"1x ", "s:1x "}, // no byte follows the spaces
        {"1x  y,,z", "a[s:1x,s:y,s:z]"},
    };
    for (const auto& c : cases) {
        Variant v;
        v.parse(ImmutableString(c.text));
        EXPECT_EQ(describe(v), c.parsed) << '"' << c.text << '"';
        EXPECT_EQ(v.isOwned(), v.type() == jx::kVariantArray) << c.text;
    }
    // The plain string shares the text's block.
    ImmutableString text("plain words");
    Variant v;
    v.parse(text);
    EXPECT_EQ(v.stringRef().block(), text.block());
    // Parsing the variant's own string.
    Variant self = Variant::fromString(ImmutableString("4 5"));
    self.parse(self.stringRef());
    EXPECT_EQ(describe(self), "a[i:4,i:5]");
    Variant same = Variant::fromString(ImmutableString("word"));
    same.parse(same.stringRef());
    EXPECT_EQ(describe(same), "s:word");
}

TEST(Variant, ConstructionByTag) {
    struct Case {
        jx::VariantType tag;
        uint32_t typeAndFlags;
    } cases[] = {
        {jx::kVariantNone, 0},
        {jx::kVariantString, 1},
        {jx::kVariantDouble, 2},
        {jx::kVariantBool, 4}, // a bool cannot be made this way
        {jx::kVariantInt, 4},
        {jx::kVariantUInt64, 5},
        {jx::kVariantColor, 6},
        {jx::kVariantUInt, 7},
        {jx::kVariantObject, 8 | 0x100},
        {jx::kVariantPointer, 9},
        {jx::kVariantArray, 10 | 0x100},
        {jx::VariantType(77), 0},
    };
    for (const auto& c : cases) {
        Variant v(c.tag);
        EXPECT_EQ(v.typeAndFlags(), c.typeAndFlags) << c.tag;
        EXPECT_EQ(v.getInt(), 0);
    }
    Variant arr(jx::kVariantArray);
    ASSERT_NE(arr.getArray(), nullptr);
    EXPECT_EQ(arr.getArray()->count(), 0);
    EXPECT_EQ(Variant(jx::kVariantString).stringRef().data(), jx::kEmptyText);
}

TEST(Variant, Getters) {
    auto str = [](const char* t) { return Variant::fromString(ImmutableString(t)); };
    EXPECT_TRUE(str("YES").getBool());
    EXPECT_TRUE(str("True").getBool());
    EXPECT_FALSE(str("No").getBool());
    EXPECT_FALSE(str("0").getBool());
    EXPECT_TRUE(str("7").getBool());
    EXPECT_FALSE(str("").getBool());
    EXPECT_FALSE(str("maybe").getBool());
    EXPECT_EQ(str("  -12abc").getInt(), -12);
    EXPECT_DOUBLE_EQ(str("2.5e1").getDouble(), 25.0);
    EXPECT_EQ(str("18446744073709551615").getUInt64(), UINT64_MAX);
    EXPECT_EQ(str("#ff000080").getColor(), jx::Color(255, 0, 0, 128));
    EXPECT_EQ(str("#nothex").getColor(), jx::Color());

    Variant d;
    d.setDouble(-2.9);
    EXPECT_EQ(d.getInt(), -2);
    EXPECT_TRUE(d.getBool());
    EXPECT_EQ(d.getUInt64(), static_cast<uint64_t>(-2));
    d.setDouble(std::nan(""));
    EXPECT_FALSE(d.getBool());
    EXPECT_EQ(d.getInt(), 0);
    d.setDouble(1e12);
    EXPECT_EQ(d.getInt(), INT32_MAX);
    d.setDouble(9223372036854775808.0 * 1.5); // at or above 2^63: the top bit is added back
    EXPECT_EQ(d.getUInt64(), 13835058055282163712ull);
    d.setDouble(0.0);
    EXPECT_FALSE(d.getBool());

    Variant i;
    i.setInt(-5);
    EXPECT_EQ(i.getUInt64(), static_cast<uint64_t>(-5)); // sign-extended
    EXPECT_DOUBLE_EQ(i.getDouble(), -5.0);
    EXPECT_EQ(i.getColor().packed(), static_cast<uint32_t>(-5));
    Variant u;
    u.setUInt(0xFFFFFFFFu);
    EXPECT_EQ(u.getUInt64(), 0xFFFFFFFFull); // zero-extended
    EXPECT_EQ(u.getDouble(), 0.0);
    EXPECT_EQ(u.getColor(), jx::Color());
    EXPECT_EQ(u.getInt(), -1);
    Variant c;
    c.setColor(jx::Color(1, 2, 3, 4));
    EXPECT_EQ(c.getDouble(), 0.0);
    EXPECT_EQ(c.getString(), "#01020304");
    Variant big;
    big.setInt64(0x1234567890ull);
    EXPECT_EQ(big.getInt(), 0x34567890);
    EXPECT_DOUBLE_EQ(big.getDouble(), 78187493520.0);

    double out = 99;
    Variant b;
    b.setBool(true);
    EXPECT_FALSE(b.tryGetDouble(out));
    EXPECT_FALSE(str("3").tryGetDouble(out));
    EXPECT_EQ(out, 99);
    EXPECT_TRUE(i.tryGetDouble(out));
    EXPECT_EQ(out, -5.0);
    EXPECT_EQ(b.getString().block(), nullptr);
    EXPECT_EQ(b.getString(), "true");
    EXPECT_NEAR(i.getFloat(), -5.0f, 0);
}

// An id is named by a text (its hash, even when the text reads as a
// number), an int or an id; nothing else names one.
TEST(Variant, GetIdByTag) {
    Variant v;
    EXPECT_EQ(v.getId().value, 0u) << "none";
    const struct {
        const char* what;
        void (*set)(Variant&);
        uint32_t id;
    } cases[] = {
        {"text", [](Variant& x) { x.setString(ImmutableString("play")); }, QVID("play").value},
        {"numeric text", [](Variant& x) { x.setString(ImmutableString("12")); }, QVID("12").value},
        {"empty text", [](Variant& x) { x.setString(ImmutableString()); }, 0u},
        {"int", [](Variant& x) { x.setInt(-2); }, 0xFFFFFFFEu},
        {"id", [](Variant& x) { x.setUInt(0xFFFFFFFFu); }, 0xFFFFFFFFu},
        {"double", [](Variant& x) { x.setDouble(12.0); }, 0u},
        {"bool", [](Variant& x) { x.setBool(true); }, 0u},
        {"64-bit", [](Variant& x) { x.setInt64(12); }, 0u},
        {"colour", [](Variant& x) { x.setColor(jx::Color(1, 2, 3, 4)); }, 0u},
    };
    for (const auto& c : cases) {
        c.set(v);
        EXPECT_EQ(v.getId().value, c.id) << c.what;
    }
}

TEST(Variant, ConvertToString) {
    struct Case {
        Variant v;
        const char* text;
        uint32_t typeAfter;
    };
    std::vector<Case> cases(6);
    cases[0].v.setDouble(1e6);
    cases[0].text = "1e+06";
    cases[0].typeAfter = 1;
    cases[1].v.setBool(false);
    cases[1].text = "false";
    cases[1].typeAfter = 1;
    cases[2].v.setInt(INT32_MIN);
    cases[2].text = "-2147483648";
    cases[2].typeAfter = 1;
    cases[3].v.setUInt(4000000000u);
    cases[3].text = "4000000000";
    cases[3].typeAfter = 1;
    int dummy = 0;
    cases[4].v.setPointer(&dummy);
    cases[4].text = "";
    cases[4].typeAfter = 9;
    cases[5].v = Variant(jx::kVariantArray);
    cases[5].text = "";
    cases[5].typeAfter = 10;
    for (auto& c : cases) {
        EXPECT_EQ(c.v.convertToString(), c.text);
        EXPECT_EQ(c.v.type(), c.typeAfter) << c.text;
    }
    int live = 0;
    Variant o;
    o.setObject(new Probe(&live));
    EXPECT_EQ(o.convertToString(), "Probe");
    EXPECT_EQ(o.type(), 8u);
    EXPECT_EQ(Variant(jx::kVariantObject).getString().data(), jx::kEmptyText);
}

TEST(Variant, OwnershipOfObjectsAndArrays) {
    int live = 0;
    {
        Variant v;
        auto* p = new Probe(&live);
        v.setObject(p);
        v.setObject(p); // the same object again: kept, not deleted
        EXPECT_EQ(live, 1);
        EXPECT_EQ(v.getObject(), p);
        // Copies never duplicate objects.
        Variant c(v);
        EXPECT_EQ(c.typeAndFlags(), 8u | 0x100u);
        EXPECT_EQ(c.getObject(), nullptr);
        Variant moved(std::move(v));
        EXPECT_TRUE(v.isNone());
        EXPECT_EQ(v.typeAndFlags(), 0u);
        EXPECT_EQ(moved.getObject(), p);
        moved.setInt(3); // clears (deletes) the owned object first
        EXPECT_EQ(live, 0);
        Variant held;
        held.setObject(new Probe(&live));
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);

    // A not-owned array stays not owned when moved and is never deleted.
    VariantArray external;
    external.addNew()->setInt(1);
    {
        Variant v;
        v.setArray(&external, 2);
        EXPECT_FALSE(v.isOwned());
        Variant target;
        target.moveAssign(v);
        EXPECT_FALSE(target.isOwned());
        EXPECT_EQ(target.getArray(), &external);
        target.setArray(&external, 2); // the same array: nothing changes
        EXPECT_EQ(target.getArray(), &external);
    }
    EXPECT_EQ(external.count(), 1);
    Variant none;
    none.setInt(5);
    none.setArray(nullptr, 1);
    EXPECT_TRUE(none.isNone());
    // Adopting the array already held makes it owned without deleting it.
    auto* adopted = new VariantArray;
    Variant a;
    a.setArray(adopted, 2);
    a.setArray(adopted, 1);
    EXPECT_TRUE(a.isOwned());
    a.setArray(adopted, 2); // an owned array is never downgraded (it would leak)
    EXPECT_TRUE(a.isOwned());
    EXPECT_EQ(a.getArray(), adopted);
}

TEST(Variant, DeepCopiesSurviveTheSource) {
    int live = 0;
    auto* source = new Variant;
    source->parse(ImmutableString("1 2.5 word"));
    VariantArray* items = source->getArray();
    Variant* nested = items->addNew();
    *nested = Variant(jx::kVariantArray);
    nested->getArray()->addNew()->setString(ImmutableString("inner"));
    items->addNew()->setObject(new Probe(&live));
    Variant copy(*source);
    Variant byMode;
    byMode.setArray(source->getArray(), 0);
    delete source;
    EXPECT_EQ(live, 0);
    for (const Variant* v : {&copy, &byMode}) {
        ASSERT_EQ(v->type(), jx::kVariantArray);
        EXPECT_TRUE(v->isOwned());
        EXPECT_EQ(describe(*v), "a[i:1,d:2.5,s:word,a[s:inner],tag8]");
        EXPECT_EQ(v->getArray()->get(4)->getObject(), nullptr);
    }
    // Copying an item of our own array into ourselves.
    Variant self;
    self.parse(ImmutableString("3 4"));
    self.copy(*self.getArray()->get(1));
    EXPECT_EQ(describe(self), "i:4");
    Variant selfArr;
    selfArr.parse(ImmutableString("5 6"));
    selfArr.setArray(selfArr.getArray(), 0);
    EXPECT_EQ(describe(selfArr), "a[i:5,i:6]");
    Variant str;
    str.parse(ImmutableString("x y, 1"));
    ASSERT_EQ(str.type(), 1u); // "x..." does not look numeric
    Variant inner;
    inner.parse(ImmutableString("7 text"));
    inner.setString(inner.getArray()->get(1)->stringRef());
    EXPECT_EQ(describe(inner), "s:text");
}

TEST(Variant, TakeFrom) {
    int live = 0;
    Variant s = Variant::fromString(ImmutableString("shared"));
    const jx::StringBlock* block = s.stringRef().block();
    Variant t;
    t.takeFrom(s);
    EXPECT_TRUE(s.isNone());
    EXPECT_EQ(t.stringRef().block(), block);
    EXPECT_EQ(t.stringRef().refCount(), 1);

    Variant o;
    o.setObject(new Probe(&live));
    t.takeFrom(o);
    EXPECT_TRUE(o.isNone());
    EXPECT_TRUE(t.isOwned());
    EXPECT_EQ(live, 1);

    VariantArray external;
    external.addNew()->setInt(9);
    Variant ext;
    ext.setArray(&external, 2);
    t.takeFrom(ext);
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(t.isOwned());
    EXPECT_NE(t.getArray(), &external);
    EXPECT_EQ(describe(t), "a[i:9]");
    EXPECT_TRUE(ext.isNone());

    Variant owned(jx::kVariantArray);
    VariantArray* ptr = owned.getArray();
    t.takeFrom(owned);
    EXPECT_EQ(t.getArray(), ptr);
    EXPECT_TRUE(owned.isNone());

    Variant d;
    d.setDouble(0.25);
    t.takeFrom(d);
    EXPECT_TRUE(d.isNone());
    EXPECT_EQ(t.getDouble(), 0.25);

    Variant takeStr = Variant::fromString(ImmutableString("abc"));
    Variant dest;
    dest.setInt(1);
    dest.takeString(takeStr);
    EXPECT_EQ(dest.stringRef(), "abc");
    EXPECT_EQ(takeStr.type(), 1u);
    EXPECT_TRUE(takeStr.stringRef().empty());
}

TEST(Variant, Ordering) {
    auto str = [](const char* t) { return Variant::fromString(ImmutableString(t)); };
    std::vector<Variant> v;
    v.push_back(str("b"));
    v.push_back(str("ab"));
    v.push_back(str("a"));
    std::sort(v.begin(), v.end());
    EXPECT_EQ(describe(v[0]), "s:a");
    EXPECT_EQ(describe(v[1]), "s:ab");
    EXPECT_EQ(describe(v[2]), "s:b");

    Variant d, i, none, none2, neg, pos;
    d.setDouble(-1e300);
    i.setInt(INT32_MIN);
    EXPECT_TRUE(str("zzz") < d); // every string before every double
    EXPECT_FALSE(d < str("zzz"));
    EXPECT_TRUE(d < i); // tag 2 before tag 4
    EXPECT_FALSE(none < none2);
    EXPECT_TRUE(none < str(""));
    neg.setInt(-1);
    pos.setInt(1);
    EXPECT_TRUE(neg < pos); // signed
    Variant u1, u2;
    u1.setUInt(1);
    u2.setUInt(0xFFFFFFFFu);
    EXPECT_TRUE(u1 < u2); // unsigned
    Variant nan, one;
    nan.setDouble(std::nan(""));
    one.setDouble(1.0);
    EXPECT_TRUE(nan < one); // a NaN on the left is less
    EXPECT_TRUE(one < nan);
    EXPECT_FALSE(one < one);
}

} // namespace

/*
 * Runs the property system end to end with GoogleTest: type identity, property lists and tables,
 * detail properties, inflate targets, build guards and the registration of nested compounds. Small
 * owner structs supply the getters and setters, and a PropertyContext ties a property to the
 * object it reads or writes. The detail properties built by the helper functions are statics
 * shared between tests, so a test that gives one a default value or a display getter takes it away
 * again before it ends. Nodes built on an inert compound stand in where only list structure
 * matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ui/properties/build_guard.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/tests/inert_multi_property.h"

using namespace qv;

namespace {

// A plain owner object with accessors of every shape the tests need.
struct Gadget {
    int32_t level = 0;
    uint8_t tabSpaces = 4;
    double ratio = 0.5;
    bool on = false;
    jx::ImmutableString label;
    Gravity gravity = Gravity::Default;
    TabOverflowMode overflow = TabOverflowMode::Scroll;
    // The getter hands this pointer out unchanged, so null is how the owner says that it has no
    // value at the moment.
    const int32_t* optionalLevel = nullptr;

    int32_t getLevel() const { return level; }
    void setLevel(int32_t v) { level = v; }
    uint8_t getTabSpaces() const { return tabSpaces; }
    // The narrow parameter matters: the property maps to int32_t, so a mapped write is cut to 8
    // bits before it arrives here.
    void setTabSpaces(uint8_t v) { tabSpaces = v; }
    double getRatio() const { return ratio; }
    void setRatio(double v) { ratio = v; }
    bool isOn() const { return on; }
    void setOn(bool v) { on = v; }
    const jx::ImmutableString& getLabel() const { return label; }
    void setLabel(const jx::ImmutableString& v) { label = v; }
    Gravity getGravity() const { return gravity; }
    void setGravity(Gravity v) { gravity = v; }
    TabOverflowMode getOverflow() const { return overflow; }
    void setOverflow(TabOverflowMode v) { overflow = v; }
    const int32_t* getOptionalLevel() const { return optionalLevel; }
};

// A small record with two fields, so that a write to one field can be checked for leaving the
// other alone.
struct Span {
    int32_t low = 0, high = 0;
};

struct Holder {
    Span span;
    bool hasSpan = true;
    // Counts setter calls, which is how a test sees a write-back even when the span ends up with
    // the same value.
    int sets = 0;
    // Returning a copy is deliberate ground for the tests: there is no address inside the holder
    // to give out, so a change to a field has to travel back through setSpan.
    Span getSpan() const { return span; }
    void setSpan(Span s) {
        span = s;
        ++sets;
    }
    // The pointer form of the getter, where null means that there is no span to read.
    const Span* findSpan() const { return hasSpan ? &span : nullptr; }
};

// Makes a context for a property used directly on its owner, with no enclosing property. It refers
// to the owner rather than copying it, so later changes to the owner's fields show in reads
// through the same context.
template <class P> PropertyContext contextFor(const P* property, void* owner) {
    PropertyContext c;
    c.init(property, owner, 1, 0);
    return c;
}

// The property is built on the first call and then lives until the program ends. Every caller gets
// the same object, so whatever a test sets on it stays set for the tests that run after it in the
// same process.
auto& levelProperty() {
    static PropertyDetailT<decltype(&Gadget::setLevel), decltype(&Gadget::getLevel)> p(
        jx::ImmutableString("level"), &Gadget::setLevel, &Gadget::getLevel, "Gadget");
    return p;
}
auto& gravityProperty() {
    static PropertyDetailT<decltype(&Gadget::setGravity), decltype(&Gadget::getGravity)> p(
        jx::ImmutableString("gravity"), &Gadget::setGravity, &Gadget::getGravity, "Gadget");
    return p;
}
auto& overflowProperty() {
    static PropertyDetailT<decltype(&Gadget::setOverflow), decltype(&Gadget::getOverflow)> p(
        jx::ImmutableString("tab-overflow"), &Gadget::setOverflow, &Gadget::getOverflow, "Gadget");
    return p;
}
auto& spanProperty() {
    static PropertyDetailT<decltype(&Holder::setSpan), decltype(&Holder::getSpan)> p(
        jx::ImmutableString("span"), &Holder::setSpan, &Holder::getSpan, "Holder");
    return p;
}

} // namespace

// ---- typed identity ----

TEST(PropertyIdentity, ChainsAndDepthsOfTheFamily) {
    // The depth counts the steps below TypedObject, so a chain holds one name more than its depth.
    // The flags property has depth 6 and seven names; the enum property lacks the
    // FlagsPropertyBase step and has depth 5.
    EXPECT_EQ(PropertyBase::kTypeDepth, 1);
    EXPECT_EQ(MultiPropertyBase::kTypeDepth, 2);
    EXPECT_EQ(levelProperty().getTypeDepth(), 4);
    EXPECT_EQ(spanProperty().getTypeDepth(), 4);
    EXPECT_EQ(overflowProperty().getTypeDepth(), 5);
    EXPECT_EQ(gravityProperty().getTypeDepth(), 6);
    PropertyVirtualEnum virtualEnum(jx::ImmutableString("param"), &enumInfo<Visibility>(), nullptr, nullptr,
                                    -1);
    EXPECT_EQ(virtualEnum.getTypeDepth(), 4);

    const std::vector<std::string> flags = [] {
        std::vector<std::string> names;
        // The names are copied into std::string so that the comparison below looks at the text and
        // not at the addresses of the literals.
        for (const char* n : gravityProperty().typeNameChain()) names.push_back(n);
        return names;
    }();
    EXPECT_EQ(flags, (std::vector<std::string>{
                         "TypedObject", "PropertyBase", "QVOBJECT_TEMPLATE(PropertyMappedT<MappedT>)",
                         "EnumPropertyBase", "FlagsPropertyBase", "QVOBJECT_TEMPLATE(PropertyT<ValueT>)",
                         "QVOBJECT_TEMPLATE(PropertyDetailT<SetFuncT, GetFuncT, ParentReturnT>)"}));
    const auto compound = spanProperty().typeNameChain();
    EXPECT_STREQ(compound[2], "MultiPropertyBase");
    const auto chain = virtualEnum.typeNameChain();
    EXPECT_STREQ(chain[4], "PropertyVirtualEnum");

    // Enumerations and flag sets share one mapped identity.
    EXPECT_EQ(gravityProperty().typeIdChain()[2], overflowProperty().typeIdChain()[2]);
    EXPECT_EQ(virtualEnum.typeIdChain()[2], overflowProperty().typeIdChain()[2]);
}

// A type id matches when it stands somewhere in the property's own chain. Two detail properties
// with different accessor types are unrelated even though they come from the same template.
TEST(PropertyIdentity, IsOfTypeIdFollowsTheChainOnly) {
    const auto& level = levelProperty();
    EXPECT_TRUE(level.isOfTypeId(jx::TypedObject::staticTypeId()));
    EXPECT_TRUE(level.isOfTypeId(PropertyBase::staticTypeId()));
    EXPECT_TRUE(level.isOfTypeId(PropertyT<int32_t>::staticTypeId()));
    EXPECT_TRUE(level.isOfTypeId(level.getTypeId()));
    EXPECT_FALSE(level.isOfTypeId(overflowProperty().getTypeId()));
    EXPECT_FALSE(level.isOfTypeId(PropertyT<double>::staticTypeId()));
    EXPECT_FALSE(level.isOfTypeId(MultiPropertyBase::staticTypeId()));
    EXPECT_TRUE(level.isOfTypeIdOrInterface(PropertyBase::staticTypeId()));
    // A base class in the chain is not an interface: the combined check above accepts this id
    // through the chain, while the interface query by itself finds nothing.
    EXPECT_EQ(levelProperty().queryInterface(PropertyBase::staticTypeId()), nullptr);
}

// ---- records, lists and tables ----

TEST(PropertyRecord, ConstructionDefaults) {
    const auto& level = levelProperty();
    EXPECT_EQ(level.name(), "level");
    // With only a name given, the key and the display name both take its text.
    EXPECT_EQ(level.key(), "level");
    EXPECT_EQ(level.displayName(), "level");
    EXPECT_EQ(level.ownerClassName(), "Gadget");
    EXPECT_EQ(level.kind(), kPropertyInt);
    // The index is -1 until a list takes the property. This relies on no test appending the shared
    // level property, since an append would give it an index for the rest of the run.
    EXPECT_EQ(level.indexInParent(), -1);
    EXPECT_TRUE(level.inPlaceReadable());
    EXPECT_TRUE(level.inPlaceWritable());
    EXPECT_TRUE(level.applicableByDefault());
    EXPECT_EQ(gravityProperty().kind(), kPropertyFlags);
    EXPECT_EQ(overflowProperty().kind(), kPropertyEnum);
    EXPECT_EQ(spanProperty().kind(), kPropertyMulti);
    EXPECT_STREQ(propertyKindName(kPropertyMulti), "Multi");
    EXPECT_STREQ(propertyKindName(kPropertyVoid), "Void");
}

namespace {
// A compound that is not a list, whose key is all that tells one from another.
struct Node : proptest::InertMultiProperty {
    explicit Node(const char* key) : InertMultiProperty(key, false, 1) {}
};
} // namespace

TEST(PropertyList, AppendAttachesOnceAndMarksRecursion) {
    Node menu("items"), item("item"), submenu("submenu"), other("other");
    menu.appendSubProperty(&item);
    item.appendSubProperty(&submenu);
    EXPECT_EQ(item.parent(), &menu);
    EXPECT_EQ(submenu.parent(), &item);
    EXPECT_EQ(submenu.indexInParent(), 0);

    // A second owner keeps the first parent and index.
    other.appendSubProperty(&other); // a list below itself, never its own parent
    // The walk for recursion starts at the owner itself, so appending a property to its own list
    // already counts as recursive. The entry is still added, but no parent is set.
    EXPECT_TRUE(other.isRecursive());
    EXPECT_EQ(other.parent(), nullptr);
    // Nor does an owner become the child of its own descendant.
    Node top("top"), below("below");
    top.appendSubProperty(&below);
    below.appendSubProperty(&top);
    EXPECT_TRUE(top.isRecursive());
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_EQ(top.getSubProperties(), &top.ownSubProperties());
    Node leaf("leaf");
    other.appendSubProperty(&leaf);
    // The entry of other within itself holds slot 0, so leaf comes second.
    EXPECT_EQ(leaf.indexInParent(), 1);
    // Going up from submenu passes item and then menu. Finding item on that path marks it
    // recursive, while its parent and index stay as the first append left them.
    submenu.appendSubProperty(&item); // item is an ancestor of submenu
    EXPECT_TRUE(item.isRecursive());
    EXPECT_EQ(item.parent(), &menu);
    EXPECT_EQ(item.indexInParent(), 0);
    EXPECT_FALSE(leaf.isRecursive());
    menu.appendSubProperty(&leaf); // already attached elsewhere, not an ancestor
    EXPECT_FALSE(leaf.isRecursive());
    EXPECT_EQ(leaf.parent(), &other);

    // indexOf trusts indexInParent for the owner's own children and scans otherwise.
    EXPECT_EQ(menu.ownSubProperties().indexOf(&item), 0);
    // leaf belongs to other, so its stored index says nothing about this list and the position has
    // to come from a scan. The list holds item at 0 and leaf at 1.
    EXPECT_EQ(menu.ownSubProperties().indexOf(&leaf), 1);
    EXPECT_EQ(submenu.ownSubProperties().indexOf(&item), 0);
    EXPECT_EQ(menu.ownSubProperties().indexOf(&other), -1);
}

namespace {
// Differs from Node in passing true for the second base argument, which makes the property a list.
struct ListNode : proptest::InertMultiProperty {
    explicit ListNode(const char* key) : InertMultiProperty(key, true, 1) {}
};
} // namespace

TEST(PropertyList, FirstAppendGivesTheDepthAndTheListMarks) {
    // table: items (a list) { item { text, submenu (a list) { leaf } } }, span
    PropertyList table;
    ListNode items("items"), submenu("submenu");
    Node item("item"), text("text"), leaf("leaf"), span("span"), elsewhere("elsewhere");
    EXPECT_EQ(items.depth(), 0) << "0 before the first append";
    // The tree is built from the top down, so each owner has its depth before its children arrive:
    // items gets 1, item 2, text and submenu 3, leaf 4.
    table.append(&items);
    table.append(&span);
    items.appendSubProperty(&item);
    item.appendSubProperty(&text);
    item.appendSubProperty(&submenu);
    submenu.appendSubProperty(&leaf);
    struct Row {
        const PropertyBase* p;
        int32_t depth;
        bool topLevelList, insideList;
    };
    // submenu is a list too, but it lies below items, so it counts as inside a list and not as a
    // top-level one. The span beside items is neither.
    const Row rows[] = {
        {&items, 1, true, false}, {&span, 1, false, false},   {&item, 2, false, true},
        {&text, 3, false, true},  {&submenu, 3, false, true}, {&leaf, 4, false, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.p->depth(), r.depth) << r.p->name().sv();
        EXPECT_EQ(r.p->isTopLevelList(), r.topLevelList) << r.p->name().sv();
        EXPECT_EQ(r.p->isInsideList(), r.insideList) << r.p->name().sv();
    }
    // A later append of a shared sub-property changes none of them.
    elsewhere.appendSubProperty(&leaf);
    EXPECT_EQ(leaf.depth(), 4);
    EXPECT_TRUE(leaf.isInsideList());
}

TEST(PropertyList, EntriesCarryTheKeyHashOfTheLookupKey) {
    EXPECT_EQ(levelProperty().keyHash(), QVID("level").value);
    Node empty("");
    EXPECT_EQ(empty.keyHash(), 0u) << "an empty key hashes to 0";
    // A new lookup key brings its own hash; the name stays.
    Node value("value-double");
    EXPECT_EQ(value.keyHash(), QVID("value-double").value);
    // The key is replaced before the append further down, so the list entry is made with the hash
    // of "value" and not with that of "value-double".
    value.setKey(jx::ImmutableString("value"));
    EXPECT_EQ(value.keyHash(), QVID("value").value);
    EXPECT_EQ(value.name(), "value-double");
    PropertyList list;
    list.append(&value);
    list.append(&empty);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].keyHash, QVID("value").value);
    EXPECT_EQ(list[1].keyHash, 0u);
    // A copied list keeps them.
    const PropertyList copy(list);
    EXPECT_EQ(copy[0].keyHash, QVID("value").value);
}

TEST(PropertyList, EffectiveSubPropertiesComeFromTheNearestCompoundWithSome) {
    Node list("items"), item("text"), nested("submenu"), lone("lone");
    list.appendSubProperty(&item);
    list.appendSubProperty(&nested);
    // With no children and no parent to borrow from, the answer is the property's own empty list,
    // not null. Asking again gives the same pointer.
    const PropertyList* mine = lone.getSubProperties();
    EXPECT_EQ(mine, &lone.ownSubProperties());
    EXPECT_EQ(lone.getSubProperties(), mine);
    // nested has no children yet, so it borrows the list of its parent. That result is cached,
    // which is why the append below has to drop it: otherwise nested would go on answering with
    // its parent's list after getting a child of its own.
    EXPECT_EQ(nested.getSubProperties(), &list.ownSubProperties());
    // Appending clears the cache.
    Node extra("extra");
    nested.appendSubProperty(&extra);
    EXPECT_EQ(nested.getSubProperties(), &nested.ownSubProperties());
    // Null is the answer for a property that is not a compound, unlike the empty list a childless
    // compound gives.
    EXPECT_EQ(levelProperty().getSubProperties(), nullptr);

    // Sub-properties lose the in-place access their compound lacks.
    Node readOnly("read-only"), field("field");
    readOnly.setInPlaceWritable(false);
    readOnly.appendSubProperty(&field);
    EXPECT_TRUE(field.inPlaceReadable());
    EXPECT_FALSE(field.inPlaceWritable());
}

TEST(PropertyTable, DerivedTablesStartWithTheBaseEntries) {
    Node a("a"), b("b"), c("c");
    PropertyTable base;
    base.setCategory(PropertyTable::kCategoryOnOff);
    for (Node* n : {&a, &b}) base.addProperty(n);
    // Set before the derived table is made, so that the copy can be seen to carry it: entry 1
    // keeps 7 there, while the entry added later starts at -1.
    base.ownProperties().entryAt(1).limitsIndex = 7;
    // The table keeps a pointer to the target, and the check below compares that address. A static
    // outlives both tables.
    static auto target = makeInflateTarget("layout", &Holder::span, 1);
    base.addInflateTarget(&target);

    PropertyTable derived(&base);
    derived.addProperty(&c);
    EXPECT_EQ(derived.category(), PropertyTable::kCategoryOnOff);
    ASSERT_EQ(derived.ownProperties().size(), 3u);
    EXPECT_EQ(derived.ownProperties().at(0), &a);
    EXPECT_EQ(derived.ownProperties().at(1), &b);
    EXPECT_EQ(derived.ownProperties()[1].limitsIndex, 7);
    EXPECT_EQ(derived.ownProperties()[2].limitsIndex, -1);
    EXPECT_EQ(derived.ownProperties().owner(), nullptr);
    ASSERT_EQ(derived.inflateTargets().size(), 1u);
    EXPECT_EQ(derived.inflateTargets()[0], &target);
    // Ownerless lists: the last list a property was appended to gives its index.
    EXPECT_EQ(c.indexInParent(), 2);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(base.ownProperties().size(), 2u);

    // More than 8 entries move to the heap and keep their order.
    std::vector<std::unique_ptr<Node>> many;
    PropertyTable big;
    for (int i = 0; i < 12; ++i) {
        // The tables store plain pointers. Holding each node in a unique_ptr keeps its address
        // fixed when the vector grows and moves its elements.
        many.push_back(std::make_unique<Node>("n"));
        big.addProperty(many.back().get());
    }
    // Twelve entries are past the inline limit of 8, so the copy must use the heap as well and
    // still list the nodes in the order they were added.
    PropertyTable bigCopy(&big);
    EXPECT_FALSE(bigCopy.ownProperties().entriesInline());
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(bigCopy.ownProperties().at(i), many[i].get());
}

TEST(PropertyTable, ThreeValuePropertiesShareTheKeyButNotTheName) {
    Node value("value"), valueDouble("value-double"), valueBool("value-bool");
    valueDouble.setKey(jx::ImmutableString("value"));
    valueBool.setKey(jx::ImmutableString("value"));
    PropertyTable table;
    for (Node* n : {&value, &valueDouble, &valueBool}) table.addProperty(n);
    EXPECT_EQ(valueBool.key(), "value");
    EXPECT_EQ(valueBool.name(), "value-bool");
    // The search goes by name, so the shared key "value" does not make the three properties
    // collide. It compares the exact text: a different case or a trailing space finds nothing.
    EXPECT_EQ(table.ownProperties().findByName("value"), 0);
    EXPECT_EQ(table.ownProperties().findByName("value-double"), 1);
    EXPECT_EQ(table.ownProperties().findByName("value-bool"), 2);
    EXPECT_EQ(table.ownProperties().findByName("Value"), -1);
    EXPECT_EQ(table.ownProperties().findByName("value "), -1);
}

TEST(PropertyTable, ChildLayoutPropertiesGoToTheirOwnList) {
    struct Child {};
    // The unary plus turns the lambda into a plain function pointer, which gives decltype a type
    // the property template can take apart. The additional QVWidget parameter is what sets these
    // accessors apart from ordinary ones and makes the property a child layout property.
    auto get = +[](Child*, QVWidget*) { return 1; };
    auto set = +[](Child*, QVWidget*, int32_t) {};
    PropertyDetailT<decltype(set), decltype(get)> grow(jx::ImmutableString("flex-grow"), set, get,
                                                       "QVWidget");
    EXPECT_TRUE(grow.isChildLayout());
    PropertyTable table;
    table.addProperty(&grow);
    // addProperty picks the list from the property itself, so the caller uses one call for both
    // kinds and the ordinary list stays empty here.
    EXPECT_EQ(table.ownProperties().size(), 0u);
    EXPECT_EQ(table.childLayoutProperties().size(), 1u);
}

// ---- detail properties ----

TEST(PropertyDetail, ValueEqualToTheDefaultReadsAsAbsent) {
    Gadget g;
    auto& level = levelProperty();
    const PropertyContext c = contextFor(&level, &g);
    g.level = 3;
    EXPECT_EQ(level.getValue(c, false), 3);
    level.setDefaultValue(3);
    // The stored 3 now equals the default, so the read comes back empty although the owner still
    // holds 3. Callers that need the number itself use the raw read below.
    EXPECT_FALSE(level.getValue(c, false));
    EXPECT_TRUE(level.isDefaultValue(c));
    EXPECT_EQ(level.getDefaultValue(), 3);
    int32_t raw = 0;
    EXPECT_TRUE(level.getValueInto(c, &raw, false, false)) << "the raw read does not omit the default";
    EXPECT_EQ(raw, 3);
    level.setMappedValue(c, 8);
    EXPECT_EQ(g.level, 8);
    EXPECT_EQ(level.getMappedValue(c, false), 8);
    // The level property is shared, and a default left on it would make a stored 3 read as absent
    // in other tests.
    level.clearDefaultValue();

    // A display getter gives the effective value even when the stored one is the default.
    auto& gravity = gravityProperty();
    const PropertyContext gc = contextFor(&gravity, &g);
    gravity.setDefaultValue(Gravity::Default);
    // Starts with text in it so that the check for an empty result proves the call cleared it and
    // did not just leave it untouched. The variant below starts with 1 for the same reason.
    jx::ImmutableString text("x");
    gravity.getValueText(gc, text, false);
    EXPECT_TRUE(text.empty());
    jx::Variant v;
    v.setInt(1);
    gravity.getValueVariant(gc, v, false);
    EXPECT_TRUE(v.isNone());
    // The getter is consulted when the last argument asks for the display form, so the same
    // context gives no text in the plain form and "all" in the display form.
    gravity.setDisplayGetter([](const PropertyContext&) { return Gravity::All; });
    gravity.getValueText(gc, text, true);
    EXPECT_EQ(text, "all");
    gravity.setDisplayGetter(nullptr);

    g.gravity = Gravity::LeftRight;
    gravity.getValueText(gc, text, false);
    EXPECT_EQ(text, "left right");
    v.setString(jx::ImmutableString("top bottom"));
    EXPECT_TRUE(gravity.setValueVariant(gc, v));
    EXPECT_EQ(g.gravity, Gravity::TopBottom);
    v.setString(jx::ImmutableString("wobble"));
    EXPECT_FALSE(gravity.setValueVariant(gc, v));
    EXPECT_EQ(g.gravity, Gravity::TopBottom) << "an unknown word keeps the value";
    // A flags property takes its value as words, so a variant holding a number is refused. The
    // gravity stays TopBottom, and the two bit checks below test that value, not 5.
    v.setInt(5);
    EXPECT_FALSE(gravity.setValueVariant(gc, v));
    EXPECT_TRUE(gravity.hasFlagBits(gc, 4));
    EXPECT_FALSE(gravity.hasFlagBits(gc, 1));
    gravity.clearDefaultValue();
}

TEST(PropertyDetail, DigitsAndLimitsWidenToTheMappedType) {
    static PropertyDetailT<decltype(&Gadget::setTabSpaces), decltype(&Gadget::getTabSpaces)> tabs(
        jx::ImmutableString("tab-spaces"), &Gadget::setTabSpaces, &Gadget::getTabSpaces);
    EXPECT_EQ(tabs.kind(), kPropertyInt);
    // Digits are kept in an optional byte: a value above 255 is capped, so 300 becomes 255, while
    // a negative value or nullopt means that none are set.
    tabs.setDigits(300);
    EXPECT_EQ(tabs.getLimits().digits, 255);
    EXPECT_EQ(OptionalU8::fromOptionalInt(256), 255);
    EXPECT_EQ(OptionalU8::fromOptionalInt(3), 3);
    EXPECT_FALSE(OptionalU8::fromOptionalInt(-5));
    tabs.setDigits(-1);
    EXPECT_FALSE(tabs.getLimits().digits);
    tabs.setDigits(2);
    tabs.setDigits(std::nullopt);
    EXPECT_FALSE(tabs.getLimits().digits);
    // limits() works in the stored type, here uint8_t, while getLimits() gives a copy widened to
    // the mapped int32_t. A bound that was not set stays absent after widening and does not turn
    // into 0.
    tabs.limits().min = 1;
    tabs.limits().dragRange = std::pair<uint8_t, uint8_t>{2, 200};
    const MappedLimits<int32_t> limits = tabs.getLimits();
    EXPECT_EQ(limits.min, 1);
    EXPECT_FALSE(limits.max);
    EXPECT_EQ(limits.dragRange->second, 200);
    Gadget g;
    const PropertyContext c = contextFor(&tabs, &g);
    // The write does not apply the limits or cap the number: 300 is cut to a byte, and 300 - 256
    // leaves 44.
    tabs.setMappedValue(c, 300);
    EXPECT_EQ(g.tabSpaces, 44) << "narrowing keeps the low bits";

    EXPECT_FALSE(gravityProperty().getLimits().min);
    EXPECT_FALSE(gravityProperty().getLimits().digits);
}

TEST(PropertyDetail, NullPointerGettersAndCompoundsByCopy) {
    auto set = +[](Gadget*, int32_t) {};
    static PropertyDetailT<decltype(set), decltype(&Gadget::getOptionalLevel)> optional(
        jx::ImmutableString("optional-level"), set, &Gadget::getOptionalLevel);
    Gadget g;
    const PropertyContext c = contextFor(&optional, &g);
    EXPECT_FALSE(optional.getValue(c, false));
    // With the last argument true, the call yields the address of the value instead of a copy. The
    // return value tells whether there is one, so it has to be checked before the address is used.
    const void* address = &g;
    EXPECT_FALSE(optional.getValueInto(c, &address, false, true));
    const int32_t five = 5;
    g.optionalLevel = &five;
    EXPECT_EQ(optional.getValue(c, false), 5);
    EXPECT_TRUE(optional.getValueInto(c, &address, false, true));
    EXPECT_EQ(address, &five);

    Holder h;
    auto& span = spanProperty();
    const PropertyContext sc = contextFor(&span, &h);
    span.setValue(sc, Span{2, 9});
    EXPECT_EQ(h.span.high, 9);
    EXPECT_EQ(span.getValue(sc, false)->low, 2);
    jx::ImmutableString text("x");
    span.getValueText(sc, text, false);
    EXPECT_TRUE(text.empty()) << "compounds have no text of their own";
    // A compound that is not a list counts as one element and refuses to grow.
    EXPECT_EQ(span.getElementCount(sc), 1);
    EXPECT_FALSE(span.appendListItem(sc));

    // A compound whose pointer getter yields null reads as absent.
    static PropertyDetailT<decltype(&Holder::setSpan), decltype(&Holder::findSpan)> found(
        jx::ImmutableString("found-span"), &Holder::setSpan, &Holder::findSpan);
    const PropertyContext fc = contextFor(&found, &h);
    EXPECT_EQ(found.getValue(fc, false)->high, 9);
    h.hasSpan = false;
    EXPECT_FALSE(found.getValue(fc, false));
    EXPECT_TRUE(found.isDefaultValue(fc));
}

namespace {
// A field of Span reached through the enclosing compound.
using LowByCopy = PropertyDetailT<int32_t Span::*, int32_t Span::*, Span>;
using LowByReference = PropertyDetailT<int32_t Span::*, int32_t Span::*, Span&>;
using LowByConstReference = PropertyDetailT<int32_t Span::*, int32_t Span::*, const Span&>;
} // namespace

TEST(PropertyDetail, FieldsOfRecordsReadAndWriteThroughTheirParent) {
    Holder h;
    h.span = {4, 6};
    // The third template argument says how the enclosing value is reached and so decides the
    // in-place access: a copy allows neither reading nor writing, a const reference allows
    // reading, and a plain reference allows both.
    LowByCopy low(jx::ImmutableString("low"), &Span::low);
    EXPECT_FALSE(low.inPlaceReadable());
    EXPECT_FALSE(low.inPlaceWritable());
    LowByConstReference constLow(jx::ImmutableString("low"), &Span::low);
    EXPECT_TRUE(constLow.inPlaceReadable());
    EXPECT_FALSE(constLow.inPlaceWritable());
    LowByReference refLow(jx::ImmutableString("low"), &Span::low);
    EXPECT_TRUE(refLow.inPlaceWritable());

    PropertyContext top;
    top.init(&spanProperty(), &h, 1, 0);
    const PropertyContext field = top.withProperty(&low, 0);
    EXPECT_EQ(field.parent, &spanProperty());
    EXPECT_EQ(low.getValue(field, false), 4);
    // The write fetches a copy of the span through the parent, changes low to 11 in it and hands
    // the whole span to setSpan. high keeps its 6 because it was part of the copy.
    low.setValue(field, 11);
    EXPECT_EQ(h.span.low, 11) << "written back through the parent's setter";
    EXPECT_EQ(h.span.high, 6);

    Span direct{1, 2};
    PropertyContext inPlace;
    inPlace.init(&refLow, &h, 1, 0);
    // With the address of the enclosing record given, the field is read and written there
    // directly. The holder's span is not involved, although the context names it as owner.
    inPlace.subValue = &direct;
    refLow.setValue(inPlace, 30);
    EXPECT_EQ(direct.low, 30);
    EXPECT_EQ(refLow.getValue(inPlace, false), 30);

    // Committing a field sets the enclosing value back through the parent.
    const int before = h.sets;
    // Nothing has changed in the span, so the count is the visible effect: it goes up by one while
    // low stays 11.
    low.commitValue(field);
    EXPECT_EQ(h.sets, before + 1);
    EXPECT_EQ(h.span.low, 11);
    spanProperty().commitValue(top);
    EXPECT_EQ(h.sets, before + 1) << "a top-level property commits nothing";
}

// ---- inflate targets ----

namespace {
struct Part {
    int tag = 0;
};
// The leading integer keeps layout away from offset 0, so the address check would notice a target
// that returned the object itself instead of the part.
struct Composite {
    int32_t before = 0;
    Part layout;
    Part label;
    Part* content() { return &label; }
};
} // namespace

TEST(InflateTargets, ReachTheirPartsAndAnswerTheTemplateName) {
    // The same function takes a data member pointer and a member function pointer. Each gives its
    // own instantiation, so the type ids differ although the class name, which is the text of the
    // template, is the same.
    static auto layout = makeInflateTarget("layout", &Composite::layout, 1);
    static auto content = makeInflateTarget("content", &Composite::content, 0);
    Composite c;
    EXPECT_EQ(layout.getInnerPart(&c), &c.layout);
    EXPECT_EQ(content.getInnerPart(&c), &c.label);
    EXPECT_STREQ(layout.getClassName(), "QVOBJECT_TEMPLATE(InflateTargetT<GetFuncT>)");
    EXPECT_STREQ(content.getClassName(), "QVOBJECT_TEMPLATE(InflateTargetT<GetFuncT>)");
    EXPECT_NE(layout.getTypeId(), content.getTypeId());
    EXPECT_EQ(layout.getTypeDepth(), 2);
    EXPECT_TRUE(layout.isOfTypeId(InflateTargetBase::staticTypeId()));
    EXPECT_EQ(InflateTargetBase::kTypeDepth, 1);
    EXPECT_EQ(layout.name(), "layout");
    EXPECT_EQ(layout.flag(), 1u);
}

// ---- build guards ----

TEST(BuildGuards, ReentryOnTheFillingThreadSeesThePartlyFilledTable) {
    // The inner run comes from the thread that is already filling, so it returns at once without
    // running its function; waiting would mean waiting for itself. The later run finds the work
    // done and skips its function too, leaving one fill.
    TableFillOnce once;
    int fills = 0, nested = 0;
    once.run([&] {
        ++fills;
        once.run([&] { ++nested; });
    });
    once.run([&] { ++fills; });
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(once.done());

    // This guard differs from the fill guard in that it can be used again. runOnce returns false
    // only while the same thread is inside it, and once the outer call has ended the next one runs
    // normally.
    ReentryGuard guard;
    int inner = 0;
    EXPECT_TRUE(guard.runOnce([&] { EXPECT_FALSE(guard.runOnce([&] { ++inner; })); }));
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(guard.runOnce([] {}));
}

TEST(BuildGuards, OtherThreadsWaitForTheFillInsteadOfRacingIt) {
    TableFillOnce once;
    std::atomic<int> fills{0};
    std::atomic<bool> filling{false};
    std::vector<int> table;
    std::vector<std::thread> threads;
    std::atomic<int> sawPartial{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            once.run([&] {
                filling = true;
                ++fills;
                // The vector has no lock of its own. Reading its size after run is correct only if
                // run holds the other threads back until the fill has ended, so a thread let
                // through early could count fewer than 1000 elements.
                for (int i = 0; i < 1000; ++i) table.push_back(i);
                filling = false;
            });
            if (table.size() != 1000) ++sawPartial;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(fills.load(), 1);
    EXPECT_EQ(sawPartial.load(), 0);

    ReentryGuard guard;
    int counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // The counter is a plain int, so the total of 4 x 1000 relies on the guard letting one
            // thread in at a time. The true result also shows that a thread meeting another one's
            // hold waits its turn and is not turned away.
            for (int i = 0; i < 1000; ++i) EXPECT_TRUE(guard.runOnce([&] { ++counter; }));
        });
    for (auto& t : workers) t.join();
    EXPECT_EQ(counter, 4000);
}

// ---- recursive compound registration ----

namespace {
// A record that contains its own kind, which is what makes registration of its fields recursive.
struct TreeItem {
    int32_t id = 0;
    // A shared_ptr can be declared while TreeItem is still incomplete, and it keeps the type
    // copyable, as the by-value copy in setChild requires. Copies of an item share the same child.
    std::shared_ptr<TreeItem> child;
    const TreeItem* getChild() const { return child.get(); }
    void setChild(const TreeItem& c) { child = std::make_shared<TreeItem>(c); }
};
struct Tree {
    TreeItem root;
    const TreeItem& getRoot() const { return root; }
    void setRoot(const TreeItem& r) { root = r; }
};
// Owns the properties that registration creates, since the lists only refer to them. Clearing it
// destroys every nested property at once, so tests do that after their last use of them, and the
// counts they check assume that it was empty at the start. It has no lock and depends on
// registrations running one at a time.
std::vector<std::unique_ptr<PropertyBase>>& madeItemProperties() {
    static std::vector<std::unique_ptr<PropertyBase>> made;
    return made;
}
using ChildProperty =
    PropertyDetailT<decltype(&TreeItem::setChild), decltype(&TreeItem::getChild), TreeItem&>;
} // namespace

// The specialization has to be declared before anything instantiates registration for TreeItem;
// the alias above only names a type and does not.
template <> struct qv::SubPropertyRegistration<TreeItem> {
    static void run(MultiPropertyBase& owner) {
        auto* id = new PropertyDetailT<int32_t TreeItem::*, int32_t TreeItem::*, TreeItem&>(
            jx::ImmutableString("id"), &TreeItem::id);
        madeItemProperties().emplace_back(id);
        owner.appendSubProperty(id);
        // child is itself a compound of TreeItem, so adding it leads back into this function for
        // its own list. Without a stop at the nested level this would never end.
        auto* child =
            new ChildProperty(jx::ImmutableString("child"), &TreeItem::setChild, &TreeItem::getChild);
        madeItemProperties().emplace_back(child);
        owner.appendSubProperty(child);
    }
};

TEST(CompoundRegistration, NestedCompoundsOfTheTypeBeingRegisteredStayEmpty) {
    PropertyDetailT<decltype(&Tree::setRoot), decltype(&Tree::getRoot)> root(jx::ImmutableString("root"),
                                                                             &Tree::setRoot, &Tree::getRoot);
    // root: id#1, child#1; child#1: id#2, child#2; child#2 registers nothing.
    ASSERT_EQ(madeItemProperties().size(), 4u);
    ASSERT_EQ(root.ownSubProperties().size(), 2u);
    // The cast is valid because registration appends id first and child second, so index 1 is a
    // ChildProperty. at() returns a pointer to const, hence the const_cast.
    auto* child1 = static_cast<ChildProperty*>(const_cast<PropertyBase*>(root.ownSubProperties().at(1)));
    ASSERT_EQ(child1->ownSubProperties().size(), 2u);
    auto* child2 = static_cast<ChildProperty*>(const_cast<PropertyBase*>(child1->ownSubProperties().at(1)));
    EXPECT_TRUE(child2->ownSubProperties().empty());
    EXPECT_EQ(child2->parent(), child1);
    // Item trees of any depth share the first nested list.
    EXPECT_EQ(child2->getSubProperties(), &child1->ownSubProperties());
    // The hold must be gone once the root is built, or later registrations of the type on this
    // thread would be taken for nested ones and leave their lists empty.
    EXPECT_FALSE(registrationGuard<TreeItem>().heldByThisThread());

    // Reading a field two levels down goes through the enclosing values.
    Tree tree;
    tree.root.setChild(TreeItem{42, nullptr});
    PropertyContext top;
    top.init(&root, &tree, 1, 0);
    const PropertyContext childContext = top.withProperty(child1, 0);
    // The read climbs first: the root property gives the root item, and getChild on that item
    // gives the child holding 42.
    EXPECT_EQ(child1->getValue(childContext, false)->id, 42);
    madeItemProperties().clear();
}

TEST(PropertyContextNavigation, DescendClimbAndDetach) {
    Holder h;
    LowByReference low(jx::ImmutableString("low"), &Span::low);
    PropertyContext root;
    root.init(nullptr, &h, 1, 0);
    // The first descent takes the object itself as the sub-value of an in-place property.
    const PropertyContext top = root.withProperty(&spanProperty(), 3);
    EXPECT_EQ(top.property, &spanProperty());
    EXPECT_EQ(top.index, 3);
    // The root context has no property yet, so the object passed to init is what the first
    // property works on, and there is no parent to record.
    EXPECT_EQ(top.subValue, &h);
    EXPECT_EQ(top.parent, nullptr);

    const PropertyContext field = top.withProperty(&low, 1);
    EXPECT_EQ(field.parent, &spanProperty());
    EXPECT_EQ(field.parentIndex, 3);
    EXPECT_EQ(field.index, 1);
    // A context remembers one enclosing level. Climbing recovers the span property and its index 3
    // from the parent fields, but neither a further parent nor an address.
    const PropertyContext up = field.parentContext();
    EXPECT_EQ(up.property, &spanProperty());
    EXPECT_EQ(up.index, 3);
    EXPECT_EQ(up.parent, nullptr);
    EXPECT_EQ(up.subValue, nullptr);

    PropertyContext bound;
    bound.bind(&low, 2);
    EXPECT_EQ(bound.index, 2);
    Node list("items");
    list.appendSubProperty(&low);
    // bound was tied to low without any enclosing property, and the append then gave low a parent.
    // A property with a parent in a context that names none is detached; field names its parent
    // and is not.
    EXPECT_TRUE(bound.isDetachedSubProperty());
    EXPECT_FALSE(field.isDetachedSubProperty());
    const PropertyContext sub = top.forSubProperty(&low, 0);
    EXPECT_EQ(sub.parent, nullptr);
    EXPECT_EQ(sub.subValue, nullptr) << "the span property gives no address for its value";
}

TEST(CompoundRegistration, RegistrationsOnTwoThreadsDoNotInterleave) {
    using Root = PropertyDetailT<decltype(&Tree::setRoot), decltype(&Tree::getRoot)>;
    std::unique_ptr<Root> roots[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&roots, t] {
            // t is captured by value because the loop goes on changing it, and each thread writes
            // only its own slot of the array.
            roots[t] = std::make_unique<Root>(jx::ImmutableString("root"), &Tree::setRoot, &Tree::getRoot);
        });
    for (auto& t : threads) t.join();
    // Each root makes four properties, two at its own level and two below, so two roots make
    // eight.
    EXPECT_EQ(madeItemProperties().size(), 8u);
    for (auto& root : roots) {
        ASSERT_EQ(root->ownSubProperties().size(), 2u);
        const auto* child1 = static_cast<const ChildProperty*>(root->ownSubProperties().at(1));
        // If one thread took the other's registration for its own nested one, its first nested
        // list would stay empty and this size would be 0.
        ASSERT_EQ(child1->ownSubProperties().size(), 2u) << "each first nested list registers once";
        const auto* child2 = static_cast<const ChildProperty*>(child1->ownSubProperties().at(1));
        EXPECT_TRUE(child2->ownSubProperties().empty());
        EXPECT_EQ(child2->parent(), child1);
    }
    madeItemProperties().clear();
}

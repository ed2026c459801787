#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/font_registry.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/list_property.h"
#include "ui/properties/number_limits.h"

using namespace qv;

namespace {

struct Item {
    jx::ImmutableString text;
    uint32_t flags = 0;
    int32_t id = 0;
};

struct Point {
    float x = 0, y = 0;
};

struct Outer {
    Point pos;
    int32_t depth = 0;
};

// An owner with accessors of every shape.
struct Board {
    int32_t count = 0;
    std::optional<int32_t> limit;
    int32_t direct = 0;
    jx::Rect rect;
    LayoutParams lp;
    bool hasLp = false;
    int32_t spacing = kUnsetLength;
    std::vector<Item> items;
    Outer outer;
    float ratio = 0;
    int rectSets = 0, lpSets = 0, outerSets = 0, itemSets = 0;

    std::optional<int32_t> getLimit() const { return limit; }
    void setLimit(std::optional<int32_t> v) { limit = v; }
    const jx::Rect& getRect() const { return rect; }
    void setRect(const jx::Rect& r) {
        rect = r;
        ++rectSets;
    }
    const LayoutParams* getLp() const { return hasLp ? &lp : nullptr; }
    void setLp(const LayoutParams& v) {
        lp = v;
        hasLp = true;
        ++lpSets;
    }
    int32_t getSpacing() const { return spacing; }
    void setSpacing(int32_t v) { spacing = v; }
    Outer getOuter() const { return outer; }
    void setOuter(Outer o) {
        outer = o;
        ++outerSets;
    }
    float getRatio() const { return ratio; }
    void setRatio(float v) { ratio = v; }
};

int32_t boardCount(Board* b) {
    return b->count;
}
void setBoardCount(Board* b, int32_t v) {
    b->count = v;
}
struct Slot : QVWidget {
    int32_t weight = 0;
};
struct Row : QVWidget {
    int32_t bias = 0;
};
int32_t childWeight(Slot* child, Row* row) {
    return child->weight + (row ? row->bias : 0);
}
void setChildWeight(Slot* child, Row* row, int32_t v) {
    child->weight = v - (row ? row->bias : 0);
}
std::vector<Item>& boardItems(Board* b) {
    return b->items;
}

// Item record fields, edited in place.
struct ItemFields {
    static inline PropertyBase* text = nullptr;
    static inline PropertyBase* check = nullptr;
    static inline PropertyBase* id = nullptr;
};

} // namespace

template <> struct qv::SubPropertyRegistration<Item> {
    static void run(MultiPropertyBase& owner) {
        static auto* text = newDetailProperty<Item&>("text", &setItemText<Item>, &getItemText<Item>, "Item");
        static auto* check =
            newDetailProperty<Item&>("check-kind", &setItemCheckKind<Item>, &getItemCheckKind<Item>, "Item");
        static auto* id = newDetailProperty<Item&>("id", &Item::id, &Item::id, "Item");
        ItemFields::text = text;
        ItemFields::check = check;
        ItemFields::id = id;
        for (PropertyBase* p : {static_cast<PropertyBase*>(text), static_cast<PropertyBase*>(check),
                                static_cast<PropertyBase*>(id)})
            owner.appendSubProperty(p);
    }
};

template <> struct qv::SubPropertyRegistration<Point> {
    static void run(MultiPropertyBase& owner) {
        static auto* x = newDetailProperty<Point>("x", &Point::x, &Point::x, "Point");
        static auto* y = newDetailProperty<Point>("y", &Point::y, &Point::y, "Point");
        owner.appendSubProperty(x);
        owner.appendSubProperty(y);
    }
};

template <> struct qv::SubPropertyRegistration<Outer> {
    static void run(MultiPropertyBase& owner) {
        static auto* pos = newDetailProperty<Outer>("pos", &Outer::pos, &Outer::pos, "Outer");
        static auto* depth = newDetailProperty<Outer>("depth", &Outer::depth, &Outer::depth, "Outer");
        owner.appendSubProperty(pos);
        owner.appendSubProperty(depth);
    }
};

namespace {

auto& rectP() {
    static auto* p = newDetailProperty("rect", &Board::setRect, &Board::getRect, "Board");
    return *p;
}
auto& lpP() {
    static auto* p = newDetailProperty("lp", &Board::setLp, &Board::getLp, "Board");
    return *p;
}
auto& itemsP() {
    static auto* p = newListProperty("items", &boardItems, "Board");
    return *p;
}
auto& outerP() {
    static auto* p = newDetailProperty("outer", &Board::setOuter, &Board::getOuter, "Board");
    return *p;
}

const PropertyBase* sub(const PropertyBase& compound, const char* key) {
    const PropertyList* list = compound.getSubProperties();
    if (!list) return nullptr;
    const int32_t i = list->findByName(key);
    return i < 0 ? nullptr : list->at(static_cast<uint32_t>(i));
}

PropertyContext top(const PropertyBase& p, void* owner, int32_t index = 0) {
    PropertyContext c;
    c.init(&p, owner, 1, index);
    return c;
}
// The context of a sub-property of a top-level compound.
PropertyContext below(const PropertyContext& parent, const PropertyBase* p, int32_t index = 0) {
    return parent.withProperty(p, index);
}
// One path element.
PropertyContext element(const PropertyBase* p, int32_t index = 0) {
    PropertyContext c;
    c.property = p;
    c.index = index;
    return c;
}

} // namespace

TEST(ValueAccess, EveryAccessorKindReadsAndWrites) {
    ScopedWidgetContext scoped;
    Board b;
    // optional member pair
    auto* limit = newDetailProperty("limit", &Board::setLimit, &Board::getLimit, "Board");
    EXPECT_FALSE(limit->getValue(top(*limit, &b), false)) << "an empty optional is no value";
    limit->setMappedValue(top(*limit, &b), 12);
    EXPECT_EQ(b.limit, std::optional<int32_t>(12));
    EXPECT_EQ(limit->getMappedValue(top(*limit, &b), false), 12);
    // static pair
    auto* count = newDetailProperty("count", &setBoardCount, &boardCount, "Board");
    count->setMappedValue(top(*count, &b), 5);
    EXPECT_EQ(b.count, 5);
    EXPECT_EQ(count->getMappedValue(top(*count, &b), false), 5);
    // data member of the owner itself, written in place
    auto* direct = newDetailProperty("direct", &Board::direct, &Board::direct, "Board");
    direct->setMappedValue(top(*direct, &b), 9);
    EXPECT_EQ(b.direct, 9);
    EXPECT_EQ(direct->getMappedValue(top(*direct, &b), false), 9);
    // child-layout pair: the child and its layout container
    auto* weight = newDetailProperty("weight", &setChildWeight, &childWeight, "Row");
    EXPECT_TRUE(weight->isChildLayout());
    Slot slot;
    Row row;
    row.bias = 100;
    PropertyContext cl;
    cl.initForWidget(&slot, &row, weight, 0);
    weight->setMappedValue(cl, 107);
    EXPECT_EQ(slot.weight, 7);
    EXPECT_EQ(weight->getMappedValue(cl, false), 107);
    // unsigned 8-bit through the mapped layer keeps the low bits
    struct Tiny {
        uint8_t v = 0;
    } tiny;
    auto* small = newDetailProperty("small", &Tiny::v, &Tiny::v, "Tiny");
    small->setMappedValue(top(*small, &tiny), 300);
    EXPECT_EQ(tiny.v, 44);
    EXPECT_EQ(small->getLimits().min, std::nullopt);
    delete limit;
    delete count;
    delete direct;
    delete weight;
    delete small;
}

TEST(ValueAccess, RecordFieldsAndLayoutShorthands) {
    Board b;
    const PropertyContext lp = top(lpP(), &b);
    const PropertyBase* width = sub(lpP(), "width");
    const PropertyBase* minWidth = sub(lpP(), "min-width");
    ASSERT_TRUE(width && minWidth);
    auto* w = static_cast<const PropertyMappedT<int32_t>*>(width);
    auto* mw = static_cast<const PropertyMappedT<int32_t>*>(minWidth);
    // No record: every field is absent.
    EXPECT_TRUE(width->isDefaultValue(below(lp, width)));
    w->setMappedValue(below(lp, width), 100);
    EXPECT_EQ(b.lpSets, 1);
    EXPECT_EQ(b.lp.minWidth, 100);
    EXPECT_EQ(b.lp.prefWidth, 100);
    EXPECT_EQ(b.lp.maxWidth, 100);
    EXPECT_EQ(b.lp.minHeight, kUnsetLength) << "the write starts from unset lengths";
    EXPECT_EQ(w->getMappedValue(below(lp, width), false), 100);
    mw->setMappedValue(below(lp, minWidth), 50);
    EXPECT_EQ(b.lpSets, 2);
    EXPECT_FALSE(w->getMappedValue(below(lp, width), false)) << "widths differ: -5555, the default";
    EXPECT_EQ(mw->getMappedValue(below(lp, minWidth), false), 50);
    // The field's address inside a record reached in place.
    const void* address = nullptr;
    ASSERT_TRUE(minWidth->getValueInto(below(lp, minWidth), &address, false, true));
    EXPECT_EQ(address, &b.lp.minWidth);
    EXPECT_EQ(minWidth->getSubValueAddress(&b.lp, 0, 0), &b.lp.minWidth);
    EXPECT_EQ(width->getSubValueAddress(&b.lp, 0, 0), nullptr) << "computed fields have no address";

    // A record behind a constant reference: read, modify, write back once.
    const PropertyContext rect = top(rectP(), &b);
    auto* x = static_cast<const PropertyMappedT<int32_t>*>(sub(rectP(), "x"));
    b.rect = {1, 2, 3, 4};
    x->setMappedValue(below(rect, x), 40);
    EXPECT_EQ(b.rectSets, 1);
    EXPECT_EQ(b.rect, (jx::Rect{40, 2, 3, 4}));
    EXPECT_EQ(x->getMappedValue(below(rect, x), false), 40);
    EXPECT_TRUE(x->inPlaceReadable());
    EXPECT_FALSE(x->inPlaceWritable());
}

TEST(ValueAccess, SpacingDefaultAndDisplayGetter) {
    auto* spacing = newDetailProperty("spacing", &Board::setSpacing, &Board::getSpacing, "Board");
    spacing->setDefaultValue(kUnsetLength);
    spacing->setDisplayGetter([](const PropertyContext& c) {
        const int32_t s = static_cast<Board*>(c.widget)->spacing;
        return s == kUnsetLength ? 6 : s; // the skin's gap
    });
    Board b;
    const PropertyContext c = top(*spacing, &b);
    EXPECT_FALSE(spacing->getValue(c, false));
    EXPECT_TRUE(spacing->isDefaultValue(c));
    EXPECT_EQ(spacing->getValue(c, true), 6);
    jx::ImmutableString text;
    spacing->getValueText(c, text, false);
    EXPECT_TRUE(text.empty());
    spacing->getValueText(c, text, true);
    EXPECT_EQ(text, "6");
    delete spacing;
}

TEST(ValueAccess, ListItemsAndTheirFields) {
    Board b;
    b.items.resize(2);
    itemsP();
    ASSERT_TRUE(ItemFields::text);
    EXPECT_TRUE(itemsP().isList());
    EXPECT_EQ(itemsP().getElementCount(top(itemsP(), &b)), 2);
    EXPECT_TRUE(itemsP().appendListItem(top(itemsP(), &b)));
    EXPECT_EQ(b.items.size(), 3u);

    auto* text = static_cast<const PropertyT<jx::ImmutableString>*>(ItemFields::text);
    const PropertyContext item1 = below(top(itemsP(), &b, 0), text, 0);
    PropertyContext second = top(itemsP(), &b, 1);
    text->setValue(below(second, text), jx::ImmutableString("-"));
    EXPECT_EQ(b.items[1].text, "-");
    EXPECT_NE(b.items[1].flags & kItemSeparator, 0u);
    text->setValue(below(second, text), jx::ImmutableString("--"));
    EXPECT_EQ(b.items[1].flags & kItemSeparator, 0u);
    EXPECT_EQ(text->getValue(below(second, text), false), jx::ImmutableString("--"));
    (void)item1;

    // An index past the list: no value, default, no write.
    PropertyContext past = top(itemsP(), &b, 7);
    EXPECT_FALSE(itemsP().getValue(past, false));
    EXPECT_TRUE(itemsP().isDefaultValue(past));
    EXPECT_FALSE(text->getValue(below(past, text), false));
    text->setValue(below(past, text), jx::ImmutableString("x"));
    EXPECT_EQ(b.items.size(), 3u);
    EXPECT_EQ(itemsP().getSubValueAddress(&b, 2, 0), &b.items[2]);
    const void* address = nullptr;
    ASSERT_TRUE(itemsP().getValueInto(second, &address, false, true));
    EXPECT_EQ(address, &b.items[1]);
    Item copy;
    ASSERT_TRUE(itemsP().getValueInto(second, &copy, false, false));
    EXPECT_EQ(copy.text, "--");
}

// ---- paths ----

TEST(PropertyPath, SetOnARectMemberCallsTheSetterOnce) {
    Board b;
    b.rect = {1, 2, 3, 4};
    const PropertyContext path[] = {element(sub(rectP(), "x"))};
    int32_t v = 15;
    EXPECT_TRUE(rectP().transferAlongPath(top(rectP(), &b), path, 1, kTransferSet, &v));
    EXPECT_EQ(b.rectSets, 1);
    EXPECT_EQ(b.rect, (jx::Rect{15, 2, 3, 4}));

    int32_t got = 0;
    PropertyTransferGet get{&got, false};
    const PropertyContext pathW[] = {element(sub(rectP(), "w"))};
    EXPECT_TRUE(rectP().transferAlongPath(top(rectP(), &b), pathW, 1, kTransferGet, &get));
    EXPECT_EQ(got, 3);
    EXPECT_EQ(b.rectSets, 1) << "reads write nothing back";

    int32_t count = 0;
    EXPECT_TRUE(rectP().transferAlongPath(top(rectP(), &b), path, 1, kTransferCount, &count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(rectP().transferAlongPath(top(rectP(), &b), path, 0, kTransferGet, &get)) << "empty path";
    EXPECT_FALSE(rectP().transferAlongPath(top(rectP(), &b), path, 1, 9, &v)) << "unknown operation";
    EXPECT_EQ(b.rectSets, 1);
}

TEST(PropertyPath, ListElementsAndItemFields) {
    Board b;
    b.items.resize(2);
    itemsP();
    const PropertyBase* check = ItemFields::check;
    const PropertyBase* id = ItemFields::id;
    const PropertyContext radioPath[] = {element(check)};
    jx::Variant v;
    v.setString(jx::ImmutableString("radio"));
    EXPECT_TRUE(itemsP().transferAlongPath(top(itemsP(), &b, 1), radioPath, 1, kTransferFromVariant, &v));
    EXPECT_EQ(getItemCheckKind(&b.items[1]), ItemCheckKind::Radio);
    v.setString(jx::ImmutableString("tick"));
    EXPECT_FALSE(itemsP().transferAlongPath(top(itemsP(), &b, 1), radioPath, 1, kTransferFromVariant, &v));
    EXPECT_EQ(getItemCheckKind(&b.items[1]), ItemCheckKind::Radio);
    v.setInt(1);
    EXPECT_FALSE(itemsP().transferAlongPath(top(itemsP(), &b, 1), radioPath, 1, kTransferFromVariant, &v));

    jx::Variant out;
    EXPECT_TRUE(itemsP().transferAlongPath(top(itemsP(), &b, 1), radioPath, 1, kTransferToVariant, &out));
    EXPECT_EQ(out.stringRef(), "radio");

    // Past the end: false, nothing written.
    const PropertyContext idPath[] = {element(id)};
    int32_t newId = 4;
    EXPECT_FALSE(itemsP().transferAlongPath(top(itemsP(), &b, 2), idPath, 1, kTransferSet, &newId));
    EXPECT_TRUE(itemsP().transferAlongPath(top(itemsP(), &b, 0), idPath, 1, kTransferSet, &newId));
    EXPECT_EQ(b.items[0].id, 4);
}

TEST(PropertyPath, NumberMembersAndNestedRecords) {
    Board b;
    const PropertyBase* pos = sub(outerP(), "pos");
    ASSERT_TRUE(pos);
    const PropertyBase* x = sub(*pos, "x");
    ASSERT_TRUE(x);
    // outer -> pos -> x; path holds the leaf first.
    const PropertyContext path[] = {element(x), element(pos)};
    jx::Variant v;
    v.setBool(true);
    EXPECT_FALSE(outerP().transferAlongPath(top(outerP(), &b), path, 2, kTransferFromVariant, &v));
    EXPECT_EQ(b.outerSets, 0);
    v.setInt(3);
    EXPECT_TRUE(outerP().transferAlongPath(top(outerP(), &b), path, 2, kTransferFromVariant, &v));
    EXPECT_FLOAT_EQ(b.outer.pos.x, 3.0f);
    EXPECT_EQ(b.outerSets, 1);
    double d = 0;
    PropertyTransferGet get{&d, false};
    EXPECT_TRUE(outerP().transferAlongPath(top(outerP(), &b), path, 2, kTransferGet, &get));
    EXPECT_DOUBLE_EQ(d, 3.0);

    // A walk that starts at a data member of a record handed out by value
    // commits the changed record through the parent's setter.
    const PropertyContext start = below(top(outerP(), &b), pos);
    const PropertyContext leaf[] = {element(x)};
    double nx = 8.5;
    EXPECT_TRUE(pos->transferAlongPath(start, leaf, 1, kTransferSet, &nx));
    EXPECT_FLOAT_EQ(b.outer.pos.x, 8.5f);
    EXPECT_EQ(b.outerSets, 2);
}

TEST(PropertyPath, DisplayGetterOnTheLeaf) {
    struct Gauge {
        float level = 0.25f;
    } g;
    struct Host {
        Gauge gauge;
        const Gauge& getGauge() const { return gauge; }
        void setGauge(const Gauge& v) { gauge = v; }
    } h;
    auto* gauge = newDetailProperty("gauge", &Host::setGauge, &Host::getGauge, "Host");
    auto* level = newDetailProperty<const Gauge&>("level", &Gauge::level, &Gauge::level, "Gauge");
    level->setDisplayGetter(
        [](const PropertyContext& c) { return static_cast<Gauge*>(c.subValue)->level * 2; });
    gauge->appendSubProperty(level);
    (void)g;
    const PropertyContext path[] = {element(level)};
    double d = 0;
    PropertyTransferGet plain{&d, false};
    ASSERT_TRUE(gauge->transferAlongPath(top(*gauge, &h), path, 1, kTransferGet, &plain));
    EXPECT_DOUBLE_EQ(d, 0.25);
    PropertyTransferGet shown{&d, true};
    ASSERT_TRUE(gauge->transferAlongPath(top(*gauge, &h), path, 1, kTransferGet, &shown));
    EXPECT_DOUBLE_EQ(d, 0.5);
    delete level;
    delete gauge;
}

// ---- compound values ----

TEST(CompoundValues, SubPropertyOrderSharingAndMarks) {
    auto* padding =
        newDetailProperty("padding", &Board::setRect, &Board::getRect, "Board"); // any const& owner
    (void)padding;
    struct Pads {
        jx::EdgeInset e;
        const jx::EdgeInset& get() const { return e; }
        void set(const jx::EdgeInset& v) { e = v; }
    };
    auto* pads = newDetailProperty("padding", &Pads::set, &Pads::get, "Pads");
    const PropertyList* list = pads->getSubProperties();
    ASSERT_EQ(list->size(), 4u);
    const char* order[] = {"top", "right", "bottom", "left"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list->at(i)->name(), order[i]);
        EXPECT_EQ(list->at(i)->hints() & kHintDisplayForm, kHintDisplayForm);
    }

    struct Motion {
        RenderTransform t;
        const RenderTransform& get() const { return t; }
        void set(const RenderTransform& v) { t = v; }
    };
    auto* transform = newDetailProperty("render-transform", &Motion::set, &Motion::get, "Motion");
    const PropertyBase* translate = sub(*transform, "translate");
    const PropertyBase* center = sub(*transform, "relative-center");
    ASSERT_TRUE(translate && center);
    const PropertyList* t = translate->getSubProperties();
    const PropertyList* c = center->getSubProperties();
    ASSERT_EQ(t->size(), 2u);
    ASSERT_EQ(c->size(), 2u);
    EXPECT_EQ(t->at(0), c->at(0));
    EXPECT_EQ(t->at(1), c->at(1));
    EXPECT_EQ(t->at(0)->parent(), translate);
    EXPECT_EQ(transform->getSubProperties()->at(0)->name(), "translate");
    EXPECT_EQ(transform->getSubProperties()->at(3)->name(), "scale");

    // A second compound of the same record lists the same descriptors.
    auto* transform2 = newDetailProperty("render-transform-2", &Motion::set, &Motion::get, "Motion");
    EXPECT_EQ(transform2->getSubProperties()->at(1), transform->getSubProperties()->at(1));
    // The first compound built over the record keeps the parentage (the
    // widget class table may have built one before this test).
    EXPECT_NE(transform2->getSubProperties()->at(1)->parent(), transform2);
    EXPECT_EQ(transform2->getSubProperties()->at(1)->parent()->name().sv().substr(0, 16), "render-transform");

    // Identity values read as absent.
    Motion m;
    const PropertyContext mc = top(*transform, &m);
    const PropertyBase* scale = sub(*transform, "scale");
    EXPECT_TRUE(scale->isDefaultValue(mc.withProperty(scale, 0)));
    m.t.scale = 2;
    EXPECT_FALSE(scale->isDefaultValue(mc.withProperty(scale, 0)));
    delete transform2;
    delete transform;
    delete pads;
    delete padding;
}

TEST(CompoundValues, FontNamesAndConnection) {
    struct Styled {
        FontStyleHelper font;
        WidgetConnectionInfo connection;
        FontStyleHelper getFont() const { return font; }
        void setFont(FontStyleHelper f) { font = f; }
        WidgetConnectionInfo getConnection() const { return connection; }
        void setConnection(WidgetConnectionInfo c) { connection = c; }
    } s;
    auto* font = newDetailProperty("font", &Styled::setFont, &Styled::getFont, "Styled");
    const PropertyBase* name = sub(*font, "name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->description(), "Font family to use.");
    const PropertyContext fc = top(*font, &s);
    jx::Variant v;
    v.setString(jx::ImmutableString(""));
    s.font.family = 3;
    EXPECT_TRUE(name->setValueVariant(fc.withProperty(name, 0), v));
    EXPECT_EQ(s.font.family, 0xFFFF);
    v.setString(jx::ImmutableString("No Such Family 0x51"));
    EXPECT_TRUE(name->setValueVariant(fc.withProperty(name, 0), v));
    EXPECT_EQ(s.font.family, 0xFFFE);
    const PropertyBase* size = sub(*font, "size");
    EXPECT_TRUE(size->isDefaultValue(fc.withProperty(size, 0)));
    const NumberLimitsT limits = deriveDefaultLimits(size);
    EXPECT_TRUE(limits.hasMin);
    EXPECT_EQ(limits.digitsOrNone(), 1);

    auto* connection =
        newDetailProperty("connection", &Styled::setConnection, &Styled::getConnection, "Styled");
    const PropertyBase* global = sub(*connection, "global");
    const PropertyBase* cname = sub(*connection, "name");
    const PropertyContext cc = top(*connection, &s);
    static_cast<const PropertyMappedT<bool>*>(global)->setMappedValue(cc.withProperty(global, 0), true);
    v.setString(jx::ImmutableString("level"));
    EXPECT_TRUE(cname->setValueVariant(cc.withProperty(cname, 0), v));
    EXPECT_EQ(s.connection.name, QVID("level"));
    EXPECT_TRUE(s.connection.global) << "the name write keeps the global mark";
    // The whole value takes a text as its name.
    v.setString(jx::ImmutableString("abc"));
    EXPECT_TRUE(connection->setValueVariant(cc, v));
    EXPECT_EQ(s.connection.name, QVID("abc"));
    EXPECT_TRUE(s.connection.global);
    v.setInt(4);
    EXPECT_FALSE(connection->setValueVariant(cc, v));
    EXPECT_EQ(s.connection.name, QVID("abc"));
    EXPECT_FALSE(font->setValueVariant(fc, v)) << "other compounds take Variants only through hooks";
    delete connection;
    delete font;
}

TEST(CompoundValues, DerivedTableListsBaseEntriesFirst) {
    PropertyTable base;
    base.addProperty(&rectP());
    base.addProperty(&lpP());
    PropertyTable derived(&base);
    derived.addProperty(&itemsP());
    ASSERT_EQ(derived.ownProperties().size(), 3u);
    EXPECT_EQ(derived.ownProperties().at(0), &rectP());
    EXPECT_EQ(derived.ownProperties().at(1), &lpP());
    EXPECT_EQ(derived.ownProperties().at(2), &itemsP());
}

// ---- widget rectangle and padding as whole values ----

namespace {
jx::Variant numbers(std::initializer_list<double> values, bool asDouble = false) {
    jx::Variant v(jx::kVariantArray);
    for (double d : values) {
        jx::Variant* item = v.getArray()->addNew();
        if (asDouble)
            item->setDouble(d);
        else
            item->setInt(static_cast<int32_t>(d));
    }
    return v;
}
std::vector<int32_t> intsOf(const jx::Variant& v) {
    std::vector<int32_t> out;
    if (const jx::VariantArray* a = v.getArray())
        for (int32_t i = 0; i < a->count(); ++i) out.push_back(a->get(i)->getInt());
    return out;
}
} // namespace

// Written in design pixels, read back in device pixels.
TEST(WholeValues, RectAnchorsWrittenInDesignReadInDevicePixels) {
    ScopedWidgetContext scoped;
    QVWidget parent;
    parent.setRect({0, 0, 400, 300});
    auto* child = new QVWidget();
    parent.insertChild(child, 0, nullptr, 0);
    child->scale = 1.5f; // 144 DPI
    PropertyContext c;
    c.initForWidget(child, nullptr, nullptr, 0);

    ASSERT_TRUE(rectFromVariant(c, numbers({10, 20, 100, 50})));
    EXPECT_EQ(child->getRect(), (jx::Rect{15, 30, 135, 45}));
    jx::Variant back;
    ASSERT_TRUE(rectToVariant(c, back, false));
    EXPECT_EQ(intsOf(back), (std::vector<int32_t>{15, 30, 150, 75}));
    // Written back, the device pixels are taken as design pixels.
    ASSERT_TRUE(rectFromVariant(c, back));
    EXPECT_EQ(child->getRect(), (jx::Rect{23, 45, 202, 68}));
    ASSERT_TRUE(rectFromVariant(c, numbers({10, 20, 100, 50})));

    EXPECT_FALSE(rectFromVariant(c, numbers({1, 2, 3})));
    jx::Variant withBool = numbers({1, 2, 3});
    withBool.getArray()->addNew()->setBool(true);
    EXPECT_FALSE(rectFromVariant(c, withBool));
    jx::Variant textValue;
    textValue.setString(jx::ImmutableString("1 2 3 4"));
    EXPECT_FALSE(rectFromVariant(c, textValue));
    EXPECT_EQ(child->getRect(), (jx::Rect{15, 30, 135, 45}));
    ASSERT_TRUE(rectFromVariant(c, numbers({-5555, 20.9, 100, 50}, true)));
    EXPECT_EQ(child->getRect().x, -5555) << "the unset marker passes unscaled";
}

TEST(WholeValues, PaddingForms) {
    const DpiScale same{96, 96};
    jx::EdgeInset e;
    ASSERT_TRUE(parseInsetsFromVariant(numbers({1, 2, 3, 4}), same, e));
    EXPECT_EQ(e, (jx::EdgeInset{4, 1, 2, 3}));
    ASSERT_TRUE(parseInsetsFromVariant(numbers({5, 6}), same, e));
    EXPECT_EQ(e, (jx::EdgeInset{6, 5, 6, 5}));
    jx::Variant seven;
    seven.setInt(7);
    ASSERT_TRUE(parseInsetsFromVariant(seven, DpiScale{96, 192}, e));
    EXPECT_EQ(e, (jx::EdgeInset{14, 14, 14, 14}));
    const jx::EdgeInset before = e;
    EXPECT_FALSE(parseInsetsFromVariant(numbers({1, 2, 3}), same, e));
    jx::Variant text;
    text.setString(jx::ImmutableString("4"));
    EXPECT_FALSE(parseInsetsFromVariant(text, same, e));
    EXPECT_EQ(e, before);
}

TEST(WholeValues, FontConversionsRoundTrip) {
    FontStyleHelper f;
    f.size = 12.25f;
    f.family = 3;
    f.bold = true;
    f.italic = true;
    f.overline = true;
    const jx::FontDescription d = fontDescriptionFromStyle(f);
    EXPECT_EQ(d.sizeQuarters(), 49u);
    EXPECT_EQ(d.familyId, 3);
    const uint32_t decoration = textDecorationBits(f);
    EXPECT_EQ(decoration, 1u << 25);
    EXPECT_EQ(decoration & ~kTextDecorationMask, 0u);
    EXPECT_EQ(fontStyleFromDescription(d, decoration), f);
    f.bold = f.italic = false;
    f.size = 99999;
    f.underline = f.strikethrough = true;
    const jx::FontDescription plain = fontDescriptionFromStyle(f);
    EXPECT_DOUBLE_EQ(plain.size(), 16383.75);
    EXPECT_EQ(plain.weightCode(), 5u);
    const FontStyleHelper back = fontStyleFromDescription(plain, textDecorationBits(f));
    EXPECT_FALSE(back.bold);
    EXPECT_FALSE(back.italic);
    EXPECT_TRUE(back.underline);
    EXPECT_TRUE(back.strikethrough);
}

TEST(WholeValues, EffectiveLayoutParamsFillUnsetLengths) {
    ScopedWidgetContext scoped;
    struct Sized : QVWidget {
        const PreferredSize& calculateLayoutConstraints(PreferredSize& out, AvailableSize) override {
            out.minWidth = 30;
            out.prefWidth = 60;
            out.maxWidth = 90;
            out.minHeight = 15;
            out.prefHeight = 45;
            out.maxHeight = 300;
            return out;
        }
    } w;
    w.scale = 1.5f;
    LayoutParams own;
    own.minWidth = own.prefWidth = own.maxWidth = 70;
    w.setLayoutParams(own);
    const LayoutParams lp = effectiveLayoutParams(&w);
    EXPECT_EQ(lp.minWidth, 70);
    EXPECT_EQ(lp.maxWidth, 70);
    EXPECT_EQ(lp.minHeight, 10);
    EXPECT_EQ(lp.prefHeight, 30);
    EXPECT_EQ(lp.maxHeight, 200);
    own.minHeight = own.prefHeight = own.maxHeight = 5;
    w.setLayoutParams(own);
    EXPECT_EQ(effectiveLayoutParams(&w), own);
}

TEST(ValueAccess, FilePathSettersTakeTheNormalisedPath) {
    struct Image {
        jx::FilePath path;
        void setPath(const jx::FilePath& p) { path = p; }
        jx::ImmutableString getPath() const { return path.text(); }
    } image;
    auto* p = newDetailProperty("filepath", &Image::setPath, &Image::getPath, "Image");
    EXPECT_EQ(p->kind(), kPropertyString);
    PropertyContext c;
    c.init(p, &image, 1, 0);
    p->setValue(c, jx::ImmutableString("/tmp//a/b/"));
    EXPECT_EQ(image.path.text(), jx::FilePath::fromString(jx::ImmutableString("/tmp//a/b/")).text());
    EXPECT_EQ(p->getValue(c, false), image.path.text());
    delete p;
}

TEST(ValueAccess, BoxLayoutSpacingReadsAsAbsentUntilSet) {
    ScopedWidgetContext scoped;
    auto* spacing =
        newDetailProperty("spacing", &QVBoxLayout::setSpacing, &QVBoxLayout::getSpacing, "QVBoxLayout");
    spacing->setDefaultValue(kUnsetLength);
    spacing->setDisplayGetter([](const PropertyContext& c) {
        return static_cast<QVBoxLayout*>(static_cast<QVWidget*>(c.widget))->getEffectiveSpacing();
    });
    QVBoxLayout box(QVBoxLayout::kAxisY);
    PropertyContext c;
    c.initForWidget(&box, nullptr, spacing, 0);
    EXPECT_FALSE(spacing->getValue(c, false));
    EXPECT_TRUE(spacing->isDefaultValue(c));
    EXPECT_EQ(spacing->getValue(c, true), box.getEffectiveSpacing());
    spacing->setMappedValue(c, 9);
    EXPECT_EQ(spacing->getValue(c, false), 9);
    EXPECT_EQ(spacing->getValue(c, true), 9);
    delete spacing;
}

TEST(ValueAccess, CommitWritesTheRecordBackOrItsInitialValue) {
    Board b;
    const PropertyContext lp = top(lpP(), &b);
    const PropertyBase* maxHeight = sub(lpP(), "max-height");
    maxHeight->commitValue(below(lp, maxHeight));
    EXPECT_EQ(b.lpSets, 1);
    EXPECT_EQ(b.lp, LayoutParams{}) << "six unset lengths";
    b.lp.maxHeight = 40;
    maxHeight->commitValue(below(lp, maxHeight));
    EXPECT_EQ(b.lpSets, 2);
    EXPECT_EQ(b.lp.maxHeight, 40);

    // Items are edited in place: nothing to write back.
    b.items.resize(1);
    b.items[0].text = jx::ImmutableString("kept");
    itemsP();
    ItemFields::text->commitValue(below(top(itemsP(), &b, 0), ItemFields::text));
    EXPECT_EQ(b.items[0].text, "kept");
}

TEST(ValueAccess, RecordMemberFunctionsInPlaceAndByCopy) {
    struct Column {
        jx::ImmutableString name;
        bool hidden = false;
        bool isHidden() const { return hidden; }
        void setHidden(bool v) { hidden = v; }
    };
    struct Table {
        Column column;
        int sets = 0;
        Column& editColumn() { return column; }
        Column getColumn() const { return column; }
        void setColumn(Column c) {
            column = c;
            ++sets;
        }
    } t;
    // In place: the record comes by reference, the parent's setter is not called.
    auto* byRef = newDetailProperty("column", &Table::setColumn, &Table::editColumn, "Table");
    auto* hiddenRef = newDetailProperty<Column&>("hidden", &Column::setHidden, &Column::isHidden, "Column");
    byRef->appendSubProperty(hiddenRef);
    PropertyContext c;
    c.init(byRef, &t, 1, 0);
    hiddenRef->setMappedValue(c.withProperty(hiddenRef, 0), true);
    EXPECT_TRUE(t.column.hidden);
    EXPECT_EQ(t.sets, 0);
    EXPECT_EQ(hiddenRef->getMappedValue(c.withProperty(hiddenRef, 0), false), true);
    // By copy: read, modify, write back once.
    auto* byCopy = newDetailProperty("column-copy", &Table::setColumn, &Table::getColumn, "Table");
    auto* hiddenCopy = newDetailProperty<Column>("hidden", &Column::setHidden, &Column::isHidden, "Column");
    byCopy->appendSubProperty(hiddenCopy);
    PropertyContext cc;
    cc.init(byCopy, &t, 1, 0);
    hiddenCopy->setMappedValue(cc.withProperty(hiddenCopy, 0), false);
    EXPECT_FALSE(t.column.hidden);
    EXPECT_EQ(t.sets, 1);
    EXPECT_FALSE(hiddenCopy->inPlaceReadable());
    delete hiddenCopy;
    delete byCopy;
    delete hiddenRef;
    delete byRef;
}

// Empty text keeps a block the output alone owns (length 0, ready for the
// next text) and lets go of a shared one; the old text never survives.
TEST(ValueText, EmptyTextReusesAnUnsharedBlockAndDropsASharedOne) {
    ScopedWidgetContext scoped;
    auto* spacing = newDetailProperty("spacing", &Board::setSpacing, &Board::getSpacing, "Board");
    spacing->setDefaultValue(kUnsetLength);
    auto* missing = newDetailProperty("lp", &Board::setLp, &Board::getLp, "Board");
    Board b;
    b.rect = {1, 2, 3, 4};
    const struct {
        const char* name;
        const PropertyBase* property;
        bool display;
    } cases[] = {
        {"value at its default", spacing, false},
        {"compound", &rectP(), false},
        {"compound, display", &rectP(), true},
        {"list", &itemsP(), false},
        {"no record", missing, false},
    };
    for (const auto& row : cases) {
        const PropertyContext c = top(*row.property, &b);
        jx::ImmutableString alone("a text long enough to need a block of its own");
        const jx::StringBlock* block = alone.block();
        ASSERT_NE(block, nullptr);
        row.property->getValueText(c, alone, row.display);
        EXPECT_TRUE(alone.empty()) << row.name;
        EXPECT_EQ(alone.block(), block) << row.name;
        EXPECT_EQ(alone.c_str()[0], '\0') << row.name;

        jx::ImmutableString shared("a text long enough to need a block of its own");
        const jx::ImmutableString keep = shared;
        row.property->getValueText(c, shared, row.display);
        EXPECT_TRUE(shared.empty()) << row.name;
        EXPECT_EQ(shared.block(), nullptr) << row.name;
        EXPECT_EQ(keep, "a text long enough to need a block of its own") << row.name;
    }
    delete spacing;
    delete missing;
}

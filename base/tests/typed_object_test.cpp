#include "base/typed_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class Shape : public jx::TypedObject {
    QVOBJECT(Shape, jx::TypedObject)
};

class Polygon : public Shape {
    QVOBJECT(Polygon, Shape)
public:
    int corners = 0;
};

class Square : public Polygon {
    QVOBJECT(Square, Polygon)
};

// No identity of its own: answers as its base.
class PlainSquare : public Square {};

template <class ValueT, class TagT> class BoxT : public Shape {
    QVOBJECT(QVOBJECT_TEMPLATE(BoxT<ValueT, TagT>), Shape)
};

template <class ValueT> class LabelledBoxT : public BoxT<ValueT, int> {
    QVOBJECT(LabelledBoxT<ValueT>, BoxT<ValueT, int>)
};

struct Drawable {
    virtual ~Drawable() = default;
    virtual int draw() const = 0;
    static jx::TypeId staticTypeId() {
        static char marker;
        return &marker;
    }
};

class Sprite : public Shape, public Drawable {
    QVOBJECT(Sprite, Shape)
public:
    int draw() const override { return 7; }
    bool isOfTypeIdOrInterface(jx::TypeId id) const override {
        return id == Drawable::staticTypeId() || isOfTypeId(id);
    }
    void* queryInterface(jx::TypeId id) override {
        return id == Drawable::staticTypeId() ? static_cast<Drawable*>(this) : nullptr;
    }
};

std::vector<std::string> names(const jx::TypedObject& o) {
    std::vector<std::string> out;
    for (const char* n : o.typeNameChain()) out.emplace_back(n);
    return out;
}

TEST(TypedObject, ChainDepthAndNames) {
    struct Case {
        std::unique_ptr<jx::TypedObject> object;
        const char* className;
        int32_t depth;
        std::vector<std::string> chain;
    };
    Case cases[] = {
        {std::make_unique<jx::TypedObject>(), "TypedObject", 0, {"TypedObject"}},
        {std::make_unique<Shape>(), "Shape", 1, {"TypedObject", "Shape"}},
        {std::make_unique<Square>(), "Square", 3, {"TypedObject", "Shape", "Polygon", "Square"}},
        {std::make_unique<PlainSquare>(), "Square", 3, {"TypedObject", "Shape", "Polygon", "Square"}},
        {std::make_unique<BoxT<float, char>>(),
         "QVOBJECT_TEMPLATE(BoxT<ValueT, TagT>)",
         2,
         {"TypedObject", "Shape", "QVOBJECT_TEMPLATE(BoxT<ValueT, TagT>)"}},
        {std::make_unique<LabelledBoxT<double>>(),
         "LabelledBoxT<ValueT>",
         3,
         {"TypedObject", "Shape", "QVOBJECT_TEMPLATE(BoxT<ValueT, TagT>)", "LabelledBoxT<ValueT>"}},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.object->getClassName(), c.className);
        EXPECT_EQ(c.object->getTypeDepth(), c.depth) << c.className;
        EXPECT_EQ(names(*c.object), c.chain) << c.className;
        // The id chain ends with the object's own id and every entry answers is-of-type.
        std::vector<jx::TypeId> ids = c.object->typeIdChain();
        ASSERT_EQ(ids.size(), c.chain.size());
        EXPECT_EQ(ids.front(), jx::TypedObject::staticTypeId());
        EXPECT_EQ(ids.back(), c.object->getTypeId());
        for (jx::TypeId id : ids) EXPECT_TRUE(c.object->isOfTypeId(id)) << c.className;
    }
}

TEST(TypedObject, IsOfTypeFollowsTheChainOnly) {
    Square square;
    Polygon polygon;
    EXPECT_TRUE(square.isOfType<Polygon>());
    EXPECT_TRUE(square.isOfType<Shape>());
    EXPECT_TRUE(square.isOfType<jx::TypedObject>());
    EXPECT_FALSE(polygon.isOfType<Square>());
    EXPECT_FALSE((square.isOfType<BoxT<int, int>>()));
    EXPECT_FALSE(square.isOfTypeId(nullptr));

    PlainSquare plain;
    EXPECT_EQ(plain.getTypeId(), Square::staticTypeId());

    jx::TypedObject* asBase = &polygon;
    EXPECT_EQ(jx::typedObjectCast<Polygon>(asBase), &polygon);
    EXPECT_EQ(jx::typedObjectCast<Square>(asBase), nullptr);
    EXPECT_EQ(jx::typedObjectCast<Square>(static_cast<jx::TypedObject*>(nullptr)), nullptr);
    const jx::TypedObject* constBase = &square;
    EXPECT_NE(jx::typedObjectCast<Shape>(constBase), nullptr);
}

TEST(TypedObject, EveryClassAndInstanceHasItsOwnId) {
    std::set<jx::TypeId> ids = {jx::TypedObject::staticTypeId(),
                                Shape::staticTypeId(),
                                Polygon::staticTypeId(),
                                Square::staticTypeId(),
                                BoxT<int, int>::staticTypeId(),
                                BoxT<float, int>::staticTypeId(),
                                BoxT<int, char>::staticTypeId(),
                                LabelledBoxT<int>::staticTypeId(),
                                LabelledBoxT<float>::staticTypeId(),
                                Sprite::staticTypeId()};
    EXPECT_EQ(ids.size(), 10u);
    // Instances of one template share the name text but not the identity.
    BoxT<int, int> a;
    BoxT<float, int> b;
    EXPECT_STREQ(a.getClassName(), b.getClassName());
    EXPECT_FALSE(a.isOfTypeId(b.getTypeId()));
    LabelledBoxT<int> labelled;
    EXPECT_TRUE(labelled.isOfType<decltype(a)>());
    EXPECT_FALSE(labelled.isOfType<decltype(b)>());
}

TEST(TypedObject, InterfacesAndDeletionThroughTheRoot) {
    auto* sprite = new Sprite;
    jx::TypedObject* object = sprite;
    EXPECT_FALSE(object->isOfTypeId(Drawable::staticTypeId()));
    EXPECT_TRUE(object->isOfTypeIdOrInterface(Drawable::staticTypeId()));
    EXPECT_TRUE(object->isOfTypeIdOrInterface(Shape::staticTypeId()));
    auto* drawable = static_cast<Drawable*>(object->queryInterface(Drawable::staticTypeId()));
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->draw(), 7);
    EXPECT_EQ(object->queryInterface(Shape::staticTypeId()), nullptr);
    Square square;
    EXPECT_EQ(square.queryInterface(Square::staticTypeId()), nullptr);
    EXPECT_EQ(square.isOfTypeIdOrInterface(Polygon::staticTypeId()), true);
    delete object; // through the virtual destructor (ASan checks the size)
}

} // namespace

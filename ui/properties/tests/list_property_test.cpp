#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/pointer_list.h"
#include "ui/properties/list_property.h"

namespace qv {
namespace {

struct Cell {
    int32_t value = 7;
};

// One owner per list shape a list property serves.
template <class L> struct Holder { L list; };
template <class L> L& listOf(Holder<L>* h) {
    return h->list;
}

// Counting, growing and reaching elements work alike over every shape; a
// new element is a default record and an index the list lacks reaches nothing.
template <class L> void checkShape(const char* what) {
    SCOPED_TRACE(what);
    Holder<L> holder;
    auto* p = newListProperty("cells", &listOf<L>, "Holder");
    PropertyContext c;
    c.init(p, &holder, 1, 0);
    EXPECT_EQ(p->getElementCount(c), 0);
    EXPECT_FALSE(p->getValue(c, false));
    EXPECT_EQ(p->getSubValueAddress(&holder, 0, 0), nullptr);
    ASSERT_TRUE(p->appendListItem(c));
    ASSERT_TRUE(p->appendListItem(c));
    EXPECT_EQ(p->getElementCount(c), 2);
    auto* second = static_cast<Cell*>(p->getSubValueAddress(&holder, 1, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 7);
    second->value = 9;
    c.index = 1;
    EXPECT_EQ(p->getValue(c, false)->value, 9);
    const void* address = nullptr;
    ASSERT_TRUE(p->getValueInto(c, &address, false, true));
    EXPECT_EQ(address, second);
    for (int32_t past : {2, -1}) {
        c.index = past;
        EXPECT_FALSE(p->getValue(c, false));
        EXPECT_EQ(p->getSubValueAddress(&holder, past, 0), nullptr);
    }
    delete p;
}

TEST(ListPropertyTest, EveryListShapeCountsGrowsAndReaches) {
    checkShape<std::vector<Cell>>("vector of records");
    checkShape<jx::ListAutoDeleteOf<Cell>>("owning pointer list");
    checkShape<std::unique_ptr<jx::ListAutoDeleteOf<Cell>>>("pointer list made on first use");
    checkShape<std::vector<std::unique_ptr<Cell>>>("vector of owning pointers");
}

// Generic code meets a list property as one of the detail properties: the
// same class name, the compound chain and depth 4, and an identity of its own.
TEST(ListPropertyTest, AnswersAsADetailPropertyOfItsOwn) {
    auto* cells = newListProperty("cells", &listOf<std::vector<Cell>>, "Holder");
    auto* owned = newListProperty("cells", &listOf<jx::ListAutoDeleteOf<Cell>>, "Holder");
    EXPECT_STREQ(cells->getClassName(),
                 "QVOBJECT_TEMPLATE(PropertyDetailT<SetFuncT, GetFuncT, ParentReturnT>)");
    EXPECT_EQ(cells->getTypeDepth(), 4);
    std::vector<std::string> chain;
    for (const char* n : cells->typeNameChain()) chain.emplace_back(n);
    EXPECT_EQ(chain, (std::vector<std::string>{"TypedObject", "PropertyBase", "MultiPropertyBase",
                                               "QVOBJECT_TEMPLATE(PropertyT<ValueT>)",
                                               "QVOBJECT_TEMPLATE(PropertyDetailT<SetFuncT, GetFuncT, "
                                               "ParentReturnT>)"}));
    EXPECT_NE(cells->getTypeId(), owned->getTypeId());
    EXPECT_TRUE(cells->isList());
    delete cells;
    delete owned;
}

} // namespace
} // namespace qv

// The declared inner parts of the framework's composite classes: every row
// of the declaration table is a target of its owner's class table, in the
// table's order and with its flag, and reaches an inner part of the named
// class in a real owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/editors/number_slider.h"
#include "ui/lists/list_box.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/editable_combo_box.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_base.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/tab_container.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// An owner class of the declarations: its class table and an instance to
// reach the parts in (a derived class where the owner is only a base).
struct Owner {
    const char* name;
    PropertyTable* (*table)();
    QVWidget* (*make)();
};

template <class T> QVWidget* make() {
    return new T;
}

const Owner kOwners[] = {
    {"QVButton", &buttonPropertyTable, &make<QVButton>},
    {"QVEditFieldCustom", &editFieldPropertyTable, &make<QVEditField>},
    {"QVEditableComboBox", &editableComboBoxPropertyTable, &make<QVEditableComboBox>},
    {"QVExpander", &expanderPropertyTable, &make<QVExpander>},
    {"QVLabeledControl", &labeledControlPropertyTable, &make<QVLabeledControl>},
    {"QVListBox", &listBoxPropertyTable, &make<QVListBox>},
    {"QVListBoxBase", &listBoxBasePropertyTable, &make<QVListBox>},
    {"QVTabContainer", &tabContainerPropertyTable, &make<QVTabContainer>},
    {"QVNumberEditSlider", &numberEditSliderPropertyTable, &make<QVNumberEditSlider>},
};

const Owner* ownerNamed(const char* name) {
    for (const Owner& o : kOwners)
        if (std::strcmp(o.name, name) == 0) return &o;
    return nullptr;
}

bool chainHas(const QVWidget* w, const char* className) {
    for (const char* n : w->typeNameChain())
        if (n && std::strcmp(n, className) == 0) return true;
    return false;
}

class InflateTargetsTest : public StandardWidgetsTest {};

TEST_F(InflateTargetsTest, EveryDeclaredPartIsATargetOfItsOwnersTable) {
    for (const Owner& owner : kOwners) {
        std::vector<const InflateTargetDecl*> declared;
        for (const InflateTargetDecl& d : kInflateTargetDecls)
            if (std::strcmp(d.owner, owner.name) == 0) declared.push_back(&d);
        ASSERT_FALSE(declared.empty()) << owner.name;
        // The table's own targets follow the ones it copied from its base.
        const auto& targets = owner.table()->inflateTargets();
        ASSERT_GE(targets.size(), declared.size()) << owner.name;
        const uint32_t first = targets.size() - uint32_t(declared.size());
        std::unique_ptr<QVWidget> instance(owner.make());
        for (uint32_t i = 0; i < declared.size(); ++i) {
            const InflateTargetDecl& d = *declared[i];
            const InflateTargetBase* t = targets[first + i];
            EXPECT_EQ(t->name().sv(), d.name) << owner.name << " target " << i;
            EXPECT_EQ(t->flag(), d.flag) << owner.name << " " << d.name;
            auto* part = static_cast<QVWidget*>(t->getInnerPart(instance.get()));
            ASSERT_NE(part, nullptr) << owner.name << " " << d.name;
            EXPECT_TRUE(chainHas(part, d.partClass))
                << owner.name << " " << d.name << " is a " << d.partClass;
        }
    }
    // Every declared owner is one of those checked above.
    for (const InflateTargetDecl& d : kInflateTargetDecls) EXPECT_NE(ownerNamed(d.owner), nullptr) << d.owner;
}

TEST_F(InflateTargetsTest, OffsetTargetsReachTheEmbeddedMembers) {
    QVExpander expander;
    const auto& e = expanderPropertyTable()->inflateTargets();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]->getInnerPart(&expander), static_cast<void*>(&expander.header));
    EXPECT_EQ(e[1]->getInnerPart(&expander), static_cast<void*>(&expander.container));
    EXPECT_EQ(e[2]->getInnerPart(&expander), static_cast<void*>(&expander.sectionLayout));

    QVEditableComboBox combo;
    std::vector<std::string> names;
    for (const InflateTargetBase* t : editableComboBoxPropertyTable()->inflateTargets())
        names.emplace_back(t->name().sv());
    // The edit field's "layout" comes first, copied from the base table.
    EXPECT_EQ(names, (std::vector<std::string>{"layout", "button", "arrow"}));
    const auto& c = editableComboBoxPropertyTable()->inflateTargets();
    EXPECT_EQ(c[1]->getInnerPart(&combo), static_cast<void*>(&combo.button));
    EXPECT_EQ(c[2]->getInnerPart(&combo), static_cast<void*>(&combo.arrow));
}

} // namespace
} // namespace qv::test

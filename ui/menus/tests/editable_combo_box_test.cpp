// The editable combo box: typing filters the drop-down, the list commits,
// Esc restores the text of the opening, the arrow strip's hit area and
// the reader.
#include "menu_fixture.h"
#include "ui/lists/proxy_source.h"
#include "ui/menus/editable_combo_box.h"

namespace qv::test {
namespace {

class EditableComboTest : public MenuTest {
protected:
    QVEditableComboBox* make() {
        auto* c = place<QVEditableComboBox>(panel, {10, 10, 160, 24});
        for (const char* t : {"alpha", "beta", "gamma"}) {
            const ItemIndex i = c->items.addString(jx::ImmutableString(t));
            c->items.itemOf(i)->id = QVID(t);
        }
        c->setValue(-1);
        root()->resolveStyle();
        layout();
        return c;
    }
    void typeChar(int32_t cp) {
        core.postChar(main, cp, 0, 0);
        core.drainInputQueue();
    }
    int reasons(const QVWidget* w, const char* reason) {
        int n = 0;
        for (const auto& e : panel->events)
            if (e.type == kEventChanged && e.target == w && e.refId == (reason ? QVID(reason).value : 0u))
                ++n;
        return n;
    }
    int changes(const QVWidget* w) {
        int n = 0;
        for (const auto& e : panel->events)
            if (e.type == kEventChanged && e.target == w) ++n;
        return n;
    }
    std::string text(QVEditableComboBox* c) { return std::string(c->getText().sv()); }
    // A real pointer click on the drop-down's row.
    void clickListItem(QVMenuWindowDropDown* w, int32_t row) {
        layout();
        clickAt(rowCentre(w, row));
    }
};

TEST_F(EditableComboTest, TypingOpensAFilteredDropdownWithTextChanges) {
    QVEditableComboBox* c = make();
    QVWidget::setFocusedWidget(c, 0);
    panel->events.clear();
    typeChar('g');
    typeChar('a');
    QVMenuWindowDropDown* w = c->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(c), "ga");
    EXPECT_EQ(w->getRowCount(), 1) << "filtered to gamma";
    EXPECT_EQ(c->getItemCount(), 1);
    EXPECT_EQ(reasons(c, "text"), 2) << "one per keystroke";
    panel->events.clear();
    {
        InstantAnimationScope instant;
        clickListItem(w, 0);
    }
    EXPECT_EQ(c->getOpenDropdown(), nullptr);
    EXPECT_EQ(text(c), "gamma");
    EXPECT_EQ(c->getValue(), 2);
    EXPECT_GE(reasons(c, "list"), 1);
}

TEST_F(EditableComboTest, EscapeRestoresTheTextOfTheOpening) {
    QVEditableComboBox* c = make();
    QVWidget::setFocusedWidget(c, 0);
    c->setValue(1);
    EXPECT_EQ(text(c), "beta");
    tap(key::kEnter);
    ASSERT_NE(c->getOpenDropdown(), nullptr);
    typeChar('x');
    EXPECT_EQ(text(c), "betax");
    panel->events.clear();
    {
        InstantAnimationScope instant;
        tap(key::kEsc);
    }
    EXPECT_EQ(c->getOpenDropdown(), nullptr);
    EXPECT_EQ(text(c), "beta");
    EXPECT_EQ(reasons(c, "text"), 1) << "the text differed";
    // Opening and cancelling without a change reports nothing.
    tap(key::kEnter);
    ASSERT_NE(c->getOpenDropdown(), nullptr);
    panel->events.clear();
    {
        InstantAnimationScope instant;
        tap(key::kEsc);
    }
    EXPECT_EQ(changes(c), 0);
}

TEST_F(EditableComboTest, ChoosingTheSelectedItemUnchangedSendsNoFinalChange) {
    QVEditableComboBox* c = make();
    QVWidget::setFocusedWidget(c, 0);
    c->setValue(0);
    tap(key::kEnter);
    QVMenuWindowDropDown* w = c->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    panel->events.clear();
    {
        InstantAnimationScope instant;
        clickListItem(w, 0);
    }
    EXPECT_EQ(reasons(c, "list"), 0);
    EXPECT_EQ(reasons(c, nullptr), 0);
}

TEST_F(EditableComboTest, LimitToListEnterTakesTheFirstRowOrClears) {
    QVEditableComboBox* c = make();
    c->limitToList = true;
    QVWidget::setFocusedWidget(c, 0);
    typeChar('b');
    ASSERT_NE(c->getOpenDropdown(), nullptr);
    {
        InstantAnimationScope instant;
        tap(key::kEnter);
    }
    EXPECT_EQ(c->getValue(), 1);
    EXPECT_EQ(text(c), "beta");
}

TEST_F(EditableComboTest, TheFilterFollowsANewSource) {
    QVEditableComboBox* c = make();
    StringItemSource other;
    for (const char* t : {"delta", "epsilon", "zeta"}) other.addString(jx::ImmutableString(t));
    for (bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "notified" : "silent");
        c->setSourceAndDelegate(&other, nullptr, notify);
        QVWidget::setFocusedWidget(c, 0);
        typeChar('e');
        typeChar('p');
        QVMenuWindowDropDown* w = c->getOpenDropdown();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(c->getFilter()->input(), &other);
        EXPECT_EQ(w->getRowCount(), 1) << "epsilon of the new source";
        {
            InstantAnimationScope instant;
            clickListItem(w, 0);
        }
        EXPECT_EQ(text(c), "epsilon");
        EXPECT_EQ(c->getValue(), 1);
        c->setSourceAndDelegate(&c->items, nullptr, true);
        EXPECT_EQ(c->getFilter()->input(), &c->items);
        QVWidget::setFocusedWidget(panel, 0);
        c->setText(jx::ImmutableString());
    }
}

// The character that opens the drop-down is typed with animations made
// instant; the drop-down itself opens outside that scope, so its own
// opening animates as any other.
TEST_F(EditableComboTest, TheOpeningCharacterIsTypedWithInstantAnimations) {
    struct Recording : QVEditableComboBox {
        int32_t depthAtOpening = -1;
        void onDropdownCreated(QVMenuWindowDropDown*) override {
            depthAtOpening = animationManager().instantDepth();
        }
    };
    double now = 0;
    AnimationManager manager(&now);
    setCurrentAnimationManager(&manager);
    auto* c = place<Recording>(panel, {10, 10, 160, 24});
    for (const char* t : {"alpha", "beta", "gamma"}) c->items.addString(jx::ImmutableString(t));
    c->setValue(-1);
    root()->resolveStyle();
    layout();
    std::vector<int32_t> depthAtText;
    panel->addEventHandler(
        [&](QVWidget*, const WidgetEvent& e) {
            if (e.type == kEventChanged && e.target == c && e.refId == QVID("text").value)
                depthAtText.push_back(manager.instantDepth());
            return false;
        },
        &depthAtText);
    QVWidget::setFocusedWidget(c, 0);
    typeChar('g');
    typeChar('a');
    panel->removeEventHandlers(&depthAtText);
    EXPECT_NE(c->getOpenDropdown(), nullptr);
    EXPECT_EQ(c->depthAtOpening, 0) << "the drop-down opens outside the scope";
    EXPECT_EQ(depthAtText, (std::vector<int32_t>{1, 0})) << "only the opening character is instant";
    EXPECT_EQ(manager.instantDepth(), 0);
    {
        InstantAnimationScope instant;
        c->closeDropdown();
    }
    setCurrentAnimationManager(nullptr);
}

// Without end changes and without autoset-text, a drop-down that closes
// with the field's text as it opened (or, under limit-to-list, the same
// row) sends no final change; one that closes on other text does.
TEST_F(EditableComboTest, WithoutEndChangesAnUnchangedCloseSendsNothing) {
    const struct {
        bool limitToList;
        bool type;
        int finals;
    } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 0}, {true, true, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << k.limitToList << " typed " << k.type);
        QVEditableComboBox* c = make();
        c->sendEndChange = false;
        c->limitToList = k.limitToList;
        QVWidget::setFocusedWidget(c, 0);
        c->setValue(1);
        tap(key::kEnter);
        ASSERT_NE(c->getOpenDropdown(), nullptr);
        if (k.type) typeChar('x');
        panel->events.clear();
        {
            InstantAnimationScope instant;
            c->closeDropdown();
        }
        EXPECT_EQ(c->getOpenDropdown(), nullptr);
        EXPECT_EQ(reasons(c, nullptr), k.finals);
        QVWidget::setFocusedWidget(panel, 0);
        panel->removeChild(c, 0);
        delete c;
    }
}

// A drop-down filtered down to no rows keeps a height of its own.
TEST_F(EditableComboTest, ADropdownFilteredToNothingKeepsItsMinimumHeight) {
    QVEditableComboBox* c = make();
    QVWidget::setFocusedWidget(c, 0);
    typeChar('z');
    QVMenuWindowDropDown* w = c->getOpenDropdown();
    ASSERT_NE(w, nullptr);
    layout();
    EXPECT_EQ(w->getRowCount(), 0);
    EXPECT_GE(w->getRect().height, w->getDpi().scaleLength(10));
}

TEST_F(EditableComboTest, ArrowStripHitsOutsideTheIcon) {
    QVEditableComboBox* c = make();
    const jx::Rect b = c->button.getRect();
    EXPECT_NE(c->button.hitTest({b.width - 1, 1}, false), 0);
    EXPECT_EQ(c->button.hitTest({-c->getRect().width + 2, 1}, false), 0);
}

TEST_F(EditableComboTest, ReaderAndTable) {
    auto* c = jx::typedObjectCast<QVEditableComboBox>(
        load("QVEditableComboBox\n\tlimit-to-list true\n\tmenu-max-width 200px\n\titems\n"
             "\t\titem\n\t\t\ttext one\n\t\titem\n\t\t\ttext two\n"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->limitToList);
    EXPECT_EQ(c->menuMaxWidth, 200) << "stored without a property of its own";
    EXPECT_EQ(c->items.childCount(c->items.rootIndex()), 2);
    PropertyTable* t = c->getProperties();
    // The class table's own keys, in their order.
    int32_t previous = -1;
    for (const char* k :
         {"items", "autoset-text", "auto-dropdown", "filter-on-open", "limit-to-list", "send-end-change"}) {
        const int32_t at = t->ownProperties().findByName(k);
        EXPECT_GT(at, previous) << k;
        previous = at;
    }
    EXPECT_LT(t->ownProperties().findByName("menu-max-width"), 0);
    // A value connection shares the editable box's text and the plain box's row.
    EXPECT_EQ(c->getValueType(QVID()), 1u);
    QVComboBox plain;
    EXPECT_EQ(plain.getValueType(QVID()), 4u);
}

} // namespace
} // namespace qv::test

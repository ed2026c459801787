#pragma once
// The menu tests' fixture: the standard widgets' fixture with fonts (so
// that menu rows have heights), the list and menu widget types registered,
// and helpers that find menus and the centres of their rows.
#include <gtest/gtest.h>

#include <string>

#include "render/draw_list.h"
#include "ui/core/item_widget.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/menu_button.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/menus_library.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_library.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {

class MenuTest : public StandardWidgetsTest {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
        vm.platformWindowOption = false;
        registerListWidgets(processWidgetFactories());
        registerMenuWidgets(processWidgetFactories());
        installMenuWidgetTypes();
        // String rows are text areas, as with the text library installed.
        setItemTextCellMaker(&makeItemTextCell);
        panel->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventClick) clicks.push_back(e.refId);
                return false;
            },
            this);
    }
    void TearDown() override {
        panel->removeEventHandlers(this);
        // Menus close, then the widgets let go of their fonts before the registry goes.
        while (QVMenuWindow* m = topMenu()) {
            InstantAnimationScope instant;
            m->close();
            if (topMenu() == m) break;
        }
        panel->deleteAllChildren();
        setItemTextCellMaker(nullptr);
    }
    static QVMenuWindow* liveMenu(QVWidget* w) {
        auto* m = jx::typedObjectCast<QVMenuWindow>(w);
        return m && !(m->flags & QVWidget::kDying) ? m : nullptr;
    }
    // The last menu window among the root's children, or inside a host
    // widget (a popup's parent override) among them.
    QVMenuWindow* topMenu() {
        for (QVWidget* w = root()->lastChild(); w; w = w->previousSibling()) {
            if (QVMenuWindow* m = liveMenu(w)) return m;
            if (!jx::typedObjectCast<QVPopupWindow>(w))
                for (QVWidget* c = w->lastChild(); c; c = c->previousSibling())
                    if (QVMenuWindow* m = liveMenu(c)) return m;
        }
        return nullptr;
    }
    int menuCount() {
        int n = 0;
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling()) {
            if (liveMenu(w)) ++n;
            if (!jx::typedObjectCast<QVPopupWindow>(w))
                for (QVWidget* c = w->firstChild(); c; c = c->nextSibling())
                    if (liveMenu(c)) ++n;
        }
        return n;
    }
    void layout() { root()->layoutWindowTree(); }
    // One frame: styles, layout and a paint of the whole window.
    void settle() {
        root()->resolveStyle();
        layout();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    // The centre of a menu's row in root coordinates.
    WidgetPoint rowCentre(QVMenuWindow* m, int32_t row) {
        m->list.syncRows();
        QVWidget* w = m->list.rowContainer.rowWidgetAt(row);
        EXPECT_NE(w, nullptr) << "row " << row;
        if (!w) return {};
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    QVWidget* rowWidget(QVMenuWindow* m, int32_t row) {
        m->list.syncRows();
        return m->list.rowContainer.rowWidgetAt(row);
    }
    int32_t currentRow(QVMenuWindow* m) {
        const ItemIndex i = m->getCurrentItem();
        return i.isValid() ? i.row : -1;
    }
    void hover(WidgetPoint p) { move(p.x, p.y); }
    void clickAt(WidgetPoint p) {
        move(p.x, p.y);
        click(p.x, p.y);
    }
    void tap(int32_t k, int32_t mods = 0) {
        key(k, true, mods);
        key(k, false, mods);
    }
    LabelFonts fonts;
    std::vector<uint32_t> clicks;
};

// A File menu: Open (Ctrl+O), a separator, Recent with a.txt and b.txt, Quit.
inline void fillFileItems(MenuItemSource& s) {
    auto* open = new MenuItem;
    open->initWithShortcut(jx::ImmutableString("Open"), QVID("Open"), jx::ImmutableString("Ctrl+O"), 0);
    s.appendItem(open);
    s.appendItem(MenuItem::createSeparator());
    auto* recent = new MenuItem(jx::ImmutableString("Recent"), QVID("Recent"), 0);
    const ItemIndex r = s.appendItem(recent);
    s.appendItem(r, new MenuItem(jx::ImmutableString("a.txt"), QVID("a.txt"), 0), false);
    s.appendItem(r, new MenuItem(jx::ImmutableString("b.txt"), QVID("b.txt"), 0), false);
    s.appendItem(new MenuItem(jx::ImmutableString("Quit"), QVID("Quit"), 0));
}

} // namespace qv::test

/*
 * Holds one list view over a string source and delegate that are members of the fixture. Tests
 * usually fill the source, then call makeView(), which attaches both, starts recording the view's
 * events and lays out, so that row lookups find widgets. The input helpers build an event and
 * invoke it directly on a widget, bypassing focus and hit testing. Row helpers read the widget
 * tree while item helpers read the source, so the two agree only after a layout has caught up with
 * source changes.
 */
#pragma once
// The hierarchical list view tests' fixture: a view in the list box
// fixture's panel over a string source the tests fill level by level, with
// helpers for batched source changes, key and pointer events and row
// lookups.
#include <string>
#include <vector>

#include "list_box_fixture.h"
#include "list_view_virtual_fixture.h"
#include "ui/core/widget_event.h"
#include "ui/lists/list_view.h"

namespace qv::test {

class ListViewTest : public ListBoxTest {
protected:
    // The view is deleted in the destructor's body, while `strings` and `cells` still exist,
    // because members are destroyed only after the body has run.
    ~ListViewTest() override {
        if (view) {
            view->removeEventHandlers(this);
            panel->removeChild(view, 0);
            delete view;
        }
    }
    // Call it once per test: a second call would overwrite `view`, and the destructor would then
    // miss the first one.
    QVListView* makeView(bool tree = false, int32_t w = 300, int32_t h = 250) {
        view = new QVListView;
        panel->insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, w, h});
        view->setRowSpacing(0);
        if (tree) view->setTree(true);
        view->setSourceAndDelegate(&strings, &cells, true);
        view->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                // Returning false leaves the event unhandled, so recording does not alter the
                // result that key() and pointer() report.
                if (w == view) events.push_back(e);
                return false;
            },
            this);
        layout();
        return view;
    }
    // An invalid parent, the default, stands for the source's root.
    ItemIndex add(const std::string& text, ItemIndex parent = {}, uint32_t flags = 0, bool silent = true) {
        auto* item = new StringItem(jx::ImmutableString(text));
        item->flags |= flags;
        return strings.appendItem(parent.isValid() ? parent : strings.rootIndex(), item, silent);
    }
    ItemIndex item(int32_t row, ItemIndex parent = {}) {
        return strings.childAt(row, parent.isValid() ? parent : strings.rootIndex());
    }
    // Inserts `count` items at `row` under `parent` in one notification.
    void insertAt(ItemIndex parent, int32_t row, const std::vector<std::string>& texts) {
        // With rows A, B and texts x, y at row 1, x goes before B, `row` becomes 2, where B now
        // is, and y goes before B as well: A, x, y, B. Past the last row childAt() gives an
        // invalid index and the text is appended.
        if (!parent.isValid()) parent = strings.rootIndex();
        strings.beginInsert(parent, ItemRangeList{{row, int32_t(texts.size())}});
        for (const std::string& t : texts) {
            const ItemIndex before = strings.childAt(row++, parent);
            auto* it = new StringItem(jx::ImmutableString(t));
            if (before.isValid())
                strings.insertItemBefore(before, it, true);
            else
                strings.appendItem(parent, it, true);
        }
        strings.endInsert();
    }
    // The top-level rows, or the child rows of a row.
    std::vector<QVSubtreeLayout*> rows(QVSubtreeLayout* of = nullptr) const {
        std::vector<QVSubtreeLayout*> out;
        // The cast gives both branches of the conditional one pointer type.
        QVWidget* level = of ? static_cast<QVWidget*>(&of->childrenLayout) : &view->rowLayout;
        for (QVWidget* c = level->firstChild(); c; c = c->nextSibling())
            if (auto* r = jx::typedObjectCast<QVSubtreeLayout>(c)) out.push_back(r);
        return out;
    }
    // Null when out of range, so tests can assert on a missing row.
    QVSubtreeLayout* rowAt(int32_t i, QVSubtreeLayout* of = nullptr) const {
        auto r = rows(of);
        return i >= 0 && i < int32_t(r.size()) ? r[size_t(i)] : nullptr;
    }
    std::string textOf(const ItemIndex& i) { return std::string(strings.getItemString(i, 0).view()); }
    bool key(int32_t code, int32_t mods = 0, uint32_t type = kEventKeyDown, bool repeat = false) {
        WidgetEvent e(type);
        e.target = view;
        e.key = code;
        e.modifiers = mods;
        e.repeat = repeat;
        return QVWidget::invokeEvent(view, e);
    }
    bool pointer(QVWidget* target, uint32_t type, int32_t count = 1, int32_t mods = 0) {
        WidgetEvent e(type);
        e.target = target;
        e.count = count;
        e.button = 1;
        e.modifiers = mods;
        return QVWidget::invokeEvent(target, e);
    }
    // A press of the row's item widget (the first column's cell).
    bool pressRow(QVSubtreeLayout* r, int32_t count = 1, int32_t mods = 0) {
        QVWidget* cell = r->firstCell.itemWidget();
        return pointer(cell ? cell : &r->row, kEventMouseDown, count, mods);
    }
    ItemIndex current() {
        return view->selection.currentItem().isEmpty() ? ItemIndex{} : view->selection.currentItem().index();
    }
    bool selected(const ItemIndex& i) { return view->selection.isItemSelected(i); }
    // A negative `count` matches events with any click count.
    int32_t countEvents(uint32_t type, int32_t count = -1) const {
        int32_t n = 0;
        for (const WidgetEvent& e : events)
            if (e.type == type && (count < 0 || e.count == count)) ++n;
        return n;
    }

    StringItemSource strings;
    FixedCellDelegate cells;
    QVListView* view = nullptr;
    std::vector<WidgetEvent> events;
};

} // namespace qv::test

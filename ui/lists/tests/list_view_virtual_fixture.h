#pragma once
// The virtual list tests' fixture: a view in the list box fixture's panel,
// a string source of numbered items and a delegate whose cells are plain
// widgets of a fixed height, so row pitches are exact.
#include <string>

#include "list_box_fixture.h"
#include "ui/lists/list_view_virtual.h"

namespace qv::test {

class FixedCellDelegate : public ItemViewerDelegate {
public:
    QVWidget* createItemWidget(ItemSource*, ItemSourceViewer*, ItemIndex, int32_t, QVWidget* reuse,
                               int32_t&) override {
        ++created;
        if (reuse) return reuse;
        auto* cell = new QVWidget;
        cell->setLayoutParams(fixedSize(100, height));
        return cell;
    }
    void updateItemWidget(ItemSource*, ItemSourceViewer*, uint32_t, ItemIndex, QVWidget*) override {}
    QVWidget* createInlineEditor(ItemSource*, ItemSourceViewer*, ItemIndex, int32_t) override {
        return nullptr;
    }
    bool applyInlineEditor(ItemSource*, ItemSourceViewer*, ItemIndex, int32_t, QVWidget*) override {
        return false;
    }
    bool sourceHasCapability2(ItemSource*, ItemSourceViewer*) override { return false; }
    uint32_t getAdornmentMask(ItemSource*, ItemSourceViewer*, ItemIndex) override { return 0; }
    QVWidget* createAdornment(ItemSource*, ItemSourceViewer*, ItemIndex, uint32_t, QVWidget*) override {
        return nullptr;
    }

    int32_t height = 20;
    int32_t created = 0;
};

class VirtualListTest : public ListBoxTest {
protected:
    ~VirtualListTest() override {
        if (view) {
            panel->removeChild(view, 0);
            delete view;
        }
    }
    QVListViewVirtual* makeView(int32_t items, int32_t w = 300, int32_t h = 200) {
        for (int32_t i = 0; i < items; ++i)
            strings.addString(jx::ImmutableString("Item " + std::to_string(i)), true);
        view = new QVListViewVirtual;
        panel->insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, w, h});
        view->setRowSpacing(0);
        view->setSourceAndRoot(&strings, strings.rootIndex(), &cells);
        layout();
        return view;
    }
    QVVirtualListRow* firstRow() const {
        return static_cast<QVVirtualListRow*>(view->rowContainer.firstChild());
    }
    QVVirtualListRow* lastRow() const {
        return static_cast<QVVirtualListRow*>(view->rowContainer.lastChild());
    }
    int32_t realised() const { return view->rowContainer.childCount(); }
    ItemIndex item(int32_t row) { return strings.childAt(row, strings.rootIndex()); }
    // The row's top in the viewport (the container's coordinates).
    int32_t topOf(const QVWidget* row) const { return view->rowContainer.rowOffset + row->rect.y; }
    void scrollTo(int32_t y) {
        view->scrollTo({0, y}, true);
        layout();
    }

    StringItemSource strings;
    FixedCellDelegate cells;
    QVListViewVirtual* view = nullptr;
};

} // namespace qv::test

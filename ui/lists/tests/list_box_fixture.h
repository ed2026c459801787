#pragma once
// The list box tests' fixture: the standard widgets' fixture with the
// label and list widget types registered and the context's UI
// configuration made the thread's; helpers that build list boxes of rows
// of fixed-size cells.
#include <initializer_list>
#include <memory>
#include <string>

#include "base/node_tree.h"
#include "base/process_services.h"

#include "ui/lists/list_box.h"
#include "ui/lists/lists_library.h"
#include "ui/text/label.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {

// A preferred width (the minimum stays 0) and a fixed height.
inline LayoutParams fixedSize(int32_t w, int32_t h) {
    return {kUnsetLength, w, kUnsetLength, h, h, h};
}

class ListBoxTest : public StandardWidgetsTest {
protected:
    ListBoxTest() {
        registerTextWidgetClasses(processWidgetFactories());
        registerListWidgets(processWidgetFactories());
        setThreadUIConfig(&ctx().config);
    }
    ~ListBoxTest() override { setThreadUIConfig(nullptr); }

    QVListBox* makeListBox(int32_t w = 400, int32_t h = 200) {
        auto* lb = new QVListBox;
        panel->insertChild(lb, 0, nullptr, 0);
        lb->setRect({0, 0, w, h});
        return lb;
    }
    // A row of plain cells of the given widths, 20 px high, added last.
    QVListRow* addRow(QVListBox* lb, std::initializer_list<int32_t> widths, int32_t height = 20) {
        auto* row = new QVListRow;
        for (int32_t w : widths) {
            auto* cell = new QVWidget;
            cell->setLayoutParams(fixedSize(w, height));
            row->insertChild(cell, 0, nullptr, 0);
        }
        lb->getContentRoot()->insertChild(row, 0, nullptr, 0);
        return row;
    }
    void layout() { root()->layoutWindowTree(); }
    // Reads attribute text into an existing widget as its own node.
    static bool inflate(QVWidget* w, const std::string& text) {
        std::unique_ptr<QVNode> node(QVNode::create(jx::StringView("")));
        if (!node || !node->readData(jx::StringView(text.data(), text.size()), QVNode::kReadStrict))
            return false;
        ResourceNode info;
        info.reader = &widgetsReader();
        info.node = node.get();
        info.logger = &threadLogger();
        info.target = w->parent;
        w->onInflate(&info);
        return true;
    }
    static QVWidget* cell(QVWidget* row, int32_t i) { return row->getChildAt(i); }
};

} // namespace qv::test

#pragma once
// What the tab tests share: the tab and page orders as the letters of
// their titles, the insertion markers a paint recorded, and the owner's
// answer to a document tab bar's reorder.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/widgets/document_tab_bar.h"
#include "ui/widgets/tab_container.h"

namespace qv::test {

inline std::string tabTexts(QVTabContainer* c) {
    std::string out;
    for (int32_t i = 0; QVButton* t = c->getTabButton(i); ++i) out += std::string(t->getText().sv());
    return out;
}

inline std::string pageTexts(QVTabContainer* c) {
    std::string out;
    for (int32_t i = 0; QVWidget* p = c->getPage(i); ++i) out += std::string(c->getPageTabText(p).sv());
    return out;
}

// The filled rectangles with the marker's alpha 0xDC, with their colours.
inline std::vector<std::pair<jx::Rect, uint32_t>> markerFills(DrawContext* context, const DrawList& list) {
    std::vector<std::pair<jx::Rect, uint32_t>> out;
    CommandReader reader(*context->listRecord(list.listHandle));
    uint32_t op, size;
    const uint8_t* payload;
    while (reader.next(op, payload, size)) {
        if (op != kOpFillRect) continue;
        float f[4];
        uint32_t colour;
        std::memcpy(f, payload, 16);
        std::memcpy(&colour, payload + 16, 4);
        if ((colour >> 24) == 0xDC)
            out.push_back({{int32_t(f[0]), int32_t(f[1]), int32_t(f[2]), int32_t(f[3])}, colour});
    }
    return out;
}

// Moves the bar's tab widget and array entry as an owner answers a reorder.
inline void moveDocumentTab(QVDocumentTabBar* bar, int32_t from, int32_t to) {
    QVWidget* moved = bar->tabs[size_t(from)];
    bar->tabs.erase(bar->tabs.begin() + from);
    bar->tabs.insert(bar->tabs.begin() + to, moved);
    bar->strip.removeChild(moved, 1);
    QVWidget* before = size_t(to + 1) < bar->tabs.size() ? bar->tabs[size_t(to + 1)] : &bar->spacer;
    bar->strip.insertChild(moved, 0, before, 1);
}

} // namespace qv::test

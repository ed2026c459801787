#pragma once
// What the tab container's tests read back: the tab and page orders as
// the letters of their titles.
#include <string>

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

} // namespace qv::test

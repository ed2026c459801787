#include "devtools/log_view/log_search_box.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/node_tree.h"
#include "base/string_builder.h"
#include "devtools/log_view/log_widget.h"
#include "devtools/resources/search_bar_layout.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_event.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/widgets/toggle_container.h"

namespace qv {

namespace {

constexpr int32_t kKeyA = 69, kKeyZ = 94, kKey0 = 59, kKey9 = 68;
constexpr uint64_t kReturn = 0x8000000Bull;
constexpr uint64_t kShiftReturn = (uint64_t(kModShift) << 32) | kReturn;

} // namespace

QVLogWidgetSearchBox::QVLogWidgetSearchBox(QVLogWidget* log) : owner(log) {
    std::unique_ptr<QVNode> root(QVNode::create(jx::StringView("")));
    const char* text = searchBarLayoutText();
    if (root && root->readData(jx::StringView(text, std::strlen(text)), QVNode::kReadStrict))
        widgetsReader().inflateChildren(this, root.get(), nullptr);
    drawer = jx::typedObjectCast<QVToggleContainer>(getWidget(QVID("toggle")));
    findField = jx::typedObjectCast<QVEditField>(getWidget(QVID("find")));
    counter = jx::typedObjectCast<QVLabel>(getWidget(QVID("count")));
    searchWindow = jx::typedObjectCast<QVBoxLayout>(getWidget(QVID("layout")));
    flags |= kIgnoreDirectInput;
}

QVLogWidgetSearchBox::~QVLogWidgetSearchBox() = default;

void QVLogWidgetSearchBox::setOpen(bool open) {
    if (open) {
        runSearch();
        if (drawer) drawer->setValue(1);
        if (findField) {
            QVWidget::setFocusedWidget(findField, 0);
            findField->document.selectAll();
        }
        return;
    }
    if (drawer) drawer->setValue(0);
    if (owner) {
        owner->search().clear();
        QVWidget::setFocusedWidget(owner, 0);
    }
}

void QVLogWidgetSearchBox::runSearch() {
    if (!owner) return;
    owner->search().setPattern(findField ? findField->getText() : jx::ImmutableString(), matchCase);
    updateCounter();
}

void QVLogWidgetSearchBox::next() {
    if (!owner) return;
    owner->search().next(true);
    updateCounter();
}

void QVLogWidgetSearchBox::previous() {
    if (!owner) return;
    owner->search().previous(true);
    updateCounter();
}

WidgetSize QVLogWidgetSearchBox::preferredSize() {
    if (!searchWindow) return {};
    PreferredSize p;
    searchWindow->calculateLayoutConstraints(p, AvailableSize{30000, 30000});
    return {p.prefWidth, p.prefHeight};
}

void QVLogWidgetSearchBox::updateCounter() {
    if (!owner) return;
    const LogSearch& s = owner->search();
    shownCurrent = s.current() < 1 ? 0 : s.current();
    shownCount = s.matchCount();
    if (!counter) return;
    if (shownCount > 0) {
        jx::StringBuilder text;
        text.appendFormatted("%d of %d", shownCurrent + 1, shownCount);
        counter->setText(jx::ImmutableString(text.view()));
    } else {
        counter->setText(jx::ImmutableString("None"));
    }
}

void QVLogWidgetSearchBox::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    if (owner) {
        const LogSearch& s = owner->search();
        // Before the first update the counter keeps its "No Results".
        const bool moved = shownCurrent >= 0 && std::max(s.current(), 0) != shownCurrent;
        if (s.matchCount() != shownCount || moved) updateCounter();
    }
    QVWidget::layoutChildren(context, force, underTransform);
}

uint64_t QVLogWidgetSearchBox::keyValue(const WidgetEvent& event) {
    uint32_t key;
    if (event.character != 0)
        key = uint32_t(event.character);
    else if (event.key >= kKeyA && event.key <= kKeyZ)
        key = uint32_t(event.key + 28);
    else if (event.key >= kKey0 && event.key <= kKey9)
        key = uint32_t(event.key - 11);
    else
        key = 0x80000000u | uint32_t(event.key);
    return (uint64_t(uint32_t(event.modifiers) & 15u) << 32) | key;
}

bool QVLogWidgetSearchBox::onEvent(WidgetEvent& event) {
    const QVID target = event.target ? event.target->id : QVID();
    switch (event.type) {
    case kEventClick:
        if (target == QVID("close")) {
            close();
            return true;
        }
        if (target == QVID("next")) {
            next();
            return true;
        }
        if (target == QVID("prev")) {
            previous();
            return true;
        }
        break;
    case kEventChanged:
        if (target == QVID("match_case")) {
            const bool on = event.target->getValue() != 0;
            if (on != matchCase) {
                matchCase = on;
                runSearch();
            }
            return true;
        }
        if (target == QVID("find")) {
            runSearch();
            return true;
        }
        break;
    case kEventKeyDown: {
        const uint64_t key = keyValue(event);
        if (key == kReturn) {
            next();
            return true;
        }
        if (key == kShiftReturn) {
            previous();
            return true;
        }
        break;
    }
    case kEventShortcut:
        if (QVID(uint32_t(event.refId)) == QVID("close")) {
            close();
            return true;
        }
        break;
    default:
        break;
    }
    return QVWidget::onEvent(event);
}

} // namespace qv

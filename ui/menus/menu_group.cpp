#include "ui/menus/menu_group.h"

namespace qv {

namespace {

bool shown(const QVWidget* w) {
    return w->isVisibleInTree() && !(w->flags & QVWidget::kDying);
}

// The member before `at` within root, wrapping to the last one when asked.
QVWidget* previousMember(QVWidget* at, bool wrap, QVWidget* root) {
    QVWidget* w = at->getPreviousGroupMember(false);
    if (!w && wrap) w = at->findLastGroupMember(root);
    return w;
}

// A walk that passes over hidden members ends after this many steps at most.
constexpr int32_t kMaxHiddenSteps = 4096;

} // namespace

QVWidget* groupRootOf(const QVWidget* widget) {
    QVWidget* w = widget ? widget->parent : nullptr;
    for (; w; w = w->parent)
        if ((w->flags & QVWidget::kIsGroupRoot) || !w->parent) return w;
    return nullptr;
}

QVWidget* neighbourInGroup(QVWidget* widget, bool forward, bool wrap) {
    if (!widget || widget->groupId == QVID()) return nullptr;
    QVWidget* root = groupRootOf(widget);
    if (!root) return nullptr;
    QVWidget* at = widget;
    for (int32_t step = 0; step < kMaxHiddenSteps; ++step) {
        QVWidget* next = forward ? at->findGroupMemberFrom(wrap, root) : previousMember(at, wrap, root);
        // Back at the start: no other member is shown.
        if (!next || next == widget) return next;
        if (next != root && shown(next)) return next;
        at = next;
    }
    return nullptr;
}

bool inSameMenuGroup(const QVWidget* a, const QVWidget* b) {
    return a && b && a->groupId != QVID() && QVWidget::isInSameGroup(a, b) &&
           groupRootOf(a) == groupRootOf(b);
}

} // namespace qv

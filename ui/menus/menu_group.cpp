#include "ui/menus/menu_group.h"

#include <vector>

namespace qv {

namespace {

void collect(QVWidget* w, QVID id, std::vector<QVWidget*>& out) {
    for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) {
        if (c->getVisibility() != QVWidget::kVisible || (c->flags & QVWidget::kDying)) continue;
        if (c->groupId == id) out.push_back(c);
        collect(c, id, out);
    }
}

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
    std::vector<QVWidget*> members;
    collect(root, widget->groupId, members);
    const int32_t n = int32_t(members.size());
    int32_t at = -1;
    for (int32_t i = 0; i < n; ++i)
        if (members[size_t(i)] == widget) at = i;
    if (at < 0) return nullptr;
    int32_t next = at + (forward ? 1 : -1);
    if (next < 0 || next >= n) {
        if (!wrap) return nullptr;
        next = (next + n) % n;
    }
    return members[size_t(next)];
}

bool inSameMenuGroup(const QVWidget* a, const QVWidget* b) {
    return a && b && a->groupId != QVID() && a->groupId == b->groupId && groupRootOf(a) == groupRootOf(b);
}

} // namespace qv

// Insertion, removal and walks of the widget tree, with the CSS element
// tree kept in step.
#include <vector>

#include "ui/core/widget.h"
#include "ui/core/widget_array_based.h"
#include "ui/core/widget_context.h"
#include "ui/style/style_context.h"

namespace qv {

namespace {

void renumberFrom(CssNode* node) {
    uint16_t index = node && node->previousNode ? uint16_t(node->previousNode->indexInParent + 1) : 0;
    for (CssNode* n = node; n; n = n->nextNode) n->indexInParent = index++;
}

void requestChains(const QVWidget* child, WidgetContext* ctx) {
    if (!ctx) return;
    if (child->flags2 & QVWidget::kContainsFocused) ctx->inputFlags |= WidgetContext::kFocusChainRequest;
    if (child->flags2 & QVWidget::kContainsHovered) ctx->inputFlags |= WidgetContext::kHoverChainRequest;
    if (child->flags2 & QVWidget::kContainsCaptured) ctx->inputFlags |= WidgetContext::kCaptureChainRequest;
}

} // namespace

void QVWidget::insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) {
    if (!child) return;
    WidgetContext* ctx = WidgetContext::current();
    child->parent = this;
    QVWidget* follower = relation == 0 ? reference : (reference ? reference->nextSibling() : firstChild());
    if (ctx) {
        ctx->announcing = 1;
        ctx->childInserting.emit(this, child, follower, info);
        ctx->announcing = 0;
    }
    const bool referenceLinked = reference && reference->parent == this && children.contains(reference);
    if (referenceLinked) {
        if (relation == 0)
            children.addBefore(child, reference);
        else
            children.addAfter(child, reference);
    } else if (relation == 0) {
        children.addLast(child);
    } else {
        children.addFirst(child);
    }
    if (QVWidgetArrayBased* mirror = QVWidgetArrayBased::mirrorOf(this))
        mirror->insertIntoChildArray(child, relation, referenceLinked ? reference : nullptr);

    if (!(child->styleFlags & kNoCssTypeLookup)) {
        QVID type;
        child->getCssTypeId(type);
        if (type != child->styleNode.cssTypeId) {
            child->styleNode.cssTypeId = type;
            child->updateStyleFlags();
        }
    }

    if (!(child->flags2 & kOwnStyleContext)) {
        StyleContext* held = child->styleNode.styleContext;
        const bool heldRef = child->holdsStyleContextRef_;
        child->holdsStyleContextRef_ = false;
        if (held != styleNode.styleContext) child->setStyleContextRecursive(styleNode.styleContext);
        if (heldRef && held) held->release();
    }

    // The CSS node takes the same place among its siblings.
    CssNode& node = child->styleNode;
    QVWidget* prevW = child->previousSibling();
    QVWidget* nextW = child->nextSibling();
    node.parentNode = &styleNode;
    node.previousNode = prevW ? &prevW->styleNode : nullptr;
    node.nextNode = nextW ? &nextW->styleNode : nullptr;
    if (node.previousNode)
        node.previousNode->nextNode = &node;
    else
        styleNode.firstChild = &node;
    if (node.nextNode)
        node.nextNode->previousNode = &node;
    else
        styleNode.lastChild = &node;
    renumberFrom(&node);
    ++styleNode.childCount;
    node.resolvedGeneration = 0;
    styleNode.resolvedGeneration = 0;

    WidgetSafePtrT<QVWidget> guard(child);
    if (ctx) {
        ctx->announcing = 1;
        ctx->childAdded.emit(this, child, info);
        ctx->announcing = 0;
    }
    if (!guard) return;
    onChildAdded(child, info);
    if (!guard) return;
    if (!(child->flags2 & kWasAdded)) {
        child->flags2 |= kWasAdded;
        child->onFirstAdded();
    }
    child->onAddedToParent(info);
    notifyListenersChildAdded(child, info);
    if (!guard || child->parent != this) return;
    requestChains(child, ctx);
    child->setScale(getScale(), false);

    // A resolved font is read before the inheritance update clears it, so
    // that the ancestors learn that this child must resolve again.
    const bool childWasResolved = (child->flags & kFontResolved) != 0;
    const bool inherits =
        !fontDescription.isUnset() || ((flags2 & kInheritsAncestorFont) && !(flags2 & kNoInheritFont));
    if (inherits != ((child->flags2 & kInheritsAncestorFont) != 0))
        child->setFontInheritanceRecursive(inherits);
    const bool childHadFontDirty = (child->flags & kFontDirtyDescendant) != 0;
    if (childWasResolved) {
        child->flags &= ~kFontResolved;
        if (!(child->flags2 & kPropagationBoundary))
            for (QVWidget* a = this; a; a = a->parent) a->flags |= kFontDirtyDescendant;
    }
    if (styleNode.styleContext) {
        child->flags |= kStyleDirty;
        if (child->childCount()) child->flags |= kRestyleChildren;
        markSiblingsForInsertion(child);
    }
    // Up to the first propagation boundary, which is marked too (a parent
    // that is itself one takes no marks), or until nothing changes.
    if (!(flags2 & kPropagationBoundary))
        for (QVWidget* a = this; a; a = a->parent) {
            const uint32_t before = a->flags;
            if (childHadFontDirty) a->flags |= kFontDirtyDescendant;
            if (styleNode.styleContext) a->flags |= kStyleDirtyDescendant;
            if ((a->flags2 & kPropagationBoundary) || a->flags == before) break;
        }
    flags |= kDirty;
    climbLayoutInvalidation(3);
}

void QVWidget::markSiblingsForInsertion(QVWidget* child) {
    StyleContext* c = styleNode.styleContext;
    if (child->styleFlags & kStyleDependsOnSiblings) child->styleNode.resolvedGeneration = 0;
    if (c->subjectAfterSibling && CssNode::inSelectorMasks(child->styleNode, c->siblingSubjectTypes,
                                                           c->siblingSubjectIds, c->siblingSubjectClasses))
        child->styleNode.resolvedGeneration = 0;
    restyleSiblingsAround(child->previousSibling(), child->nextSibling(), *c, true);
}

void QVWidget::restyleSiblingsAround(QVWidget* prev, QVWidget* next, StyleContext& c, bool flagForm) {
    auto restyle = [flagForm](QVWidget* w) {
        if (flagForm) {
            w->flags |= kStyleDirty;
            w->styleNode.resolvedGeneration = 0;
        } else {
            w->invalidateStyle();
        }
    };
    auto positional = [](const QVWidget* w) { return (w->styleFlags & kStyleDependsOnSiblings) != 0; };
    // A new first or last child: the one neighbour changes its place.
    if ((prev == nullptr) != (next == nullptr)) {
        QVWidget* only = prev ? prev : next;
        if (positional(only)) restyle(only);
    }
    // Counted positions move for everything on the counted side.
    if (c.subjectHasNthChild)
        for (QVWidget* w = next; w; w = w->nextSibling())
            if (positional(w)) restyle(w);
    if (c.subjectHasNthLastChild)
        for (QVWidget* w = prev; w; w = w->previousSibling())
            if (positional(w)) restyle(w);
    c.resetMatchCache();
    if (!c.subjectAfterSibling) return;
    // "+" and "~": the widget after the change gets another predecessor,
    // and with "~" every further one does too.
    for (QVWidget* w = next; w; w = w->nextSibling()) {
        if (CssNode::inSelectorMasks(w->styleNode, c.siblingSubjectTypes, c.siblingSubjectIds,
                                     c.siblingSubjectClasses))
            restyle(w);
        if (!c.subjectAfterLaterSibling) break;
    }
}

void QVWidget::addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) {
    QVWidget* root = getContentRoot();
    if (!root || root == this)
        insertChild(child, relation, reference, info);
    else
        root->addChild(child, relation, reference, info);
}

void QVWidget::removeChild(QVWidget* child, InvokeInfo info) {
    if (!child || child->parent != this) return;
    WidgetContext* ctx = WidgetContext::current();
    requestChains(child, ctx);
    if (ctx && info == 0 && !(flags & kDying)) {
        // A plain removal takes focus, hover and capture out of the removed
        // subtree so no detached widget keeps receiving input.
        const bool focusInside = ctx->focused && isAncestorOf(child, ctx->focused);
        if (focusInside) {
            QVWidget* from = parent ? parent : this;
            if (!ctx->service().moveFocusSequential(from, true, kFocusReasonTab) ||
                (ctx->focused && isAncestorOf(child, ctx->focused)))
                ctx->focused = nullptr;
            ctx->inputFlags |= WidgetContext::kFocusChainRequest;
        }
        if (ctx->hovered && isAncestorOf(child, ctx->hovered)) {
            ctx->hovered = nullptr;
            ctx->inputFlags |= WidgetContext::kHoverChainRequest;
        }
        if (ctx->captured && isAncestorOf(child, ctx->captured)) {
            ctx->captured = nullptr;
            ctx->inputFlags |= WidgetContext::kCaptureChainRequest;
        }
    }
    WidgetSafePtrT<QVWidget> guard(child);
    onChildRemoving(child, info);
    if (guard) child->onRemovedFromParent(info);
    if (guard) notifyListenersChildRemoved(child, info);
    if (ctx && guard) {
        ctx->announcing = 1;
        ctx->childRemoving.emit(this, child, info);
        ctx->announcing = 0;
    }
    if (!guard || child->parent != this) return;

    if (StyleContext* c = styleNode.styleContext)
        restyleSiblingsAround(child->previousSibling(), child->nextSibling(), *c, false);

    if (!(child->flags2 & kOwnStyleContext) && child->styleNode.styleContext &&
        !child->holdsStyleContextRef_) {
        child->styleNode.styleContext->addRef();
        child->holdsStyleContextRef_ = true;
    }

    CssNode& node = child->styleNode;
    if (node.previousNode)
        node.previousNode->nextNode = node.nextNode;
    else if (node.parentNode == &styleNode)
        styleNode.firstChild = node.nextNode;
    if (node.nextNode)
        node.nextNode->previousNode = node.previousNode;
    else if (node.parentNode == &styleNode)
        styleNode.lastChild = node.previousNode;
    if (node.nextNode) renumberFrom(node.nextNode);
    if (styleNode.childCount) --styleNode.childCount;
    node.parentNode = node.nextNode = node.previousNode = nullptr;
    node.indexInParent = 0;
    node.resolvedGeneration = 0;
    styleNode.resolvedGeneration = 0;

    child->parentData.clear();
    children.remove(child);
    if (QVWidgetArrayBased* mirror = QVWidgetArrayBased::mirrorOf(this)) mirror->removeFromChildArray(child);
    child->parent = nullptr;
    if (child->flags2 & kInheritsAncestorFont) child->setFontInheritanceRecursive(false);
    if (ctx) {
        ctx->announcing = 1;
        ctx->childRemoved.emit(this, child, info);
        ctx->announcing = 0;
    }
    flags |= kDirty;
    climbLayoutInvalidation(3);
    onChildRemoved(child, info);
    if (guard) child->onDetached(this, info);
}

void QVWidget::replaceChild(QVWidget* newChild, QVWidget* oldChild, InvokeInfo info) {
    insertChild(newChild, 1, oldChild, info);
    removeChild(oldChild, info);
}

void QVWidget::deleteAllChildren() {
    if (!lastChild()) return;
    if (QVWidgetArrayBased* mirror = QVWidgetArrayBased::mirrorOf(this)) mirror->clearChildArray();
    const uint32_t saved = flags2 & (kPropagationBoundary | kArrayBased);
    flags2 |= kPropagationBoundary;
    flags2 &= ~kArrayBased;
    while (QVWidget* c = lastChild()) {
        removeChild(c, 0);
        if (c->parent == this) break; // a handler put it back; stop rather than spin
        delete c;
    }
    flags |= kDirty;
    flags2 = (flags2 & ~(kPropagationBoundary | kArrayBased)) | saved;
    climbLayoutInvalidation(3);
}

void QVWidget::removeAllChildren() {
    if (!lastChild()) return;
    if (QVWidgetArrayBased* mirror = QVWidgetArrayBased::mirrorOf(this)) mirror->clearChildArray();
    const uint32_t saved = flags2 & kArrayBased;
    flags2 &= ~kArrayBased;
    while (QVWidget* c = lastChild()) {
        removeChild(c, 0);
        if (c->parent == this) break;
    }
    flags2 = (flags2 & ~kArrayBased) | saved;
}

void QVWidget::setFontInheritanceRecursive(bool inherits) {
    if (inherits)
        flags2 |= kInheritsAncestorFont;
    else
        flags2 &= ~kInheritsAncestorFont;
    flags &= ~kFontResolved;
    const bool passOn = !fontDescription.isUnset() || (inherits && !(flags2 & kNoInheritFont));
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (((c->flags2 & kInheritsAncestorFont) != 0) != passOn) c->setFontInheritanceRecursive(passOn);
}

void QVWidget::setZOrder(int32_t z) {
    QVWidget* p = parent;
    if (!p) return;
    if (z == 0 && p->lastChild() == this) return;
    if (z != 0 && p->firstChild() == this) return;
    p->removeChild(this, 1);
    p->insertChild(this, z != 0 ? 1 : 0, nullptr, 1);
}

int32_t QVWidget::getChildIndex(const QVWidget* child) const {
    if (const QVWidgetArrayBased* mirror = QVWidgetArrayBased::mirrorOf(this))
        return mirror->indexOfChild(child);
    int32_t i = 0;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling(), ++i)
        if (c == child) return i;
    return -1;
}

QVWidget* QVWidget::getChildAt(int32_t index) const {
    if (const QVWidgetArrayBased* mirror = QVWidgetArrayBased::mirrorOf(this))
        return mirror->getChildAt(index);
    return children.at(index);
}

QVWidget* QVWidget::getRoot() {
    QVWidget* w = this;
    while (w->parent) w = w->parent;
    return w;
}

bool QVWidget::isAncestorOf(const QVWidget* widget, const QVWidget* other) {
    if (!widget) return false;
    for (const QVWidget* w = other; w; w = w->parent)
        if (w == widget) return true;
    return false;
}

bool QVWidget::isLogicalAncestorOf(const QVWidget* widget, const QVWidget* other) {
    if (!widget) return false;
    for (const QVWidget* w = other; w; w = w->getEventParent())
        if (w == widget) return true;
    return false;
}

QVWidget* QVWidget::findCommonAncestor(QVWidget*& a, QVWidget*& b) {
    if (a == b) return a;
    auto depth = [](QVWidget* w) {
        int n = 0;
        for (; w && w->parent; w = w->parent) ++n;
        return n;
    };
    int da = depth(a), db = depth(b);
    QVWidget* x = a;
    QVWidget* y = b;
    QVWidget* lastX = a;
    QVWidget* lastY = b;
    while (da > db) {
        lastX = x;
        x = x->parent;
        --da;
        if (x == y) {
            a = lastX;
            return x;
        }
    }
    while (db > da) {
        lastY = y;
        y = y->parent;
        --db;
        if (x == y) {
            b = lastY;
            return y;
        }
    }
    while (x && y && x != y) {
        lastX = x;
        lastY = y;
        x = x->parent;
        y = y->parent;
    }
    a = lastX;
    b = lastY;
    return x == y ? x : nullptr;
}

bool QVWidget::compareTreeOrder(QVWidget* a, QVWidget* b) {
    if (!a || !b || a == b) return false;
    if (a->getRoot() == b->getRoot()) {
        if (isAncestorOf(a, b)) return false;
        if (isAncestorOf(b, a)) return true;
        QVWidget* ca = a;
        QVWidget* cb = b;
        findCommonAncestor(ca, cb);
        for (QVWidget* s = ca->nextSibling(); s; s = s->nextSibling())
            if (s == cb) return false;
        return true;
    }
    // Separate trees are ordered by their viewports.
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx) return false;
    const int32_t orderA = ctx->service().viewportOrder(a->getRoot());
    const int32_t orderB = ctx->service().viewportOrder(b->getRoot());
    if (orderA < 0 || orderB >= orderA) return false;
    return true;
}

QVWidget* QVWidget::getWidget(QVID wantedId, jx::TypeId type) {
    if ((wantedId == QVID() || wantedId == id) && (!type || isOfTypeId(type))) return this;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (QVWidget* found = c->getWidget(wantedId, type)) return found;
    return nullptr;
}

namespace {

bool passesVisibility(const QVWidget* w, uint32_t filter) {
    if ((filter & QVWidget::kSkipHidden) && (w->getVisibility() != QVWidget::kVisible || !(w->opacity > 0)))
        return false;
    if ((filter & QVWidget::kSkipExcludedWindows) && QVWidget::excludedFromWalks &&
        QVWidget::excludedFromWalks(w))
        return false;
    return true;
}

bool subtreeClosed(const QVWidget* w, uint32_t filter) {
    if ((filter & QVWidget::kNoLeafEntry) && (w->flags2 & QVWidget::kNavigationLeaf)) return true;
    return !passesVisibility(w, filter);
}

QVWidget* nextStep(QVWidget* w, QVWidget* root, uint32_t filter) {
    if (w == root || !subtreeClosed(w, filter)) {
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling())
            if (passesVisibility(c, filter)) return c;
        if (w == root) return nullptr;
    }
    while (w && w != root) {
        if (QVWidget* s = w->nextSibling()) return s;
        w = w->parent;
    }
    return nullptr;
}

QVWidget* previousStep(QVWidget* w, uint32_t filter) {
    QVWidget* prev = w->previousSibling();
    if (!prev) return w->parent;
    QVWidget* d = prev;
    while (!subtreeClosed(d, filter) && d->lastChild()) d = d->lastChild();
    return d;
}

} // namespace

QVWidget* QVWidget::nextInTree(QVWidget* widget, QVWidget* root, uint32_t filter) {
    QVWidget* w = widget;
    do {
        w = nextStep(w, root, filter);
    } while (w && !passesVisibility(w, filter));
    return w;
}

QVWidget* QVWidget::previousInTree(QVWidget* widget, uint32_t filter) {
    QVWidget* w = widget;
    do {
        w = previousStep(w, filter);
    } while (w && !passesVisibility(w, filter));
    return w;
}

bool QVWidget::hasLiveChild() const {
    if (isDyingInTree(this)) return false;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (!(c->flags & kDying)) return true;
    return false;
}

bool QVWidget::hasLiveSibling() const {
    if (!parent || isDyingInTree(parent)) return false;
    for (QVWidget* s = nextSibling(); s; s = s->nextSibling())
        if (!(s->flags & kDying)) return true;
    for (QVWidget* s = previousSibling(); s; s = s->previousSibling())
        if (!(s->flags & kDying)) return true;
    return false;
}

bool QVWidget::isVisibleInTree() const {
    for (const QVWidget* w = this; w; w = w->parent)
        if (w->getVisibility() != kVisible || !(w->opacity > 0)) return false;
    return true;
}

bool QVWidget::isAnnouncingChildAdded() {
    WidgetContext* ctx = WidgetContext::current();
    return ctx && ctx->announcing;
}

ItemIndex QVWidget::findItemIndex() {
    for (QVWidget* w = this; w; w = w->getEventParent()) {
        ItemIndex i = w->getItemIndex();
        if (i.isValid()) return i;
    }
    return {};
}

} // namespace qv

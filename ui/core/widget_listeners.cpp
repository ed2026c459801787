// Widget listeners, safe pointers, connections to shared values and groups.
#include "ui/core/widget.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_value.h"

namespace qv {

// ---- the UI context share ----

namespace {
// Each thread has its own slot, so a context made current on one thread is not what current()
// returns on another.
thread_local WidgetContext* tCurrentContext = nullptr;
}

WidgetContext::WidgetContext() : widgetAnimations_(std::make_unique<WidgetAnimationManager>(this)) {
    widgetAnimations_->connectSignals();
}

WidgetContext::~WidgetContext() {
    // Widgets still waiting for their closing animation go while this
    // context is whole.
    widgetAnimations_->processDeferredDeletes();
    // Without this, current() on this thread would go on returning the destroyed context.
    if (tCurrentContext == this) tCurrentContext = nullptr;
}

WidgetContext* WidgetContext::current() {
    return tCurrentContext;
}
void WidgetContext::setCurrent(WidgetContext* context) {
    tCurrentContext = context;
}

// Works on a list swapped out of deferredDeletes, so widgets queued while others are being deleted
// land in the emptied member and wait for the next call. The entries are safe pointers: when
// deleting one widget takes another on the list with it, that entry turns null and is skipped.
void WidgetContext::processDeferredDeletes() {
    std::vector<WidgetSafePtrT<QVWidget>> pending;
    pending.swap(deferredDeletes);
    for (auto& p : pending) {
        QVWidget* w = p.get();
        if (!w) continue;
        p.set(nullptr);
        // A widget inside its layout pass is still in use further up the call stack, so it is
        // queued again. The loop runs over pending, so growing deferredDeletes here does not
        // disturb it.
        if (w->stateWord & QVWidget::kInLayoutPass) {
            deferredDeletes.emplace_back(w);
            continue;
        }
        // The parent lets go of the widget first, so it never holds a child that is already
        // deleted.
        if (w->parent) w->parent->removeChild(w, 0);
        delete w;
    }
}

// ---- safe pointers ----

WidgetSafePtrBase::WidgetSafePtrBase(WidgetSafePtrBase&& other) noexcept : WidgetListener() {
    // A list link belongs to one object's address, so a move cannot copy it. The source is
    // unlinked first and this object then links itself; if the widget is being destroyed by now,
    // both end up null.
    QVWidget* w = other.widget_;
    other.set(nullptr);
    set(w);
}

WidgetSafePtrBase::~WidgetSafePtrBase() {
    set(nullptr);
}

void WidgetSafePtrBase::set(QVWidget* widget) {
    // Setting the same widget again is skipped only while the link still stands. A pointer that
    // was unlinked from outside but kept its widget goes on and links itself again.
    if (widget == widget_ && (widget == nullptr || isLinked())) return;
    unlink();
    widget_ = widget;
    // addListener refuses a widget that is being destroyed, and a pointer nobody would notify must
    // not keep its address.
    if (widget_ && !widget_->addListener(this)) widget_ = nullptr;
}

// Called from the loop in notifyListenersDeleted, so a listener leaves the list while it is being
// iterated, and the list's iterator has to allow that.
void WidgetSafePtrBase::onWidgetDelete(QVWidget*) {
    unlink();
    widget_ = nullptr;
}

// ---- listener lists ----

bool QVWidget::addListener(WidgetListener* listener) {
    // On refusal the listener keeps whatever link it had, because unlinking comes after this test.
    if (!listener || (flags & kDestroyed)) return false;
    listener->unlink();
    listeners.addLast(listener);
    return true;
}

void QVWidget::removeListener(WidgetListener* listener) {
    // The test keeps a listener linked to another widget from being removed through the wrong
    // list.
    if (hasListener(listener)) listeners.remove(listener);
}

bool QVWidget::hasListener(const WidgetListener* listener) const {
    // A listener records the list it is in, so membership is one comparison and no search.
    return listener && listener->list == &listeners;
}

void QVWidget::notifyListenersChildAdded(QVWidget* child, InvokeInfo info) {
    jx::LinkListOf<WidgetListener>::Iterator it(listeners);
    while (WidgetListener* l = it.next()) l->onWidgetAdded(this, child, info);
}

void QVWidget::notifyListenersChildRemoved(QVWidget* child, InvokeInfo info) {
    jx::LinkListOf<WidgetListener>::Iterator it(listeners);
    while (WidgetListener* l = it.next()) l->onWidgetRemove(this, child, info);
}

void QVWidget::notifyListenersDeleted() {
    {
        // The inner block ends the iterator before removeAll empties the list. That call deals
        // with listeners whose onWidgetDelete left them linked.
        jx::LinkListOf<WidgetListener>::Iterator it(listeners);
        while (WidgetListener* l = it.next()) l->onWidgetDelete(this);
    }
    listeners.removeAll();
}

bool QVWidget::notifyListenersDying() {
    // The results are joined with |=, which does not short-circuit, so later listeners are still
    // called after one has returned true.
    bool veto = false;
    jx::LinkListOf<WidgetListener>::Iterator it(listeners);
    while (WidgetListener* l = it.next()) veto |= l->onWidgetDying(this);
    return veto;
}

void QVWidget::notifyListenersFocusChanged(bool focused, int32_t reason) {
    jx::LinkListOf<WidgetListener>::Iterator it(listeners);
    while (WidgetListener* l = it.next()) l->onWidgetFocusChanged(this, focused, reason);
}

bool QVWidget::notifyListenersInvokeEvent(const WidgetEvent& event) {
    bool consumed = false;
    jx::LinkListOf<WidgetListener>::Iterator it(listeners);
    while (WidgetListener* l = it.next()) consumed |= l->onWidgetInvokeEvent(this, event);
    return consumed;
}

// ---- shared values ----

WidgetValue::WidgetValue(QVID n, uint32_t k, WidgetValueTable* t) : name(n), kind(k), table(t) {
    // Gives the value its type from the start, so a read before the first write finds an empty
    // text, 0 or false. Other kinds leave it as constructed.
    switch (kind) {
    case kText:
        value.setString(jx::ImmutableString());
        break;
    case kDouble:
        value.setDouble(0);
        break;
    case kBool:
        value.setBool(false);
        break;
    case kInt:
        value.setInt(0);
        break;
    default:
        break;
    }
}

WidgetValue::~WidgetValue() {
    // Extensions outlive the value they are connected to. Clearing their value pointer keeps a
    // later disconnect() from reaching into the freed connection list.
    while (WidgetExtension* e = connections.first()) {
        connections.remove(e);
        e->value = nullptr;
        e->widget = nullptr;
    }
    value.clear();
}

WidgetValue* WidgetValue::getOrCreate(WidgetValueTable& table, QVID name, uint32_t kind) {
    // An existing value is returned whatever its kind; the kind argument counts only when a new
    // one is made.
    if (WidgetValue* v = table.get(name.value)) return v;
    auto* v = new WidgetValue(name, kind, &table);
    if (!table.add(name.value, v)) {
        delete v;
        return nullptr;
    }
    return v;
}

void WidgetValue::setFromWidget(QVWidget* w) {
    // busy is set while applyToWidget writes into a widget. If that widget reports its change back
    // through here, the report is dropped and cannot start another round of updates.
    if (busy || !w) return;
    switch (kind) {
    case kText:
        value.setString(w->getText());
        break;
    case kDouble:
        value.setDouble(w->getValueDouble());
        break;
    case kBool:
        value.setBool(w->getValue() != 0);
        break;
    case kInt:
        value.setInt(w->getValue());
        break;
    default:
        break;
    }
    notify(w);
}

// Returns true when there is nothing to do (busy, or kNone) and false for a null widget or an
// unknown kind. Each way out after busy is set has to reset it, or the value would ignore its
// widgets from then on.
bool WidgetValue::applyToWidget(QVWidget* w) {
    if (busy) return true;
    if (!w) return false;
    busy = 1;
    switch (kind) {
    case kText:
        w->setText(value.getString());
        break;
    case kNone:
        break;
    case kDouble:
        w->setValueDouble(value.getDouble());
        break;
    case kBool:
    case kInt:
        w->setValue(value.getInt());
        break;
    default:
        busy = 0;
        return false;
    }
    busy = 0;
    return true;
}

bool WidgetValue::notify(QVWidget* except) {
    // Table listeners hear of the change before the connected widgets receive it.
    if (table) {
        jx::LinkListOf<WidgetValueTableListener>::Iterator lit(table->listeners);
        while (WidgetValueTableListener* l = lit.next()) l->onWidgetValueChanged(this);
    }
    bool all = true;
    jx::LinkListOf<WidgetExtension>::Iterator it(connections);
    // applyToWidget stands left of the &&, so the remaining widgets are still updated after one
    // has failed.
    while (WidgetExtension* e = it.next())
        if (e->widget && e->widget != except) all = applyToWidget(e->widget) && all;
    return all;
}

WidgetValueTable::~WidgetValueTable() {
    listeners.removeAll();
    removeAll(true);
}

void WidgetValueTable::clearValues() {
    removeAll(true);
}

WidgetExtension::~WidgetExtension() {
    // The value may live in this extension's own group table, so the connection is cut before that
    // table is deleted.
    disconnect();
    if (groupTable) {
        groupTable->listeners.removeAll();
        delete groupTable;
        groupTable = nullptr;
    }
}

bool WidgetExtension::connect(WidgetValue* v, QVWidget* w) {
    // An extension sits in one value's connection list at a time. With a null value the call
    // therefore amounts to a disconnect that returns false.
    disconnect();
    if (!v) return false;
    value = v;
    widget = w;
    v->connections.addLast(this);
    return v->applyToWidget(w);
}

void WidgetExtension::disconnect() {
    if (value) value->connections.remove(this);
    value = nullptr;
}

void WidgetExtension::takeFromWidget(QVWidget* w) {
    if (value) value->setFromWidget(w);
}

WidgetValueTable& WidgetExtension::table() {
    // Made on first use and owned by the extension, whose destructor deletes it.
    if (!groupTable) groupTable = new WidgetValueTable();
    return *groupTable;
}

WidgetExtension* QVWidget::getExtension() const {
    return extensionPool().record(extensionHandle);
}

QVWidget* QVWidget::getGroupScope() const {
    // Ungrouped widgets (id 0) are scoped the same way: by the nearest group
    // root of id 0, else by their tree's root (their window's).
    QVWidget* w = const_cast<QVWidget*>(this);
    // The climb starts at the widget itself, so a group root is its own scope. The tree's root
    // needs no kIsGroupRoot flag, only the same id: with id 5, no root of id 5 above and a tree
    // root of id 0, the result is null.
    for (; w->parent; w = w->parent)
        if ((w->flags & kIsGroupRoot) && w->groupId == groupId) return w;
    // The climb reached the tree's root.
    return w->groupId == groupId ? w : nullptr;
}

void QVWidget::setConnection(QVID name, bool global) {
    if (name == QVID()) {
        if (WidgetExtension* e = getExtension()) {
            e->disconnect();
            // A group root keeps its extension after disconnecting, because the group's value
            // table hangs on it.
            if (!(flags & kIsGroupRoot)) {
                extensionPool().release(extensionHandle);
                extensionHandle = kNoHandle;
            }
        }
        return;
    }
    WidgetContext* ctx = WidgetContext::current();
    if (extensionHandle == kNoHandle) extensionHandle = extensionPool().allocate();
    WidgetExtension* ext = getExtension();
    if (!ext) return;
    ext->widget = this;
    // The global table is the default even for a local connection. It is replaced only when the
    // scope is flagged as a group root; a scope that is merely the tree's root does not count.
    WidgetValueTable* table = ctx ? &ctx->globalWidgetValues : nullptr;
    if (!global) {
        QVWidget* scope = getGroupScope();
        if (scope && (scope->flags & kIsGroupRoot))
            if (WidgetExtension* se = scope->getExtension()) table = &se->table();
    }
    if (!table) return;
    WidgetValue* v = table->get(name.value);
    // The first widget to connect supplies the starting value and later ones take it over: if a
    // widget at 7 creates the value, a second one at 3 becomes 7 in connect(). Seeding comes
    // before connecting, so the new value has no connections to notify yet.
    if (!v) {
        v = WidgetValue::getOrCreate(*table, name, getValueType(name));
        if (!v) return;
        v->setFromWidget(this);
    }
    ext->connect(v, this);
}

QVID QVWidget::getConnectionName(bool* global) const {
    const WidgetExtension* e = getExtension();
    WidgetContext* ctx = WidgetContext::current();
    if (!e || !e->value) {
        if (global) *global = false;
        return QVID();
    }
    if (global) *global = ctx && e->value->table == &ctx->globalWidgetValues;
    return e->value->name;
}

void QVWidget::setIsGroupRoot(bool on) {
    if (((flags & kIsGroupRoot) != 0) == on) return;
    if (on) {
        flags |= kIsGroupRoot;
        if (extensionHandle == kNoHandle) extensionHandle = extensionPool().allocate();
        if (WidgetExtension* e = getExtension()) e->widget = this;
        return;
    }
    flags &= ~kIsGroupRoot;
    WidgetExtension* e = getExtension();
    if (!e) return;
    // Cleared before e->value is tested, since a destroyed value nulls the pointer of the
    // extensions connected to it, and this one may be among them.
    if (e->groupTable) e->groupTable->clearValues();
    if (!e->value) {
        extensionPool().release(extensionHandle);
        extensionHandle = kNoHandle;
    }
}

bool QVWidget::isInSameGroup(const QVWidget* a, const QVWidget* b) {
    if (!a || !b || a->groupId != b->groupId) return false;
    // Equal ids are not enough: the same id under two different group roots makes two groups.
    return a->getGroupScope() == b->getGroupScope();
}

QVWidget* QVWidget::getPreviousGroupMember(bool wrap) {
    if (groupId == QVID()) return nullptr;
    for (QVWidget* w = previousInTree(this, 0); w; w = previousInTree(w, 0)) {
        // A group root that is no sibling ends the walk (the scope itself included).
        if ((w->flags & kIsGroupRoot) && w->parent != parent) break;
        if (w != this && w->groupId == groupId) return w;
    }
    return wrap ? findLastGroupMember(nullptr) : nullptr;
}

QVWidget* QVWidget::findGroupMemberFrom(bool wrap, QVWidget* root) {
    if (groupId == QVID()) return nullptr;
    QVWidget* scope = root ? root : getGroupScope();
    // Without a scope the forward walk covers the whole tree, but the wrapped search below needs a
    // scope and is left out.
    QVWidget* walkRoot = scope ? scope : getRoot();
    for (QVWidget* w = nextInTree(this, walkRoot, 0); w; w = nextInTree(w, walkRoot, 0))
        if (w != this && w->groupId == groupId) return w;
    if (wrap && scope)
        for (QVWidget* w = scope; w; w = nextInTree(w, scope, 0))
            if (w->groupId == groupId) return w;
    return nullptr;
}

QVWidget* QVWidget::findLastGroupMember(QVWidget* root) {
    if (groupId == QVID()) return nullptr;
    QVWidget* scope = root ? root : getGroupScope();
    // Steps from member to member until none follows. The scope is handed to each step so that a
    // member that is itself a group root does not narrow the search to its own subtree. The result
    // is null when no member comes after this widget.
    QVWidget* member = findGroupMemberFrom(false, scope);
    while (member) {
        QVWidget* next = member->findGroupMemberFrom(false, scope);
        if (!next || next == member) break;
        member = next;
    }
    return member;
}

} // namespace qv

/*
 * Keeps a doubly linked list whose links are embedded in the elements, together with a chain of
 * the iterators attached to it. Each link records its list, and the add and remove methods check
 * that field, so a link is in at most one list. Removing a link first moves the iterators that
 * stand on it, which lets elements be removed or destroyed during a walk. The list never deletes
 * its elements.
 */
#include "base/link_list.h"

namespace jx {

Link::~Link() {
    // An element that dies while linked leaves its list consistent.
    if (list) list->remove(this);
}

// The callers have checked that link is free and that prev and next are neighbours here. A null
// neighbour means that end of the list, so first_ or last_ is updated instead.
void LinkList::linkBetween(Link* link, Link* prev, Link* next) {
    link->list = this;
    link->prev = prev;
    link->next = next;
    if (prev)
        prev->next = link;
    else
        first_ = link;
    if (next)
        next->prev = link;
    else
        last_ = link;
    ++count_;
}

bool LinkList::addLast(Link* link) {
    if (!link || link->list) return false;
    linkBetween(link, last_, nullptr);
    return true;
}

bool LinkList::addFirst(Link* link) {
    if (!link || link->list) return false;
    linkBetween(link, nullptr, first_);
    return true;
}

bool LinkList::addAfter(Link* link, Link* existing) {
    // An existing link of another list is refused, since joining there would corrupt both lists'
    // ends and counts.
    if (!link || link->list || !existing || existing->list != this) return false;
    linkBetween(link, existing, existing->next);
    return true;
}

bool LinkList::addBefore(Link* link, Link* existing) {
    if (!link || link->list || !existing || existing->list != this) return false;
    linkBetween(link, existing->prev, existing);
    return true;
}

bool LinkList::remove(Link* link) {
    if (!link || link->list != this) return false;
    // Must run while link still has its neighbours. With A, B, C and a forward iterator on B,
    // removing B moves it to C; a backward one moves to A.
    for (LinkListIterator* it = iterators_; it; it = it->nextIter_)
        if (it->current_ == link) it->current_ = it->direction_ ? link->next : link->prev;
    if (link->prev)
        link->prev->next = link->next;
    else
        first_ = link->next;
    if (link->next)
        link->next->prev = link->prev;
    else
        last_ = link->prev;
    link->list = nullptr;
    link->prev = nullptr;
    link->next = nullptr;
    --count_;
    return true;
}

Link* LinkList::at(int32_t index) const {
    if (index < 0 || index >= count_) return nullptr;
    // Walks from the nearer end: of 10 links, index 4 is reached from the front and 5 from the
    // back. The product is 64-bit so that it cannot overflow.
    if (2 * static_cast<int64_t>(index) < count_) {
        Link* link = first_;
        for (int32_t i = 0; i < index; ++i) link = link->next;
        return link;
    }
    Link* link = last_;
    for (int32_t i = count_ - 1; i > index; --i) link = link->prev;
    return link;
}

int32_t LinkList::indexOf(const Link* link) const {
    if (!link || link->list != this) return -1;
    if (link == last_) return count_ - 1;
    int32_t index = 0;
    for (const Link* l = first_; l != link; l = l->next) ++index;
    return index;
}

void LinkList::clear() {
    // The iterators stay attached but have nothing more to return.
    for (LinkListIterator* it = iterators_; it; it = it->nextIter_) it->current_ = nullptr;
    Link* link = first_;
    while (link) {
        Link* next = link->next;
        link->list = nullptr;
        link->prev = nullptr;
        link->next = nullptr;
        link = next;
    }
    first_ = nullptr;
    last_ = nullptr;
    count_ = 0;
}

// Unlike clear(), also cuts the iterators loose, so none keeps a pointer to this list.
void LinkList::removeAll() {
    clear();
    LinkListIterator* it = iterators_;
    while (it) {
        LinkListIterator* next = it->nextIter_;
        it->list_ = nullptr;
        it->current_ = nullptr;
        it->prevIter_ = nullptr;
        it->nextIter_ = nullptr;
        it->direction_ = 0;
        it = next;
    }
    iterators_ = nullptr;
}

void LinkListIterator::attach(LinkList* list, Link* start, int32_t direction) {
    detach();
    if (!list) return;
    list_ = list;
    // A start link outside this list leaves the iterator attached but already at its end.
    current_ = (start && start->list == list) ? start : nullptr;
    direction_ = direction;
    prevIter_ = nullptr;
    nextIter_ = list->iterators_;
    if (nextIter_) nextIter_->prevIter_ = this;
    list->iterators_ = this;
}

Link* LinkListIterator::getAndStep() {
    Link* link = current_;
    // Steps before returning, so the caller may remove or delete the link it receives.
    if (link) current_ = direction_ ? link->next : link->prev;
    return link;
}

void LinkListIterator::detach() {
    // Makes a repeated detach harmless, which attach() relies on for a new iterator.
    if (!list_) return;
    if (prevIter_)
        prevIter_->nextIter_ = nextIter_;
    else
        list_->iterators_ = nextIter_;
    if (nextIter_) nextIter_->prevIter_ = prevIter_;
    list_ = nullptr;
    current_ = nullptr;
    prevIter_ = nullptr;
    nextIter_ = nullptr;
}

} // namespace jx

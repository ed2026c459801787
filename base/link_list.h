#pragma once
// Intrusive doubly linked list. Each element embeds one `Link` per list it
// can sit in (by deriving from `LinkOf<Element, Tag>`). Iterators register
// with their list, and removing a link moves every iterator that stands on
// it one step on, so links may be removed while any number of iterators walk
// the list, the removed link included.
#include <cstdint>

namespace jx {

class LinkList;
class LinkListIterator;

struct Link {
    LinkList* list = nullptr; // null while unlinked
    Link* prev = nullptr;
    Link* next = nullptr;

    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link();

    bool isLinked() const { return list != nullptr; }
};

// The link of an element class; `Tag` tells several links of one class apart.
template <class Element, int Tag = 0> struct LinkOf : Link {
    Element* element() { return static_cast<Element*>(this); }
    const Element* element() const { return static_cast<const Element*>(this); }
    static Element* elementOf(Link* link) {
        return link ? static_cast<Element*>(static_cast<LinkOf*>(link)) : nullptr;
    }
};

class LinkList {
public:
    LinkList() = default;
    ~LinkList() { removeAll(); }
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;

    // Each add links an unlinked record and answers false (changing nothing)
    // when the record is already linked or `existing` is not in this list.
    bool addLast(Link* link);
    bool addFirst(Link* link);
    bool addAfter(Link* link, Link* existing);
    bool addBefore(Link* link, Link* existing);
    // Unlinks a link of this list; false for a link that is not in it.
    bool remove(Link* link);

    // Null for a negative index or one not below the count.
    Link* at(int32_t index) const;
    // Position of a link of this list, or -1.
    int32_t indexOf(const Link* link) const;

    // Unlinks every link (nothing is deleted); iterators stay registered
    // and stand at the end.
    void clear();
    // As clear, then detaches every iterator.
    void removeAll();

    Link* first() const { return first_; }
    Link* last() const { return last_; }
    int32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

private:
    friend class LinkListIterator;
    void linkBetween(Link* link, Link* prev, Link* next);

    Link* first_ = nullptr;
    Link* last_ = nullptr;
    LinkListIterator* iterators_ = nullptr;
    int32_t count_ = 0;
};

class LinkListIterator {
public:
    static constexpr int32_t kBackward = 0;
    static constexpr int32_t kForward = 1;

    LinkListIterator() = default;
    // Walks `list` from its first link forwards, or from its last backwards.
    explicit LinkListIterator(LinkList& list, int32_t direction = kForward) {
        attach(&list, direction ? list.first() : list.last(), direction);
    }
    ~LinkListIterator() { detach(); }
    LinkListIterator(const LinkListIterator&) = delete;
    LinkListIterator& operator=(const LinkListIterator&) = delete;

    // Registers with `list` starting at `start`; detaches from any list first.
    void attach(LinkList* list, Link* start, int32_t direction);
    // The current link (null at the end), then steps in the walk's direction.
    Link* getAndStep();
    Link* current() const { return current_; }
    void detach();
    bool isAttached() const { return list_ != nullptr; }

private:
    friend class LinkList;
    LinkList* list_ = nullptr;
    Link* current_ = nullptr;
    LinkListIterator* prevIter_ = nullptr;
    LinkListIterator* nextIter_ = nullptr;
    int32_t direction_ = kForward;
};

// Typed list of elements that carry `LinkOf<Element, Tag>`.
template <class Element, int Tag = 0> class LinkListOf : public LinkList {
public:
    using LinkType = LinkOf<Element, Tag>;
    bool addLast(Element* e) { return LinkList::addLast(link(e)); }
    bool addFirst(Element* e) { return LinkList::addFirst(link(e)); }
    bool addAfter(Element* e, Element* existing) { return LinkList::addAfter(link(e), link(existing)); }
    bool addBefore(Element* e, Element* existing) { return LinkList::addBefore(link(e), link(existing)); }
    bool remove(Element* e) { return LinkList::remove(link(e)); }
    bool contains(const Element* e) const { return static_cast<const LinkType*>(e)->list == this; }
    Element* at(int32_t index) const { return LinkType::elementOf(LinkList::at(index)); }
    int32_t indexOf(const Element* e) const { return LinkList::indexOf(static_cast<const LinkType*>(e)); }
    Element* first() const { return LinkType::elementOf(LinkList::first()); }
    Element* last() const { return LinkType::elementOf(LinkList::last()); }
    // Unlinks every element and deletes it (through its virtual destructor
    // when Element has one), first to last.
    void deleteAll() {
        while (Element* e = first()) {
            LinkList::remove(link(e));
            delete e;
        }
    }

    class Iterator : public LinkListIterator {
    public:
        explicit Iterator(LinkListOf& list, int32_t direction = kForward)
            : LinkListIterator(list, direction) {}
        Element* next() { return LinkType::elementOf(getAndStep()); }
    };

private:
    static Link* link(Element* e) { return e ? static_cast<LinkType*>(e) : nullptr; }
};

} // namespace jx

/*
 * Builds small element trees by appending: add makes a node with its type and classes and links it
 * as its parent's last child, or leaves it a root when the parent is null.
 */
#pragma once
// Element records linked as a tree for the matching and cascade tests.
#include <deque>
#include <initializer_list>

#include "base/text_id.h"
#include "ui/style/css_node.h"

namespace qv::css::testing {

struct NodeTree {
    // A deque, because growth at its end leaves the references add returned valid.
    std::deque<CssNode> nodes;
    CssNode& add(CssNode* parent, const char* type, std::initializer_list<const char*> classes = {}) {
        CssNode& n = nodes.emplace_back();
        n.cssTypeId = QVID(type);
        int i = 0;
        for (const char* c : classes) n.textClassIds[i++] = QVID(c);
        if (parent) {
            n.parentNode = parent;
            n.previousNode = parent->lastChild;
            if (parent->lastChild)
                parent->lastChild->nextNode = &n;
            else
                parent->firstChild = &n;
            parent->lastChild = &n;
            n.indexInParent = parent->childCount++;
        }
        return n;
    }
};

} // namespace qv::css::testing

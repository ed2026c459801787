// A layouts document of any bytes: every "window_layout" node is read into
// a window set without crashing, and a set that reads as valid is written
// and read again into the same text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/node_tree.h"
#include "docking/window_set.h"
#include "docking/window_type_registry.h"

namespace {
bool textOf(const qv::WindowSet& set, const qv::WindowTypeRegistry& registry, jx::ImmutableString& out) {
    std::unique_ptr<qv::QVNode> holder(qv::QVNode::create("holder"));
    if (!holder) return false;
    holder->appendChild(qv::writeWindowSet(set, registry));
    return holder->writeString(out, qv::QVNode::kWriteNumberLists);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::unique_ptr<qv::QVNode> root(qv::QVNode::create("root"));
    if (!root) return 0;
    root->readData(jx::StringView(reinterpret_cast<const char*>(data), size), qv::QVNode::kReadNoDirectives);
    qv::WindowTypeRegistry registry;
    registry.registerType(jx::ImmutableString("WindowA"), nullptr, 0, 0);
    std::vector<const qv::QVNode*> sets;
    for (const qv::QVNode* n = root->firstChild(); n; n = n->nextSibling()) {
        sets.push_back(n);
        if (const qv::QVNode* layouts = n->firstChild();
            layouts && n->nameView() == jx::StringView("layouts"))
            for (const qv::QVNode* c = layouts; c; c = c->nextSibling()) sets.push_back(c);
    }
    for (const qv::QVNode* n : sets) {
        if (n->nameView() != jx::StringView("window_layout")) continue;
        qv::WindowSet set;
        if (!qv::readWindowSet(set, n, registry)) continue;
        if (set.nodeCount() > qv::kWindowSetMaxNodes + 1) std::abort();
        jx::ImmutableString first;
        if (!textOf(set, registry, first)) std::abort();
        std::unique_ptr<qv::QVNode> again(qv::QVNode::create("again"));
        if (!again->readData(first.view(), qv::QVNode::kReadStrict) || !again->firstChild()) std::abort();
        qv::WindowSet back;
        if (!qv::readWindowSet(back, again->firstChild(), registry)) std::abort();
        jx::ImmutableString second;
        if (!textOf(back, registry, second) || !(second == first)) std::abort();
    }
    return 0;
}

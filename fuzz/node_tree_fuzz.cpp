// Node-tree text of any bytes read into a tree: references, conditionals
// and includes must not crash or loop, and a tree that is written must
// read back as itself. Read in parts (of a depth from the input's length)
// no part is handed over twice; with every part left in the tree a text
// without references or directives ("@") gives the same tree (a part's
// conditionals are done before the text after it is read); with every part
// written and deleted as it comes, the reading goes on.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "base/node_tree.h"
#include "base/process_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    qv::QVNode* root = qv::QVNode::create("root");
    if (!root) return 0;
    jx::StringView text(reinterpret_cast<const char*>(data), size);
    if (!root->readData(text)) std::abort();
    // Every node's references resolve to some node.
    for (qv::QVNode* n = root->firstChild(); n; n = n->nextSibling())
        if (!qv::QVNodeRefTree::ResolveNode(n, qv::processLogger())) std::abort();
    // A tree is written unless a name would not read back (inline pairs
    // can make names with blanks); what is written reads back as the same
    // tree, so writing it again gives the same text.
    jx::ImmutableString written;
    if (root->writeString(written)) {
        qv::QVNode* again = qv::QVNode::create("again");
        if (!again || !again->readData(written.view())) std::abort();
        jx::ImmutableString rewritten;
        if (!again->writeString(rewritten) || !(rewritten == written)) std::abort();
        delete again;
    }
    // The parts left in the tree, then taken away as they come (a part's
    // block may then be reused by the next one).
    const bool plain = size == 0 || std::memchr(data, '@', size) == nullptr;
    const int32_t depth = int32_t(size % 4);
    std::unique_ptr<qv::QVNode> whole(qv::QVNode::create("root"));
    if (!whole || !whole->readData(text)) std::abort();
    for (const bool takeAway : {false, true}) {
        std::unique_ptr<qv::QVNode> parts(qv::QVNode::create("root"));
        std::unordered_set<const qv::QVNode*> seen;
        jx::StringBuilder taken;
        const bool read = parts->readDataInParts(text, 0, depth, [&](qv::QVNode* part) {
            if (!takeAway) {
                if (!seen.insert(part).second) std::abort();
                return false;
            }
            part->parent()->removeChild(part);
            std::unique_ptr<qv::QVNode> holder(qv::QVNode::create(""));
            holder->appendChild(part);
            holder->writeChildren(taken, 0, "\n");
            return true;
        });
        if (!read) std::abort();
        jx::ImmutableString expected, left;
        if (plain && !takeAway && whole->writeString(expected) &&
            (!parts->writeString(left) || !(left == expected)))
            std::abort();
    }
    delete root;
    return 0;
}

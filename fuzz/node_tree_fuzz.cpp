// Node-tree text of any bytes read into a tree: references, conditionals
// and includes must not crash or loop, and a tree that is written must
// read back as itself.
#include <cstdint>
#include <cstdlib>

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
    delete root;
    return 0;
}

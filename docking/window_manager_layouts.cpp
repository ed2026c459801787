// The layouts document: every stored set under "layouts", the current
// one's name as "last_layout".
#include <vector>

#include "base/node_tree.h"
#include "base/process_services.h"
#include "base/text_id.h"
#include "base/virtual_file_system.h"
#include "docking/window_manager.h"

namespace qv {

bool WindowManager::loadLayouts(const QVNode* document, bool applyActive) {
    const QVNode* layouts = nullptr;
    const QVNode* lastLayout = nullptr;
    for (const QVNode* n = document->firstChild(); n; n = n->nextSibling()) {
        if (!layouts && n->nameView() == jx::StringView("layouts")) layouts = n;
        if (!lastLayout && n->nameView() == jx::StringView("last_layout")) lastLayout = n;
    }
    if (!layouts) {
        threadLogger().log(jx::kLogError,
                           "[WindowSet] Layouts document without \"layouts\": the stored layouts are kept");
        return false;
    }
    windowSets_.clear();
    for (const QVNode* n = layouts->firstChild(); n; n = n->nextSibling()) {
        if (n->nameView() != jx::StringView("window_layout")) continue;
        auto set = std::make_unique<WindowSet>();
        // A set that fails to read is kept: the log says why.
        readWindowSet(*set, n, registry_);
        windowSets_.push_back(std::move(set));
    }
    currentSetId_ = 0;
    if (applyActive && lastLayout) {
        jx::Variant name;
        name.copy(lastLayout->value());
        currentSetId_ = QVID(name.convertToString()).value;
    }
    changed();
    return true;
}

bool WindowManager::loadLayoutsFile(jx::StringView path) {
    std::vector<uint8_t> bytes;
    jx::ImmutableString error;
    if (!jx::virtualFileSystem().readWholeFile(path, bytes, &error, kMaxLayoutsFileSize)) {
        threadLogger().log(jx::kLogError, "[WindowSet] Layouts file '%.*s' not read: %.*s",
                           int(path.length()), path.data(), int(error.length()), error.data());
        return false;
    }
    std::unique_ptr<QVNode> document(QVNode::create("layouts_document"));
    if (!document) return false;
    const jx::StringView text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!document->readData(text, QVNode::kReadNoDirectives)) {
        threadLogger().log(jx::kLogError, "[WindowSet] Layouts file '%.*s' not read", int(path.length()),
                           path.data());
        return false;
    }
    return loadLayouts(document.get(), true);
}

} // namespace qv

// The layouts document: every stored set under "layouts", the current
// one's name as "last_layout".
#include <vector>

#include "base/node_tree.h"
#include "base/process_services.h"
#include "base/text_id.h"
#include "base/virtual_file_system.h"
#include "docking/dock_container.h"
#include "docking/window_manager.h"
#include "docking/window_set_capture.h"

namespace qv {

namespace {
std::unique_ptr<WindowSet> captureNamed(WindowManager& manager, const jx::ImmutableString& name) {
    if (QVDockContainer* main = manager.mainDockContainer()) main->layoutWindowTree();
    auto set = std::make_unique<WindowSet>();
    captureWindowSet(manager, *set, true);
    set->setName(name);
    return set;
}
} // namespace

void WindowManager::saveCurrentWindowSetAs(const jx::ImmutableString& name) {
    storeWindowSet(captureNamed(*this, name));
}

void WindowManager::saveLayouts(QVNode* document) {
    while (QVNode* c = document->firstChild()) {
        document->removeChild(c);
        delete c;
    }
    if (const WindowSet* current = findWindowSet(currentSetId_))
        if (QVNode* last = document->addChild("last_layout")) last->value().setString(current->name());
    if (QVNode* layouts = document->addChild("layouts"))
        for (const auto& set : windowSets_)
            if (QVNode* n = writeWindowSet(*set, registry_)) layouts->appendChild(n);
    const std::unique_ptr<WindowSet> active = captureNamed(*this, jx::ImmutableString("active_layout"));
    if (QVNode* n = writeWindowSet(*active, registry_)) document->appendChild(n);
}

bool WindowManager::saveLayoutsFile(jx::StringView path) {
    std::unique_ptr<QVNode> document(QVNode::create("layouts_document"));
    if (!document) return false;
    saveLayouts(document.get());
    jx::ImmutableString error;
    if (document->writeFile(path, &error, QVNode::kWriteNumberLists)) return true;
    threadLogger().log(jx::kLogError, "[WindowSet] Layouts file '%.*s' not saved: %.*s", int(path.length()),
                       path.data(), int(error.length()), error.data());
    return false;
}

void WindowManager::applyActiveLayout(const QVNode* document) {
    for (const QVNode* n = document->firstChild(); n; n = n->nextSibling()) {
        if (n->nameView() != jx::StringView("window_layout")) continue;
        jx::Variant value;
        value.copy(n->value());
        if (value.convertToString().sv() != "active_layout") continue;
        WindowSet active;
        if (readWindowSet(active, n, registry_)) applyWindowSet(active);
        return;
    }
}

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
    if (applyActive) applyActiveLayout(document);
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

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
void deleteChildren(QVNode* node) {
    while (QVNode* c = node->firstChild()) {
        node->removeChild(c);
        delete c;
    }
}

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
    deleteChildren(document);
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

namespace {

// Failed sets whose problems the log tells in full; later ones are counted.
constexpr int32_t kFailuresLogged = 8;

// Reads stored sets while the log takes the problems of the first few that
// fail and a summary of the rest.
class StoredSetReader {
public:
    explicit StoredSetReader(WindowTypeRegistry& registry) : registry_(registry) {}

    // A set that fails to read is kept with what was read of it: it cannot
    // be applied (applying validates first), but it can be selected, and
    // saving the layouts again writes it back as the user left it. What
    // the failed sets of one document keep is bounded: past it a failed
    // set keeps its name only, so a document of many broken sets costs
    // little more than its text.
    std::unique_ptr<WindowSet> read(const QVNode* node) {
        auto set = std::make_unique<WindowSet>();
        jx::Logger& log = threadLogger();
        const bool quiet = failed_ >= kFailuresLogged;
        if (quiet) setThreadLogger(&quiet_);
        const bool ok = readWindowSet(*set, node, registry_);
        if (quiet) setThreadLogger(&log == &processLogger() ? nullptr : &log);
        if (ok) return set;
        ++failed_;
        const int32_t nodes = set->nodeCount();
        if (keptNodes_ + nodes <= WindowManager::kMaxKeptNodesOfFailedSets) {
            keptNodes_ += nodes;
            return set;
        }
        ++keptByName_;
        auto named = std::make_unique<WindowSet>();
        named->setName(set->name());
        return named;
    }

    void summarise(int32_t skipped, int32_t namesRefused) const {
        jx::Logger& log = threadLogger();
        if (failed_ > kFailuresLogged)
            log.log(jx::kLogError, "[WindowSet] %d more layouts not read", int(failed_ - kFailuresLogged));
        if (skipped > 0)
            log.log(jx::kLogError, "[WindowSet] %d layouts past the first %d skipped", int(skipped),
                    int(WindowManager::kMaxLayoutsSets));
        if (namesRefused > 0)
            log.log(jx::kLogError, "[WindowSet] %d window type names past the first %d not learned",
                    int(namesRefused), int(WindowManager::kMaxLearnedNamesPerDocument));
        if (keptByName_ > 0)
            log.log(jx::kLogError,
                    "[WindowSet] %d layouts not read kept by their names only (failed layouts keep at most "
                    "%d nodes in all)",
                    int(keptByName_), int(WindowManager::kMaxKeptNodesOfFailedSets));
    }

private:
    WindowTypeRegistry& registry_;
    jx::Logger quiet_{jx::ImmutableString("window sets"), jx::LogLevel(0)};
    int32_t failed_ = 0;
    int32_t keptNodes_ = 0;
    int32_t keptByName_ = 0;
};

} // namespace

bool WindowManager::loadLayouts(const QVNode* document, bool applyActive) {
    // Not consumed: the document is only read.
    return loadLayoutsFrom(const_cast<QVNode*>(document), applyActive, false);
}

bool WindowManager::loadLayoutsFrom(QVNode* document, bool applyActive, bool consume) {
    QVNode* layouts = nullptr;
    const QVNode* lastLayout = nullptr;
    for (QVNode* n = document->firstChild(); n; n = n->nextSibling()) {
        if (!layouts && n->nameView() == jx::StringView("layouts")) layouts = n;
        if (!lastLayout && n->nameView() == jx::StringView("last_layout")) lastLayout = n;
    }
    if (!layouts) {
        threadLogger().log(jx::kLogError,
                           "[WindowSet] Layouts document without \"layouts\": the stored layouts are kept");
        return false;
    }
    windowSets_.clear();
    registry_.setLearningBudget(kMaxLearnedNamesPerDocument);
    StoredSetReader reader(registry_);
    int32_t skipped = 0;
    for (QVNode* n = layouts->firstChild(); n; n = n->nextSibling()) {
        if (n->nameView() != jx::StringView("window_layout")) continue;
        if (int32_t(windowSets_.size()) >= kMaxLayoutsSets)
            ++skipped;
        else
            windowSets_.push_back(reader.read(n));
        if (consume) deleteChildren(n);
    }
    if (applyActive) applyActiveLayout(document);
    reader.summarise(skipped, registry_.namesRefused());
    registry_.setLearningBudget(-1);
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
    return loadLayoutsFrom(document.get(), true, true);
}

} // namespace qv

// The layouts document: every stored set under "layouts", the current
// one's name as "last_layout".
#include <cstring>
#include <string>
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

namespace {
// Appends the node's lines (its own at the depth, then its children's):
// through a holder of it alone, which gives it back.
bool appendNodeText(jx::StringBuilder& text, QVNode* node, int32_t depth) {
    std::unique_ptr<QVNode> holder(QVNode::create(""));
    if (!holder) return false;
    holder->appendChild(node);
    const bool written = holder->writeChildren(text, depth, "\r\n", QVNode::kWriteNumberLists);
    holder->removeChild(node);
    return written;
}
} // namespace

namespace {
// Why a save would write a file the next load refuses (empty: it would
// not): more sets than a load takes, or more text than it reads.
std::string pastTheLoadLimits(size_t sets, size_t bytes) {
    if (sets > size_t(WindowManager::kMaxLayoutsSets))
        return std::to_string(sets) + " layouts are more than a layouts file can hold (" +
               std::to_string(WindowManager::kMaxLayoutsSets) + "): delete some and save again";
    if (bytes > WindowManager::kMaxLayoutsFileSize)
        return "the layouts come to more than " + std::to_string(WindowManager::kMaxLayoutsFileSize) +
               " bytes, the most a layouts file can hold: delete some and save again";
    return {};
}
} // namespace

bool WindowManager::saveLayoutsFile(jx::StringView path) {
    // The text saveLayouts' document gives, made a set at a time: each
    // set's nodes go once their lines are there, so a large document never
    // stands whole as nodes beside its text. A file the next load would
    // refuse is never written (the old one stays): the text stops growing
    // once it passes what a load reads.
    std::string refused = pastTheLoadLimits(windowSets_.size(), 0);
    jx::StringBuilder text;
    bool written = refused.empty();
    const auto append = [&](QVNode* made, int32_t depth) {
        const std::unique_ptr<QVNode> node(made);
        if (node && written) written = appendNodeText(text, node.get(), depth);
        if (written && text.length() > kMaxLayoutsFileSize) {
            refused = pastTheLoadLimits(0, text.length());
            written = false;
        }
    };
    if (const WindowSet* current = findWindowSet(currentSetId_)) {
        std::unique_ptr<QVNode> last(QVNode::create("last_layout"));
        if (last) last->value().setString(current->name());
        append(last.release(), 0);
    }
    QVNode* layouts = QVNode::create("layouts");
    written = written && layouts != nullptr;
    append(layouts, 0);
    for (const auto& set : windowSets_) {
        if (!written) break;
        append(writeWindowSet(*set, registry_), 1);
    }
    if (written) {
        const std::unique_ptr<WindowSet> active = captureNamed(*this, jx::ImmutableString("active_layout"));
        append(writeWindowSet(*active, registry_), 0);
    }
    jx::ImmutableString error(refused.empty() ? "A node name cannot be written as text" : refused.c_str());
    if (written &&
        jx::virtualFileSystem().writeWholeFile(path, text.data(), std::strlen(text.cString()), &error))
        return true;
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
} // namespace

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

// The stored sets of one document as they are read, in a list of their
// own, which replaces the manager's once the document has read.
class StoredLayoutsRead {
public:
    explicit StoredLayoutsRead(WindowTypeRegistry& registry) : registry_(registry), reader_(registry) {
        registry_.setLearningBudget(WindowManager::kMaxLearnedNamesPerDocument);
    }
    ~StoredLayoutsRead() { registry_.setLearningBudget(-1); }
    StoredLayoutsRead(const StoredLayoutsRead&) = delete;
    StoredLayoutsRead& operator=(const StoredLayoutsRead&) = delete;

    // The list the document's sets replace goes when its first set is
    // read: from then on the document reads (only an allocation can fail),
    // and the two lists are never held at once.
    void replacing(std::vector<std::unique_ptr<WindowSet>>& old) { old_ = &old; }

    void add(const QVNode* node) {
        if (old_) {
            old_->clear();
            old_ = nullptr;
            replaced_ = true;
        }
        if (int32_t(sets.size()) >= WindowManager::kMaxLayoutsSets)
            ++skipped_;
        else
            sets.push_back(reader_.read(node));
    }
    void summarise() const { reader_.summarise(skipped_, registry_.namesRefused()); }
    bool replaced() const { return replaced_; }

    std::vector<std::unique_ptr<WindowSet>> sets;

private:
    WindowTypeRegistry& registry_;
    StoredSetReader reader_;
    std::vector<std::unique_ptr<WindowSet>>* old_ = nullptr;
    bool replaced_ = false;
    int32_t skipped_ = 0;
};

namespace {

bool isNamed(const QVNode* node, const char* name) {
    return node && node->nameView() == jx::StringView(name);
}

const QVNode* firstChildNamed(const QVNode* node, const char* name) {
    for (const QVNode* n = node->firstChild(); n; n = n->nextSibling())
        if (isNamed(n, name)) return n;
    return nullptr;
}

bool isConditional(const QVNode* node) {
    return isNamed(node, "@if") || isNamed(node, "@else");
}

// Only a text reads as "active_layout"; the check costs the same for any
// value, however long.
bool isActiveLayout(const QVNode* node) {
    return isNamed(node, "window_layout") && node->value().type() == jx::kVariantString &&
           node->value().stringRef().view() == jx::StringView("active_layout");
}

// A layouts file's text is read a part at a time: each node two levels
// down (a stored set under "layouts", an item of a top-level set) is
// looked at once its lines are read. A stored set of the first "layouts"
// is read and goes; what the document is read for (the items of the live
// arrangement, conditionals) stays; the rest goes unread. So the text never
// stands whole as nodes beside the sets it gives.
class LayoutsTextReader {
public:
    LayoutsTextReader(QVNode* document, StoredLayoutsRead& read) : document_(document), read_(read) {}

    bool take(QVNode* part) {
        QVNode* parent = part->parent();
        if (isConditional(part) || isConditional(parent) || isActiveLayout(parent)) return false;
        if (parent == firstLayouts(parent) && isNamed(part, "window_layout")) read_.add(part);
        parent->removeChild(part);
        delete part;
        return true;
    }

private:
    // The document's first "layouts" node if it is at or before `upTo`, a
    // child of the document; the children are looked at once each.
    const QVNode* firstLayouts(const QVNode* upTo) {
        while (!layouts_ && scanned_ != upTo) {
            scanned_ = scanned_ ? scanned_->nextSibling() : document_->firstChild();
            if (!scanned_) break;
            if (isNamed(scanned_, "layouts")) layouts_ = scanned_;
        }
        return layouts_;
    }

    QVNode* document_;
    StoredLayoutsRead& read_;
    const QVNode* scanned_ = nullptr;
    const QVNode* layouts_ = nullptr;
};

} // namespace

bool WindowManager::loadLayouts(const QVNode* document, bool applyActive) {
    StoredLayoutsRead read(registry_);
    return loadLayoutsFrom(document, applyActive, read);
}

bool WindowManager::loadLayoutsFrom(const QVNode* document, bool applyActive, StoredLayoutsRead& read) {
    const QVNode* layouts = firstChildNamed(document, "layouts");
    const QVNode* lastLayout = firstChildNamed(document, "last_layout");
    if (!layouts) {
        threadLogger().log(jx::kLogError,
                           "[WindowSet] Layouts document without \"layouts\": the stored layouts are kept");
        return false;
    }
    read.replacing(windowSets_);
    for (const QVNode* n = layouts->firstChild(); n; n = n->nextSibling())
        if (isNamed(n, "window_layout")) read.add(n);
    windowSets_ = std::move(read.sets);
    if (applyActive) applyActiveLayout(document);
    read.summarise();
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
    StoredLayoutsRead read(registry_);
    read.replacing(windowSets_);
    LayoutsTextReader reader(document.get(), read);
    const jx::StringView text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!document->readDataInParts(text, QVNode::kReadNoDirectives, 2,
                                   [&reader](QVNode* part) { return reader.take(part); })) {
        threadLogger().log(jx::kLogError, "[WindowSet] Layouts file '%.*s' not read", int(path.length()),
                           path.data());
        // Past the first set the old ones are gone: the sets read stand.
        if (read.replaced()) {
            windowSets_ = std::move(read.sets);
            currentSetId_ = 0;
            changed();
        }
        return false;
    }
    return loadLayoutsFrom(document.get(), true, read);
}

} // namespace qv

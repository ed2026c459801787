// The file browser's file operations: new folder, rename, delete, copy and
// move. The quick parts change the tree at once on the UI thread; deleting
// and transferring whole trees are loader jobs whose answers come back here.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/run_loop.h"
#include "ui/filebrowser/file_source.h"

namespace qv {

namespace {

using Flags = FileNodeFlags;

bool isLoadedFolder(const ItemNodeFileBrowser* node) {
    return node && node->isFolder() && !(node->flags & (Flags::Unloaded | Flags::Loading));
}

jx::FilePath bareOf(const jx::FilePath& path) {
    jx::FilePath p = path;
    p.normalize();
    p.removeTrailingSlash();
    return p;
}

jx::FilePath joined(const jx::FilePath& folder, jx::StringView name) {
    jx::FilePath p = folder;
    p.appendView(name);
    p.normalize();
    return p;
}

// The resolved path, or empty when it cannot be resolved.
std::string realPathOf(const jx::FilePath& path) {
    std::string result;
    if (char* real = ::realpath(bareOf(path).c_str(), nullptr)) {
        result = real;
        std::free(real);
    }
    return result;
}

// a is b or a folder above it, by path texts.
bool isSelfOrAncestor(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    if (a == "/") return true;
    return b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/';
}

// Watches the node and every loaded folder below it.
void watchLoaded(ItemSourceFileBrowser& source, ItemNodeFileBrowser* node) {
    if (!isLoadedFolder(node)) return;
    source.watchFolder(node->path);
    for (ItemNodeFileBrowser* folder : node->folders) watchLoaded(source, folder);
}

} // namespace

jx::FilePath ItemSourceFileBrowser::uniqueCopyPath(const jx::FilePath& folder, jx::StringView name) {
    // Any entry counts as taken, a dangling link too: a copy never writes
    // through a link it did not make.
    auto free = [&](const jx::FilePath& p) { return files_.entryType(p.view()) == jx::EntryType::Missing; };
    const jx::FilePath plain = joined(folder, name);
    if (free(plain)) return plain;
    const jx::StringView ext = nameExtension(name);
    const int stem = int(name.size() - ext.size());
    char text[PATH_MAX];
    for (int n = 1; n <= 99999; ++n) {
        if (n == 1)
            std::snprintf(text, sizeof text, "%.*s copy%.*s", stem, name.data(), int(ext.size()), ext.data());
        else
            std::snprintf(text, sizeof text, "%.*s copy %d%.*s", stem, name.data(), n, int(ext.size()),
                          ext.data());
        const jx::FilePath candidate = joined(folder, text);
        if (free(candidate)) return candidate;
    }
    return jx::FilePath(); // every name is taken
}

ItemIndex ItemSourceFileBrowser::createFolder(ItemIndex index) {
    const ItemIndex target = folderIndexFor(index);
    Node* folder = itemOf(target);
    if (!folder || !folder->isFolder()) return {};
    const jx::FilePath path = uniqueCopyPath(folder->path, "untitled folder");
    if (path.isEmpty() || !files_.createNewDirectory(path.view())) return {};
    if (folder->flags & (Flags::Unloaded | Flags::Loading)) return {};
    jx::FilePath withSlash = path;
    withSlash.withTrailingSlash();
    return insertNodeSorted(target, nodeFromPath(withSlash));
}

bool ItemSourceFileBrowser::renameNode(ItemIndex index, jx::StringView text) {
    Node* node = itemOf(index);
    if (!node || index.isRoot() || text.empty() || text.findFirstOf("/\\") >= 0) return false;
    if (text == node->name.view()) return true;
    const jx::FilePath oldPath = bareOf(node->path);
    jx::FilePath newPath = joined(jx::FilePath::fromView(oldPath.directoryPart()), text);
    if (files_.entryType(newPath.view()) != jx::EntryType::Missing) return false;
    if (!files_.moveFile(oldPath.view(), newPath.view(), false)) return false;
    if (node->isFolder()) {
        unwatchTree(oldPath);
        newPath.withTrailingSlash();
    }
    node->name = jx::ImmutableString(text);
    node->label = jx::ImmutableString();
    ItemNodeFileBrowser::setPath(node, newPath);
    watchLoaded(*this, node);
    loader_->relistUnder(node);
    notifyItemChanged(index);
    std::shared_ptr<FileSourceLoader> loader = loader_;
    async::postToUIThread([loader, newPath]() {
        if (loader->source()) loader->source()->afterRename(newPath);
    });
    return true;
}

void ItemSourceFileBrowser::afterRename(const jx::FilePath& path) {
    Node* node = nodeAtPath(path);
    if (!node || !node->parent) return;
    jx::ListAutoDeleteOf<Node>& list = node->parent->listFor(node);
    const int32_t at = list.indexOf(node);
    const bool early = at > 0 && naturalCompare(list.get(at - 1)->name, node->name) > 0;
    const bool late = at + 1 < list.count() && naturalCompare(node->name, list.get(at + 1)->name) > 0;
    ItemIndex index = indexOfNode(node);
    if (early || late) {
        const ItemIndex parent = indexOfNode(node->parent);
        index = insertNodeSorted(parent, detachNode(index));
    } else {
        notifyItemChanged(index);
    }
    if (!index.isValid()) return;
    for (FileBrowserTreeViewI* view : treeViews_) view->scrollItemIntoView(index);
}

void ItemSourceFileBrowser::deleteNodes(const std::vector<ItemIndex>& items) {
    std::vector<Node*> nodes;
    for (const ItemIndex& index : items) {
        Node* node = itemOf(index);
        if (node && !index.isRoot() && std::find(nodes.begin(), nodes.end(), node) == nodes.end())
            nodes.push_back(node);
    }
    auto ancestorListed = [&](const Node* node) {
        for (const Node* p = node->parent; p; p = p->parent)
            if (std::find(nodes.begin(), nodes.end(), p) != nodes.end()) return true;
        return false;
    };
    std::vector<Node*> roots;
    for (Node* node : nodes)
        if (!ancestorListed(node)) roots.push_back(node);
    for (Node* node : roots) {
        const jx::FilePath path = bareOf(node->path);
        if (node->isFolder()) unwatchTree(path);
        removeItem(indexOfNode(node), false);
        FileSourceLoader::submitDelete(loader_, path);
    }
}

void ItemSourceFileBrowser::finishDelete(const jx::FilePath& path, bool deleted) {
    if (deleted) return;
    // What is still there comes back with the re-scan.
    rescanFolderOf(path);
    reportFailure("delete", path);
}

void ItemSourceFileBrowser::rescanFolderOf(const jx::FilePath& path) {
    Node* parent = nodeAtPath(jx::FilePath::fromView(bareOf(path).parentPath()));
    if (isLoadedFolder(parent)) loader_->submitReconcile(parent);
}

void ItemSourceFileBrowser::reportFailure(jx::StringView kind, const jx::FilePath& path) {
    if (onFailed_) onFailed_(kind, path);
}

void ItemSourceFileBrowser::transferPaths(ItemIndex target, const std::vector<jx::ImmutableString>& paths,
                                          bool move, bool overwrite) {
    const ItemIndex targetIndex = folderIndexFor(target);
    Node* folder = itemOf(targetIndex);
    if (!folder || !folder->isFolder()) return;
    const jx::FilePath targetPath = bareOf(folder->path);
    const std::string realTarget = realPathOf(targetPath);
    for (const jx::ImmutableString& text : paths) {
        if (text.empty()) continue;
        const jx::FilePath source = bareOf(jx::FilePath::fromString(text));
        const jx::EntryType type = files_.entryType(source.view());
        if (type == jx::EntryType::Missing || type == jx::EntryType::Unknown) continue;
        if (move && targetPath.isParentOf(source)) continue;
        if (type == jx::EntryType::Directory) {
            if (source == targetPath || source.isPrefixOf(targetPath)) continue;
            // The same test on the resolved paths: a target reached through a
            // link would otherwise receive a copy of its own ancestor.
            if (isSelfOrAncestor(realPathOf(source), realTarget)) continue;
        }
        jx::FilePath destination = joined(targetPath, source.fileName());
        if (files_.entryType(destination.view()) != jx::EntryType::Missing && (!move || !overwrite))
            destination = uniqueCopyPath(targetPath, source.fileName());
        if (destination.isEmpty()) continue;
        Node* shown = move ? nodeAtPath(source) : nullptr;
        if (shown && moveShownNode(shown, destination, targetIndex)) continue;
        FileSourceLoader::submitTransfer(loader_, source, destination, move, overwrite, shown != nullptr);
    }
}

bool ItemSourceFileBrowser::moveShownNode(Node* node, const jx::FilePath& destination, ItemIndex target) {
    const jx::FilePath oldPath = bareOf(node->path);
    if (!files_.moveFile(oldPath.view(), destination.view(), false)) return false;
    if (node->isFolder()) unwatchTree(oldPath);
    Node* moved = detachNode(indexOfNode(node));
    if (!moved) return true;
    jx::FilePath path = destination;
    if (moved->isFolder()) path.withTrailingSlash();
    moved->name = jx::ImmutableString(destination.fileName());
    moved->label = jx::ImmutableString();
    ItemNodeFileBrowser::setPath(moved, path);
    const ItemIndex placed = insertNodeSorted(target, moved);
    if (placed.isValid()) watchLoaded(*this, itemOf(placed));
    return true;
}

void ItemSourceFileBrowser::finishTransfer(const jx::FilePath& destination, bool removeSource,
                                           const jx::FilePath& source, bool move, TransferOutcome outcome) {
    if (outcome == TransferOutcome::CopyFailed) {
        reportFailure(move ? "move" : "copy", source);
        return;
    }
    Node* old = nodeAtPath(source);
    if (outcome == TransferOutcome::Done) {
        if (removeSource && old) {
            if (old->isFolder()) unwatchTree(source);
            removeItem(indexOfNode(old), false);
        }
    } else {
        // The copy is whole; what is left of the source shows again.
        if (isLoadedFolder(old)) loader_->submitReconcile(old);
        rescanFolderOf(source);
    }
    const jx::FilePath bare = bareOf(destination);
    Node* parent = nodeAtPath(jx::FilePath::fromView(bare.parentPath()));
    if (isLoadedFolder(parent)) {
        Node* child = nullptr;
        for (int32_t row = 0; row < parent->childCount() && !child; ++row)
            if (parent->childAt(row)->name == bare.fileName()) child = parent->childAt(row);
        if (child) {
            child->entry = files_.stat(bare.view());
            if (child->isFolder()) child->entry.size = -1;
            notifyItemChanged(indexOfNode(child));
        } else {
            jx::FilePath path = bare;
            if (files_.stat(bare.view()).isDirectory()) path.withTrailingSlash();
            insertNodeSorted(indexOfNode(parent), nodeFromPath(path));
        }
    }
    if (outcome == TransferOutcome::SourceNotRemoved) reportFailure("move-source", source);
}

} // namespace qv

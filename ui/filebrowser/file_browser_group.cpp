// The path group of the file browser: the sync between the members of a
// group, the path edit and the parent-folder button; and the process-wide
// file clipboard.
#include "base/file_path.h"
#include "ui/core/widget_event.h"
#include "ui/filebrowser/file_browser.h"

namespace qv {

FileClipboard& FileClipboard::instance() {
    static FileClipboard* clipboard = new FileClipboard;
    return *clipboard;
}

namespace {

// Set while a sync runs: the navigations it causes do not sync again.
bool groupSyncRunning = false;

QVWidget* groupRootOf(QVWidget* origin) {
    QVWidget* w = origin;
    while (w->parent && !(w->flags & QVWidget::kIsGroupRoot)) w = w->parent;
    return w;
}

} // namespace

void syncPathGroup(const jx::ImmutableString& path, QVWidget* origin) {
    if (!origin || origin->groupId.value == 0 || groupSyncRunning) return;
    groupSyncRunning = true;
    QVWidget* root = groupRootOf(origin);
    for (QVWidget* w = root; w; w = QVWidget::nextInTree(w, root, 0)) {
        if (w == origin || w->groupId != origin->groupId) continue;
        if (auto* browser = jx::typedObjectCast<QVFileBrowser>(w))
            browser->navigateTo(path, false);
        else
            w->setText(path);
    }
    groupSyncRunning = false;
}

// ---- path edit ----

void QVFileBrowserPathEdit::setText(const jx::ImmutableString& text) {
    const jx::FilePath path = jx::FilePath::fromString(text);
    setTextWithCaret(path.nativeText(), false);
}

void QVFileBrowserPathEdit::onChange() {
    QVEditField::onChange();
    // What is typed names a folder; an emptied field names the root.
    jx::FilePath path = jx::FilePath::fromString(getText());
    path.withTrailingSlash();
    syncPathGroup(path.text(), this);
}

// ---- parent-folder button ----

QVFileBrowserButtonParentDir::QVFileBrowserButtonParentDir() {
    addClass(QVID("file-browser-parent-dir"));
    auto* icon = new QVIcon;
    icon->setIcon(QVID("parent-dir-icon"));
    getContentRoot()->insertChild(icon, 0, nullptr, 0);
}

bool QVFileBrowserButtonParentDir::onEvent(WidgetEvent& event) {
    if (event.type != kEventClick) return QVButton::onEvent(event);
    const jx::FilePath current = jx::FilePath::fromString(path_);
    const jx::ImmutableString parent(current.parentPath());
    if (!parent.empty() && !(parent == path_)) {
        path_ = parent;
        syncPathGroup(parent, this);
    }
    return true;
}

} // namespace qv

/*
 * Lets the user pick files or a folder, or name a file to save, and hands the paths to a
 * completion. open() builds the window from a layout text, fits it to the kind (0 one file, 1
 * several, 2 save, 3 folder) and places it over another widget. answer() works out the paths both
 * for the state of the accept button and for accept(). Accepting and cancelling both end in
 * finish(), which gives up the completion before calling it, so that it is called at most once.
 */
#include "ui/filebrowser/file_dialog.h"

#include <algorithm>

#include "base/file_path.h"
#include "base/virtual_file_system.h"
#include "platform/file_dialog_portal_data.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/filebrowser/file_browser.h"
#include "ui/menus/combo_box.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv {
namespace {

// The dialog's content, top to bottom. The path group's members share
// group id 1 under the group root "main_layout".
constexpr const char* kDialogText =
    "QVBoxLayout\n"
    "\tid main_layout\n\tcss-class padding\n\taxis y\n\tspacing 6\n\tis-group-root true\n"
    "\tcross-axis-size available\n"
    "\tQVBoxLayout\n"
    "\t\tid path_row\n\t\tspacing 4\n\t\tgravity left right\n\t\tcross-axis-size gravity\n"
    "\t\tQVFileBrowserButtonParentDir\n\t\t\tid parent_dir\n\t\t\tgroup-id 1\n"
    "\t\tQVFileBrowserPathEdit\n\t\t\tid path_edit\n\t\t\tgroup-id 1\n\t\t\tgravity left right\n"
    "\tQVFileBrowser\n"
    "\t\tid browser\n\t\tgroup-id 1\n\t\ttree false\n\t\tshow-files true\n"
    "\t\tcolumns \"name size modified\"\n\t\tgravity all\n"
    "\t\tlp\n\t\t\tpref-width 560\n\t\t\tpref-height 300\n"
    "\tQVEditField\n\t\tid name_field\n\t\tgravity left right\n"
    "\tQVComboBox\n\t\tid type_choice\n\t\tgravity left right\n"
    "\tQVBoxLayout\n"
    "\t\tid button_layout\n\t\tcss-class button-layout\n\t\tspacing 6\n\t\tgravity left right\n"
    "\t\tmain-axis-align end\n"
    "\t\tQVButton\n\t\t\tid accept\n\t\t\ttext Open\n\t\t\tcss-class dialog-btn\n"
    "\t\tQVButton\n\t\t\tid cancel\n\t\t\ttext Cancel\n\t\t\tcss-class dialog-btn\n";

// Both tables are indexed by options_.kind, which open() limits to 0 to 3. A new kind needs an
// entry in each and a wider check there.
constexpr const char* kKindTitles[] = {"Open File", "Open Files", "Save File", "Select Folder"};
constexpr const char* kAcceptTexts[] = {"Open", "Open", "Save", "Select"};

// A cancel is reported with the paths the platform layer presets for this kind, turned here into
// the completion's string type.
std::vector<jx::ImmutableString> presetPaths(int32_t kind) {
    std::vector<std::string> preset;
    platform::presetDialogPaths(kind, preset);
    return std::vector<jx::ImmutableString>(preset.begin(), preset.end());
}

std::vector<std::string> patternsOf(const platform::FileDialogFilter& filter) {
    std::vector<std::string> out;
    for (const jx::ImmutableString& p : filter.patterns) out.emplace_back(p.sv());
    return out;
}

jx::ImmutableString withoutTrailingSlash(const jx::ImmutableString& text) {
    jx::FilePath path = jx::FilePath::fromString(text);
    // A text of one character is left alone, so that the root "/" doesn't become empty; "/home/"
    // becomes "/home".
    if (path.view().size() > 1) path.removeTrailingSlash();
    return path.text();
}

} // namespace

// Makes the labels of the type list, in the order of the entries; chooseType later reads the
// chosen position as an index into the filters. Patterns follow the name in brackets, and an
// unnamed "*.*" entry becomes "All files (*.*)". An entry without patterns shows its name alone.
std::vector<std::string> fileTypeChoiceTexts(const std::vector<platform::FileDialogFilter>& filters) {
    std::vector<std::string> out;
    for (const platform::FileTypeEntry& e : platform::fileTypeEntries(filters)) {
        const std::string name = e.name.empty() && e.patterns == "*.*" ? "All files" : e.name;
        out.push_back(e.patterns.empty() ? name : name + " (" + e.patterns + ")");
    }
    return out;
}

// ---- construction ----

QVFileDialog* QVFileDialog::open(QVWidget* over, const platform::FileDialogOptions& options,
                                 FileDialogOwnerI* requestOwner, Completion done) {
    // The kind is checked before anything is built, because later code indexes tables with it
    // unchecked.
    if (!over || options.kind < 0 || options.kind > 3) return nullptr;
    over->getRoot()->makeCreationScope();
    auto* dialog = new QVFileDialog(options, std::move(done));
    if (dialog->build(over, requestOwner)) return dialog;
    // The caller learns of the failure from the null result. With the completion cleared, taking
    // the dialog down can't report a cancel as well.
    dialog->done_ = nullptr;
    // A dialog that already has a parent must leave the widget tree as it goes; one that never got
    // that far is simply deleted.
    if (dialog->parent)
        dialog->removeAndDelete();
    else
        delete dialog;
    return nullptr;
}

QVFileDialog::QVFileDialog(const platform::FileDialogOptions& options, Completion done)
    : options_(options), done_(std::move(done)) {
    flags &= ~kNoBackground;
    {
        InstantAnimationScope instant;
        setSettings(0x557);
    }
    setId(QVID("file_dialog"));
    // What an application's sheet styles the dialog by.
    addClass(QVID("file-dialog"));
}

QVFileDialog::~QVFileDialog() {
    // The callback is taken off first, so that nothing happening to the owner reference during the
    // teardown can run it.
    requestOwner_.setDeletedCallback(nullptr);
}

QVID QVFileDialog::getCssTypeId(QVID& out) {
    out = QVID("QVFileDialog");
    return out;
}

jx::ImmutableString& QVFileDialog::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVFileDialog");
    return out;
}

bool QVFileDialog::build(QVWidget* over, FileDialogOwnerI* requestOwner) {
    owner_.set(over);
    UIContextNestingGuard nesting;
    // setUpKind and the lines after it use the parts without checking them, so a layout that lacks
    // one ends the build here.
    if (!loadResourceText(kDialogText) || !findParts()) return false;
    const int32_t kind = options_.kind;
    setText(options_.title.empty() ? jx::ImmutableString::fromStaticCString(kKindTitles[kind])
                                   : options_.title);
    setUpKind();
    browser_->addEventHandler([this](QVWidget*, const WidgetEvent& e) { return onBrowserClick(e); }, this);
    if (requestOwner) {
        requestOwner_.set(requestOwner);
        // The owner may go after the dialog has gone, so the callback holds a guarded pointer and
        // not the bare this.
        WidgetSafePtrT<QVWidget> self(this);
        requestOwner_.setDeletedCallback([self] {
            // The asker is gone: nobody hears an answer.
            if (auto* dialog = static_cast<QVFileDialog*>(self.get()); dialog && !dialog->isClosing())
                dialog->close();
        });
    }
    placeDialogWindow(this, over->getRoot(), over, nullptr);
    activateWindowOf(this, 0, 0);
    browser_->setRootFolder(startFolder(), false);
    // Saving starts with the keyboard in the name field, the other kinds in the file list.
    QVWidget::setFocusedWidget(nameField_ && kind == 2 ? static_cast<QVWidget*>(nameField_) : browser_, 0);
    // Folder and kind are settled by now, so the button can be judged. For kind 3 the folder shown
    // is itself an answer, so Select can be enabled from the start.
    updateAcceptButton();
    return true;
}

// A part that is missing or of another type fails the build, so a dialog that was opened has them
// all. The parent-folder button is just checked for, since it works through the path group and
// nothing here calls it.
bool QVFileDialog::findParts() {
    browser_ = jx::typedObjectCast<QVFileBrowser>(getWidget(QVID("browser")));
    pathEdit_ = jx::typedObjectCast<QVFileBrowserPathEdit>(getWidget(QVID("path_edit")));
    nameField_ = jx::typedObjectCast<QVEditField>(getWidget(QVID("name_field")));
    typeChoice_ = jx::typedObjectCast<QVComboBox>(getWidget(QVID("type_choice")));
    accept_ = jx::typedObjectCast<QVButton>(getWidget(QVID("accept")));
    cancel_ = jx::typedObjectCast<QVButton>(getWidget(QVID("cancel")));
    return browser_ && pathEdit_ && nameField_ && typeChoice_ && accept_ && cancel_ &&
           getWidget(QVID("parent_dir"));
}

void QVFileDialog::setUpKind() {
    const int32_t kind = options_.kind;
    accept_->setText(jx::ImmutableString::fromStaticCString(kAcceptTexts[kind]));
    browser_->setShowFiles(kind != 3);
    browser_->setSelectMode(kind == 1 ? ItemSelectMode::Multi : ItemSelectMode::Single);
    // This turns off inline editing in the list, for saving as well: the dialog picks paths and
    // doesn't rename files.
    browser_->setReadOnly(true);
    if (kind == 2) {
        nameField_->setText(options_.fileName);
    } else {
        nameField_->setVisibility(kGone);
    }
    // Selecting a folder shows no files, so the type list is hidden and left empty, and no
    // patterns are set.
    if (kind == 3) {
        typeChoice_->setVisibility(kGone);
        return;
    }
    for (const std::string& text : fileTypeChoiceTexts(options_.filters))
        typeChoice_->items.addString(jx::ImmutableString(text));
    typeChoice_->setValue(0);
    // The first filter is applied directly and doesn't depend on setValue sending a change event.
    chooseType(0);
}

void QVFileDialog::chooseType(int32_t entry) {
    // The last entry ("All files") lists every file.
    const bool filter = entry >= 0 && size_t(entry) < options_.filters.size();
    browser_->setFilePatterns(filter ? patternsOf(options_.filters[size_t(entry)])
                                     : std::vector<std::string>());
}

jx::ImmutableString QVFileDialog::startFolder() const {
    // The folder asked for is used if it exists at this moment; otherwise the dialog starts in the
    // user's profile folder.
    if (!options_.folder.empty() && isFolderAt(options_.folder.sv())) return options_.folder;
    return jx::specialFolderPath(jx::SpecialFolder::UserProfile).text();
}

// ---- paths ----

bool QVFileDialog::isFileAt(jx::StringView path) const {
    // The question goes to the browser's own file layer, so the dialog judges paths by the same
    // files the list shows.
    return browser_->fileSource().files().stat(path).isFile();
}

bool QVFileDialog::isFolderAt(jx::StringView path) const {
    return browser_ && browser_->fileSource().files().stat(path).isDirectory();
}

jx::ImmutableString QVFileDialog::currentFolder() const {
    return browser_ ? withoutTrailingSlash(browser_->rootPath()) : jx::ImmutableString();
}

// A name is taken relative to the current folder; one that starts with "/"
// is a whole path as typed, and "~/" starts in the home folder.
jx::ImmutableString QVFileDialog::saveTarget() {
    // With /home/u/docs open and /home/u as the home folder, "a.txt" gives /home/u/docs/a.txt,
    // "~/a.txt" gives /home/u/a.txt, and "/tmp/a.txt" stays as it is.
    const jx::ImmutableString name = nameField_->getText();
    if (name.empty()) return {};
    std::string_view rest = name.sv();
    jx::FilePath joined;
    if (rest.front() == '/') {
        joined = jx::FilePath::fromString(jx::ImmutableString(jx::StringView(rest)));
    } else {
        const bool home = rest.size() >= 2 && rest.substr(0, 2) == "~/";
        if (home) rest.remove_prefix(2);
        joined = home ? jx::specialFolderPath(jx::SpecialFolder::UserProfile)
                      : jx::FilePath::fromString(browser_->rootPath());
        joined.withTrailingSlash();
        joined.appendView(jx::StringView(rest));
    }
    joined.normalize();
    // A path without a file name at its end gives no answer, which keeps the accept button
    // disabled.
    if (joined.fileName().empty()) return {};
    return joined.text();
}

// Keeps the paths in the order they were picked, which the browser's own list need not follow.
// Paths no longer selected drop out and new ones join at the end: with b, a remembered and a, c, b
// selected now, the result is b, a, c. Paths that are new in the same call keep the order the
// browser gives them.
void QVFileDialog::trackSelectionOrder() {
    std::vector<ItemIndex> items;
    browser_->selection.getSelectedItems(items);
    std::vector<jx::ImmutableString> now;
    for (const ItemIndex& item : items)
        if (const ItemNodeFileBrowser* node = browser_->fileSource().nodeOf(item); node && !item.isRoot())
            now.push_back(node->path.text());
    std::erase_if(selectionOrder_, [&](const jx::ImmutableString& p) {
        return std::find(now.begin(), now.end(), p) == now.end();
    });
    for (const jx::ImmutableString& p : now)
        if (std::find(selectionOrder_.begin(), selectionOrder_.end(), p) == selectionOrder_.end())
            selectionOrder_.push_back(p);
}

std::vector<jx::ImmutableString> QVFileDialog::answer() {
    if (!browser_) return {};
    // Asking for the answer also updates the remembered order. The order is therefore built up by
    // the calls that updateAcceptButton makes after events, and not just when the user accepts.
    trackSelectionOrder();
    std::vector<jx::ImmutableString> out;
    switch (options_.kind) {
    case 0:
    case 1:
        // Selected folders are passed over here. Kind 0 then keeps just the first file, while kind
        // 1 keeps them all in the order picked.
        for (const jx::ImmutableString& p : selectionOrder_)
            if (isFileAt(p.sv())) out.push_back(p);
        if (options_.kind == 0 && out.size() > 1) out.resize(1);
        // With no file selected, a file path typed into the path edit is taken instead, for kind 0
        // alone.
        if (options_.kind == 0 && out.empty()) {
            const jx::ImmutableString typed = pathEdit_->getText();
            if (!typed.empty() && isFileAt(typed.sv())) out.push_back(typed);
        }
        break;
    case 2:
        if (jx::ImmutableString target = saveTarget(); !target.empty()) out.push_back(target);
        break;
    case 3: {
        for (const jx::ImmutableString& p : selectionOrder_)
            if (isFolderAt(p.sv())) out.push_back(withoutTrailingSlash(p));
        if (out.size() > 1) out.resize(1);
        // With no folder selected the one being shown is the answer, so the user can walk into a
        // folder and accept it.
        if (out.empty() && isFolderAt(browser_->rootPath().sv())) out.push_back(currentFolder());
        break;
    }
    default:
        break;
    }
    return out;
}

void QVFileDialog::updateAcceptButton() {
    if (!accept_) return;
    const bool enabled = !answer().empty();
    // Nothing is touched when the button is already right. layoutChildren comes here on each pass,
    // and a needless state change could ask for another layout.
    if (enabled == !(accept_->widgetState & kStateDisabled)) return;
    accept_->changeState(kStateDisabled, !enabled);
}

// ---- answering ----

bool QVFileDialog::accept() {
    // While a notice or question is open, a further click or Enter must not open a second one or
    // finish the dialog behind it.
    if (asking_ || isClosing()) return false;
    std::vector<jx::ImmutableString> paths = answer();
    if (paths.empty()) return false;
    // A missing parent folder is reported before the question about replacing, and the dialog
    // stays open. The result is true because the request was dealt with, even though nothing was
    // accepted yet.
    if (options_.kind == 2 && !isFolderAt(jx::FilePath::fromString(paths[0]).parentPath())) {
        tellNoFolder(paths[0]);
        return true;
    }
    // Anything of that name is asked about, a link to nothing too: saving
    // would replace it as it would a file.
    const jx::EntryType there =
        options_.kind == 2 ? browser_->fileSource().files().entryType(paths[0].sv()) : jx::EntryType::Missing;
    // The kinds other than save were given Missing above, so they go straight on to finish().
    if (there != jx::EntryType::Missing && there != jx::EntryType::Unknown) {
        askReplace(paths[0]);
        return true;
    }
    finish(platform::kDialogAccepted, std::move(paths));
    return true;
}

void QVFileDialog::cancel() {
    finish(platform::kDialogCancelled, presetPaths(options_.kind));
}

// A name whose folder is not there is refused: no folder is made for it.
void QVFileDialog::tellNoFolder(const jx::ImmutableString& path) {
    const jx::FilePath p = jx::FilePath::fromString(path);
    MessageDialog notice(MessageDialog::kOk, QVID());
    notice.title = jx::ImmutableString::fromStaticCString("Save File");
    std::string folder(p.parentPath().sv());
    // The slash at the end is dropped for the message, but a lone "/" is kept so that the root
    // still has a name.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    notice.message = jx::ImmutableString("The folder '" + folder + "' does not exist: '" +
                                         std::string(p.fileName().sv()) + "' was not saved.");
    notice.windowClass = QVID("file-dialog");
    WidgetSafePtrT<QVWidget> self(this);
    notice.callback = [self](QVID, QVMessageDialog*) {
        // Once the notice is answered, accept() works again and the user can try another name.
        if (auto* dialog = static_cast<QVFileDialog*>(self.get())) dialog->asking_ = false;
    };
    // Set before the notice is shown: if the callback ran inside show(), setting the flag
    // afterwards would leave the dialog refusing each later accept.
    asking_ = true;
    notice.show(this, QVID("file_dialog_no_folder"));
}

void QVFileDialog::askReplace(const jx::ImmutableString& path) {
    const jx::FilePath p = jx::FilePath::fromString(path);
    MessageDialog question(MessageDialog::kYesNo, QVID());
    question.title = jx::ImmutableString::fromStaticCString("Save File");
    question.message =
        jx::ImmutableString("'" + std::string(p.fileName().sv()) + "' already exists. Replace it?");
    // No is the default, so confirming without reading keeps the existing file.
    question.defaultButton = QVID(MessageDialog::kNoId);
    // Styled by the same rules as this window.
    question.windowClass = QVID("file-dialog");
    WidgetSafePtrT<QVWidget> self(this);
    // The path is captured by value, so a Yes concerns the file that was asked about, even if the
    // name field has changed since. Any other answer clears the flag and leaves the dialog open.
    question.callback = [self, path](QVID id, QVMessageDialog*) {
        auto* dialog = static_cast<QVFileDialog*>(self.get());
        if (!dialog) return;
        dialog->asking_ = false;
        if (id == QVID(MessageDialog::kYesId)) dialog->finish(platform::kDialogAccepted, {path});
    };
    asking_ = true;
    question.show(this, QVID("file_dialog_replace"));
}

void QVFileDialog::finish(int32_t result, std::vector<jx::ImmutableString> paths) {
    // The completion is moved out and cleared before it runs. The close below can lead to onDie,
    // which then finds nothing left to report.
    Completion done = std::move(done_);
    done_ = nullptr;
    if (done) done(result, paths);
    // onDie calls this method too, and a dialog that is already closing or dying must not be
    // closed again.
    if (!isClosing() && !(flags & kDying)) close();
}

// The browser's activation of a row, heard before the browser opens a
// folder: a double click on a file accepts it (kinds 0 and 2).
bool QVFileDialog::onBrowserClick(const WidgetEvent& e) {
    // Clicks are counted in pairs: counts 2 and 4 each end a double click, while 1 and 3 are
    // ignored.
    if (e.type != kEventClick || e.target != browser_ || e.count < 2 || e.count % 2 != 0) return false;
    if (options_.kind != 0 && options_.kind != 2) return false;
    const ItemNodeFileBrowser* node = browser_->fileSource().nodeOf(e.item);
    // Returning false for a folder leaves the event to the browser, which can then open it.
    if (!node || node->isFolder()) return false;
    // For a save, the clicked file lends its name to the field, so accept() goes on to ask about
    // replacing it. For kind 0 the file becomes the selection instead, which is where answer()
    // looks.
    if (options_.kind == 2) nameField_->setText(node->name);
    if (options_.kind == 0)
        browser_->selection.setCurrentItem(e.item, SelectActionReplace, SelectReason::Click, false);
    accept();
    return true;
}

bool QVFileDialog::onEvent(WidgetEvent& e) {
    // Handling the event may finish and destroy the dialog, so the button is updated afterwards
    // only if the window still exists and isn't closing. The listed events are those after which
    // the answer may differ.
    WidgetSafePtrT<QVWidget> alive(this);
    const bool handled = handleEvent(e);
    const uint32_t t = e.type;
    if (alive && !isClosing() &&
        (t == kEventChanged || t == kEventClick || t == kEventKeyUp || t == kEventKeyChar ||
         t == kEventMouseUp))
        updateAcceptButton();
    return handled;
}

bool QVFileDialog::handleEvent(WidgetEvent& e) {
    if (e.type == kEventClick && e.target == accept_) {
        accept();
        return true;
    }
    if (e.type == kEventClick && e.target == cancel_) {
        cancel();
        return true;
    }
    if (e.type == kEventChanged && e.target == typeChoice_) {
        chooseType(typeChoice_->getValue());
        return true;
    }
    // The shortcut goes through cancel(), so the completion hears of it just as it does from the
    // button.
    if (e.type == kEventShortcut && e.refId == QVID("close").value) {
        cancel();
        return true;
    }
    // A plain Enter is consumed even when there is nothing to accept; with a modifier held it goes
    // on to the window.
    if (e.type == kEventKeyDown && e.key == key::kEnter && e.modifiers == 0) {
        accept();
        return true;
    }
    return QVWindow::onEvent(e);
}

void QVFileDialog::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVWindow::layoutChildren(context, force, underTransform);
    // This catches changes of the answer that come without one of the events onEvent looks for.
    updateAcceptButton();
}

// If done_ is still set here, neither accepting nor cancelling has finished the dialog, so the
// caller is told of a cancel before the base class takes the window down.
void QVFileDialog::onDie() {
    // Closed by the title bar's button, by its window or by its owner.
    if (done_) finish(platform::kDialogCancelled, presetPaths(options_.kind));
    QVWindow::onDie();
}

} // namespace qv

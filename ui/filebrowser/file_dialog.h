#pragma once
// QVFileDialog: the framework's own open, save and folder dialog, shown
// where the desktop has no file chooser. A framework window over the
// owner's window with the path group (parent-folder button, path edit), a
// file browser in list mode, for saving a name field, a type choice made
// of the request's filters and the accept and cancel buttons. It answers
// like the desktop's chooser: one completion with the result code (1
// accepted, 2 cancelled) and the paths, the preset paths when cancelled.
// Saving onto an existing entry asks first. Its window carries the class
// "file-dialog" for the application's sheet. UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/immutable_string.h"
#include "base/slot.h"
#include "platform/file_dialog_request.h"
#include "ui/widgets/windows/window.h"

namespace qv {

class QVButton;
class QVComboBox;
class QVEditField;
class QVFileBrowser;
class QVFileBrowserPathEdit;

// The type choice's texts: "Name (*.a;*.b)" per filter ("Name" for a filter
// without patterns), then "All files (*.*)".
std::vector<std::string> fileTypeChoiceTexts(const std::vector<platform::FileDialogFilter>& filters);

class QVFileDialog : public QVWindow {
    QVOBJECT(QVFileDialog, QVWindow)

public:
    using Completion = std::function<void(int32_t result, const std::vector<jx::ImmutableString>& paths)>;

    // Builds the dialog over the owner widget's window and shows it; the
    // completion runs once. Null (and the completion not run) for a kind
    // that runs no dialog, without an owner or when the content cannot be
    // built. The request owner, when given, closes the dialog as it is
    // deleted.
    static QVFileDialog* open(QVWidget* over, const platform::FileDialogOptions& options,
                              FileDialogOwnerI* requestOwner, Completion done);

    QVFileDialog(const platform::FileDialogOptions& options, Completion done);
    ~QVFileDialog() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onDie() override;
    QVWidget* getEventParent() const override { return owner_.get(); }

    // What accepting would answer now: empty while the accept button is
    // disabled (for saving, the path before the overwrite question).
    std::vector<jx::ImmutableString> answer();
    // Accepts as the accept button does; false when nothing is answered yet.
    bool accept();
    void cancel();

    int32_t kind() const { return options_.kind; }
    QVFileBrowser* browser() const { return browser_; }
    QVFileBrowserPathEdit* pathEdit() const { return pathEdit_; }
    QVEditField* nameField() const { return nameField_; }
    QVComboBox* typeChoice() const { return typeChoice_; }
    QVButton* acceptButton() const { return accept_; }
    QVButton* cancelButton() const { return cancel_; }
    // The folder the browser lists.
    jx::ImmutableString currentFolder() const;

private:
    bool build(QVWidget* over, FileDialogOwnerI* requestOwner);
    bool handleEvent(WidgetEvent& event);
    bool onBrowserClick(const WidgetEvent& event);
    bool findParts();
    void setUpKind();
    void chooseType(int32_t entry);
    jx::ImmutableString startFolder() const;
    jx::ImmutableString saveTarget();
    void updateAcceptButton();
    void trackSelectionOrder();
    void tellNoFolder(const jx::ImmutableString& path);
    void askReplace(const jx::ImmutableString& path);
    void finish(int32_t result, std::vector<jx::ImmutableString> paths);
    bool isFileAt(jx::StringView path) const;
    bool isFolderAt(jx::StringView path) const;

    platform::FileDialogOptions options_;
    Completion done_;
    WidgetSafePtrT<QVWidget> owner_;
    FileDialogOwnerLink requestOwner_;
    QVFileBrowser* browser_ = nullptr;
    QVFileBrowserPathEdit* pathEdit_ = nullptr;
    QVEditField* nameField_ = nullptr;
    QVComboBox* typeChoice_ = nullptr;
    QVButton* accept_ = nullptr;
    QVButton* cancel_ = nullptr;
    std::vector<jx::ImmutableString> selectionOrder_;
    bool asking_ = false;
};

} // namespace qv

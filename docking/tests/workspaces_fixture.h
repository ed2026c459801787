/*
 * Runs a WindowWorkspaces dialog without a user. openDialog puts one over the root, and listed and
 * storedNames give the names in the dialog and in the manager in a form that can be compared.
 * Prompts are looked up among the root's children; answer types into the one found, delivers its
 * result and deletes it. File requests go to a presenter that scriptFiles installs, so it has to
 * be called before the click that makes the request.
 */
#pragma once
// The managed docking fixture with the classes the window layouts dialog
// is made of, a dialog opened over the root, the message dialogs it shows
// answered through their API and file dialogs answered by script.
#include <memory>
#include <string>
#include <vector>

#include "docking/tests/managed_dock_fixture.h"
#include "docking/window_workspaces.h"
#include "platform/file_dialog_request.h"
#include "ui/editors/editors_library.h"
#include "ui/lists/list_view.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/menus_library.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv::test {

class WorkspacesTest : public ManagedDockTest {
protected:
    // The registry serves the whole process, and a dialog made from text needs its widget classes
    // there before it is built.
    WorkspacesTest() {
        vm.platformWindowOption = false;
        WidgetFactoryRegistry& r = processWidgetFactories();
        registerTextWidgetClasses(r);
        registerEditFieldClass(r);
        registerListWidgets(r);
        registerMenuWidgets(r);
        registerValueEditorWidgets(r);
    }
    ~WorkspacesTest() override {
        closeMessages();
        // The presenter holds this fixture's address, so it must not stay installed once the
        // fixture is gone.
        setFileDialogPresenter(nullptr);
    }
    WindowWorkspaces* openDialog(WindowManager* m) {
        auto* d = new WindowWorkspaces(m);
        root()->insertChild(d, 0, nullptr, 0);
        d->setRect({20, 20, 700, 500});
        d->layoutWindowTree();
        return d;
    }
    // Sets saved from the live arrangement under the names.
    void saveSets(std::initializer_list<const char*> names) {
        for (const char* n : names) manager.saveCurrentWindowSetAs(jx::ImmutableString(n));
    }
    std::vector<std::string> listed(QVListView* list) {
        std::vector<std::string> out;
        StringItemSource& items = list->itemList;
        for (int32_t i = 0; i < items.childCount(items.rootIndex()); ++i)
            out.emplace_back(items.getItemString(items.childAt(i, items.rootIndex()), 0).sv());
        return out;
    }
    std::vector<std::string> storedNames() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < manager.windowSetCount(); ++i)
            out.emplace_back(manager.windowSetAt(i)->name().sv());
        return out;
    }

    // ---- message dialogs ----
    QVMessageDialog* message() {
        // Dying dialogs are passed over, so that one on its way out is not answered in place of a
        // live one.
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<QVMessageDialog>(w); d && !(d->flags & QVWidget::kDying))
                return d;
        return nullptr;
    }
    std::string part(const char* id) {
        QVMessageDialog* d = message();
        QVWidget* w = d ? d->getWidget(QVID(id)) : nullptr;
        return w ? std::string(w->getText().sv()) : "<none>";
    }
    std::string title() { return part("editfield_title_text"); }
    std::string text() { return part("editfield_message_text"); }
    std::string placeholder() {
        QVMessageDialog* d = message();
        auto* field = d ? jx::typedObjectCast<QVEditField>(d->getInputField()) : nullptr;
        return field ? std::string(field->getPlaceholder().sv()) : "<none>";
    }
    std::string input() {
        QVMessageDialog* d = message();
        return d ? std::string(d->getText().sv()) : "<none>";
    }
    // Answers the open message dialog (typing the text first when given)
    // and takes it away.
    void answer(const char* button, const char* typed = nullptr) {
        QVMessageDialog* d = message();
        ASSERT_NE(d, nullptr);
        // A null typed keeps the text as it is, while an empty string clears it.
        if (typed && d->getInputField()) d->getInputField()->setText(jx::ImmutableString(typed));
        // Removed first and deleted last: the result may open another prompt, as renaming to a
        // taken name does, and message() must then find the new one.
        root()->removeChild(d, 0);
        d->invokeResult(QVID(button));
        delete d;
    }
    // Calls no result, so a prompt dropped here is not answered. Removal from the root is what
    // lets the loop end.
    void closeMessages() {
        while (QVMessageDialog* d = message()) {
            root()->removeChild(d, 0);
            delete d;
        }
    }

    // ---- file dialogs: each request answered with the next scripted path,
    // an empty one cancelling ----
    void scriptFiles(std::vector<std::string> paths) {
        files_ = std::make_shared<std::vector<std::string>>(std::move(paths));
        setFileDialogPresenter([files = files_, this](FileDialogRequest& request) {
            // Recorded before the script is consulted, so a request beyond the scripted ones still
            // shows in fileKinds and is turned down with false.
            fileKinds.push_back(request.options().kind);
            if (files->empty()) return false;
            const std::string next = files->front();
            files->erase(files->begin());
            // Has to live until deliverResult returns, since the span only points at it.
            const jx::ImmutableString path(next);
            request.deliverResult(!next.empty(), next.empty()
                                                     ? std::span<const jx::ImmutableString>()
                                                     : std::span<const jx::ImmutableString>(&path, 1));
            return true;
        });
    }
    std::vector<int32_t> fileKinds;

private:
    std::shared_ptr<std::vector<std::string>> files_;
};

} // namespace qv::test

#pragma once
// Message dialogs: a MessageDialog describes the question (kind of button
// row, title, message, icon, optional text input) and shows it over an
// owner widget, either as the platform's message box or as a
// QVMessageDialog, a framework window built from embedded resource text and
// centred over the owner's root. The result callback runs exactly once:
// with the chosen button's id, or with 0 when the dialog or box was closed
// without an answer.
#include <cstdint>
#include <vector>

#include "base/function.h"
#include "base/immutable_string.h"
#include "base/slot.h"
#include "base/text_id.h"
#include "ui/widgets/windows/window.h"

namespace qv {

class QVMessageDialog;

// Puts a dialog window over its owner: in a platform window of its own
// over the owner's viewport when windows are platform windows, else centred
// in the root; the backdrop (may be null) goes below the dialog.
void placeDialogWindow(QVWindow* dialog, QVWidget* root, QVWidget* owner, QVWidget* backdrop);

class MessageDialog {
public:
    enum Kind : int32_t { kOk = 0, kOkCancel = 1, kYesNo = 2, kSaveDontSaveCancel = 3, kCustom = 4 };
    struct Button {
        QVID id;
        jx::ImmutableString text;
    };
    using ResultCallback = jx::Function<void(QVID, QVMessageDialog*)>;

    static constexpr const char* kOkId = "MessageDialog.ok";
    static constexpr const char* kCancelId = "MessageDialog.cancel";
    static constexpr const char* kYesId = "MessageDialog.yes";
    static constexpr const char* kNoId = "MessageDialog.no";
    static constexpr const char* kSaveId = "MessageDialog.save";
    static constexpr const char* kDontSaveId = "MessageDialog.nosave";

    MessageDialog(int32_t kind, QVID icon);

    // Nothing without an owner. The platform box when asked for and
    // possible (not custom buttons, no text input), else the framework
    // dialog; a platform that refuses at once gets the framework dialog.
    void show(QVWidget* owner, QVID dialogId);
    void showForWidget(QVWidget* owner) { show(owner, QVID()); }

    // The message box answer number of a button id (1..6, 0 for others) and back.
    static int32_t buttonNumber(QVID id);
    static QVID buttonId(int32_t number);
    // The platform box's button set of a dialog kind.
    static int32_t buttonSet(int32_t kind);

    int32_t kind;
    std::vector<Button> customButtons;
    QVID defaultButton;
    jx::ImmutableString title;
    jx::ImmutableString message;
    QVID icon;
    ResultCallback callback;
    jx::ImmutableString inputText;
    jx::ImmutableString inputPlaceholder;
    bool backdrop = false;
    bool messageStyling = false;
    bool textInput = false;
    bool tabNavigation = true;
    // A class the framework's window is given, for the sheet that styles
    // what shows it (none by default).
    QVID windowClass;
    int32_t native = 0;
    int32_t nativeIcon = 0;

private:
    // False when the platform refused at once.
    bool showNative(QVWidget* owner);
    void showFramework(QVWidget* owner, QVID dialogId);
};

class QVMessageDialog : public QVWindow {
    QVOBJECT(QVMessageDialog, QVWindow)

public:
    // The class of the default button (known only by this id).
    static constexpr QVID kDefaultButtonClass{0x61CAD524u};

    QVMessageDialog(QVWidget* owner, QVID id);
    ~QVMessageDialog() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onDie() override;
    QVWidget* getEventParent() const override { return owner_.get(); }
    bool animateShow() override;
    bool animateHide() override;
    // The input field's text, empty without one.
    jx::ImmutableString getText() const override;

    // Builds the content from a description and shows the dialog; false without an owner.
    bool build(const MessageDialog& description);
    void addButton(QVID id, const jx::ImmutableString& text);
    bool setDefaultButton(QVID id);
    // Takes the callback out and calls it once with (id, this).
    void invokeResult(QVID id);

    virtual void onWidgetRemoving(QVWidget* widget, uint8_t* veto);
    virtual void onOwnerGone(QVWidget* widget);

    QVWidget* getOwner() const { return owner_.get(); }
    QVWidget* getInputField() const { return input_; }
    QVID getDefaultButton() const { return defaultButton_; }
    QVWidget* getBackdrop() const { return backdrop_.get(); }
    QVWidget* buttonLayout() { return getWidget(QVID("button_layout")); }

private:
    bool forwardTitleBarPointer(WidgetEvent& e);
    void fillTexts(const MessageDialog& description);
    void addKindButtons(const MessageDialog& description);
    void place(QVWidget* root);
    void copyTexts();

    jx::Slot<QVWidget*, uint8_t*> dyingSlot_;
    jx::Slot<QVWidget*> deletedSlot_;
    int32_t settlePasses_ = 2;
    WidgetSafePtrT<QVWidget> backdrop_;
    WidgetSafePtrT<QVWidget> owner_;
    MessageDialog::ResultCallback callback_;
    QVWidget* input_ = nullptr;
    QVID defaultButton_;
    bool tabNavigation_ = true;
};

} // namespace qv

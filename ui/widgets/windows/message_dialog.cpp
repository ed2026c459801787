#include "ui/widgets/windows/message_dialog.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/animation_manager.h"
#include "base/process_services.h"
#include "base/string_table.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/text/edit_field.h"
#include "ui/text/text_select.h"
#include "ui/widgets/button.h"
#include "ui/widgets/small_widgets.h"

namespace qv {
namespace {

// The dialog's content; the placeholder button of "button_layout" is
// replaced by the buttons of the kind.
constexpr const char* kDialogText =
    "QVBoxLayout\n"
    "\tid main_layout\n\tcss-class padding large\n\taxis y\n\tdistribution available\n"
    "\tspacing 20\n\toverflow clip\n"
    "\tQVBoxLayout\n"
    "\t\tid content_layout\n\t\tcss-class content-layout\n\t\tdistribution gravity\n"
    "\t\tcross-axis-size available\n\t\tspacing 40\n"
    "\t\tQVIcon\n\t\t\tid icon\n\t\t\tgravity left top bottom\n\t\t\tvisibility gone\n"
    "\t\tQVBoxLayout\n"
    "\t\t\taxis y\n\t\t\tspacing 10\n"
    "\t\t\tQVBoxLayout\n"
    "\t\t\t\tid text_layout\n\t\t\t\taxis y\n\t\t\t\tvisibility visible\n\t\t\t\tspacing 5\n"
    "\t\t\t\tcross-axis-size gravity\n\t\t\t\tpadding 0 10 0 10\n"
    "\t\t\t\tQVEditField\n"
    "\t\t\t\t\tid editfield_title_text\n\t\t\t\t\tcss-class title-text\n"
    "\t\t\t\t\tgravity left right top\n\t\t\t\t\tmultiline true\n\t\t\t\t\treadonly 1\n"
    "\t\t\t\t\tignore-input 1\n\t\t\t\t\tadapt-to-content 1\n\t\t\t\t\twrap 1\n"
    "\t\t\t\t\tplaceholder Title\n\t\t\t\t\tvisibility visible\n\t\t\t\t\tfocusable 0\n"
    "\t\t\t\t\thide-scrollbar false\n"
    "\t\t\t\tQVEditField\n"
    "\t\t\t\t\tid editfield_message_text\n\t\t\t\t\tcss-class message-text\n"
    "\t\t\t\t\tgravity all\n\t\t\t\t\tmultiline 1\n\t\t\t\t\treadonly 1\n"
    "\t\t\t\t\tignore-input 1\n\t\t\t\t\tadapt-to-content 1\n\t\t\t\t\twrap 1\n"
    "\t\t\t\t\tplaceholder Message\n\t\t\t\t\tvisibility visible\n\t\t\t\t\tfocusable 0\n"
    "\t\t\tQVEditField\n"
    "\t\t\t\tid editfield_text_input\n\t\t\t\tgravity left right\n\t\t\t\tvisibility visible\n"
    "\t\t\t\tlp\n\t\t\t\t\tpref-width 300\n"
    "\tQVBoxLayout\n"
    "\t\tid button_layout\n\t\tcss-class button-layout\n\t\tdistribution preferred\n"
    "\t\tmain-axis-align end\n"
    "\t\tQVButton\n\t\t\ttext Button\n";

constexpr const char* kButtonIds[] = {MessageDialog::kOkId,   MessageDialog::kCancelId,
                                      MessageDialog::kYesId,  MessageDialog::kNoId,
                                      MessageDialog::kSaveId, MessageDialog::kDontSaveId};
constexpr const char* kButtonTexts[] = {"OK", "Cancel", "Yes", "No", "Save", "Don't Save"};

// The buttons of a kind as answer numbers, in the order shown.
std::vector<int32_t> kindButtons(int32_t kind) {
    switch (kind) {
    case MessageDialog::kOk:
        return {1};
    case MessageDialog::kOkCancel:
        return {1, 2};
    case MessageDialog::kYesNo:
        return {3, 4};
    case MessageDialog::kSaveDontSaveCancel:
        return {5, 6, 2};
    default:
        return {};
    }
}

QVEditFieldCustom* fieldOf(QVWidget* dialog, const char* id) {
    return jx::typedObjectCast<QVEditFieldCustom>(dialog->getWidget(QVID(id)));
}

bool animationsInstant() {
    AnimationManager* m = animationManagerIfAny();
    return !m || m->instantDepth() > 0;
}

} // namespace

// ---- MessageDialog ----

MessageDialog::MessageDialog(int32_t k, QVID i) : kind(k), icon(i) {}

int32_t MessageDialog::buttonNumber(QVID id) {
    for (int32_t n = 1; n <= 6; ++n)
        if (id == QVID(kButtonIds[n - 1])) return n;
    return 0;
}

QVID MessageDialog::buttonId(int32_t number) {
    return number >= 1 && number <= 6 ? QVID(kButtonIds[number - 1]) : QVID();
}

int32_t MessageDialog::buttonSet(int32_t k) {
    switch (k) {
    case kOkCancel:
        return 1;
    case kYesNo:
        return 2;
    case kSaveDontSaveCancel:
        return 4;
    default:
        return 0;
    }
}

void MessageDialog::show(QVWidget* owner, QVID dialogId) {
    if (!owner) return;
    if (native != 0 && kind != kCustom && !textInput && showNative(owner)) return;
    showFramework(owner, dialogId);
}

bool MessageDialog::showNative(QVWidget* owner) {
    WidgetContext* c = WidgetContext::current();
    if (!c) return false;
    platform::MessageBoxRequest request;
    request.kind = buttonSet(kind);
    request.icon = nativeIcon;
    request.title = std::string(title.sv());
    request.text = std::string(message.sv());
    request.defaultButton = buttonNumber(defaultButton);
    // The UI context answers 0 during the call when the platform cannot
    // show the box. The question is then asked by the framework dialog
    // instead (the caller is not told 0): dropping it would leave the user
    // unasked and the caller waiting for an answer that never comes.
    // Otherwise an answer of 0 (no button) calls nothing.
    auto showing = std::make_shared<uint8_t>(1);
    bool refused = false;
    ResultCallback result = callback;
    c->service().showMessageBox(owner, request, [showing, &refused, result](int32_t answer) {
        if (answer == 0) {
            if (*showing) refused = true;
            return;
        }
        if (result) result(buttonId(answer), nullptr);
    });
    *showing = 0;
    return !refused;
}

void MessageDialog::showFramework(QVWidget* owner, QVID dialogId) {
    owner->getRoot()->makeCreationScope();
    auto* dialog = new QVMessageDialog(owner, dialogId);
    if (!dialog->build(*this)) dialog->removeAndDelete();
}

// ---- QVMessageDialog ----

QVMessageDialog::QVMessageDialog(QVWidget* owner, QVID id) {
    dyingSlot_.setCallback(this, &QVMessageDialog::onWidgetRemoving);
    deletedSlot_.setCallback(this, &QVMessageDialog::onOwnerGone);
    if (WidgetContext* c = WidgetContext::current()) {
        c->widgetDying.connect(dyingSlot_);
        c->widgetDeleted.connect(deletedSlot_);
    }
    owner_.set(owner);
    flags &= ~kNoBackground;
    {
        InstantAnimationScope instant;
        setSettings(0x557);
    }
    setId(id);
}

QVMessageDialog::~QVMessageDialog() {
    dyingSlot_.disconnect();
    deletedSlot_.disconnect();
}

QVID QVMessageDialog::getCssTypeId(QVID& out) {
    out = QVID("QVMessageDialog");
    return out;
}

jx::ImmutableString& QVMessageDialog::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVMessageDialog");
    return out;
}

jx::ImmutableString QVMessageDialog::getText() const {
    return input_ ? input_->getText() : jx::ImmutableString();
}

bool QVMessageDialog::build(const MessageDialog& d) {
    QVWidget* owner = owner_.get();
    if (!owner) return false;
    UIContextNestingGuard nesting;
    loadResourceText(kDialogText);
    if (d.windowClass.value) addClass(d.windowClass);
    callback_ = d.callback;
    tabNavigation_ = d.tabNavigation;
    fillTexts(d);
    addKindButtons(d);
    if (!setDefaultButton(d.defaultButton))
        if (QVWidget* layout = buttonLayout(); layout && layout->firstChild())
            setDefaultButton(layout->firstChild()->id);
    if (d.backdrop) backdrop_.set(new QVBackdrop());
    place(owner->getRoot());
    activateWindowOf(this, 0, 0);
    if (input_) QVWidget::setFocusedWidget(input_, 0);
    return true;
}

void QVMessageDialog::fillTexts(const MessageDialog& d) {
    if (QVEditFieldCustom* f = fieldOf(this, "editfield_title_text")) {
        f->setText(d.title);
        f->setVisibility(d.title.empty() ? kGone : kVisible);
    }
    if (QVEditFieldCustom* f = fieldOf(this, "editfield_message_text")) {
        f->setStyling(d.messageStyling);
        f->setText(d.message);
        f->setVisibility(d.message.empty() ? kGone : kVisible);
    }
    if (QVWidget* i = getWidget(QVID("icon"))) {
        if (d.icon.value) i->addClass(d.icon);
        i->setVisibility(d.icon.value ? kVisible : kGone);
    }
    QVEditFieldCustom* input = fieldOf(this, "editfield_text_input");
    if (!input) return;
    if (!d.textInput) {
        input->setVisibility(kGone);
        return;
    }
    input->setPlaceholder(d.inputPlaceholder);
    input->setText(d.inputText);
    input->setFocusSelectAll(true);
    input->setVisibility(kVisible);
    input_ = input;
}

void QVMessageDialog::addKindButtons(const MessageDialog& d) {
    QVWidget* layout = buttonLayout();
    if (!layout) return;
    while (QVWidget* child = layout->firstChild()) child->removeAndDelete();
    if (d.kind == MessageDialog::kCustom) {
        for (const MessageDialog::Button& b : d.customButtons) addButton(b.id, b.text);
        return;
    }
    for (int32_t n : kindButtons(d.kind))
        addButton(MessageDialog::buttonId(n), jx::ImmutableString::fromStaticCString(kButtonTexts[n - 1]));
}

void QVMessageDialog::addButton(QVID id, const jx::ImmutableString& text) {
    QVWidget* layout = buttonLayout();
    if (!layout) return;
    auto* button = new QVButton();
    button->setId(id);
    button->setText(processStringTable().getStringOr(id, text));
    button->addClass(QVID("dialog-btn"));
    layout->insertChild(button, 0, nullptr, 0);
}

bool QVMessageDialog::setDefaultButton(QVID id) {
    if (!id.value) return false;
    QVWidget* button = getWidget(id);
    if (!button) return false;
    if (QVWidget* previous = defaultButton_.value ? getWidget(defaultButton_) : nullptr)
        previous->removeClass(kDefaultButtonClass);
    button->addClass(kDefaultButtonClass);
    defaultButton_ = id;
    QVWidget::setFocusedWidget(button, 0);
    return true;
}

void QVMessageDialog::place(QVWidget* root) {
    placeDialogWindow(this, root, owner_.get(), backdrop_.get());
}

void placeDialogWindow(QVWindow* dialog, QVWidget* root, QVWidget* owner, QVWidget* backdrop) {
    ViewportManager* vm = WidgetContext::current() ? WidgetContext::current()->viewports : nullptr;
    if (vm && vm->isPlatformWindowed()) {
        InstantAnimationScope instant;
        root->insertChild(dialog, 0, nullptr, 0);
        dialog->resizeToMode(0);
        const jx::Rect r = dialog->getRect(), rr = root->getRect();
        dialog->setRectInMargins({std::max(0, (rr.width - r.width) / 2),
                                  std::max(0, (rr.height - r.height) / 2), r.width, r.height});
        Viewport* over = vm->getViewportOfWidget(owner);
        if (!over) over = vm->getActiveViewport();
        const jx::Rect placed = dialog->getRect();
        vm->createViewportForWindow(dialog, 129, over, &placed);
        if (backdrop) root->insertChild(backdrop, 0, nullptr, 0);
        return;
    }
    if (backdrop) root->insertChild(backdrop, 0, nullptr, 0);
    {
        // Its showing starts once it is placed: begun at the insertion, it
        // would move the dialog from where it stood before (the top left).
        InstantAnimationScope instant;
        root->insertChild(dialog, 0, nullptr, 0);
    }
    jx::Rect r = dialog->getSizedRect(0);
    const jx::Rect rr = root->getRect();
    // Centred on the window its owner stands in (a dialog asking a
    // question), within the root; on the root without one.
    jx::Rect over{0, 0, rr.width, rr.height};
    QVWidget* top = owner;
    while (top && top->parent && top->parent != root) top = top->parent;
    if (top && top != dialog && top->parent == root) over = top->getRect();
    r.x = std::clamp(over.x + (over.width - r.width) / 2, 0, std::max(0, rr.width - r.width));
    r.y = std::clamp(over.y + (over.height - r.height) / 2, 0, std::max(0, rr.height - r.height));
    if (rr.width > 0 && rr.height > 0 && r.width > 0 && r.height > 0) {
        r.width = std::min(r.width, rr.width - r.x);
        r.height = std::min(r.height, rr.height - r.y);
    }
    dialog->setRectInMargins(r);
    dialog->animateShow();
}

void QVMessageDialog::invokeResult(QVID id) {
    MessageDialog::ResultCallback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) callback(id, this);
}

void QVMessageDialog::copyTexts() {
    std::string text;
    for (const char* id : {"editfield_title_text", "editfield_message_text"}) {
        QVEditFieldCustom* f = fieldOf(this, id);
        if (!f || f->getVisibility() != kVisible) continue;
        if (!text.empty()) text += "\n";
        text += f->getText().sv();
    }
    copyTextToClipboard(jx::StringView(text));
}

// A dialog in a platform window of its own hands pointer events over its
// title bar to its parent while a widget holds the capture, so a drag that
// began there goes on.
bool QVMessageDialog::forwardTitleBarPointer(WidgetEvent& e) {
    if (e.type < kEventMouseDown || e.type > kEventMouseMove) return false;
    QVWidget* to = parent;
    if (!(settings & 0x800) || !to || !getCapturedWidget()) return false;
    if (!(mover.computeStyleState(0) & 0x8000u)) return false;
    WidgetEvent copy = e;
    invokeEvent(to, copy);
    return true;
}

bool QVMessageDialog::onEvent(WidgetEvent& e) {
    if (e.type == kEventClick && e.target != this && jx::typedObjectCast<QVButton>(e.target)) {
        WidgetSafePtrT<QVWidget> alive(this);
        const QVID id = e.target->id;
        invokeResult(id);
        if (!alive) return true;
        if (owner_) {
            WidgetEvent click(kEventClick);
            click.refId = id.value;
            invokeEvent(this, click);
        }
        if (alive) close();
        return true;
    }
    if (e.type == kEventShortcut && e.refId == QVID("close").value) {
        WidgetEvent click(kEventClick);
        invokeEvent(&closeButton, click);
        return true;
    }
    if (e.type == kEventShortcut && e.refId == QVID("copy").value) {
        copyTexts();
        return true;
    }
    // A target that clicks on Enter itself (a focused button) answers for
    // itself; any other Enter presses the default button.
    if (e.type == kEventKeyDown && e.key == key::kEnter && e.modifiers == 0 && defaultButton_.value &&
        !(e.target && (e.target->flags & kClickOnCommitKey))) {
        if (QVWidget* b = getWidget(defaultButton_)) {
            WidgetEvent click(kEventClick);
            invokeEvent(b, click);
            return true;
        }
    }
    if (forwardTitleBarPointer(e)) return true;
    if (QVWindow::onEvent(e)) return true;
    if (tabNavigation_ && e.type >= 12 && e.type <= 15) {
        e.tryFocusNavigation();
        return true;
    }
    return false;
}

void QVMessageDialog::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVWindow::layoutChildren(context, force, underTransform);
    // One settle pass a layout: the dialog keeps growing to its preferred
    // size while its content settles over the first frames, never shrinks.
    if (settlePasses_ <= 0) return;
    const jx::Rect want = getSizedRect(0), now = getOuterRect();
    if (now.width >= want.width && now.height >= want.height) {
        --settlePasses_;
        return;
    }
    settlePasses_ = 2;
    const int32_t w = std::max(now.width, want.width), h = std::max(now.height, want.height);
    const jx::Rect grown{now.x - (w - now.width) / 2, now.y - (h - now.height) / 2, w, h};
    // A dialog that shares its window's viewport (a plug-in's editor has
    // no platform windows of its own) grows in place.
    ViewportManager* vm = WidgetContext::current()->viewports;
    if (Viewport* v = getViewport(); v && vm && vm->isPlatformWindowed()) {
        // In a platform window of its own the window grows about its centre
        // on the screen (in the viewport's unscaled units).
        const WidgetPoint shift = v->unscalePoint({grown.x - now.x, grown.y - now.y});
        const WidgetPoint size = v->unscalePoint({w, h});
        vm->movePlatformWindow(v, {v->x + shift.x, v->y + shift.y}, {size.x, size.y});
    } else {
        setRectInMargins(grown);
    }
    QVWindow::layoutChildren(context, force, underTransform);
}

void QVMessageDialog::onDie() {
    invokeResult(QVID());
    if (QVWidget* b = backdrop_.get()) b->removeAndDelete();
    backdrop_.set(nullptr);
    QVWindow::onDie();
}

void QVMessageDialog::onWidgetRemoving(QVWidget* widget, uint8_t*) {
    if (isClosing() || isDyingInTree(this)) return;
    QVWidget* owner = owner_.get();
    if (!owner || widget == owner || isAncestorOf(widget, owner)) close();
}

void QVMessageDialog::onOwnerGone(QVWidget*) {
    if (!owner_ && !isClosing() && !isDyingInTree(this)) close();
}

bool QVMessageDialog::animateShow() {
    AnimationManager* m = animationManagerIfAny();
    if (animationsInstant() || (settings & kHostedByRoot)) return false;
    m->startAnimation(new WidgetAnimationOpacity(this, 0.001f, 1.0f, false), int32_t(jx::Easing::SmoothStep),
                      0.2);
    const jx::Rect to = getRect();
    m->startAnimation(new WidgetAnimationRect(this, {to.x, to.y - 50, to.width, to.height}, to),
                      int32_t(jx::Easing::EaseOutCubic), 0.2);
    return true;
}

bool QVMessageDialog::animateHide() {
    AnimationManager* m = animationManagerIfAny();
    if (animationsInstant() || (settings & kHostedByRoot)) return false;
    m->startAnimation(new WidgetAnimationOpacity(this, opacity, 0.001f, true),
                      int32_t(jx::Easing::SmoothStep), 0.2);
    const jx::Rect from = getRect();
    m->startAnimation(new WidgetAnimationRect(this, from, {from.x, from.y + 40, from.width, from.height}),
                      int32_t(jx::Easing::SmoothStep), 0.2);
    return true;
}

} // namespace qv

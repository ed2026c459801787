#pragma once
// The edit field tests: DejaVu Sans at 16 pixels, a message queue of the
// test's own and a field of 200 x 24 inside a root widget; and resource
// text read into edit fields in a UI context. A field has the scroll bars
// of the libraries the test installs (installWidgetTypes): the text library
// alone gives none, the standard widgets' tests install theirs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/message_queue.h"
#include "base/wake_up.h"
#include "label_test_support.h"
#include "testing/ui_env/test_ui_context.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"

namespace qv::test {

class EditFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        scope.context.frameDeltaSource = &frame;
        previousQueue = currentMessageQueue();
        setCurrentMessageQueue(&queue);
        installWidgetTypes();
        root.setRect({0, 0, 400, 300});
        field = make(200, 24);
        field->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventEdit) edits.push_back(e.refId);
                if (e.type == kEventChanged && e.target == field) ++changes;
                return false;
            },
            this);
    }
    void TearDown() override {
        root.deleteAllChildren();
        setCurrentMessageQueue(previousQueue);
    }
    // The install functions of the libraries above the text library whose
    // parts the fields take (their scroll bars).
    virtual void installWidgetTypes() {}
    QVEditFieldCustom* make(int32_t width, int32_t height) {
        auto* f = new QVEditFieldCustom();
        root.insertChild(f, 0, nullptr, 0);
        f->setRect({0, 0, width, height});
        return f;
    }
    static WidgetEvent keyDown(int32_t key, int32_t modifiers = 0, int32_t character = 0) {
        WidgetEvent e(kEventKeyDown);
        e.key = key, e.modifiers = modifiers, e.character = character;
        return e;
    }
    static WidgetEvent shortcut(const char* command) {
        WidgetEvent e(kEventShortcut);
        e.refId = QVID(command).value;
        return e;
    }
    bool send(QVWidget* target, WidgetEvent e) { return QVWidget::invokeEvent(target, e); }
    bool send(WidgetEvent e) { return QVWidget::invokeEvent(field, e); }
    void type(const char* text) {
        for (const char* p = text; *p; ++p) {
            WidgetEvent e(kEventKeyChar);
            e.codePoint = uint8_t(*p);
            send(e);
        }
    }
    std::string text() const { return std::string(field->getText().sv()); }
    int32_t countEdits(const char* id) const {
        int32_t n = 0;
        for (uint32_t e : edits) n += e == QVID(id).value;
        return n;
    }

    LabelFonts fonts;
    ScopedWidgetContext scope;
    double frame = 1.0 / 60.0;
    MessageQueue queue;
    MessageQueue* previousQueue = nullptr;
    QVWidget root;
    QVEditFieldCustom* field = nullptr;
    std::vector<uint32_t> edits;
    int32_t changes = 0;
};

// Resource text read into edit fields in a UI context, with the types of
// the widget core and the text library in the process's registry.
class EditFieldReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerWidgetFactories(processWidgetFactories());
        registerTextWidgetClasses(processWidgetFactories());
        installWidgetTypes();
        context.emplace();
        root.setRect({0, 0, 300, 200});
    }
    void TearDown() override {
        root.deleteAllChildren();
        context.reset();
    }
    // As EditFieldTest's: the installs of the libraries above.
    virtual void installWidgetTypes() {}
    QVEditField* read(const std::string& attributes) {
        root.deleteAllChildren();
        EXPECT_TRUE(widgetsReader().loadResourceText(&root, "QVEditField\n" + attributes));
        auto* f = static_cast<QVEditField*>(root.firstChild());
        EXPECT_TRUE(f && f->isOfTypeId(QVEditField::staticTypeId()));
        return f;
    }
    // Made after the installs, as a UI context of the process is.
    std::optional<kmo_test::TestUIContext> context;
    QVWidget root;
};

} // namespace qv::test

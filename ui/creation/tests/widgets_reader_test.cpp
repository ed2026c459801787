#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_env.h"
#include "base/ui_context.h"
#include "ui/core/base_window.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"

namespace qv {
namespace {

struct Collect : jx::LogSink {
    Collect() : jx::LogSink(jx::kLogTrace) {}
    void write(const jx::LogRecord& r) override {
        texts.emplace_back(r.text.sv());
        levels.push_back(r.level);
    }
    std::vector<std::string> texts;
    std::vector<jx::LogLevel> levels;
};

std::vector<std::string>* gTrace = nullptr;

// Notes its hooks and events in the shared trace.
class TraceWidget : public QVWidget {
    QVOBJECT(TraceWidget, QVWidget)

public:
    void onInflate(const ResourceNode* info) override {
        QVWidget::onInflate(info);
        trace("inflate:" + std::string(info->node->nameView().sv()) + (parent ? ":has-parent" : ""));
    }
    void onInflated(const ResourceNode*) override { trace("inflated:" + std::to_string(childCount())); }
    void onChildAdded(QVWidget* child, InvokeInfo info) override {
        trace("child");
        QVWidget::onChildAdded(child, info);
    }
    bool onEvent(WidgetEvent& e) override {
        if (e.type == kEventChanged) trace("changed");
        return false;
    }
    void setValue(int32_t v) override { value = v; }
    int32_t getValue() const override { return value; }
    int32_t value = 0;

private:
    void trace(const std::string& s) {
        if (gTrace) gTrace->push_back(s);
    }
};

class WidgetsReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessEnv& env = ProcessEnv::instance();
        registerWidgetFactories(env.widgetFactories());
        if (!env.widgetFactories().findFactory("TraceWidget"))
            env.widgetFactories().registerClass<TraceWidget>("TraceWidget", 4);
        if (!env.widgetFactories().findFactory("QVBaseWindow"))
            env.widgetFactories().registerClass<QVBaseWindow>("QVBaseWindow", 0);
        context = env.allocateUIContextSlot();
        setCurrentUIContext(context);
        context->logger().addSink(&log, false);
        gTrace = &trace;
        root.setRect({0, 0, 200, 100});
    }
    void TearDown() override {
        gTrace = nullptr;
        root.deleteAllChildren();
        context->logger().removeSink(&log);
        ProcessEnv::instance().releaseUIContext(context);
    }
    QVWidget* load(const std::string& text) {
        EXPECT_TRUE(widgetsReader().loadResourceText(&root, text));
        return root.firstChild();
    }

    ScopedWidgetContext scoped;
    UIContext* context = nullptr;
    Collect log;
    std::vector<std::string> trace;
    QVWidget root;
};

TEST_F(WidgetsReaderTest, CreateRunsTheStepsInOrder) {
    std::unique_ptr<QVNode> node(QVNode::create("doc"));
    ASSERT_TRUE(node->readData("TraceWidget\n\tTraceWidget\n\tnot-a-widget 3\n"));
    CreationObserver observer = [&](QVWidget* w, QVNode*) { trace.push_back("observed:" + std::to_string(w->childCount())); };
    QVWidget* w = widgetsReader().createWidget(&root, node->firstChild(), &observer);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parent, &root);
    EXPECT_EQ(w->childCount(), 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"inflate:TraceWidget:has-parent", "child",
                                               "inflate:TraceWidget:has-parent", "inflated:0", "observed:0", "inflated:1", "observed:1"}));
    EXPECT_FALSE(w->flags & QVWidget::kWidgetEventBarrier); // the batch flag is back
}

TEST_F(WidgetsReaderTest, UnknownNamesAreSkippedSilently) {
    load("QVWidgt\nQVBoxLayout\n\tQVWidget\n");
    ASSERT_EQ(root.childCount(), 1);
    EXPECT_NE(jx::typedObjectCast<QVBoxLayout>(root.firstChild()), nullptr);
    EXPECT_EQ(root.firstChild()->childCount(), 1);
    EXPECT_TRUE(log.texts.empty());
}

TEST_F(WidgetsReaderTest, IdWithoutValueWarns) {
    QVWidget* w = load("QVWidget\n\tid\n\tgroup-id 7\nQVWidget\n\tid: \"name\"\nQVWidget\n\tid 0\n");
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "`id` in a resource carries no value. A bare word after a colon is a child, not a "
                            "value: write `id name` or `id: \"name\"`.");
    EXPECT_EQ(log.levels[0], 4);
    EXPECT_EQ(w->id, QVID());
    EXPECT_EQ(w->groupId, QVID(7u));
    EXPECT_EQ(w->nextSibling()->id, QVID("name"));
    EXPECT_EQ(w->nextSibling()->nextSibling()->id, QVID());
}

TEST_F(WidgetsReaderTest, WindowIsCentredAndClipped) {
    root.setRect({0, 0, 800, 600});
    auto* window = new QVBaseWindow;
    root.insertChild(window, 0, nullptr, 0);
    EXPECT_TRUE(widgetsReader().loadResourceText(window, "WindowInfo\n\tsize 200, 100\n"));
    EXPECT_EQ(window->getRect(), (jx::Rect{300, 250, 200, 100}));
    EXPECT_TRUE(widgetsReader().loadResourceText(window, "WindowInfo\n\tsize 200, 100\n\tposition -20, 10\n"));
    EXPECT_EQ(window->getRect(), (jx::Rect{0, 10, 200, 100}));
    EXPECT_TRUE(widgetsReader().loadResourceText(window, "WindowInfo\n\tsize 1000, 100\n"));
    EXPECT_EQ(window->getRect(), (jx::Rect{0, 250, 800, 100}));
}

TEST_F(WidgetsReaderTest, BaseAttributes) {
    QVWidget* w = load("TraceWidget\n"
                       "\tfocusable 1\n"
                       "\tvalue 12\n"
                       "\tgravity left right\n"
                       "\tstate not-disabled\n"
                       "\tpadding 1, 2, 3, 4\n"
                       "\tlp\n\t\twidth 100\n\t\tmin-width 50\n"
                       "\trender-transform\n\t\trotate 90\n\t\ttranslate 3, 4\n"
                       "\tfont\n\t\tbold 1\n"
                       "\tconnection\n\t\tname level\n"
                       "\trect 10, 0, 20, 30\n");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->flags & QVWidget::kFocusable);
    EXPECT_EQ(w->getValue(), 12);
    EXPECT_EQ(w->getGravity(), QVWidget::kGravityLeft | QVWidget::kGravityRight);
    EXPECT_FALSE(w->widgetState & QVWidget::kStateDisabled);
    // left, top, right, bottom
    EXPECT_EQ(w->padding[0], 4);
    EXPECT_EQ(w->padding[1], 1);
    EXPECT_EQ(w->padding[2], 2);
    EXPECT_EQ(w->padding[3], 3);
    ASSERT_NE(w->getLayoutParams(), nullptr);
    EXPECT_EQ(w->getLayoutParams()->minWidth, 50);
    EXPECT_EQ(w->getLayoutParams()->prefWidth, 100);
    EXPECT_EQ(w->getLayoutParams()->maxWidth, 100);
    ASSERT_NE(w->getRenderTransform(), nullptr);
    EXPECT_EQ(w->getRenderTransform()->rotation, 90.0f);
    EXPECT_EQ(w->getRenderTransform()->translateX, 3.0f);
    EXPECT_EQ(w->fontDescription.weightCode(), 8u);
    EXPECT_EQ(w->fontDescription.sizeQuarters(), 0u);
    EXPECT_EQ(w->fontDescription.familyId, jx::FontDescription::kFamilyUnset);
    EXPECT_EQ(w->getConnectionName(), QVID("level"));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "changed"), 1);
    EXPECT_EQ(w->getRect().x, 10);
    EXPECT_EQ(w->getRect().width, 170);
}

TEST_F(WidgetsReaderTest, StateMatchesWholeWordsAndZPlacesAtBack) {
    QVWidget* back = load("QVWidget\n\tstate focused disabled\nQVWidget\n\tz back\n\tpadding 5\n");
    ASSERT_EQ(root.childCount(), 2);
    EXPECT_EQ(back->padding[0], 5);
    EXPECT_EQ(back->padding[3], 5);
    EXPECT_TRUE(root.lastChild()->widgetState & QVWidget::kStateDisabled);
}

TEST_F(WidgetsReaderTest, GoldenPanel) {
    load("QVBoxLayout\n"
         "\tid panel\n"
         "\taxis y\n"
         "\tQVBoxLayout\n\t\tid row\n\t\tQVWidget\n\t\t\tid a\n\t\tQVWidget\n\t\t\tid b\n"
         "\tQVWidget\n\t\tid footer\n\t\tvisibility gone\n");
    std::string out;
    std::function<void(QVWidget*, int)> dump = [&](QVWidget* w, int depth) {
        out += std::string(size_t(depth), ' ') + w->getClassName() + "#" + std::to_string(w->id.value) + "\n";
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) dump(c, depth + 1);
    };
    dump(root.firstChild(), 0);
    const std::string expected = std::string("QVBoxLayout#") + std::to_string(QVID("panel").value) + "\n" +
                                 " QVBoxLayout#" + std::to_string(QVID("row").value) + "\n" + "  QVWidget#" +
                                 std::to_string(QVID("a").value) + "\n" + "  QVWidget#" +
                                 std::to_string(QVID("b").value) + "\n" + " QVWidget#" +
                                 std::to_string(QVID("footer").value) + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(root.firstChild()->getAxis(), 1);
    EXPECT_EQ(root.firstChild()->lastChild()->getVisibility(), QVWidget::kGone);
}

} // namespace
} // namespace qv

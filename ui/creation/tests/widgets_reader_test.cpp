/*
 * Loads resource texts into a widget tree and checks which widgets appear, where they are placed
 * and what state they end up with. The fixture supplies a widget context, a log collector and a
 * root of 200 by 100, on which the expected rectangles depend. Small widget classes record what
 * the reader calls: one writes its hooks to a shared trace, another keeps the values passed to its
 * setters. Some tests create widgets from text, while others read attributes over an existing
 * widget to show what an absent key leaves alone. Factories live in a process-wide registry, so
 * they outlast a single test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/process_env/least_process_env.h"
#include "ui/core/base_window.h"
#include "ui/core/box_layout.h"
#include "ui/core/tests/input_fixture.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/class_tables.h"
#include "ui/properties/property_view.h"
#include "ui/properties/widget_properties.h"

namespace qv {
namespace {

// Keeps text and level of each record at the same index of two vectors, so texts[1] belongs to
// levels[1].
struct Collect : jx::LogSink {
    Collect() : jx::LogSink(jx::kLogTrace) {}
    void write(const jx::LogRecord& r) override {
        texts.emplace_back(r.text.sv());
        levels.push_back(r.level);
    }
    std::vector<std::string> texts;
    std::vector<jx::LogLevel> levels;
};

// Points to the running test's trace, and is null outside of it, so widgets destroyed during
// tear-down write nothing.
std::vector<std::string>* gTrace = nullptr;

// Notes its hooks and events in the shared trace.
class TraceWidget : public QVWidget {
    QVOBJECT(TraceWidget, QVWidget)

public:
    // The suffix records whether the widget had already been inserted into its parent when the
    // attributes were read.
    void onInflate(const ResourceNode* info) override {
        QVWidget::onInflate(info);
        trace("inflate:" + std::string(info->node->nameView().sv()) + (parent ? ":has-parent" : ""));
    }
    // The child count in the entry shows whether the children were created before this hook ran.
    void onInflated(const ResourceNode*) override { trace("inflated:" + std::to_string(childCount())); }
    void onChildAdded(QVWidget* child, InvokeInfo info) override {
        trace("child");
        QVWidget::onChildAdded(child, info);
    }
    // Notes change events and reports every event as not handled.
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

// Keeps what the base class ignores; its value type is double.
class ProbeWidget : public QVWidget {
    QVOBJECT(ProbeWidget, QVWidget)

public:
    void setValue(int32_t v) override { value = v; }
    int32_t getValue() const override { return value; }
    void setValueDouble(double v) override { valueDouble = v; }
    double getValueDouble() const override { return valueDouble; }
    // The counter tells a setter that was not called from one called with an empty text.
    void setText(const jx::ImmutableString& t) override {
        text = t;
        ++textSets;
    }
    jx::ImmutableString getText() const override { return text; }
    // Counted for the same reason: an unknown alignment word still arrives here, with the value 0.
    void setTextAlign(int32_t a) override {
        align = a;
        ++alignSets;
    }
    int32_t getTextAlign() const override { return align; }
    void setAxis(int32_t a) override { axis = a; }
    int32_t getAxis() const override { return axis; }
    // This answer decides which setter the reader uses: "value 2.5" arrives in setValueDouble and
    // the integer value stays 0.
    uint32_t getValueType(QVID) const override { return jx::kVariantDouble; }
    int32_t value = 0;
    double valueDouble = 0;
    jx::ImmutableString text;
    int32_t align = 0, axis = 0, textSets = 0, alignSets = 0;
};

// A container whose children live in an inner widget.
class Framed : public QVWidget {
public:
    // The inner widget is inserted into the frame itself, while getContentRoot sends widgets from
    // resource text to the inner one.
    Framed() : inner(new QVWidget()) { insertChild(inner, 0, nullptr, 0); }
    QVWidget* getContentRoot() override { return inner; }
    QVWidget* inner;
};

// The root is declared last and therefore destroyed first, while the context, the log and the
// process environment still exist.
class WidgetsReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As at start-up: widget creation (with the class tables) before
        // the registrations.
        installWidgetCreation();
        // The registry is shared by all tests of the process, so each test class is registered
        // just when its name is not there yet.
        WidgetFactoryRegistry& factories = processWidgetFactories();
        registerWidgetFactories(factories);
        if (!factories.findFactory("TraceWidget")) factories.registerClass<TraceWidget>("TraceWidget", 4);
        if (!factories.findFactory("ProbeWidget")) factories.registerClass<ProbeWidget>("ProbeWidget", 2);
        if (!factories.findFactory("QVBaseWindow")) factories.registerClass<QVBaseWindow>("QVBaseWindow", 0);
        env.logger().addSink(&log, false);
        gTrace = &trace;
        // Gravity and rectangle tests calculate with this size, for example 200 - 10 - 20 = 170
        // for a stretched width.
        root.setRect({0, 0, 200, 100});
    }
    // Tracing stops before the widgets go, and the sink is taken out before the log it points to
    // is destroyed.
    void TearDown() override {
        gTrace = nullptr;
        root.deleteAllChildren();
        env.logger().removeSink(&log);
    }
    // Returns the root's first child, which is the new widget if the root was empty or the widget
    // was placed at the back. A failed load is reported but does not end the test, since an ASSERT
    // cannot be used in a function that returns a value.
    QVWidget* load(const std::string& text) {
        EXPECT_TRUE(widgetsReader().loadResourceText(&root, text));
        return root.firstChild();
    }
    // A fresh ProbeWidget read from its attribute lines.
    ProbeWidget* probe(const std::string& attributes) {
        // Emptying the root first makes the new widget its first child. It also deletes the
        // previous probe, so pointers from an earlier call become invalid.
        root.deleteAllChildren();
        return jx::typedObjectCast<ProbeWidget>(load("ProbeWidget\n" + attributes));
    }
    // The base attributes read into an existing widget already in the tree.
    void inflate(QVWidget& w, const std::string& attributes) {
        // The text is parsed as a widget node, but no widget is created: its attributes are
        // applied to the one passed in.
        std::unique_ptr<QVNode> doc(QVNode::create(""));
        // A failed ASSERT leaves this helper, not the calling test, which then goes on with the
        // widget unchanged.
        ASSERT_TRUE(doc->readData("QVWidget\n" + attributes, QVNode::kReadStrict));
        InflateInfo info;
        info.target = &root;
        info.node = doc->firstChild();
        info.logger = &env.logger();
        inflateBaseAttributes(w, info);
    }

    kmo_test::LeastProcessEnv env;
    ScopedWidgetContext scoped;
    Collect log;
    std::vector<std::string> trace;
    QVWidget root;
};

// Calls createWidget directly rather than loading text, because the observer is passed there.
TEST_F(WidgetsReaderTest, CreateRunsTheStepsInOrder) {
    std::unique_ptr<QVNode> node(QVNode::create("doc"));
    ASSERT_TRUE(node->readData("TraceWidget\n\tTraceWidget\n\tnot-a-widget 3\n"));
    CreationObserver observer = [&](QVWidget* w, QVNode*) {
        trace.push_back("observed:" + std::to_string(w->childCount()));
    };
    QVWidget* w = widgetsReader().createWidget(&root, node->firstChild(), &observer);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parent, &root);
    EXPECT_EQ(w->childCount(), 1);
    // The outer widget reads its attributes, then takes the child, and the child runs through all
    // its steps before the outer one is finished. The entry "inflated:1" also shows that
    // "not-a-widget" produced no child.
    EXPECT_EQ(trace, (std::vector<std::string>{"inflate:TraceWidget:has-parent", "child",
                                               "inflate:TraceWidget:has-parent", "inflated:0", "observed:0",
                                               "inflated:1", "observed:1"}));
    EXPECT_FALSE(w->flags & QVWidget::kWidgetEventBarrier); // the batch flag is back
}

TEST_F(WidgetsReaderTest, UnknownNamesAreSkippedSilently) {
    // The first name is misspelled on purpose; its sibling and that sibling's child must still be
    // created.
    load("QVWidgt\nQVBoxLayout\n\tQVWidget\n");
    ASSERT_EQ(root.childCount(), 1);
    EXPECT_NE(jx::typedObjectCast<QVBoxLayout>(root.firstChild()), nullptr);
    EXPECT_EQ(root.firstChild()->childCount(), 1);
    // The collector is built with the trace level, and even there nothing was reported.
    EXPECT_TRUE(log.texts.empty());
}

TEST_F(WidgetsReaderTest, IdWithoutValueWarns) {
    // Three widgets but one warning: a bare "id" warns, while a quoted name and the number 0 are
    // both values.
    QVWidget* w = load("QVWidget\n\tid\n\tgroup-id 7\nQVWidget\n\tid: \"name\"\nQVWidget\n\tid 0\n");
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0],
              "`id` in a resource carries no value. A bare word after a colon is a child, not a "
              "value: write `id name` or `id: \"name\"`.");
    EXPECT_EQ(log.levels[0], 4);
    EXPECT_EQ(w->id, QVID());
    EXPECT_EQ(w->groupId, QVID(7u));
    EXPECT_EQ(w->nextSibling()->id, QVID("name"));
    // The value 0 gives the same id as having none.
    EXPECT_EQ(w->nextSibling()->nextSibling()->id, QVID());
}

TEST_F(WidgetsReaderTest, WindowIsCentredAndClipped) {
    root.setRect({0, 0, 800, 600});
    auto* window = new QVBaseWindow;
    root.insertChild(window, 0, nullptr, 0);
    EXPECT_TRUE(widgetsReader().loadResourceText(window, "WindowInfo\n\tsize 200, 100\n"));
    // Without a position the window is centred: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    EXPECT_EQ(window->getRect(), (jx::Rect{300, 250, 200, 100}));
    EXPECT_TRUE(
        widgetsReader().loadResourceText(window, "WindowInfo\n\tsize 200, 100\n\tposition -20, 10\n"));
    // The negative x is moved to the root's edge, and the y of 10 already fits.
    EXPECT_EQ(window->getRect(), (jx::Rect{0, 10, 200, 100}));
    EXPECT_TRUE(widgetsReader().loadResourceText(window, "WindowInfo\n\tsize 1000, 100\n"));
    // The width of 1000 is cut to the root's 800, which leaves x at 0; the height fits and is
    // centred again at 250.
    EXPECT_EQ(window->getRect(), (jx::Rect{0, 250, 800, 100}));
}

// Records the widget context's nesting count when it gains focus.
class FocusProbe : public QVWidget {
    QVOBJECT(FocusProbe, QVWidget)
public:
    // The count is taken before the base class runs. A value of -1 afterwards means that focus was
    // not gained at all.
    void onFocusChanged(bool focused, int32_t reason) override {
        if (focused) nestingSeen = WidgetContext::current()->nestingCount;
        QVWidget::onFocusChanged(focused, reason);
    }
    int32_t nestingSeen = -1;
};

TEST_F(WidgetsReaderTest, WindowSizeLimitsGoToItsPlatformWindowAndFocusMovesIn) {
    if (!processWidgetFactories().findFactory("FocusProbe"))
        processWidgetFactories().registerClass<FocusProbe>("FocusProbe", 0);
    qv::test::RecordingBackend backend;
    // The manager is a local object that the longer-lived context points to, so the end of the
    // test has to undo the link.
    ViewportManager viewports(&scoped.context);
    scoped.context.viewports = &viewports;
    viewports.setBackend(&backend);
    root.setRect({0, 0, 800, 600});
    auto* window = new QVBaseWindow;
    root.insertChild(window, 0, nullptr, 0);
    Viewport* v = viewports.allocateViewport();
    ASSERT_NE(v, nullptr);
    // Ties the window to the viewport allocated above, whose id also forms the name under which
    // the recording backend counts the option calls.
    window->viewportId = v->id;
    const std::string options = "options vp" + std::to_string(v->id);

    ASSERT_TRUE(widgetsReader().loadResourceText(window, "FocusProbe\n"
                                                         "\tfocusable 1\n"
                                                         "WindowInfo\n"
                                                         "\tsize 200, 100\n"
                                                         "\tmin-size 100, 50\n"
                                                         "\tmax-size 400, 300\n"));
    // One call carries both limits; the minimum and the maximum are not sent separately.
    EXPECT_EQ(backend.count(options), 1);
    EXPECT_EQ(backend.lastOptions.minWidth, 100);
    EXPECT_EQ(backend.lastOptions.minHeight, 50);
    EXPECT_EQ(backend.lastOptions.maxWidth, 400);
    EXPECT_EQ(backend.lastOptions.maxHeight, 300);
    auto* probe = jx::typedObjectCast<FocusProbe>(window->firstChild());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(QVWidget::getFocusedWidget(), probe); // restoreFocus moved focus in
    EXPECT_EQ(probe->nestingSeen, 1);               // inside the reader's nesting guard
    EXPECT_EQ(scoped.context.nestingCount, 0);

    // Only a maximum: the minimum stays 0, 0. No limits: nothing is sent.
    ASSERT_TRUE(widgetsReader().loadResourceText(window, "WindowInfo\n\tmax-size 640, 480\n"));
    // The minimum of 100, 50 from the first load is not carried over to this one.
    EXPECT_EQ(backend.count(options), 2);
    EXPECT_EQ(backend.lastOptions.minWidth, 0);
    EXPECT_EQ(backend.lastOptions.maxHeight, 480);
    // One number where a size needs two sets no limit, so the count stays at 2.
    ASSERT_TRUE(widgetsReader().loadResourceText(window, "WindowInfo\n\tmin-size 1\n"));
    EXPECT_EQ(backend.count(options), 2);
    // Focus is released before the focused widget is deleted, the widgets go while the manager
    // still exists, and the context's pointer is cleared before the manager goes out of scope.
    QVWidget::setFocusedWidget(nullptr, 0);
    root.deleteAllChildren();
    viewports.destroyAll();
    scoped.context.viewports = nullptr;
}

TEST_F(WidgetsReaderTest, BaseAttributes) {
    QVWidget* w = load("TraceWidget\n"
                       "\tfocusable 1\n"
                       "\tvalue 12\n"
                       "\tgravity left right\n"
                       "\tstate focused\n"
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
    // The text lists top, right, bottom and left, as CSS does, while the array starts with left.
    // So "1, 2, 3, 4" puts 4 into the first element and 1 into the second.
    EXPECT_EQ(w->padding[1], 1);
    EXPECT_EQ(w->padding[2], 2);
    EXPECT_EQ(w->padding[3], 3);
    ASSERT_NE(w->getLayoutParams(), nullptr);
    // "width 100" sets minimum, preferred and maximum width together, and "min-width 50" then
    // replaces the minimum alone.
    EXPECT_EQ(w->getLayoutParams()->minWidth, 50);
    EXPECT_EQ(w->getLayoutParams()->prefWidth, 100);
    EXPECT_EQ(w->getLayoutParams()->maxWidth, 100);
    ASSERT_NE(w->getRenderTransform(), nullptr);
    EXPECT_EQ(w->getRenderTransform()->rotation, 90.0f);
    EXPECT_EQ(w->getRenderTransform()->translateX, 3.0f);
    EXPECT_EQ(w->fontDescription.weightCode(), 8u);
    // The font node mentions just the weight, so size and family remain unset.
    EXPECT_EQ(w->fontDescription.sizeQuarters(), 0u);
    EXPECT_EQ(w->fontDescription.familyId, jx::FontDescription::kFamilyUnset);
    EXPECT_EQ(w->getConnectionName(), QVID("level"));
    // The whole load causes a single change event, although it both sets a value and connects the
    // widget.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "changed"), 1);
    EXPECT_EQ(w->getRect().x, 10);
    // With left and right gravity the third number is the distance to the right edge, not a width:
    // 200 - 10 - 20 = 170.
    EXPECT_EQ(w->getRect().width, 170);
}

TEST_F(WidgetsReaderTest, HugeLengthsStayInTheLayoutRange) {
    // Lengths past 32 bits in lp and rect, then resizes that would overflow
    // the gravity arithmetic.
    std::ifstream in(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/huge_lengths.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture that could not be opened reads as an empty text, so this stops the test with a
    // clear cause.
    ASSERT_FALSE(text.empty());
    root.setRect({0, 0, 100, 100});
    QVWidget* top = load(text);
    ASSERT_NE(top, nullptr);
    QVWidget* stretch = top->firstChild();
    ASSERT_NE(stretch, nullptr);
    ASSERT_NE(stretch->nextSibling(), nullptr);
    ASSERT_NE(stretch->getLayoutParams(), nullptr);
    // Lengths too large for 32 bits end at the limit of 1 << 24, which is 16777216, and keep their
    // sign.
    EXPECT_EQ(stretch->getLayoutParams()->prefWidth, kMaxLayoutLength);
    EXPECT_EQ(stretch->getLayoutParams()->prefHeight, -kMaxLayoutLength);
    auto inRange = [](const QVWidget* w) {
        const jx::Rect r = w->getRect();
        for (int32_t v : {r.x, r.y, r.width, r.height})
            if (v > kMaxLayoutLength || v < -kMaxLayoutLength) return false;
        return true;
    };
    // Two billion is just below the 32-bit maximum of 2147483647, so adding to such a size can
    // overflow. The negative sizes try the other end of the range.
    for (const jx::Rect& size : {jx::Rect{0, 0, 2000000000, 2000000000}, jx::Rect{0, 0, -2000000000, 5},
                                 jx::Rect{0, 0, 2000000000, -2000000000}}) {
        top->setRect(size);
        // The parent may have the extreme size; it is the children placed by gravity that must
        // stay in the layout's range.
        for (QVWidget* c = top->firstChild(); c; c = c->nextSibling()) EXPECT_TRUE(inRange(c));
    }
}

TEST_F(WidgetsReaderTest, StateDisablesWhenItSaysDisabledAnywhere) {
    // The cases show a search for the lower-case word anywhere in the text: "not-disabled" and
    // "disabledx" both disable, and "Disabled" does not.
    struct Case {
        const char* state;
        bool disabled;
    };
    const Case cases[] = {
        {"disabled", true},  {"focused disabled", true}, {"not-disabled", true},
        {"disabledx", true}, {"focused", false},         {"Disabled", false},
    };
    for (const Case& c : cases) {
        root.deleteAllChildren();
        QVWidget* w = load(std::string("QVWidget\n\tstate ") + c.state + "\n");
        ASSERT_NE(w, nullptr) << c.state;
        EXPECT_EQ((w->widgetState & QVWidget::kStateDisabled) != 0, c.disabled) << c.state;
        EXPECT_FALSE(w->widgetState & QVWidget::kStateFocused) << "nothing else is read from it";
    }
}

// The target's own inflate-at-back flag is the default placement; "z"
// overrides it with "back" or "front", other words keep it.
TEST_F(WidgetsReaderTest, ZDefaultsToTheTargetsInflateAtBackFlag) {
    // A null z stands for an absent key, and "first" says whether the new widget must come before
    // the child already there.
    struct Case {
        bool targetAtBack;
        const char* z;
        bool first;
    };
    const Case cases[] = {
        {false, nullptr, false}, {false, "back", true},  {false, "other", false},
        {true, nullptr, true},   {true, "front", false}, {true, "other", true},
    };
    for (const Case& c : cases) {
        auto* target = new QVWidget;
        root.insertChild(target, 0, nullptr, 0);
        // This child has no id, so the first position tells which of the two widgets is in it.
        target->insertChild(new QVWidget, 0, nullptr, 0);
        if (c.targetAtBack) target->stateWord |= QVWidget::kInflateAtBack;
        std::string text = "QVWidget\n\tid fresh\n";
        if (c.z) text += std::string("\tz ") + c.z + "\n";
        ASSERT_TRUE(widgetsReader().loadResourceText(target, text));
        ASSERT_EQ(target->childCount(), 2);
        // Comparing ids turns the position into a bool: true when "fresh" is the target's first
        // child.
        EXPECT_EQ(target->firstChild()->id == QVID("fresh"), c.first)
            << "at back " << c.targetAtBack << " z " << (c.z ? c.z : "(none)");
        // The target is taken out of the root and deleted by hand, so that the root is empty for
        // the next case and for the load after the loop.
        root.removeChild(target, 0);
        target->deleteAllChildren();
        delete target;
    }
    // The root was empty, yet the first child is the second widget of the text. It is recognised
    // by its padding, where the single value 5 applies to all sides.
    QVWidget* back = load("QVWidget\nQVWidget\n\tz back\n\tpadding 5\n");
    ASSERT_EQ(root.childCount(), 2);
    EXPECT_EQ(back->padding[0], 5) << "the second one went before the first";
}

TEST_F(WidgetsReaderTest, AParseErrorCreatesNothing) {
    EXPECT_FALSE(
        widgetsReader().loadResourceText(&root, "QVWidget\n\tid a\nQVWidget\n\t\t\tid b\nQVWidget\n"));
    // The jump to three tabs spoils a single line, but the widgets described correctly before and
    // after it are not created either.
    EXPECT_EQ(root.childCount(), 0);
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_EQ(log.texts[0], "Parse Error: Indentation error. (Line skipped)");
    EXPECT_EQ(log.texts[1], "Resource text did not parse (see the error above); no widgets were created.");
    EXPECT_EQ(log.levels[1], jx::kLogError);
    // The same reader accepts a good text afterwards, so the failed load left nothing behind that
    // blocks it.
    EXPECT_TRUE(widgetsReader().loadResourceText(&root, "QVWidget\n\tid a\n"));
    EXPECT_EQ(root.childCount(), 1);
}

TEST_F(WidgetsReaderTest, APlainWidgetKeepsTheFreshStateAndComesLast) {
    // An existing sibling is needed to show that the new widget is appended behind it.
    root.insertChild(new QVWidget(), 0, nullptr, 0);
    ASSERT_TRUE(widgetsReader().loadResourceText(&root, "QVWidget\n"));
    ASSERT_EQ(root.childCount(), 2);
    const QVWidget& w = *root.lastChild();
    // Serves as the reference for bits that a constructor may set on its own.
    const QVWidget fresh;
    EXPECT_EQ(w.id, QVID());
    EXPECT_EQ(w.groupId, QVID());
    EXPECT_EQ(w.getConnectionName(), QVID());
    EXPECT_EQ(w.opacity, 1.0f);
    EXPECT_EQ(w.getGravity(), QVWidget::kGravityLeft | QVWidget::kGravityTop);
    EXPECT_EQ(w.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(w.widgetState, 0u);
    EXPECT_EQ(w.stateWord & (QVWidget::kUnderline | QVWidget::kOverline | QVWidget::kStrikethrough), 0u);
    EXPECT_TRUE(w.fontDescription.isUnset());
    EXPECT_EQ(w.getLayoutParams(), nullptr);
    EXPECT_FALSE(w.flags2 & QVWidget::kCustomPadding);
    EXPECT_EQ(w.getRenderTransform(), nullptr);
    EXPECT_EQ(w.getRect(), jx::Rect{});
    EXPECT_TRUE(w.cssClassText.empty());
    // Masks limit the comparison to bits that resource keys can write; other bits may differ
    // because one widget is in a tree and the other is not.
    const uint32_t attributeFlags = QVWidget::kIsGroupRoot | QVWidget::kFocusable |
                                    QVWidget::kClickOnCommitKey | QVWidget::kWantLongClick |
                                    QVWidget::kIgnoreInput | QVWidget::kIgnoreDirectInput |
                                    QVWidget::kHitSelfOnly | QVWidget::kNoBackground;
    const uint32_t attributeFlags2 = QVWidget::kNoDefaultFocus | QVWidget::kNavigationLeaf |
                                     QVWidget::kSkipInNavigation | QVWidget::kParentBackground |
                                     QVWidget::kInheritCursor | QVWidget::kNoInheritFont;
    EXPECT_EQ(w.flags & attributeFlags, fresh.flags & attributeFlags);
    EXPECT_EQ(w.flags2 & attributeFlags2, 0u);
}

TEST_F(WidgetsReaderTest, EachFlagKeyWritesItsOwnBit) {
    struct Case {
        const char* key;
        // The bits expected to differ from a plain widget; 0 means that this word must not change.
        uint32_t flags, flags2;
    };
    const Case cases[] = {
        {"is-group-root", QVWidget::kIsGroupRoot, 0},
        {"focusable", QVWidget::kFocusable, 0},
        {"key-click", QVWidget::kClickOnCommitKey, 0},
        {"want-long-click", QVWidget::kWantLongClick, 0},
        {"ignore-input", QVWidget::kIgnoreInput, 0},
        {"ignore-direct-input", QVWidget::kIgnoreDirectInput, 0},
        {"no-child-input", QVWidget::kHitSelfOnly, 0},
        {"no-background", QVWidget::kNoBackground, 0},
        {"no-default-focus", 0, QVWidget::kNoDefaultFocus},
        {"no-key-focus-children", 0, QVWidget::kNavigationLeaf},
        {"no-key-focus", 0, QVWidget::kSkipInNavigation},
        {"parent-background", 0, QVWidget::kParentBackground},
        {"inherit-mouse-cursor", 0, QVWidget::kInheritCursor},
        {"inherit-font", 0, QVWidget::kNoInheritFont},
    };
    const ProbeWidget* plain = probe("");
    ASSERT_NE(plain, nullptr);
    // Copied as numbers, because the next call of probe deletes the plain widget.
    const uint32_t flags = plain->flags, flags2 = plain->flags2;
    for (const Case& c : cases) {
        // The key "inherit-font" is stored as its opposite, so it takes a 0 to set kNoInheritFont.
        const bool inverted = std::string(c.key) == "inherit-font";
        const ProbeWidget* w = probe(std::string("\t") + c.key + (inverted ? " 0\n" : " 1\n"));
        ASSERT_NE(w, nullptr) << c.key;
        // The exclusive or leaves just the changed bits, so a key that also altered a neighbouring
        // bit would fail here.
        EXPECT_EQ(w->flags ^ flags, c.flags) << c.key;
        EXPECT_EQ(w->flags2 ^ flags2, c.flags2) << c.key;
    }
    // A later "0" clears the bit again, read over an existing widget.
    QVWidget w;
    root.insertChild(&w, 0, nullptr, 0);
    inflate(w, "\tfocusable 1\n\tno-key-focus 1\n");
    // This text mentions one of the two keys: the mentioned bit is cleared and the other one is
    // not reset.
    inflate(w, "\tfocusable 0\n");
    EXPECT_FALSE(w.flags & QVWidget::kFocusable);
    EXPECT_TRUE(w.flags2 & QVWidget::kSkipInNavigation) << "an absent key leaves its bit";
    // The widget is a local variable, so it must leave the tree before tear-down deletes the
    // root's children.
    root.removeChild(&w, 0);
}

TEST_F(WidgetsReaderTest, ScalarAttributesReachTheirSetters) {
    // A case pairs attribute lines with a check of the whole effect, which lets one entry state
    // what must not happen as well.
    struct Case {
        const char* lines;
        bool (*check)(const ProbeWidget&);
    };
    // Unknown words fall back differently. "sideways" yields gravity 5, which is left and top, and
    // "middle" still calls the alignment setter with 0. An empty text does not call setText at
    // all.
    const Case cases[] = {
        {"\tid okButton\n",
         [](const ProbeWidget& w) { return w.id == QVID("okButton") && w.styleNode.cssId == w.id; }},
        {"\tgroup-id radio\n", [](const ProbeWidget& w) { return w.groupId == QVID("radio"); }},
        {"\tvalue 2.5\n", [](const ProbeWidget& w) { return w.valueDouble == 2.5 && w.value == 0; }},
        {"\tvalue many\n", [](const ProbeWidget& w) { return w.valueDouble == 0; }},
        {"\tdata 42\n", [](const ProbeWidget& w) { return w.data.getInt() == 42; }},
        {"\tcss-class a b\n",
         [](const ProbeWidget& w) { return w.cssClassText == "a b" && w.hasClass(QVID("b")); }},
        {"\topacity 0.5\n", [](const ProbeWidget& w) { return w.opacity == 0.5f; }},
        {"\ttext-align center\n", [](const ProbeWidget& w) { return w.align == 2; }},
        {"\ttext-align middle\n", [](const ProbeWidget& w) { return w.align == 0 && w.alignSets == 1; }},
        {"\taxis y\n", [](const ProbeWidget& w) { return w.axis == 1; }},
        {"\tgravity right bottom\n", [](const ProbeWidget& w) { return w.getGravity() == 10u; }},
        {"\tgravity sideways\n", [](const ProbeWidget& w) { return w.getGravity() == 5u; }},
        {"\tvisibility invisible\n",
         [](const ProbeWidget& w) { return w.getVisibility() == QVWidget::kInvisible; }},
        {"\tvisibility Gone\n", [](const ProbeWidget& w) { return w.getVisibility() == QVWidget::kVisible; }},
        {"\ttext Hello\n", [](const ProbeWidget& w) { return w.text == "Hello" && w.textSets == 1; }},
        {"\ttext: \"\"\n", [](const ProbeWidget& w) { return w.textSets == 0; }},
        {"\ttooltip Tip\n",
         [](const ProbeWidget& w) { return QVWidget::getTooltip(const_cast<ProbeWidget*>(&w)) == "Tip"; }},
        {"\tlp\n\t\twidth many\n",
         [](const ProbeWidget& w) {
             const LayoutParams* lp = w.getLayoutParams();
             // A width that is no number still creates the layout parameters, with all three
             // widths unset.
             return lp && lp->minWidth == kUnsetLength && lp->prefWidth == kUnsetLength &&
                    lp->maxWidth == kUnsetLength;
         }},
        {"\tlp\n\t\theight 30\n\t\tmax-height 40\n",
         [](const ProbeWidget& w) {
             const LayoutParams* lp = w.getLayoutParams();
             // "height 30" fills all three heights, and "max-height 40" then raises the maximum
             // alone.
             return lp && lp->minHeight == 30 && lp->prefHeight == 30 && lp->maxHeight == 40;
         }},
        {"\tpadding 6, 8\n",
         [](const ProbeWidget& w) {
             // With two values the first is for top and bottom and the second for left and right.
             return w.padding[1] == 6 && w.padding[3] == 6 && w.padding[0] == 8 && w.padding[2] == 8;
         }},
        {"\tconnection level\n\t\tglobal 1\n",
         [](const ProbeWidget& w) {
             bool global = false;
             return w.getConnectionName(&global) == QVID("level") && global;
         }},
        {"\tfont\n\t\tsize 13.3\n\t\titalic 1\n\t\tstrikethrough 1\n",
         [](const ProbeWidget& w) {
             // Font sizes are stored in quarter units: 13.3 * 4 = 53.2, kept as 53.
             return w.fontDescription.sizeQuarters() == 53u &&
                    w.fontDescription.style() == jx::FontDescription::kStyleItalic &&
                    (w.stateWord & QVWidget::kStrikethrough) && !(w.stateWord & QVWidget::kUnderline);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a widget of its own, so no attribute carries over from the case before.
        const ProbeWidget* w = probe(c.lines);
        ASSERT_NE(w, nullptr) << c.lines;
        EXPECT_TRUE(c.check(*w)) << c.lines;
    }
}

TEST_F(WidgetsReaderTest, ReadingOverAWidgetStartsWhereEachStepSays) {
    // One widget serves the whole test, because the point is what an earlier value does to a later
    // read.
    QVWidget w;
    root.insertChild(&w, 0, nullptr, 0);
    // Padding starts from zero: a nested "left" alone clears the other sides.
    w.setPadding(3, 3, 3, 3);
    inflate(w, "\tpadding\n\t\tleft 7\n");
    EXPECT_EQ(w.padding[0], 7);
    EXPECT_EQ(w.padding[1] + w.padding[2] + w.padding[3], 0);
    // The render transform starts from the current one; a translation that is
    // not two values resets it, a rotation that is not a number is ignored.
    RenderTransform t;
    t.translateX = 4;
    t.rotation = 30;
    t.scale = 2;
    w.setRenderTransform(t);
    inflate(w, "\trender-transform\n\t\ttranslate 5\n\t\trotate many\n");
    ASSERT_NE(w.getRenderTransform(), nullptr);
    // The old translation of 4 is gone since "translate 5" gives one value instead of two, while
    // the old rotation and scale remain.
    EXPECT_EQ(w.getRenderTransform()->translateX, 0.0f);
    EXPECT_EQ(w.getRenderTransform()->rotation, 30.0f);
    EXPECT_EQ(w.getRenderTransform()->scale, 2.0f);
    // The font is built from unset: only "bold" leaves size and family inherited.
    jx::FontDescription own;
    // Size and family are set first so that losing them can be seen: afterwards the size reads 0,
    // not 48.
    own.setSizeQuarters(48);
    own.familyId = 2;
    w.setFontDescription(own);
    inflate(w, "\tfont\n\t\tbold 1\n");
    EXPECT_EQ(w.fontDescription.sizeQuarters(), 0u);
    EXPECT_EQ(w.fontDescription.familyId, jx::FontDescription::kFamilyUnset);
    EXPECT_EQ(w.fontDescription.weightCode(), 8u);
    // A disabled widget is never enabled again by resource text.
    w.changeState(QVWidget::kStateDisabled, true);
    inflate(w, "\tstate focused\n");
    EXPECT_TRUE(w.widgetState & QVWidget::kStateDisabled);
    // The word "focused" has no effect of its own; the state is searched for "disabled" and
    // nothing else.
    EXPECT_FALSE(w.widgetState & QVWidget::kStateFocused);
    // The id changes only when it differs, and then the CSS id follows.
    inflate(w, "\tid first\n");
    EXPECT_EQ(w.styleNode.cssId, QVID("first"));
    // Removed by hand, as it is a local variable that the root must not delete.
    root.removeChild(&w, 0);
}

TEST_F(WidgetsReaderTest, NewWidgetsGoToTheContentRootAndAreThenPlacedByGravity) {
    auto* frame = new Framed();
    root.insertChild(frame, 0, nullptr, 0);
    frame->setRect({0, 0, 200, 100});
    // The inner widget gets its size before loading, because gravity places new children within
    // it.
    frame->inner->setRect({0, 0, 200, 100});
    ASSERT_TRUE(widgetsReader().loadResourceText(frame,
                                                 "QVWidget\n\tid a\nQVWidget\n\tid b\n\tz back\n\tgravity "
                                                 "right bottom\n\tlp\n\t\twidth 50\n\t\theight 20\n"
                                                 "QVWidget\n\tid c\n\tz front\n"));
    ASSERT_EQ(frame->childCount(), 1) << "only the inner widget";
    QVWidget* inner = frame->inner;
    ASSERT_EQ(inner->childCount(), 3);
    // The widgets come in as a, b, c, but b asks for the back, so the final order is b, a, c.
    EXPECT_EQ(inner->firstChild()->id, QVID("b")) << "at the back";
    EXPECT_EQ(inner->lastChild()->id, QVID("c"));
    // Right and bottom gravity with a size of 50 by 20 gives x = 200 - 50 = 150 and y = 100 - 20 =
    // 80.
    EXPECT_EQ(inner->firstChild()->getRect(), (jx::Rect{150, 80, 50, 20})) << "placed by the parent's hook";
}

TEST(WidgetCreation, InstallingItInstallsTheRootAndBoxLayoutTables) {
    // Clearing both sources first is essential: they are process-wide, and an earlier test may
    // have installed the tables already.
    setWidgetPropertyTableSource(nullptr);
    setBoxLayoutPropertyTableSource(nullptr);
    ScopedWidgetContext scoped;
    // Shows the state before the installation, so the checks below can be credited to it.
    EXPECT_EQ(QVWidget().getProperties(), nullptr);
    installWidgetCreation();
    EXPECT_EQ(QVWidget().getProperties(), widgetPropertyTable());
    // The box layout has a table of its own and does not share the one of the base widget.
    EXPECT_EQ(QVBoxLayout().getProperties(), boxLayoutPropertyTable());
}

TEST_F(WidgetsReaderTest, RegisteredTypesCarryTheirClassTables) {
    const WidgetFactoryRegistry& registry = processWidgetFactories();
    struct Case {
        const char* name;
        // Tables are compared by address, so an entry must carry the shared table itself and not
        // an equal copy. The panel and the mover use the base widget's table.
        PropertyTable* table;
    };
    const Case cases[] = {{"QVWidget", widgetPropertyTable()},
                          {"QVWindowPanel", widgetPropertyTable()},
                          {"QVBoxLayout", boxLayoutPropertyTable()},
                          {"QVMover", widgetPropertyTable()}};
    for (const Case& c : cases) {
        const WidgetFactoryEntry* entry = registry.findFactory(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->properties, c.table) << c.name;
    }
    // The framework window comes with the standard widgets (not linked here).
    EXPECT_EQ(registry.findFactory("QVWindow"), nullptr);
}

TEST_F(WidgetsReaderTest, GoldenPanel) {
    load("QVBoxLayout\n"
         "\tid panel\n"
         "\taxis y\n"
         "\tQVBoxLayout\n\t\tid row\n\t\tQVWidget\n\t\t\tid a\n\t\tQVWidget\n\t\t\tid b\n"
         "\tQVWidget\n\t\tid footer\n\t\tvisibility gone\n");
    std::string out;
    // Lists the tree depth first, one line per widget with a space per level. It is a
    // std::function because a lambda held by auto could not name itself for the recursion.
    std::function<void(QVWidget*, int)> dump = [&](QVWidget* w, int depth) {
        out += std::string(size_t(depth), ' ') + w->getClassName() + "#" + std::to_string(w->id.value) + "\n";
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) dump(c, depth + 1);
    };
    dump(root.firstChild(), 0);
    // The ids are computed from their names here, so the expected text holds no fixed id numbers.
    const std::string expected = std::string("QVBoxLayout#") + std::to_string(QVID("panel").value) + "\n" +
                                 " QVBoxLayout#" + std::to_string(QVID("row").value) + "\n" + "  QVWidget#" +
                                 std::to_string(QVID("a").value) + "\n" + "  QVWidget#" +
                                 std::to_string(QVID("b").value) + "\n" + " QVWidget#" +
                                 std::to_string(QVID("footer").value) + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(root.firstChild()->getAxis(), 1);
    // Visibility is not part of the listing: a widget that is gone still counts as a child, and
    // its state is checked separately.
    EXPECT_EQ(root.firstChild()->lastChild()->getVisibility(), QVWidget::kGone);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A container that takes no children, and a child that counts its deaths.
class RefusingBox : public QVWidget {
    QVOBJECT(RefusingBox, QVWidget)
public:
    // Both ways of inserting a child do nothing, so a widget offered to this box stays without a
    // parent whichever one the reader takes.
    void insertChild(QVWidget*, int32_t, QVWidget*, InvokeInfo) override {}
    void addChild(QVWidget*, int32_t, QVWidget*, InvokeInfo) override {}
};
// A global count, since the widgets it speaks about are gone when the test asks; a test sets it to
// 0 before it starts counting.
int gMortalDeaths = 0;
class MortalWidget : public QVWidget {
    QVOBJECT(MortalWidget, QVWidget)
public:
    ~MortalWidget() override { ++gMortalDeaths; }
};

TEST_F(WidgetsReaderTest, ChildThatNoParentTookIsDeleted) {
    WidgetFactoryRegistry& factories = processWidgetFactories();
    if (!factories.findFactory("RefusingBox")) factories.registerClass<RefusingBox>("RefusingBox", 0);
    if (!factories.findFactory("MortalWidget")) factories.registerClass<MortalWidget>("MortalWidget", 0);
    gMortalDeaths = 0;
    // The text holds three MortalWidgets, two directly in the box and one nested in the first of
    // them.
    QVWidget* box = load("RefusingBox\n\tMortalWidget\n\t\tMortalWidget\n\tMortalWidget\n");
    ASSERT_NE(jx::typedObjectCast<RefusingBox>(box), nullptr);
    EXPECT_EQ(box->childCount(), 0);
    // Both refused children are gone; the first one's own child is never
    // created.
    EXPECT_EQ(gMortalDeaths, 2);
    // A parent that takes its children keeps them.
    root.deleteAllChildren();
    // Set back after the old tree is deleted, so that only the second load is counted.
    gMortalDeaths = 0;
    QVWidget* plain = load("QVWidget\n\tMortalWidget\n");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->childCount(), 1);
    // Read before tear-down, which deletes the root's children and with them this widget.
    EXPECT_EQ(gMortalDeaths, 0);
}

} // namespace
} // namespace qv

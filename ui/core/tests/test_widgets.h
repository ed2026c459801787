/*
 * Keeps what a widget hears as lines of text in a log that the test owns, so a test can ask which
 * hooks ran and in what order. Each entry made through the widget's note is the widget's name, a
 * space and the hook. The fixture holds the widget context as a member, so it lives exactly as
 * long as one test.
 */
#pragma once
// Widgets for the tests: they log the hooks they hear and keep a value.
#include <string>
#include <vector>

#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv::test {

struct HookLog {
    std::vector<std::string> entries;
    void add(const std::string& s) { entries.push_back(s); }
    bool has(const std::string& s) const {
        for (auto& e : entries)
            if (e == s) return true;
        return false;
    }
    // Finds the first match, or -1 if there is none, so comparing two indexes orders the first
    // occurrences only.
    int indexOf(const std::string& s) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == s) return int(i);
        return -1;
    }
};

class LoggingWidget : public QVWidget {
public:
    explicit LoggingWidget(std::string n = "", HookLog* l = nullptr) : name(std::move(n)), log(l) {}
    ~LoggingWidget() override {
        // The verb comes first here, "delete box" against "box moved" elsewhere. The log must
        // outlive the widget.
        if (log) log->add("delete " + name);
    }
    void onChildAdded(QVWidget*, InvokeInfo) override { note("childAdded"); }
    void onChildRemoved(QVWidget*, InvokeInfo) override { note("childRemoved"); }
    void onResized(WidgetSize old) override {
        note("resized");
        QVWidget::onResized(old);
    }
    void onMoved(WidgetPoint) override { note("moved"); }
    int32_t onLayoutInvalidated(int32_t level) override {
        note("layout" + std::to_string(level));
        return QVWidget::onLayoutInvalidated(level);
    }
    void setValue(int32_t v) override {
        value = v;
        ++setCount;
    }
    int32_t getValue() const override { return value; }
    uint32_t getValueType(QVID) const override { return valueKind; }
    void note(const std::string& what) {
        if (log) log->add(name + " " + what);
    }

    std::string name;
    HookLog* log;
    int32_t value = 0;
    int setCount = 0;
    uint32_t valueKind = 3; // bool, as a check box
};

// A test fixture base that makes a widget context current.
class WidgetTest : public ::testing::Test {
protected:
    ScopedWidgetContext scoped;
    WidgetContext& ctx() { return scoped.context; }
};

} // namespace qv::test

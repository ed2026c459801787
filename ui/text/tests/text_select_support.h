#pragma once
// Test sources for the cross-widget selection: a widget that shows a text
// at one pixel per byte on a single row, keeps a selection and counts the
// calls the area makes; and a clipboard that remembers what it was given.
#include <string>

#include "platform/clipboard_backend.h"
#include "ui/core/widget.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_select.h"

namespace qv::test {

class SourceWidget : public QVWidget, public TextSelectSource {
public:
    explicit SourceWidget(std::string t, std::string display = {})
        : text(std::move(t)), shown(std::move(display)) {}

    QVWidget* getWidget() override { return this; }
    void selectAll() override {
        ++selectAllCalls;
        sel = {0, int32_t(visible().size())};
    }
    void clearSelection() override {
        ++clearCalls;
        sel = {-1, -1};
    }
    // Above the row: offset 0; below it: the end; on it one byte per pixel.
    int32_t offsetAtPoint(WidgetPoint p) override {
        const int32_t n = int32_t(visible().size());
        if (p.y < 0) return 0;
        if (p.y >= rect.height) return n;
        return p.x < 0 ? 0 : (p.x > n ? n : p.x);
    }
    void selectToEnd(int32_t offset) override { sel = {offset, int32_t(visible().size())}; }
    void setSelectionRange(int32_t a, int32_t b) override { sel = {a < b ? a : b, a < b ? b : a}; }
    bool getSelectionRange(int32_t& start, int32_t& end) override {
        start = sel.first;
        end = sel.second;
        return start >= 0;
    }
    jx::ImmutableString getText() const override { return jx::ImmutableString(jx::StringView(text)); }
    jx::ImmutableString selectableText() override { return jx::ImmutableString(jx::StringView(visible())); }
    // Joins the innermost open area while laid out.
    void layoutChildren(LayoutPassContext& c, bool force, bool underTransform) override {
        if (joinOnLayout) attachToOpenArea();
        QVWidget::layoutChildren(c, force, underTransform);
    }
    // A press hands the caret offset to the area, as a text widget does.
    bool onEvent(WidgetEvent& e) override {
        if (e.type == kEventMouseDown && e.button == 1) {
            const int32_t o = offsetAtPoint({e.x, e.y});
            handedOver = notifySelection(o, (e.modifiers & kModShift) != 0);
            if (!handedOver) sel = {o, o};
            return true;
        }
        if (e.type == kEventClick) ++clicks;
        return QVWidget::onEvent(e);
    }
    const std::string& visible() const { return shown.empty() ? text : shown; }

    std::string text;
    std::string shown;
    std::pair<int32_t, int32_t> sel{-1, -1};
    int32_t selectAllCalls = 0;
    int32_t clearCalls = 0;
    int32_t clicks = 0;
    bool handedOver = false;
    bool joinOnLayout = true;
};

class MemoryClipboard : public ClipboardBackendI {
public:
    MemoryClipboard() : previous_(clipboardBackendSlot()) { installClipboardBackend(this); }
    ~MemoryClipboard() override { installClipboardBackend(previous_); }
    bool getText(jx::ImmutableString& out) override {
        out = jx::ImmutableString(jx::StringView(text));
        return true;
    }
    bool setText(jx::StringView t) override {
        text.assign(t.data(), t.length());
        ++writes;
        return true;
    }
    std::string text;
    int32_t writes = 0;

private:
    ClipboardBackendI* previous_;
};

} // namespace qv::test

#pragma once
// The sequencing widgets' tests: the menu tests' fixture (posted input,
// fonts, menus) with the kit's rows filled and registered, a clipboard in
// memory, and readers of what a paint recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "platform/clipboard_backend.h"
#include "sequencing/sequencing_library.h"
#include "ui/menus/tests/menu_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {

class MemoryClipboardText : public ClipboardBackendI {
public:
    MemoryClipboardText() : previous_(clipboardBackendSlot()) { installClipboardBackend(this); }
    ~MemoryClipboardText() override { installClipboardBackend(previous_); }
    bool getText(jx::ImmutableString& out) override {
        out = jx::ImmutableString(jx::StringView(text));
        return true;
    }
    bool setText(jx::StringView t) override {
        text.assign(t.data(), t.length());
        return true;
    }
    std::string text;

private:
    ClipboardBackendI* previous_;
};

class SequencingTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        provideSequencingKitClasses();
        registerAudioKitWidgets(processWidgetFactories());
    }
    template <class T> T* make(jx::Rect r) {
        auto* w = new T();
        panel->insertChild(w, 0, nullptr, 0);
        w->setRect(r);
        return w;
    }
    void paint(QVWidget* w) {
        rec.list.clear();
        PaintProps props;
        w->onPaint(rec.list, props);
    }
    // The colours of the path fills, in order.
    std::vector<uint32_t> pathFills() const {
        std::vector<uint32_t> out;
        rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpFillColor) out.push_back(readField<uint32_t>(p, 4));
        });
        return out;
    }
    std::vector<RectCommand> fillsOf(uint32_t colour) const {
        std::vector<RectCommand> out;
        for (const RectCommand& r : rec.rects())
            if (r.colour == colour) out.push_back(r);
        return out;
    }
    // Past the double-click time, so each press counts once.
    void later() { ctx().clock += 10; }
    void click(int32_t x, int32_t y, int32_t mods = 0) {
        later();
        MenuTest::click(x, y, mods);
    }
    void drag(std::vector<WidgetPoint> path, int32_t mods = 0) {
        later();
        press(path[0].x, path[0].y, 1, mods);
        for (size_t i = 1; i < path.size(); ++i) move(path[i].x, path[i].y, mods);
        release(path.back().x, path.back().y, 1, mods);
    }
    MemoryClipboardText clipboard;
    RecordingList rec;
};

} // namespace qv::test

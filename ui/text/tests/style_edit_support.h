/*
 * Gives each test a document wired to recorders in place of a real window. The fixture opens the
 * fonts and links listener and document both ways; a test then edits the document directly or by
 * simulated typing. Painting first drops what the last paint recorded, then lets the document call
 * back into the listener, whose lists the test compares. The system clipboard is swapped for a
 * string as long as the fixture lives.
 */
#pragma once
// The styled text document's tests: DejaVu Sans (regular, bold, oblique
// and bold oblique) on the portable back end, a listener that records every
// request and scrolls as an owner does, and an in-memory clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_functions.h"
#include "label_test_support.h"
#include "ui/text/style_edit.h"

namespace qv::test {

struct StyleFonts : LabelFonts {
    bool open() {
        if (!LabelFonts::open()) return false;
        // Packs the face's key with the weight in the lowest bits, the style from bit 5 and a
        // fixed 5 from bit 7: bold oblique is 8 + 96 + 640 = 744. A font file that is not found is
        // skipped without failing the whole.
        auto add = [&](const char* file, uint32_t weight, uint32_t style) {
            const std::string path = dejavuPath(file);
            if (!path.empty())
                registry.addFont("DejaVu Sans", weight | (style << 5) | (5u << 7), jx::StringView(path), 0);
        };
        add("DejaVuSans-Bold.ttf", 8, 1);
        add("DejaVuSans-Oblique.ttf", 5, 3);
        add("DejaVuSans-BoldOblique.ttf", 8, 3);
        return true;
    }
    jx::FontDescription description(double size) {
        jx::FontDescription d = registry.defaultFont();
        d.setSize(size);
        d.fillDefaults();
        return d;
    }
};

struct DrawnString {
    float x, y;
    Font* font;
    uint32_t colour;
    std::string text;
};

struct RecordingStyleListener : StyleEditListener {
    StyleEdit* doc = nullptr;
    std::vector<DrawnString> strings;
    std::vector<DrawnString> caretCharacters;
    std::vector<jx::Rect> fills, selections, carets, invalidations, gutters;
    std::vector<uint32_t> fillColours;
    std::vector<std::string> calls;
    int32_t changes = 0, contentChanges = 0, enters = 0, blinkStarts = 0, blinkStops = 0, presses = 0;
    bool enterAnswer = false;

    // Drops only what a paint produces. Invalidations and the counters run on through the test, so
    // compare them with an earlier value.
    void clearPaint() {
        strings.clear(), caretCharacters.clear(), fills.clear(), fillColours.clear(), selections.clear();
        carets.clear(), gutters.clear(), calls.clear();
    }
    void onChange() override { ++changes; }
    bool onEnter() override { return ++enters, enterAnswer; }
    void invalidate(const jx::Rect& r) override { invalidations.push_back(r); }
    void drawString(QVWidget*, jx::Vec2F p, Font* f, uint32_t c, jx::StringView t) override {
        strings.push_back({p.x, p.y, f, c, std::string(t.data(), t.size())});
        calls.push_back("text");
    }
    void drawCaretCharacter(QVWidget*, jx::Vec2F p, Font* f, jx::StringView t) override {
        caretCharacters.push_back({p.x, p.y, f, 0, std::string(t.data(), t.size())});
    }
    void strokeRect(QVWidget*, const jx::Rect&, uint32_t, float) override {}
    void fillRect(QVWidget*, const jx::Rect& r, uint32_t c) override {
        fills.push_back(r), fillColours.push_back(c);
        calls.push_back("fill");
    }
    void paintSelectionRect(QVWidget*, const jx::Rect& r, int32_t) override {
        selections.push_back(r);
        calls.push_back("selection");
    }
    // Shares the list of selections but adds no entry to the calls, so a count of selections
    // includes markers.
    void paintMarkerRect(QVWidget*, const jx::Rect& r, int32_t) override { selections.push_back(r); }
    void paintGutterBackground(QVWidget*, const jx::Rect& r) override { gutters.push_back(r); }
    void paintCaret(QVWidget*, const jx::Rect& r) override { carets.push_back(r); }
    void scrollBy(int32_t dx, int32_t dy, int32_t) override {
        // Subtracts, so a positive distance lowers the scroll offset. Without a document the
        // request is ignored.
        if (doc) doc->scrollX -= dx, doc->scrollY -= dy;
    }
    void onContentChanged(uint32_t) override { ++contentChanges; }
    void startCaretBlink() override { ++blinkStarts; }
    void stopCaretBlink() override { ++blinkStops; }
    void onSelectionPress(bool) override { ++presses; }
};

// The style edit's clipboard as a string of the test (not the clipboard
// back end of text_select_support.h: one name for two classes is two
// definitions of its members, and the linker keeps either).
struct StyleEditMemoryClipboard {
    StyleEditMemoryClipboard() {
        // Saved before it is replaced, so the destructor can put it back. The string is static and
        // outlives each test, so it is cleared to keep one test's text out of the next.
        saved = styleEditClipboard();
        text().clear();
        // The string is reached through a static function, so neither function has to capture this
        // object.
        styleEditClipboard() = {[] { return jx::ImmutableString(jx::StringView(text())); },
                                [](jx::StringView t) { text().assign(t.data(), t.size()); }};
    }
    ~StyleEditMemoryClipboard() { styleEditClipboard() = saved; }
    static std::string& text() {
        static std::string t;
        return t;
    }
    StyleEditClipboard saved;
};

// A multi-line document in DejaVu Sans at 16 pixels, 400 x 300, with LF breaks.
class StyleEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from here and the test body does not run, but the teardown still does.
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        listener.doc = &doc;
        doc.setListener(&listener);
        doc.setMultiline(true);
        doc.setCrLf(false);
        doc.setFont(fonts.description(16));
        doc.setVisibleSize(400, 300);
    }
    void TearDown() override { doc.setListener(nullptr); }
    float width(const char* text) { return doc.measureRun(*doc.firstBlock(), doc.font.get(), text).x; }
    std::vector<std::string> blockTexts() {
        std::vector<std::string> out;
        for (TextBlock* b = doc.firstBlock(); b; b = b->next()) out.push_back(b->text);
        return out;
    }
    // Sends each code point through the document's input methods, and a line break as the Enter
    // key, so "a\nb" arrives as a letter, a key and a letter. Decoding moves the pointer on, which
    // ends the loop.
    void type(const char* utf8) {
        const char* p = utf8;
        const char* end = utf8 + std::char_traits<char>::length(utf8);
        while (p < end) {
            const uint32_t cp = jx::utf8Decode(p, end);
            if (cp == '\n')
                doc.handleKey(kKeyEnter, 0, 0);
            else
                doc.insertCodepoint(cp, 0);
        }
    }
    void paint(int32_t y = 0, int32_t h = 300) {
        listener.clearPaint();
        doc.paint(nullptr, {0, y, 400, h}, doc.fontDescription, 0xFF000000u);
    }
    StyleFonts fonts;
    RecordingStyleListener listener;
    StyleEditMemoryClipboard clipboard;
    // Declared last and so destroyed first, while the fonts, the listener and the clipboard it may
    // use still exist.
    StyleEdit doc;
};

} // namespace qv::test

// The text editor's completion and decorators driven by arbitrary bytes:
// candidate labels (as a provider may hand any text back) and a document
// typed into, with word ranges, filtering, ranking, acceptance with and
// without replace ranges, commit characters, and painting with line
// numbers, guides, the caret band and markers of the typed word.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_loop.h"
#include "devtools/text_editor/completion_controller.h"
#include "devtools/text_editor/decorators.h"
#include "ui/text/style_edit.h"

namespace {

using namespace qv;

// Reads past the end give 0 instead of failing, so a truncated record still decodes; loops have to
// ask done() to know when to stop.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool done() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

// Checks every rectangle the decorators fill.
struct CheckingListener : StyleEditListener {
    void invalidate(const jx::Rect&) override {}
    void drawString(QVWidget*, jx::Vec2F, Font*, uint32_t, jx::StringView) override {}
    void drawCaretCharacter(QVWidget*, jx::Vec2F, Font*, jx::StringView) override {}
    void strokeRect(QVWidget*, const jx::Rect&, uint32_t, float) override {}
    // Zero-sized rectangles pass; a negative width or height aborts.
    void fillRect(QVWidget*, const jx::Rect& r, uint32_t) override {
        if (r.width < 0 || r.height < 0) std::abort();
    }
    void paintSelectionRect(QVWidget*, const jx::Rect&, int32_t) override {}
    void paintMarkerRect(QVWidget*, const jx::Rect&, int32_t) override {}
    void paintGutterBackground(QVWidget*, const jx::Rect&) override {}
    void paintCaret(QVWidget*, const jx::Rect&) override {}
    void scrollBy(int32_t, int32_t, int32_t) override {}
    void onContentChanged(uint32_t) override {}
    void startCaretBlink() override {}
    void stopCaretBlink() override {}
    void onSelectionPress(bool) override {}
};

// Every occurrence of a word of the input.
struct Markers : decorators::AbstractMarkerHighlighter {
    std::string word;
    Markers() : AbstractMarkerHighlighter(1, 2, 3) {}
    void findMarkers(StyleEdit& doc) override {
        // An empty word is found at every position, so it has to mark nothing.
        if (word.empty()) return;
        const std::string text = doc.getText();
        // The search resumes one byte on, not after the match, so overlapping matches are marked
        // too: "aa" in "aaa" gives 0 to 2 and 1 to 3.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            addMarker(doc, int32_t(at), int32_t(at + word.size()));
    }
};

// Answers with the input's labels, some with ranges and commit characters.
struct Provider : CompletionProvider {
    CompletionList answer;
    // Delivers before returning, so the controller gets its candidates while still inside the
    // query call.
    void query(const CompletionRequest& r) override { r.deliver(answer); }
};

// A label runs to a newline, then come a flag byte and, if bit 2 is set, two range bytes. A zero
// byte in a label's place or the 64th item ends the list, and a label without its newline is
// dropped. The bytes "ab", newline, 3, 5, 42 give a preselected "ab" with the range 5 to 2.
CompletionList readLabels(Reader& in) {
    CompletionList list;
    std::string label;
    while (!in.done() && list.size() < 64) {
        const uint8_t b = in.next();
        if (b == 0) break;
        if (b != '\n') {
            label += char(b);
            continue;
        }
        CompletionItem item;
        item.label = jx::ImmutableString(jx::StringView(label.data(), label.size()));
        const uint8_t flags = in.next();
        item.preselect = flags & 1;
        // Start and end are drawn independently, so a range may be reversed or lie beyond the
        // document.
        if (flags & 2) item.replaceStart = in.next() % 40, item.replaceEnd = in.next() % 40;
        if (flags & 4) item.commitCharacters = "(.";
        if (flags & 8) item.insertText = "x\ny";
        if (flags & 16) item.sortText = item.label.empty() ? "" : "a";
        list.push_back(std::move(item));
        label.clear();
    }
    return list;
}

void checkAdapter(StyleEdit& doc, StyleEditDocument& adapter) {
    const std::string text = doc.getText();
    if (adapter.length() != int64_t(text.size())) std::abort();
    jx::StringBuilder out;
    adapter.getText(0, adapter.length(), out);
    if (out.view().sv() != text) std::abort();
    // The stride keeps this to at most 8 positions: 100 bytes are sampled at 0, 13 and on to 91.
    // Under 8 bytes every position is visited, including the end, where charAt must give 0.
    for (int64_t i = 0; i <= int64_t(text.size()); i += 1 + int64_t(text.size()) / 8) {
        if (adapter.charAt(i) != (i < int64_t(text.size()) ? uint8_t(text[size_t(i)]) : 0)) std::abort();
        // Starting at -1 exposes an adapter that leaves the range unset. An empty range at i is
        // accepted.
        int64_t s = -1, e = -1;
        adapter.wordRangeAt(i, s, e);
        if (s < 0 || s > i || e < i || e > int64_t(text.size())) std::abort();
    }
}

// The selection must be a valid index only while the list is open and has visible rows. Scores
// must not rise down the list; ties are fine.
void checkController(const CompletionController& c) {
    const CompletionCandidates& k = c.candidates();
    if (c.isActive() && k.visibleCount() > 0 && (c.selected() < 0 || c.selected() >= k.visibleCount()))
        std::abort();
    for (size_t i = 1; i < k.visible().size(); ++i)
        if (k.visible()[i - 1].score < k.visible()[i].score) std::abort();
}

} // namespace

// The input is spent in order: labels, one byte each for the provider's number and the replace
// mode, then up to 256 pairs of operation and argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    async::markUIThread();
    Reader in{data, size};
    CheckingListener listener;
    StyleEdit doc;
    doc.setListener(&listener);
    doc.setMultiline(true);
    doc.setCrLf(false);
    doc.setVisibleSize(300, 200);
    StyleEditDocument adapter(&doc);
    Provider provider;
    provider.answer = readLabels(in);
    decorators::LineHighlighter band(1);
    decorators::IndentGuideHighlighter guides(2);
    decorators::LineNumberDecorator numbers;
    decorators::GutterPadding padding(3, 0xFF000000u);
    Markers markers;
    doc.addSyntaxHighlighter(&band, false);
    doc.addSyntaxHighlighter(&guides, false);
    doc.addSyntaxHighlighter(&markers, false);
    doc.addGutterDecorator(&numbers, false);
    doc.addGutterDecorator(&padding, false);
    {
        // The inner block destroys the controller before the adapter and provider whose addresses
        // it was given.
        CompletionController controller;
        controller.setDocument(&adapter);
        controller.addProvider(&provider, in.next() % 3);
        controller.setTriggerCharacters(".:");
        controller.setReplaceMode(in.next() % 2);
        for (int steps = 0; !in.done() && steps < 256; ++steps) {
            const uint8_t op = in.next(), arg = in.next();
            switch (op % 10) {
            case 0:
            case 1:
            case 2: {
                // Offered before the insertion, so an acceptance sees the text without the byte;
                // the byte is typed either way.
                if (controller.isActive()) controller.commitCharacter(arg);
                const char byte = char(arg);
                doc.insertText(jx::StringView(&byte, 1));
                // The listener's onContentChanged does nothing, so edits are reported to the
                // controller by hand.
                controller.onTextChanged();
                break;
            }
            case 3:
                doc.handleKey(arg & 1 ? kKeyBackspace : kKeyDelete, 0, 0);
                controller.onTextChanged();
                break;
            case 4:
                controller.invoke();
                break;
            case 5:
                controller.accept();
                break;
            case 6:
                // Odd arguments move by one, 3 down the indices and 1 back; even ones select an
                // index from -128 to 126, so out-of-range requests occur.
                arg & 1 ? controller.moveSelection(arg & 2 ? 1 : -1)
                        : controller.selectIndex(int32_t(arg) - 128);
                break;
            case 7: {
                const int32_t total = int32_t(doc.getText().size());
                // The modulus is total + 1 so that the end is reachable: with 9 bytes, 19 gives
                // offset 9.
                doc.setCaretOffset(total ? arg % (total + 1) : 0, true, false);
                controller.onTextChanged();
                break;
            }
            case 8:
                controller.close();
                break;
            default:
                // The marked word changes without an edit, hence the explicit notifyChanged before
                // painting.
                markers.word = std::string(controller.candidates().query().sv());
                doc.notifyChanged();
                doc.scrollY = arg % 40;
                doc.paint(nullptr, {0, 0, 300, 200}, doc.fontDescription, 0xFF000000u);
                break;
            }
            // Checking after every operation stops the run at the step that broke a rule.
            checkController(controller);
            checkAdapter(doc, adapter);
        }
    }
    doc.setListener(nullptr);
    return 0;
}

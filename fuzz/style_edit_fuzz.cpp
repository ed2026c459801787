// The styled text document driven by arbitrary bytes: typing, pasting
// (text of the input, line breaks, NULs and broken UTF-8 included; a NUL
// ends a block as a line break does),
// deleting, indenting, duplicating, Enter, cut, caret moves and clicks.
// Every block must keep its one final line break, and undoing everything
// must give the starting text back, redoing everything the final text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/font_renderer_dummy.h"
#include "ui/text/style_edit.h"

namespace {

constexpr size_t kMostText = size_t(1) << 14;

std::string& clipboardText() {
    static std::string text;
    return text;
}

// A block ends at a line break or a NUL, which splits blocks as a break does.
void checkBlocks(qv::StyleEdit& doc) {
    static const std::string kBreaks("\r\n\0", 3);
    int32_t y = 0, index = 0;
    for (qv::TextBlock* b = doc.firstBlock(); b; b = b->next(), ++index) {
        const std::string& t = b->text;
        const size_t at = t.find_first_of(kBreaks);
        if (at != std::string::npos) {
            const size_t len = (t[at] == '\r' && at + 1 < t.size() && t[at + 1] == '\n') ? 2 : 1;
            if (at + len != t.size()) std::abort();
        }
        if (b->next() && at == std::string::npos) std::abort();
        if (b->y != y || b->index != index) std::abort();
        y += b->height;
    }
    if (!doc.caret.block || doc.caret.offset < 0 || doc.caret.offset > doc.caret.block->length())
        std::abort();
}

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    std::string text() {
        const size_t wanted = next() % 24;
        const size_t n = std::min(wanted, size - std::min(at, size));
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// True when the step replaced the text (and so emptied the history).
bool step(qv::StyleEdit& doc, Reader& in) {
    const uint8_t op = in.next();
    const int32_t total = int32_t(doc.getText().size());
    const int32_t a = total ? int32_t(in.next()) % (total + 1) : 0;
    switch (op % 16) {
    case 0:
        doc.setCaretOffset(a, true, false);
        break;
    case 1:
        doc.selectRange(a, total ? int32_t(in.next()) % (total + 1) : 0);
        break;
    case 2:
        doc.insertCodepoint(uint32_t(in.next()) << (in.next() % 16), 0);
        break;
    case 3:
        clipboardText() = in.text(), doc.paste();
        break;
    case 4:
        doc.handleKey(qv::kKeyBackspace, in.next() % 2, 0);
        break;
    case 5:
        doc.handleKey(qv::kKeyDelete, in.next() % 2, 0);
        break;
    case 6:
        doc.handleKey(qv::kKeyTab, in.next() % 2 ? qv::kModShift : 0, 0);
        break;
    case 7:
        doc.handleKey(0, qv::kModCtrl, 100);
        break;
    case 8:
        doc.handleKey(qv::kKeyEnter, 0, 0);
        break;
    case 9:
        doc.cut();
        break;
    case 10:
        doc.copy();
        break;
    case 11:
        doc.handleKey(qv::kKeyLeft + in.next() % 12, in.next() % 4, 0);
        break;
    case 12:
        doc.selectAll();
        break;
    case 13: {
        const jx::Vec2F p{float(in.next()), float(in.next())};
        doc.mouseDown(p, 1, 1 + in.next() % 4, 0, false);
        doc.mouseMove({float(in.next()), float(in.next())});
        doc.mouseUp(p, 1, 0, false);
        break;
    }
    case 14:
        doc.insertText(in.text());
        break;
    default:
        doc.setText(in.text());
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::FontRendererDummy dummy;
    static qv::Font* font = dummy.createFont(dummy.face(), 16);
    qv::styleEditClipboard() = {[] { return jx::ImmutableString(jx::StringView(clipboardText())); },
                                [](jx::StringView t) { clipboardText().assign(t.data(), t.size()); }};
    Reader in{data, size};
    const uint8_t setup = in.next();
    qv::StyleEdit doc;
    doc.setMultiline(!(setup & 1));
    doc.setCrLf(setup & 2);
    doc.setWrap(setup & 4);
    doc.setStyling(setup & 8);
    if (setup & 16) doc.setFontDirect(font);
    doc.setVisibleSize(40 + (setup >> 5) * 20, 60);
    doc.setText(in.text());
    std::string base = doc.getText();
    // Duplicating every line doubles the text: the steps end once it is
    // long, which keeps each run short and linear in what it made.
    for (int32_t i = 0; i < 64 && in.at < in.size && doc.getText().size() < kMostText; ++i) {
        if (step(doc, in)) base = doc.getText();
        checkBlocks(doc);
    }
    const std::string end = doc.getText();
    while (!doc.undoStack.undoRecords.empty()) doc.undo();
    if (doc.getText() != base) std::abort();
    checkBlocks(doc);
    while (!doc.undoStack.redoRecords.empty()) doc.redo();
    if (doc.getText() != end) std::abort();
    checkBlocks(doc);
    return 0;
}

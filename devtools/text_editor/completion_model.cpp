// The completion kinds' names and the completion document over a StyleEdit.
#include "devtools/text_editor/completion_model.h"

#include <algorithm>
#include <limits>

#include "ui/text/style_edit.h"

namespace qv {

namespace {

struct KindNames {
    const char* icon;
    const char* cssClass;
};

constexpr KindNames kKindNames[] = {
    {"Completion.Text", "completion-text"},
    {"Completion.Keyword", "completion-keyword"},
    {"Completion.Property", "completion-property"},
    {"Completion.Value", "completion-value"},
    {"Completion.EnumMember", "completion-enummember"},
    {"Completion.Type", "completion-type"},
    {"Completion.Snippet", "completion-snippet"},
    {"Completion.Color", "completion-color"},
    {"Completion.File", "completion-file"},
    {"Completion.Reference", "completion-reference"},
    {"Completion.Field", "completion-field"},
    {"Completion.Constant", "completion-constant"},
};

const KindNames& namesOf(int32_t kind) {
    const bool known = kind >= kCompletionKeyword && kind <= kCompletionConstant;
    return kKindNames[known ? kind : 0];
}

// The document's offsets are 32-bit.
int32_t narrow(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

const char* completionKindIconName(int32_t kind) {
    return namesOf(kind).icon;
}

const char* completionKindCssClass(int32_t kind) {
    return namesOf(kind).cssClass;
}

bool StyleEditDocument::isWordByte(uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_';
}

int64_t StyleEditDocument::caretOffset() {
    return edit_ ? edit_->caretOffset() : 0;
}

int64_t StyleEditDocument::length() {
    if (!edit_) return 0;
    int64_t n = 0;
    for (TextBlock* b = edit_->firstBlock(); b; b = b->next()) n += b->length();
    return n;
}

void StyleEditDocument::getText(int64_t start, int64_t end, jx::StringBuilder& out) {
    out.clear();
    if (!edit_) return;
    start = std::max<int64_t>(start, 0);
    end = std::max(end, start);
    if (start >= end) return;
    out.reserve(size_t(std::min(end - start, length())));
    int64_t at = 0;
    for (TextBlock* b = edit_->firstBlock(); b && at < end; b = b->next()) {
        const int64_t from = std::max(start, at), to = std::min(end, at + b->length());
        if (from < to) out.append(b->text.data() + (from - at), size_t(to - from));
        at += b->length();
    }
}

uint8_t StyleEditDocument::charAt(int64_t i) {
    if (!edit_ || i < 0) return 0;
    if (cachedBlock_ && cachedRevision_ != edit_->revision) resetCache();
    if (cachedBlock_ && i >= cachedStart_ && i < cachedStart_ + cachedBlock_->length())
        return uint8_t(cachedBlock_->text[size_t(i - cachedStart_)]);
    int64_t at = 0;
    for (TextBlock* b = edit_->firstBlock(); b; b = b->next()) {
        if (i < at + b->length()) {
            cachedBlock_ = b, cachedStart_ = at, cachedRevision_ = edit_->revision;
            return uint8_t(b->text[size_t(i - at)]);
        }
        at += b->length();
    }
    return 0;
}

int64_t StyleEditDocument::replaceRange(int64_t start, int64_t end, jx::StringView text) {
    if (!edit_) return start;
    resetCache();
    const int64_t n = length();
    start = std::clamp<int64_t>(start, 0, n);
    end = std::clamp<int64_t>(end, start, n);
    if (start < end) {
        edit_->selectRange(narrow(start), narrow(end));
        edit_->deleteSelection();
    }
    // A selection the user left elsewhere is not part of the replacement.
    edit_->selectNone();
    edit_->setCaretOffset(narrow(start), false, true);
    if (!text.empty()) edit_->insertText(text);
    edit_->resetCaretBlink();
    edit_->notifyChanged();
    edit_->scrollToCaret();
    // A line more or less may change the width the line numbers need.
    edit_->updateGutterWidth();
    resetCache();
    return edit_->caretOffset();
}

void StyleEditDocument::wordRangeAt(int64_t pos, int64_t& start, int64_t& end) {
    if (!edit_) {
        start = end = 0;
        return;
    }
    pos = std::clamp<int64_t>(pos, 0, length());
    start = end = pos;
    while (start > 0 && isWordByte(charAt(start - 1))) --start;
    while (isWordByte(charAt(end))) ++end;
}

} // namespace qv

/*
 * Keeps the composed text and reports it to the sink: edits replace a character range, and done or
 * commit clears the mark.
 */
#include "platform/composition_text.h"

namespace qv::platform {

// A character is one byte plus the continuation bytes after it.
size_t utf8Offset(std::string_view text, int32_t characters) {
    size_t i = 0;
    for (int32_t n = 0; n < characters && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

void CompositionText::start() {
    composing_ = true;
    text_.clear();
}

void CompositionText::change(int32_t first, int32_t length, std::string_view text) {
    composing_ = true;
    if (first < 0) first = 0;
    if (length < 0) length = 0;
    // Both ends stop at the end of the text. In "aéb", first 1 and length 1 give bytes 1 to 3.
    size_t from = utf8Offset(text_, first);
    size_t to = from + utf8Offset(std::string_view(text_).substr(from), length);
    text_.replace(from, to - from, text.data(), text.size());
    postMarked();
}

void CompositionText::done() {
    composing_ = false;
    text_.clear();
    postMarked();
}

void CompositionText::commit(std::string_view text) {
    text_.clear();
    postMarked();
    if (!text.empty()) sink_(false, std::string(text));
}

// markedShown_ remembers whether the sink last got a non-empty mark.
void CompositionText::postMarked() {
    // An empty mark is posted once, not for every step that keeps it empty.
    if (text_.empty() && !markedShown_) return;
    markedShown_ = !text_.empty();
    sink_(true, text_);
}

} // namespace qv::platform

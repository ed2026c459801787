#pragma once
// The text an input method composes for the focused window: preedit
// changes become marked text (the whole composition each time, empty when
// it ends) and a commit becomes input text after the marked text is
// cleared. Positions and lengths count characters, not bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv::platform {

class CompositionText {
public:
    // marked: a marked-text change (empty: none); otherwise committed text.
    using Sink = std::function<void(bool marked, const std::string& text)>;
    explicit CompositionText(Sink sink) : sink_(std::move(sink)) {}

    void start();
    // Replaces length characters at first with text (an empty text deletes).
    void change(int32_t first, int32_t length, std::string_view text);
    void done();
    void commit(std::string_view text);

    const std::string& text() const { return text_; }
    bool composing() const { return composing_; }

private:
    void postMarked();

    Sink sink_;
    std::string text_;
    bool composing_ = false;
    bool markedShown_ = false;
};

// The byte offset of a character position in UTF-8 text (the end when past it).
size_t utf8Offset(std::string_view text, int32_t characters);

} // namespace qv::platform

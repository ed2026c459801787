#pragma once
// TextPartList: collects the pieces of one text (owned copies, borrowed
// views and shared strings) and joins them with a single allocation at the
// final length. The first 8 parts live inside the list; a ninth moves them
// to a heap block.
#include <cstdint>
#include <string>

#include "base/immutable_string.h"
#include "base/small_vector.h"

namespace qv {

struct TextPart {
    enum Kind : int32_t { kOwned = 0, kView = 1, kShared = 2 };

    int32_t kind = kView;
    std::string owned;          // kOwned: a private copy (short texts stay inline)
    const char* view = nullptr; // kView: borrowed, alive until the join
    size_t viewLength = 0;
    jx::ImmutableString shared; // kShared: one reference held

    jx::StringView text() const;
};

class TextPartList {
public:
    static constexpr uint32_t kInlineParts = 8;

    TextPartList() = default;
    TextPartList(const TextPartList&) = delete;
    TextPartList& operator=(const TextPartList&) = delete;

    // A private copy of the text; null or empty adds nothing.
    void appendCString(const char* text);
    // Borrowed text, alive until the join; empty adds nothing.
    void appendView(const char* text, size_t length);
    void appendView(jx::StringView text) { appendView(text.data(), text.length()); }
    // Shares the string; an empty string adds nothing.
    void appendString(const jx::ImmutableString& text);

    TextPartList& streamCString(const char* text) {
        appendCString(text);
        return *this;
    }
    TextPartList& streamString(const jx::ImmutableString& text) {
        appendString(text);
        return *this;
    }

    // One new string of totalLength() bytes; the empty form (no block) for 0.
    jx::ImmutableString join() const;

    uint32_t partCount() const { return parts_.size(); }
    uint64_t totalLength() const { return totalLength_; }
    bool partsInline() const { return parts_.isInline(); }
    const TextPart& part(uint32_t i) const { return parts_[i]; }

private:
    jx::SmallVector<TextPart, kInlineParts> parts_;
    uint64_t totalLength_ = 0;
};

} // namespace qv

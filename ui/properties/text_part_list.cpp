#include "ui/properties/text_part_list.h"

#include <cstring>

namespace qv {

jx::StringView TextPart::text() const {
    switch (kind) {
    case kOwned:
        return jx::StringView(owned.data(), owned.size());
    case kView:
        return jx::StringView(view, viewLength);
    case kShared:
        return shared.view();
    default:
        return {};
    }
}

void TextPartList::appendCString(const char* text) {
    if (!text || !*text) return;
    TextPart& part = parts_.emplace_back();
    part.kind = TextPart::kOwned;
    part.owned.assign(text);
    totalLength_ += part.owned.size();
}

void TextPartList::appendView(const char* text, size_t length) {
    if (!text || length == 0) return;
    TextPart& part = parts_.emplace_back();
    part.kind = TextPart::kView;
    part.view = text;
    part.viewLength = length;
    totalLength_ += length;
}

void TextPartList::appendString(const jx::ImmutableString& text) {
    if (text.empty()) return;
    TextPart& part = parts_.emplace_back();
    part.kind = TextPart::kShared;
    part.shared = text;
    totalLength_ += text.length();
}

jx::ImmutableString TextPartList::join() const {
    if (totalLength_ == 0) return {};
    char* out = nullptr;
    jx::ImmutableString result = jx::ImmutableString::withLength(static_cast<size_t>(totalLength_), &out);
    for (const TextPart& part : parts_) {
        const jx::StringView t = part.text();
        if (t.empty()) continue;
        std::memcpy(out, t.data(), t.length());
        out += t.length();
    }
    return result;
}

} // namespace qv

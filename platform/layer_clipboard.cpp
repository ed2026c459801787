/*
 * Forwards clipboard reads and writes to the window layer; without a layer, reads empty the output
 * and each call returns false.
 */
#include "platform/layer_clipboard.h"

#include <string>

namespace qv::platform {

bool LayerClipboard::getText(jx::ImmutableString& out) {
    if (!layer_) {
        out = jx::ImmutableString();
        return false;
    }
    // True means only that a layer was asked; empty text still counts as success.
    out = jx::ImmutableString(jx::StringView(layer_->readClipboardText()));
    return true;
}

bool LayerClipboard::getTextUpTo(jx::ImmutableString& out, size_t maxBytes) {
    if (!layer_) {
        out = jx::ImmutableString();
        return false;
    }
    out = jx::ImmutableString(jx::StringView(layer_->readClipboardTextUpTo(maxBytes)));
    return true;
}

bool LayerClipboard::setText(jx::StringView text) {
    return layer_ && layer_->writeClipboardText(std::string(text.data(), text.size()));
}

} // namespace qv::platform

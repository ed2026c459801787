#pragma once
// The platform clipboard (plain UTF-8 text) as the framework reaches it.
// The window layer installs its implementation (X11: the CLIPBOARD
// selection); without one the clipboard reads empty and writes are dropped.
#include <cstddef>

#include "base/immutable_string.h"

namespace qv {

class ClipboardBackendI {
public:
    virtual ~ClipboardBackendI() = default;
    // False when the clipboard cannot be reached; out empty when it holds no text.
    virtual bool getText(jx::ImmutableString& out) = 0;
    virtual bool setText(jx::StringView text) = 0;
    // As getText, but a text longer than maxBytes reads as empty; a backend
    // that can stops the transfer at the bound.
    virtual bool getTextUpTo(jx::ImmutableString& out, size_t maxBytes) {
        if (!getText(out)) return false;
        if (out.length() > maxBytes) out = jx::ImmutableString();
        return true;
    }
};

inline ClipboardBackendI*& clipboardBackendSlot() {
    static ClipboardBackendI* backend = nullptr;
    return backend;
}
inline void installClipboardBackend(ClipboardBackendI* backend) {
    clipboardBackendSlot() = backend;
}

} // namespace qv

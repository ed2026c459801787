/*
 * Reads and writes clipboard text, choosing between host hook and platform backend separately for
 * each direction.
 */
#include "app/clipboard.h"

#include "app/process_env.h"
#include "platform/clipboard_backend.h"

namespace qv {

jx::ImmutableString getClipboardText() {
    const PlatformDescription& p = ProcessEnv::instance().core().platform;
    jx::ImmutableString text;
    if (p.getClipboardText) {
        p.getClipboardText(text);
        return text;
    }
    ClipboardBackendI* backend = clipboardBackendSlot();
    // A failed read gives empty text, whatever the backend may have put in text.
    if (!backend || !backend->getText(text)) return {};
    return text;
}

void setClipboardText(jx::StringView text) {
    const PlatformDescription& p = ProcessEnv::instance().core().platform;
    if (p.setClipboardText) {
        p.setClipboardText(text);
        return;
    }
    // With neither a hook nor a backend the text is dropped silently.
    if (ClipboardBackendI* backend = clipboardBackendSlot()) backend->setText(text);
}

} // namespace qv

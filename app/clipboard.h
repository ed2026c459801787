#pragma once
// Clipboard text through the process environment: a host application's
// clipboard hooks when it installed them, else the platform clipboard.
// (Texture and renderer access is render/renderer_access.h.)
#include <cstdint>

#include "base/immutable_string.h"

namespace qv {

// The clipboard's text, empty when there is none. A host hook installed in
// the platform description answers alone; otherwise the platform clipboard.
jx::ImmutableString getClipboardText();
void setClipboardText(jx::StringView text);

} // namespace qv

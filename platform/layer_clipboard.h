#pragma once
// The framework's clipboard over a window layer's clipboard service.
#include "platform/clipboard_backend.h"
#include "platform/window_layer.h"

namespace qv::platform {

class LayerClipboard : public ClipboardBackendI {
public:
    explicit LayerClipboard(WindowLayerI* layer) : layer_(layer) {}
    bool getText(jx::ImmutableString& out) override;
    bool getTextUpTo(jx::ImmutableString& out, size_t maxBytes) override;
    bool setText(jx::StringView text) override;

private:
    WindowLayerI* layer_;
};

} // namespace qv::platform

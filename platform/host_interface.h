#pragma once
// Services a host application may offer the UI contexts: file dialogs,
// viewports as windows of their own, resources and file drops. A back end
// publishes up to four host pointers in the process-wide slots; a context
// copies them when it attaches. The back ends of this system publish none,
// so every host service refuses.
#include <cstdint>
#include <vector>

#include "base/function.h"
#include "base/immutable_string.h"

namespace qv {

struct BackendViewport;

// A file dialog asked of the host application; the platform layer's own
// dialogs go through qv::FileDialogRequest.
struct HostFileDialogRequest {
    jx::ImmutableString title;
    jx::ImmutableString folder;
    jx::ImmutableString fileName;
    uint32_t flags = 0;
    std::vector<jx::ImmutableString> filters;
    // The widget that asked (the framework's; opaque here), or null.
    void* requester = nullptr;
    jx::Function<void(bool, const std::vector<jx::ImmutableString>&)> completion;
};

class HostInterface {
public:
    virtual ~HostInterface() = default;
    virtual bool showFileDialog(BackendViewport* viewport, HostFileDialogRequest& request) = 0;
    virtual bool openOwnViewport(BackendViewport* viewport, const void* requestData) = 0;
    // widget: the framework widget the files were dropped on (opaque here).
    virtual bool acceptFileDrop(const std::vector<jx::ImmutableString>& files, void* widget,
                                uint32_t flags) = 0;
    // Resource data by name or by two path parts; null when there is none.
    virtual const void* readResource(jx::StringView name) = 0;
    virtual const void* readResourceAt(jx::StringView part1, jx::StringView part2) = 0;
};

inline void** hostInterfaceSlots() {
    static void* slots[4] = {};
    return slots;
}

} // namespace qv

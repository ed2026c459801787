// Packing the editor's menu request into the runtime's mailbox record.
#include "instrument_ui/editor.h"

#include <cstring>

namespace qva {

void packMenuRequest(const EditorMenuRequest& in, ContextMenuRequest& out) {
    std::memcpy(out.bytes, &in, sizeof in);
    const EditorMenuRequest clean = unpackMenuRequest(out);
    std::memcpy(out.bytes, &clean, sizeof clean);
}

EditorMenuRequest unpackMenuRequest(const ContextMenuRequest& in) {
    EditorMenuRequest out;
    std::memcpy(&out, in.bytes, sizeof out);
    if (out.count > kEditorMenuCapacity) out.count = kEditorMenuCapacity;
    for (uint32_t i = 0; i < kEditorMenuCapacity; ++i) {
        EditorMenuItemRecord& item = out.items[i];
        if (i >= out.count) {
            item = EditorMenuItemRecord();
            continue;
        }
        item.text[sizeof item.text - 1] = '\0';
    }
    return out;
}

} // namespace qva

#pragma once
// The plug-in framework's editor interface, which an instrument implements
// to build its view, the context the view is built with, and the layout of
// a parameter's context-menu request as it travels through the runtime's
// menu mailboxes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/plugin_runtime.h"

namespace qv {
class StyleContext;
class ParamBinder;
class QVWidget;
} // namespace qv

namespace qva {

struct EditorContext {
    PluginRuntime* runtime = nullptr;
    qv::ParamBinder* binder = nullptr;
    // The style context of the nearest CSS root at or above the view's parent.
    qv::StyleContext* styleContext = nullptr;
};

// One entry of a parameter's context menu.
struct EditorMenuItemRecord {
    char text[64] = {};
    uint32_t code = 0;
    uint32_t flags = 0; // kEditorMenuChecked, kEditorMenuDisabled, kEditorMenuSeparator
};
static_assert(sizeof(EditorMenuItemRecord) == 72);

constexpr uint32_t kEditorMenuChecked = 1;
constexpr uint32_t kEditorMenuDisabled = 2;
// A separator has an empty text and code 0.
constexpr uint32_t kEditorMenuSeparator = 4;
constexpr uint32_t kEditorMenuCapacity = 32;
// How many items an editor may add of its own.
constexpr int32_t kEditorOwnItemLimit = 28;

// The editor's layout inside ContextMenuRequest.
struct EditorMenuRequest {
    uint32_t parameter = 0;
    float x = 0.0f;
    float y = 0.0f;
    uint32_t count = 0;
    EditorMenuItemRecord items[kEditorMenuCapacity];
};
static_assert(sizeof(EditorMenuRequest) == sizeof(ContextMenuRequest));
static_assert(offsetof(EditorMenuRequest, parameter) == 0);
static_assert(offsetof(EditorMenuRequest, x) == 4);
static_assert(offsetof(EditorMenuRequest, y) == 8);
static_assert(offsetof(EditorMenuRequest, count) == 12);
static_assert(offsetof(EditorMenuRequest, items) == 16);

// Packing into and out of the runtime's record. Unpacking trusts nothing
// the other side wrote: the count is cut to the capacity and every text
// ends inside its field.
void packMenuRequest(const EditorMenuRequest& in, ContextMenuRequest& out);
EditorMenuRequest unpackMenuRequest(const ContextMenuRequest& in);

struct EditorAppearance {
    float a = 0.22f;
    float b = 0.34f;
    float c = 0.07f;
    uint32_t colour = 0x181818;
    uint32_t size = 112;
};

class Editor {
public:
    virtual ~Editor() = default;
    // The new view, or null.
    virtual qv::QVWidget* buildView(const EditorContext& context) = 0;
    virtual void viewClosed() {}
    virtual void parameterChanged(uint32_t /*index*/, float /*plain*/) {}
    virtual void refresh() {}
    // Fills up to limit items of the editor's own; answers how many.
    virtual int32_t contextMenuItems(uint32_t /*index*/, EditorMenuItemRecord* /*items*/, int32_t /*limit*/) {
        return 0;
    }
    virtual void menuCommand(uint32_t /*index*/, uint32_t /*code*/) {}
    virtual int32_t reservedInteger() { return 0; }
    virtual void appearance(EditorAppearance& out) { out = EditorAppearance(); }
    virtual bool reservedFlag() { return false; }
    // Writes what the editor still holds back because it could not be
    // written before; false, with the file and the reason in why, while
    // it still cannot be.
    virtual bool writePending(std::string& /*why*/) { return true; }
    // The editor's writes handed to its writer's thread and not done yet.
    virtual size_t writesUnderWay() { return 0; }
    virtual int32_t reservedCount() { return 0; }
};

} // namespace qva

#pragma once
// Test helpers of the picture widgets: a draw context with a layer pool
// whose command streams the tests read back, and resource text read into
// widgets by the process's reader in a UI context.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "testing/ui_env/test_ui_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/image/picture_widgets.h"

namespace qv::test {

struct RecordedCommand {
    uint32_t opcode;
    const uint8_t* payload;
    uint32_t size;
    float f(uint32_t at) const {
        float v;
        std::memcpy(&v, payload + at, sizeof v);
        return v;
    }
    uint32_t u(uint32_t at) const {
        uint32_t v;
        std::memcpy(&v, payload + at, sizeof v);
        return v;
    }
};

// A draw context without a renderer, a layer pool on it and one list.
class RecordingCanvas {
public:
    RecordingCanvas() {
        context = DrawContext::create(nullptr, nullptr);
        DrawContext::setCurrent(context);
        pool = std::make_unique<LayerPool>(nullptr);
        pool->attachContext(context);
        LayerPool::setCurrent(pool.get());
        handle = pool->allocate(0);
    }
    ~RecordingCanvas() {
        pool->releaseAll();
        LayerPool::setCurrent(nullptr);
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    DrawList& list() { return pool->slot(handle); }
    std::vector<RecordedCommand> commands(const DrawList& l) const {
        std::vector<RecordedCommand> out;
        const DrawListRecord* r = context->listRecord(l.listHandle);
        if (!r) return out;
        CommandReader reader(*r);
        RecordedCommand c{};
        while (reader.next(c.opcode, c.payload, c.size)) out.push_back(c);
        return out;
    }
    std::vector<RecordedCommand> commands() const { return commands(pool->slot(handle)); }
    // The opcodes among `wanted`, in order.
    std::vector<uint32_t> ops(const DrawList& l, std::initializer_list<uint32_t> wanted) const {
        std::vector<uint32_t> out;
        for (const RecordedCommand& c : commands(l))
            for (uint32_t w : wanted)
                if (c.opcode == w) out.push_back(c.opcode);
        return out;
    }
    std::vector<uint32_t> ops(std::initializer_list<uint32_t> wanted) const {
        return ops(pool->slot(handle), wanted);
    }

    DrawContext* context = nullptr;
    std::unique_ptr<LayerPool> pool;
    uint16_t handle = 0xFFFF;
};

// Widgets read from resource text under a root in a UI context, with the
// picture widgets registered in the process's registry.
class ResourceRoot {
public:
    ResourceRoot() {
        registerWidgetFactories(processWidgetFactories());
        registerPictureWidgetClasses(processWidgetFactories());
        context.emplace();
        root.setRect({0, 0, 400, 300});
    }
    ~ResourceRoot() {
        root.deleteAllChildren();
        context.reset();
    }
    template <class T> T* read(const std::string& text) {
        root.deleteAllChildren();
        if (!widgetsReader().loadResourceText(&root, text)) return nullptr;
        QVWidget* w = root.firstChild();
        return w && w->isOfTypeId(T::staticTypeId()) ? static_cast<T*>(w) : nullptr;
    }

    std::optional<kmo_test::TestUIContext> context;
    QVWidget root;
};

} // namespace qv::test

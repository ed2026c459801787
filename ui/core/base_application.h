#pragma once
// The application object that a UI context owns, and the factories that
// make it. Applications override the hooks they need; the framework calls
// them on the UI thread.
#include <cstdint>

namespace qv {

class DrawList;
struct Viewport;

// The 16-byte renderer configuration handed to ProcessEnv::initialize:
// a drawing-context configuration (null for the built-in defaults) and a flag.
struct RendererConfig {
    const void* drawContextConfig = nullptr;
    uint8_t flag = 1;
};

class BaseApplication {
public:
    virtual ~BaseApplication() = default;
    // Before the drawing context is made; may change the configuration.
    virtual void configureRenderer(RendererConfig& /*config*/) {}
    // When the UI context attaches to the running back end.
    virtual void initialize() {}
    // When it detaches.
    virtual void stop() {}
    // Saves what the application keeps between runs (its state files).
    virtual void save() {}
    // A close request of the active viewport; set veto to 1 to keep it open.
    virtual void onCloseRequest(int32_t /*reason*/, uint8_t& /*veto*/) {}
    // Whether the program may quit (the GUI driver asks with kind 1); set
    // veto to 1 to refuse. By default the close request answers.
    virtual void queryQuit(int32_t kind, uint8_t& veto) { onCloseRequest(kind, veto); }
    // Once per frame before the run loop is pumped.
    virtual void onFrame() {}
    // After a viewport's root was painted into its layer.
    virtual void onViewportPainted(uint16_t /*layer*/, Viewport& /*viewport*/) {}

    class Factory;
    // The factory registered last, or null.
    static Factory* getFactory();
};

// A static factory object links itself into the process-wide list with
// registerApplicationFactory during static initialisation.
class BaseApplication::Factory {
public:
    virtual ~Factory() = default;
    // Makes the application object (argument 0 in this system), or null.
    virtual BaseApplication* create(int32_t argument) = 0;

    Factory* nextFactory = nullptr;
};

using ApplicationFactory = BaseApplication::Factory;

} // namespace qv

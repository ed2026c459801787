#pragma once
// A style context as the process environment and the UI context's frame
// step use it: a plain reference count, the compaction generation, the
// raster scale, the requested scale word and the theme record. The CSS
// engine fills it with sheets and rules; without them a context styles
// nothing.
#include <cstdint>

namespace qv {

class StyleContext {
public:
    struct Theme {
        uint32_t background = 0xff838383u;
        uint32_t accent = 0;
        float focusBorder = 0;
        float disabledOpacity = 0;
    };

    StyleContext() = default;
    virtual ~StyleContext() = default;
    StyleContext(const StyleContext&) = delete;
    StyleContext& operator=(const StyleContext&) = delete;

    void addRef() { ++refCount_; }
    // Drops one reference; an environment-owned context is handed to its
    // deleter when the last one goes.
    void release() {
        if (--refCount_ == 0 && ownedByEnvironment && deleter) deleter(this);
    }
    int32_t refCount() const { return refCount_; }

    bool needsCompaction() const { return compactionWanted; }
    void bumpGeneration() {
        ++generation;
        compactionWanted = false;
    }
    void setRasterScale(float scale) { rasterScale = scale; }
    void refreshVariables() { ++variableRefreshes; }
    void setGlobalStateFlag(uint32_t value) { globalStateFlag = value; }
    // Requested scale: a 16-bit value in bits 11 and up, unit 0.25.
    float requestedScale() const { return float((scaleWord >> 11) & 0xFFFF) * 0.25f; }
    void readThemeVariables() {}
    // Empties the context (environment shutdown).
    void shutdown() {
        compactionWanted = false;
        theme = Theme();
    }

    bool ownedByEnvironment = false;
    void (*deleter)(StyleContext*) = nullptr;
    bool compactionWanted = false;
    uint32_t generation = 0;
    float rasterScale = 1.0f;
    uint32_t variableRefreshes = 0;
    uint32_t globalStateFlag = 0;
    uint32_t counter = 0;
    uint32_t scaleWord = 0;
    float currentScale = 1.0f;
    Theme theme;

private:
    int32_t refCount_ = 0;
};

} // namespace qv

#pragma once
// A back end and a drawing layer that record what is asked of them: the
// clock, wake calls and texts of the back end, the drawing layer's steps
// in one shared log (callLog) and its textures by handle. The process
// environment's tests check the order of its start-up and shutdown steps
// with them; the libraries below it bind them in its place
// (RecordingDrawingEnv).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/backend_interface.h"
#include "render/drawing_layer.h"

namespace kmo_test {

inline std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

class RecordingBackend : public qv::BackendI {
public:
    void wake() override { ++wakes; }
    double clock() override { return now; }
    void writeText(const char* text) override { output += text; }
    uint32_t features() override {
        callLog().push_back("backend.features");
        return 0x7;
    }
    void* nativeData() override {
        callLog().push_back("backend.nativeData");
        return &wakes;
    }
    int wakes = 0;
    double now = 0.0;
    std::string output;
};

class RecordingDrawingLayer : public qv::DrawingLayerI {
public:
    bool create(const void* config, qv::RendererI*, qv::SubmitJobFn submit, void* user) override {
        callLog().push_back("layer.create");
        createdWith = config;
        submitJob = submit;
        jobUser = user;
        return true;
    }
    void destroy() override { callLog().push_back("layer.destroy"); }
    uint32_t rendererCapabilities() override { return capabilities; }
    void clearOptionalCapabilities() override { callLog().push_back("layer.clearOptional"); }
    bool renderTargetsFlipY() override { return true; }
    void setFlipY(bool flip) override { callLog().push_back(flip ? "layer.flipY(1)" : "layer.flipY(0)"); }
    void recycleTessellators() override { callLog().push_back("layer.recycle"); }
    void releaseTextureCache() override { callLog().push_back("layer.releaseTextureCache"); }
    void releaseAllTextures() override { callLog().push_back("layer.releaseAllTextures"); }
    bool supportsFormat(uint32_t format) override { return format != 4 || bc7; }
    int32_t rendererKind() override { return 4; }
    uint16_t createTexture(uint16_t w, uint16_t h, uint32_t, uint32_t, const void*) override {
        ++textureCalls;
        uint16_t handle = next++;
        sizes[handle] = {w, h};
        return handle;
    }
    void releaseTexture(uint16_t handle) override { sizes.erase(handle); }
    bool getTextureSize(uint16_t handle, uint16_t& w, uint16_t& h) override {
        auto it = sizes.find(handle);
        if (it == sizes.end()) return false;
        w = it->second.first;
        h = it->second.second;
        return true;
    }
    bool updateTexture(uint16_t handle, int32_t, int32_t, int32_t, int32_t, const void*) override {
        return sizes.count(handle) != 0;
    }

    uint32_t capabilities = 0;
    bool bc7 = false;
    const void* createdWith = nullptr;
    qv::SubmitJobFn submitJob = nullptr;
    void* jobUser = nullptr;
    int textureCalls = 0;
    uint16_t next = 1;
    std::map<uint16_t, std::pair<uint16_t, uint16_t>> sizes;
};

} // namespace kmo_test

#pragma once
// What the font fuzz targets share: the current input served as one file of
// the virtual file system, and the calls every font back end answers for a
// face made from it (map, measure, kern, rasterise and outline glyphs).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/font_face.h"
#include "base/memory_file_system.h"
#include "base/virtual_file_system.h"

namespace font_fuzz {

// Serves the current input as one file, so every run reads fresh bytes.
class FuzzInput : public jx::FileSystemFileSystemI {
public:
    static constexpr const char* kPath = "/fuzz-input/font.ttf";
    const uint8_t* data = nullptr;
    int64_t size = 0;

    jx::FileSystemFileI* openRead(jx::StringView path) override {
        if (path != jx::StringView(kPath)) return nullptr;
        return new jx::MemoryFile(jx::ImmutableString(path), data, size);
    }
    jx::StatInfo stat(jx::StringView) override { return {}; }
    bool nextEntry(ListingHandle&, jx::StringView, jx::FilePath&) override { return false; }
    bool firstEntry(ListingHandle&, jx::StringView, jx::FilePath&) override { return false; }
    bool closeListing(ListingHandle& handle) override {
        handle = 0;
        return true;
    }
};

inline FuzzInput* input() {
    static FuzzInput* fs = [] {
        auto* f = new FuzzInput();
        jx::virtualFileSystem().mount(f, ::QVID("fuzz-input"));
        return f;
    }();
    return fs;
}

struct Sink : qv::GlyphOutlineSink {
    void moveTo(float x, float y) override { sum += x + y; }
    void lineTo(float x, float y) override { sum += x - y; }
    void quadTo(float a, float b, float x, float y) override { sum += a + b + x + y; }
    void cubicTo(float a, float b, float c, float d, float x, float y) override {
        sum += a + b + c + d + x + y;
    }
    void close() override { ++closes; }
    float sum = 0;
    int closes = 0;
};

inline void exercise(qv::FontRendererI& backEnd, qv::Face& face) {
    qv::Font* font = backEnd.createFont(face, 24);
    for (uint32_t cp : {0x20u, 0x41u, 0x42u, 0x56u, 0xE9u, 0x3A9u, 0x4E00u, 0x1F600u, 0x1F680u}) {
        const qv::GlyphHandle h = face.glyphForCodePoint(cp);
        if (h == qv::kNoGlyph) continue;
        font->growGlyphs();
        qv::AsyncGlyphResult r;
        backEnd.rasterizeGlyph(*font, r, font->glyphs()[h], *face.glyph(h));
        Sink sink;
        backEnd.glyphOutline(*font, *face.glyph(h), sink);
        backEnd.kerning(face, face.glyph(h)->key, 1);
    }
    for (uint32_t id = 0; id < 24; ++id) {
        qv::FaceGlyph g{id * 7, 0, 0};
        backEnd.loadGlyphMetrics(face, g);
        qv::AsyncGlyphResult r;
        qv::FontGlyph fg;
        backEnd.rasterizeGlyph(*font, r, fg, g);
        Sink sink;
        backEnd.glyphOutline(*font, g, sink);
        backEnd.kerning(face, id, id * 3);
    }
}

// Copies the input into a block of exactly its size (so a read past it is
// caught) and serves it at FuzzInput::kPath.
inline std::unique_ptr<uint8_t[]> serve(const uint8_t* data, size_t size) {
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    FuzzInput* in = input();
    in->data = bytes.get();
    in->size = int64_t(size);
    return bytes;
}

} // namespace font_fuzz

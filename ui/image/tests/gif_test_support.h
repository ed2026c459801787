#pragma once
// GIF fixtures written by giflib, and giflib's own reading of them.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qv::test {

struct GifFrameSpec {
    std::vector<uint8_t> indices; // one palette index a pixel
    int delayCentiseconds;
    int disposal = DISPOSAL_UNSPECIFIED;
};

// A GIF whose frames all cover the whole screen, opaque, with a 16-entry
// palette.
inline std::vector<uint8_t> writeGif(int w, int h, const std::vector<GifFrameSpec>& frames) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
            v->insert(v->end(), data, data + n);
            return n;
        },
        &error);
    if (!gif) return {};
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = {GifByteType(i * 16), GifByteType(255 - i * 13), GifByteType(i * 7)};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 4, 0, map);
    for (const GifFrameSpec& f : frames) {
        GraphicsControlBlock gcb{f.disposal, false, f.delayCentiseconds, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        std::vector<GifPixelType> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            std::memcpy(row.data(), f.indices.data() + size_t(y) * w, size_t(w));
            EGifPutLine(gif, row.data(), w);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A GIF written byte by byte: `images` images of 1 x 1 pixel (palette
// index 0) on a w x h screen with a 2-entry palette, padded with one
// comment to at least padTo bytes. The screen is what the decoder composes
// every frame at, whatever the images cover.
inline std::vector<uint8_t> sparseGif(uint16_t w, uint16_t h, int images, size_t padTo = 0) {
    std::vector<uint8_t> out{
        'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0x80, 0,
        0,   0,   0,   0,   255, 255, 255};
    const size_t frameBytes = 15 * size_t(images) + 1;
    if (padTo > out.size() + frameBytes) {
        size_t left = padTo - out.size() - frameBytes;
        out.insert(out.end(), {0x21, 0xFE});
        while (left > 0) {
            const size_t n = std::min<size_t>(left, 255);
            out.push_back(uint8_t(n));
            out.insert(out.end(), n, 'x');
            left -= n;
        }
        out.push_back(0);
    }
    for (int i = 0; i < images; ++i)
        // Descriptor at (0, 0), 1 x 1; LZW minimum code size 2; clear,
        // index 0, end of information in 3-bit codes; block end.
        out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0});
    out.push_back(0x3B);
    return out;
}

// giflib's frames as RGBA (opaque, whole-screen frames) and delays in ms.
inline bool readGif(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, std::vector<int>& delays,
                    int& frames) {
    struct Reader {
        const std::vector<uint8_t>* file;
        size_t pos = 0;
    } reader{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &reader,
        [](GifFileType* g, GifByteType* out, int n) {
            auto* r = static_cast<Reader*>(g->UserData);
            const size_t take = std::min(size_t(n), r->file->size() - r->pos);
            std::memcpy(out, r->file->data() + r->pos, take);
            r->pos += take;
            return int(take);
        },
        &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        if (gif) DGifCloseFile(gif, &error);
        return false;
    }
    frames = gif->ImageCount;
    rgba.clear();
    delays.clear();
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const int n = image.ImageDesc.Width * image.ImageDesc.Height;
        for (int p = 0; p < n; ++p) {
            const GifColorType c = map->Colors[image.RasterBits[p]];
            rgba.insert(rgba.end(), {c.Red, c.Green, c.Blue, 255});
        }
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        delays.push_back(gcb.DelayTime * 10);
    }
    DGifCloseFile(gif, &error);
    return true;
}

} // namespace qv::test

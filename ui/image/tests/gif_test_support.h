#pragma once
// GIF fixtures written by giflib, and giflib's own reading of them.
#include <gif_lib.h>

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

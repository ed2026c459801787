#pragma once
// Test helpers: PNG files written and read by libpng (the reference), and a
// mounted file system of in-memory files that counts its opens.
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/memory_file_system.h"
#include "base/text_id.h"
#include "base/virtual_file_system.h"

namespace qv::test {

struct PngSpec {
    int width, height, colorType, bitDepth;
    bool interlaced = false;
    bool trns = false; // palette: alpha for the entries; grey/RGB: one transparent colour
};

// A PNG from libpng whose raw sample bytes come from a fixed pattern, or
// from `samples` (rows packed as the colour type and depth store them).
inline std::vector<uint8_t> writeReferencePng(const PngSpec& s, const std::vector<uint8_t>& samples = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int entries = 1 << s.bitDepth;
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i)
            palette[size_t(i)] = {png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 91 + 5)};
        png_set_PLTE(png, info, palette.data(), entries);
        if (s.trns) {
            std::vector<png_byte> alpha(static_cast<size_t>(entries));
            for (int i = 0; i < entries; ++i) alpha[size_t(i)] = png_byte(255 - i * 29);
            png_set_tRNS(png, info, alpha.data(), entries, nullptr);
        }
    } else if (s.trns) {
        png_color_16 colour{};
        colour.gray = colour.red = colour.green = colour.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(size_t(s.height), std::vector<png_byte>(rowBytes));
    for (int y = 0; y < s.height; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            rows[size_t(y)][i] = png_byte((y * 131 + int(i) * 29 + 7) ^ (y << 2));
    if (!samples.empty())
        for (int y = 0; y < s.height; ++y)
            std::memcpy(rows[size_t(y)].data(), &samples[size_t(y) * rowBytes], rowBytes);
    if (s.colorType == PNG_COLOR_TYPE_PALETTE && s.bitDepth == 8)
        for (auto& row : rows)
            for (png_byte& b : row) b = png_byte(b % entries);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's own reading, expanded to RGBA8 with 16-bit channels stripped
// to their high byte.
inline bool readReferencePng(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, int& w, int& h) {
    struct Reader {
        const std::vector<uint8_t>* file;
        size_t pos = 0;
    } reader{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->pos + n > r->file->size()) png_error(p, "truncated");
        std::memcpy(out, r->file->data() + r->pos, n);
        r->pos += n;
    });
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    w = int(png_get_image_width(png, info));
    h = int(png_get_image_height(png, info));
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(rgba.data() + size_t(y) * size_t(w) * 4);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Memory files (view {null, 0} when `onDisk`) under their paths; mounted
// last, so it answers first.
class CountingFileSystem : public jx::FileSystemFileSystemI {
public:
    struct File {
        std::vector<uint8_t> bytes;
        bool onDisk = false;
    };
    jx::FileSystemFileI* openRead(jx::StringView path) override {
        ++opens[std::string(path.sv())];
        auto it = files.find(std::string(path.sv()));
        if (it == files.end()) return nullptr;
        const File& f = it->second;
        if (f.onDisk)
            return new DiskLikeFile(jx::ImmutableString(path), f.bytes.data(), int64_t(f.bytes.size()));
        return new jx::MemoryFile(jx::ImmutableString(path), f.bytes.data(), int64_t(f.bytes.size()));
    }
    jx::StatInfo stat(jx::StringView) override { return {}; }
    bool nextEntry(ListingHandle&, jx::StringView, jx::FilePath&) override { return false; }
    bool firstEntry(ListingHandle&, jx::StringView, jx::FilePath&) override { return false; }
    bool closeListing(ListingHandle&) override { return true; }

    std::map<std::string, File> files;
    std::map<std::string, int> opens;

private:
    class DiskLikeFile : public jx::MemoryFile {
    public:
        using jx::MemoryFile::MemoryFile;
        jx::ByteView data() override { return {}; }
    };
};

// Mounts a CountingFileSystem for the life of the object.
class MountedFiles {
public:
    MountedFiles() {
        fs = new CountingFileSystem;
        jx::virtualFileSystem().mount(fs, QVID("test-files"));
    }
    ~MountedFiles() { jx::virtualFileSystem().unmountAll(); }
    void add(const std::string& path, std::vector<uint8_t> bytes, bool onDisk = false) {
        fs->files[path] = {std::move(bytes), onDisk};
    }
    int opens(const std::string& path) const {
        auto it = fs->opens.find(path);
        return it == fs->opens.end() ? 0 : it->second;
    }
    CountingFileSystem* fs;
};

// A file of the real file system, whole ({} when it cannot be read).
inline std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace qv::test

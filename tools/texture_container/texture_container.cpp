// texture_container [--quality fast|normal|best] [--dpi N | --size WxH] [--levels | --texels]
//                   SOURCE OUT
// texture_container --decode IN OUT.png
//
// Turns a picture (a PNG or anything else stb_image reads, or an ".svg"
// document, rasterised at N DPI, 96 by default, or fitted into W x H) into
// a compressed texture container of BC7 blocks: "QVTX", version 1, format
// 1, width, height, data size, a reserved zero, then the blocks; with
// --levels the reduced levels of the decoded blocks and their trailer
// follow (ui/image/texcomp/compressed_texture.h), so that a program
// drawing the texture smaller need not build them when it starts; with
// --texels the decoded blocks come before those levels, so that it need
// not decode the blocks either. --decode
// writes a container's picture as a PNG to look at. The output goes to a
// temporary file beside OUT that is renamed into place, so a failed run
// leaves OUT as it was. Failures print one line naming the file and exit
// with status 1.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/platform_file_system.h"
#include "base/thread_pool.h"
#include "platform/png_codec.h"
#include "render/image_buffer.h"
#include "ui/image/png_encode.h"
#include "ui/image/stb_codecs.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/texcomp/bc7_encode.h"
#include "ui/image/texcomp/compressed_texture.h"

namespace {

struct Options {
    qv::TextureCompression quality = qv::TextureCompression::Best;
    uint32_t dpi = 96;
    uint32_t boxWidth = 0, boxHeight = 0;
    bool decode = false, levels = false, texels = false;
    std::string source, out;
};

// Prints "texture_container: <file>: <trouble>" and gives status 1.
int fail(const std::string& file, const std::string& trouble) {
    std::fprintf(stderr, "texture_container: %s: %s\n", file.c_str(), trouble.c_str());
    return 1;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "texture_container: %s\nusage: texture_container [--quality fast|normal|best] "
                 "[--dpi N | --size WxH] [--levels | --texels] SOURCE OUT\n       texture_container --decode "
                 "IN OUT.png\n",
                 why);
    return 1;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The head, then the body, as one byte source.
class TwoBlocks : public jx::ByteSource {
public:
    TwoBlocks(const std::vector<uint8_t>& head, const std::vector<uint8_t>& body) : blocks_{&head, &body} {}
    int next(const uint8_t*& data, size_t& size, jx::ImmutableString&) override {
        if (next_ == 2) return 0;
        const std::vector<uint8_t>& block = *blocks_[next_++];
        data = block.data();
        size = block.size();
        return 1;
    }

private:
    const std::vector<uint8_t>* blocks_[2];
    int next_ = 0;
};

// Writes through a fresh temporary name beside the path (the base
// library's writer), renamed into place; every write and the close are
// checked.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& head,
                         const std::vector<uint8_t>& body) {
    TwoBlocks source(head, body);
    jx::ImmutableString error;
    return jx::writeFileAtomically(jx::StringView(path.data(), path.size()), source, true, error);
}

bool endsWithSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".svg";
}

bool parseNumber(const char* text, uint32_t& out, char end = '\0', const char** rest = nullptr) {
    char* stop = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &stop, 10);
    if (stop == text || *stop != end || errno != 0 || v == 0 || v > 65532 || *text == '-') return false;
    out = uint32_t(v);
    if (rest) *rest = stop + 1;
    return true;
}

// Parses the arguments; an empty string on success, else the complaint.
std::string parseArguments(int argc, char** argv, Options& o) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--decode") {
            o.decode = true;
        } else if (a == "--levels") {
            o.levels = true;
        } else if (a == "--texels") {
            o.levels = o.texels = true;
        } else if (a == "--quality" && hasValue) {
            const std::string q = argv[++i];
            if (q == "fast")
                o.quality = qv::TextureCompression::Fast;
            else if (q == "normal")
                o.quality = qv::TextureCompression::Normal;
            else if (q == "best")
                o.quality = qv::TextureCompression::Best;
            else
                return "unknown quality " + q;
        } else if (a == "--dpi" && hasValue) {
            if (!parseNumber(argv[++i], o.dpi)) return std::string("bad DPI ") + argv[i];
        } else if (a == "--size" && hasValue) {
            const char* rest = nullptr;
            if (!parseNumber(argv[++i], o.boxWidth, 'x', &rest) || !parseNumber(rest, o.boxHeight))
                return std::string("bad size ") + argv[i] + " (WxH)";
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return "needs a source and an output";
    o.source = files[0];
    o.out = files[1];
    return {};
}

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A PNG whose header claims a side above the container's limit (the
// decoder refuses such files before saying why).
bool pngTooLarge(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    return bigEndian32(&bytes[16]) > qv::texcomp::kContainerMaxSide ||
           bigEndian32(&bytes[20]) > qv::texcomp::kContainerMaxSide;
}

// The source as RGBA8 rows of width x 4 bytes; an empty string or the
// trouble.
std::string loadPicture(const Options& o, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba,
                        uint32_t& w, uint32_t& h) {
    if (endsWithSvg(o.source)) {
        qv::ImageBuffer image;
        const uint64_t box = o.boxWidth ? (uint64_t(o.boxHeight) << 32 | o.boxWidth) : 0;
        if (qv::rasterizeSvgToBuffer(bytes.data(), bytes.size(), o.dpi, image, box) != 0 ||
            image.width() <= 0 || image.height() <= 0 || !image.pixels())
            return "the SVG renders to nothing";
        w = uint32_t(image.width());
        h = uint32_t(image.height());
        const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
        rgba.assign(p, p + size_t(w) * h * 4);
        return {};
    }
    if (pngTooLarge(bytes)) return "wider or taller than 65532";
    if (!qv::platform::isPng(bytes.data(), bytes.size()) || bytes.size() < 24) return "not a PNG or SVG file";
    const int32_t side = qv::stb::kMaxImageSide;
    if (bigEndian32(&bytes[16]) > uint32_t(side) || bigEndian32(&bytes[20]) > uint32_t(side))
        return "wider or taller than the decoder's " + std::to_string(side);
    int32_t iw = 0, ih = 0;
    uint8_t* pixels =
        qv::platform::decodePngRgba(bytes.data(), bytes.size(), {side, uint64_t(side) * side}, iw, ih);
    if (!pixels) return "cannot decode";
    w = uint32_t(iw);
    h = uint32_t(ih);
    rgba.assign(pixels, pixels + size_t(w) * h * 4);
    std::free(pixels);
    return {};
}

void putU16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

void putU32(std::vector<uint8_t>& v, uint32_t x) {
    putU16(v, x & 0xFFFF);
    putU16(v, x >> 16);
}

int decodeContainer(const Options& o, const std::vector<uint8_t>& bytes) {
    qv::ImageBuffer image;
    if (!qv::texcomp::loadCompressedTexture(bytes.data(), bytes.size(), false, image))
        return fail(o.source, "not a texture container");
    std::vector<uint8_t> png;
    if (!qv::encodePngToMemory(static_cast<const uint8_t*>(image.pixels()), image.width(), image.height(),
                               png, 0))
        return fail(o.source, "cannot encode the picture as PNG");
    if (!writeFileAtomically(o.out, {}, png)) return fail(o.out, "cannot write");
    return 0;
}

int encodeContainer(const Options& o, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    const std::string trouble = loadPicture(o, bytes, rgba, w, h);
    if (!trouble.empty()) return fail(o.source, trouble);
    qv::CompressedImage blocks;
    if (!qv::texcomp::encodeBC7(rgba.data(), w, h, uint64_t(w) * 4, o.quality, blocks))
        return fail(o.source, "cannot encode (out of memory)");
    std::vector<uint8_t> head = {'Q', 'V', 'T', 'X'};
    putU16(head, 1);
    putU16(head, 1);
    putU32(head, w);
    putU32(head, h);
    putU32(head, uint32_t(blocks.blocks.size()));
    putU32(head, 0);
    if (o.levels) {
        head.insert(head.end(), blocks.blocks.begin(), blocks.blocks.end());
        blocks.blocks.clear();
        if (!qv::texcomp::appendReducedLevels(head, o.texels))
            return fail(o.source, "cannot build the reduced levels");
    }
    if (!writeFileAtomically(o.out, head, blocks.blocks)) return fail(o.out, "cannot write");
    return 0;
}

qv::async::ThreadPool* gPool = nullptr;

} // namespace

int main(int argc, char** argv) {
    Options o;
    const std::string complaint = parseArguments(argc, argv, o);
    if (!complaint.empty()) return usage(complaint.c_str());
    std::vector<uint8_t> bytes;
    if (!readFile(o.source, bytes)) return fail(o.source, "cannot read");
    if (o.decode) return decodeContainer(o, bytes);
    qv::async::ThreadPool pool;
    gPool = &pool;
    qv::texcomp::setTexcompHost({[](uint32_t n) {
        gPool->grow(n);
        return gPool;
    }});
    const int status = encodeContainer(o, bytes);
    qv::texcomp::setTexcompHost({});
    pool.shutdown();
    return status;
}

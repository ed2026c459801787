#pragma once
// Reading a screenshot back in the tests: the Base64 text of a reply's
// "png_b64" value and the PNG it holds, as 0xAABBGGRR pixels.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/image/stb_codecs.h"

namespace qv::test {

// Decodes up to the first character outside the Base64 alphabet.
inline std::string decodeBase64(const std::string& text, size_t start = 0) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int v = value(text[i]);
        if (v < 0) break;
        bits = bits << 6 | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The PNG bytes of a SCREENSHOT_B64 reply.
inline std::string pngOfReply(const std::string& reply) {
    const std::string key = "\"png_b64\":\"";
    const size_t at = reply.find(key);
    return at == std::string::npos ? std::string() : decodeBase64(reply, at + key.size());
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Picture decodePng(const std::string& bytes) {
    Picture p;
    uint8_t* rgba =
        stb::loadRgba(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), p.width, p.height);
    if (!rgba) return p;
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    memcpy(p.pixels.data(), rgba, p.pixels.size() * 4);
    stb::freeImage(rgba);
    return p;
}

} // namespace qv::test

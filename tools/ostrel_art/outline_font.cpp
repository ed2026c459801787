// Glyph outlines through stb_truetype, written as SVG path data.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <cmath>
#include <cstdio>

#include "tools/ostrel_art/drawing.h"

namespace ostrel_art {

// Zeros are stripped only when a point is present, so 100 printed with 0 decimals stays 100. With
// 4 decimals, 2.5 goes from 2.5000 to 2.5, and 3 goes from 3.0000 through "3." to 3.
std::string number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value can round away: -0.001 at 2 decimals prints as -0.00 and is stripped
    // down to -0.
    if (s == "-0") s = "0";
    return s;
}

namespace {

// Decodes one UTF-8 sequence at i (advancing i); malformed bytes give '?'.
int nextCodepoint(const std::string& s, size_t& i) {
    // One byte is consumed whatever follows, so the loop in codepoints() ends even on malformed
    // text.
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
    if (extra < 0) return '?';
    // The shifted mask keeps the payload of the lead byte: 5, 4 or 3 bits for 1, 2 or 3
    // continuation bytes. The bytes C3 A9 give 3 here, then 3 << 6 | 0x29 = 0xE9.
    int cp = c & (0x3f >> extra);
    for (; extra > 0; --extra) {
        // The offending byte is left unconsumed and decoded afresh by the next call.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return '?';
        cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3f);
    }
    return cp;
}

std::vector<int> codepoints(const std::string& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) out.push_back(nextCodepoint(s, i));
    return out;
}

void point(std::string& d, double x, double y) {
    d += number(x, 2);
    d += ' ';
    d += number(y, 2);
}

} // namespace

OutlineFont::OutlineFont() : info_(new stbtt_fontinfo()) {}
OutlineFont::~OutlineFont() {
    delete info_;
}

bool OutlineFont::load(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    data_.clear();
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data_.insert(data_.end(), buf, buf + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || data_.empty()) return false;
    // stb_truetype keeps a pointer to these bytes instead of copying them, so data_ must stay
    // unchanged while the font is in use.
    const int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    return offset >= 0 && stbtt_InitFont(info_, data_.data(), offset) != 0;
}

double OutlineFont::advance(const std::string& utf8, double size) const {
    const double scale = stbtt_ScaleForMappingEmToPixels(info_, float(size));
    const std::vector<int> cps = codepoints(utf8);
    double x = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info_, cps[i], &adv, &lsb);
        x += adv * scale;
        // Kerning belongs to a pair, so the last glyph adds its advance alone.
        if (i + 1 < cps.size()) x += stbtt_GetCodepointKernAdvance(info_, cps[i], cps[i + 1]) * scale;
    }
    return x;
}

void OutlineFont::append(std::string& d, const std::string& utf8, double x, double y, double size,
                         double narrow) const {
    const double scale = stbtt_ScaleForMappingEmToPixels(info_, float(size));
    const double xs = scale * narrow;
    const std::vector<int> cps = codepoints(utf8);
    for (size_t i = 0; i < cps.size(); ++i) {
        stbtt_vertex* v = nullptr;
        const int count = stbtt_GetCodepointShape(info_, cps[i], &v);
        double lx = 0, ly = 0;
        bool open = false;
        for (int k = 0; k < count; ++k) {
            // Font y runs upwards and SVG y downwards, hence the minus. The narrowing enters
            // through xs only, which leaves heights alone.
            const double px = x + v[k].x * xs, py = y - v[k].y * scale;
            if (v[k].type == STBTT_vmove) {
                if (open) d += 'Z';
                d += 'M';
                open = true;
            } else if (v[k].type == STBTT_vline) {
                d += 'L';
            } else {
                double c1x, c1y, c2x, c2y;
                if (v[k].type == STBTT_vcurve) {
                    const double qx = x + v[k].cx * xs, qy = y - v[k].cy * scale;
                    // A quadratic curve becomes a cubic one by setting each control point two
                    // thirds of the way from its end point to the quadratic control: lx 0, qx 30
                    // and px 30 give 20 and 30.
                    c1x = lx + (qx - lx) * 2 / 3;
                    c1y = ly + (qy - ly) * 2 / 3;
                    c2x = px + (qx - px) * 2 / 3;
                    c2y = py + (qy - py) * 2 / 3;
                } else {
                    c1x = x + v[k].cx * xs, c1y = y - v[k].cy * scale;
                    c2x = x + v[k].cx1 * xs, c2y = y - v[k].cy1 * scale;
                }
                d += 'C';
                point(d, c1x, c1y);
                d += ' ';
                point(d, c2x, c2y);
                d += ' ';
            }
            point(d, px, py);
            lx = px;
            ly = py;
        }
        if (open) d += 'Z';
        stbtt_FreeShape(info_, v);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info_, cps[i], &adv, &lsb);
        // A glyph without an outline, such as a space, still moves the pen. Kerning is narrowed
        // too, so the text covers advance() times narrow.
        x += adv * xs;
        if (i + 1 < cps.size()) x += stbtt_GetCodepointKernAdvance(info_, cps[i], cps[i + 1]) * xs;
    }
}

} // namespace ostrel_art

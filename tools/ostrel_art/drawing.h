#pragma once
// The render drawing: the panel's visible vector layer (legends as glyph
// outlines, scales, section frames, the keyboard's name strip), the design
// guides of class "no-render" and one empty group per control.
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace ostrel_art {

// Plain decimal text of v with at most `decimals` digits after the point.
std::string number(double v, int decimals = 4);

// Glyph outlines of one TrueType font as SVG path data.
class OutlineFont {
public:
    OutlineFont();
    ~OutlineFont();
    OutlineFont(const OutlineFont&) = delete;
    OutlineFont& operator=(const OutlineFont&) = delete;
    bool load(const std::string& path);
    double advance(const std::string& utf8, double size) const;
    // Appends the outline of the text with its baseline starting at (x, y),
    // its glyphs narrowed to `narrow` of their width (1 keeps them).
    void append(std::string& d, const std::string& utf8, double x, double y, double size,
                double narrow = 1.0) const;

private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo* info_;
};

struct DrawingFonts {
    OutlineFont bold;      // DejaVu Sans Bold
    OutlineFont condensed; // DejaVu Sans Condensed Bold
};

std::string buildDrawing(const DrawingFonts& fonts);

} // namespace ostrel_art

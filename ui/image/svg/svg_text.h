#pragma once
// Text runs and gradients of an SVG document, read straight from its text.
// The parser ignores "text" elements; the SVG widget draws them itself with
// the framework's fonts from the flat list of runs these two light scanners
// produce. Both only read the text (plain substring search, independent of
// the parser), so callers run them before parseSvg writes into the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

struct SvgTextGradientStop {
    float offset;
    uint32_t color; // packed: red in the low byte, alpha in the high byte
};

// One gradient element with a non-empty id.
struct SvgTextGradient {
    static constexpr int32_t kMaxStops = 8;
    char id[40]; // at most 39 characters, NUL-terminated
    uint8_t radial;
    uint8_t userSpace; // "gradientUnits" is "userSpaceOnUse"
    float x1, y1, x2, y2;
    SvgTextGradientStop stops[kMaxStops];
    int32_t stopCount;
};

struct SvgTextRun {
    float x = 0, y = 0; // anchor in user units, no transform applied
    float fontSize = 12;
    float letterSpacing = 0;
    uint32_t color = 0xFF000000u;
    int16_t gradient = -1; // index into the gradient list, or -1
    int16_t weight = 400;
    uint8_t anchor = 0; // 0 start, 1 middle, 2 end
    uint8_t italic = 0;
    uint8_t filled = 1;
    // Ranges of the shared text buffer (UTF-8, no terminators).
    uint32_t textOffset = 0, textLength = 0;
    uint32_t familyOffset = 0, familyLength = 0;
    uint32_t classOffset = 0, classLength = 0;
};

// Clears the list and fills it with the document's gradients.
void scanSvgGradients(const char* text, size_t length, std::vector<SvgTextGradient>& out);
// Clears both outputs and fills them with every drawable "text" and "tspan"
// outside "defs", "symbol", "clipPath", "mask" and "pattern".
void extractSvgTextRuns(const char* text, size_t length, std::vector<SvgTextRun>& runs,
                        std::vector<char>& textBuffer, const std::vector<SvgTextGradient>& gradients);
// Appends [begin, end) with the five XML entities and character references
// decoded. References to 0, to a surrogate or past U+10FFFF stay as written.
void decodeXmlEntities(const char* begin, const char* end, std::vector<char>& buffer);

} // namespace qv

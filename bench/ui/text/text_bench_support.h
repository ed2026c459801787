#pragma once
// Shared pieces of the text benchmarks: the 10,000 distinct labels, and
// HarfBuzz shaping lines of text over one font file as the reference.
#include <hb.h>

#include <random>
#include <string>
#include <vector>

namespace qv::bench {

// 10,000 distinct labels of 8 to 24 printable ASCII characters and a number.
inline const std::vector<std::string>& distinctLabels() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        std::mt19937 random(7);
        for (int i = 0; i < 10000; ++i) {
            std::string s(size_t(std::uniform_int_distribution<int>(8, 24)(random)), ' ');
            for (char& c : s) c = char(std::uniform_int_distribution<int>(32, 126)(random));
            out.push_back(s + std::to_string(i)); // distinct
        }
        return out;
    }();
    return texts;
}

// HarfBuzz over a font file, at its units per em unless a scale is set.
struct HarfBuzzShaper {
    explicit HarfBuzzShaper(const char* path) {
        blob = hb_blob_create_from_file(path);
        face = hb_face_create(blob, 0);
        font = hb_font_create(face);
        buffer = hb_buffer_create();
    }
    ~HarfBuzzShaper() {
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    HarfBuzzShaper(const HarfBuzzShaper&) = delete;
    HarfBuzzShaper& operator=(const HarfBuzzShaper&) = delete;

    // Shapes each line with the default features; answers the glyph count.
    size_t shape(const std::vector<std::string>& lines) {
        size_t glyphs = 0;
        for (const std::string& s : lines) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, s.data(), int(s.size()), 0, int(s.size()));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            glyphs += hb_buffer_get_length(buffer);
        }
        return glyphs;
    }

    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
    hb_buffer_t* buffer;
};

} // namespace qv::bench

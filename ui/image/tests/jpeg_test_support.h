#pragma once
// JPEG files put together segment by segment: 8 x 8 grey pictures of one
// block whose tables and entropy-coded bytes a test chooses, for damaged
// files that no encoder writes; and files of libjpeg's own encoder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <jpeglib.h>

namespace qv::test {

class JpegBuilder {
public:
    JpegBuilder() { bytes({0xFF, 0xD8}); }

    // Marker, 16-bit big-endian length (2 + body), body.
    JpegBuilder& segment(uint8_t marker, const std::vector<uint8_t>& body) {
        bytes({0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
        out_.insert(out_.end(), body.begin(), body.end());
        return *this;
    }
    // Quantisation table 0, every step 1.
    JpegBuilder& dqt() {
        std::vector<uint8_t> body(65, 1);
        body[0] = 0;
        return segment(0xDB, body);
    }
    // Baseline (0xC0) or progressive (0xC2) frame: 8 bits, w x h, one
    // component 1 sampled 1 x 1 with table 0.
    JpegBuilder& frame(uint8_t marker, uint16_t w = 8, uint16_t h = 8) {
        return segment(marker, {8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 1, 1, 0x11, 0});
    }
    // A comment of n bytes (at most 65533), to give a file its length.
    JpegBuilder& comment(size_t n) { return segment(0xFE, std::vector<uint8_t>(n, 'x')); }
    // A Huffman table: class (0 DC, 1 AC) and number, 16 code counts, and
    // the symbols (zeros as many as the counts add up to when none given).
    JpegBuilder& dht(uint8_t classAndNumber, const std::vector<uint8_t>& counts,
                     std::vector<uint8_t> symbols = {}) {
        std::vector<uint8_t> body{classAndNumber};
        size_t total = 0;
        for (size_t i = 0; i < 16; ++i) {
            const uint8_t c = i < counts.size() ? counts[i] : 0;
            body.push_back(c);
            total += c;
        }
        if (symbols.empty()) symbols.assign(total, 0);
        body.insert(body.end(), symbols.begin(), symbols.end());
        return segment(0xC4, body);
    }
    // One code of length 1 for symbol 0: DC difference 0, or end of block.
    JpegBuilder& oneCodeTable(uint8_t classAndNumber) { return dht(classAndNumber, {1}, {0}); }
    // A table of 16 x 255 codes, far past the 256 symbols a table holds.
    JpegBuilder& oversizedTable(uint8_t classAndNumber) {
        return dht(classAndNumber, std::vector<uint8_t>(16, 255));
    }
    // A scan of component 1 with DC and AC table 0, spectral selection
    // start..end, successive approximation 0.
    JpegBuilder& scan(uint8_t start, uint8_t end) { return segment(0xDA, {1, 1, 0x00, start, end, 0}); }
    JpegBuilder& bytes(std::initializer_list<uint8_t> raw) {
        out_.insert(out_.end(), raw.begin(), raw.end());
        return *this;
    }
    std::vector<uint8_t> end() {
        bytes({0xFF, 0xD9});
        return out_;
    }

private:
    std::vector<uint8_t> out_;
};

// An oversized Huffman table that follows a scan whose entropy-coded bytes
// hold a run of fill bytes ending in a stuffed zero (FF FF FF 00: one data
// byte 0xFF to a decoder). A reader that takes the first FF FF for a marker
// reads the next two bytes as a segment length and steps over the table.
// The one block is DC difference 0 and end of block ("00", 1-padded to
// 0x3F).
inline std::vector<uint8_t> jpegTableAfterFillRun() {
    return JpegBuilder()
        .dqt()
        .frame(0xC0)
        .oneCodeTable(0x00)
        .oneCodeTable(0x10)
        .scan(0, 63)
        .bytes({0x3F, 0xFF, 0xFF, 0xFF, 0x00, 0x7F})
        .oversizedTable(0x10)
        .end();
}

// The same between the scans of a progressive file: the DC scan's bytes
// hold FF FF 00 and the AC table of the next scan is oversized.
inline std::vector<uint8_t> jpegProgressiveTableAfterFillRun() {
    return JpegBuilder()
        .dqt()
        .frame(0xC2)
        .oneCodeTable(0x00)
        .scan(0, 0)
        .bytes({0x7F, 0xFF, 0xFF, 0x00, 0x40, 0x00})
        .oversizedTable(0x10)
        .scan(1, 63)
        .bytes({0x3F})
        .end();
}

// A well-formed file of the same shape (a grey 128 picture), to tell a
// refused table from a refused file; with a larger frame and a comment, a
// size claim: the blocks past the first are missing.
inline std::vector<uint8_t> jpegOneGreyBlock(uint16_t w = 8, uint16_t h = 8, size_t commentBytes = 0) {
    JpegBuilder b;
    if (commentBytes) b.comment(commentBytes);
    return b.dqt().frame(0xC0, w, h).oneCodeTable(0x00).oneCodeTable(0x10).scan(0, 63).bytes({0x3F}).end();
}

// libjpeg's encoding of w x h pixels of `components` samples each (1 grey,
// 3 RGB, 4 CMYK stored inverted with an Adobe marker, as writers store
// it), progressive when asked. Errors end the test program (libjpeg's
// default), which a fixed, valid input never meets.
inline std::vector<uint8_t> writeReferenceJpeg(int w, int h, int components,
                                               const std::vector<uint8_t>& samples, bool progressive,
                                               int quality = 90) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&samples[size_t(info.next_scanline) * size_t(w) * size_t(components)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    return file;
}

} // namespace qv::test

/*
 * Passes BC7 blocks or RGBA pixels through an OpenGL texture and reads them back in the other
 * form, as a reference for the encoder's tests. SetUp opens the device and then loads the GL entry
 * points into members, so mesaDecode and mesaEncode can be used only once it has passed. Each of
 * them makes its own texture, uploads, reads back, checks for a GL error and deletes the texture.
 */
#pragma once
// Mesa's BPTC support on a surfaceless EGL context (llvmpipe): its decoder
// (compressed upload, RGBA read-back) and its encoder (RGBA upload into a
// BPTC texture, compressed read-back). Skipped without EGL, except in CI.
#include <gtest/gtest.h>

#include <GL/glcorearb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/gl/egl_device.h"

namespace qv::test {

// An unset or empty CI, or the exact word "false", means no; any other value, even "0", means yes.
inline bool runningInCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

template <class F> inline F load(const char* name) {
    return reinterpret_cast<F>(qv::gl::EglDevice::procAddress(name));
}

class MesaBptc : public ::testing::Test {
protected:
    void SetUp() override {
        // FAIL and GTEST_SKIP both return from SetUp, and gtest then doesn't run the test body, so
        // no null entry point is called.
        if (!device.open(nullptr)) {
            if (runningInCI())
                FAIL() << "EGL surfaceless OpenGL is not available, and CI must run the GL tests";
            GTEST_SKIP() << "no EGL surfaceless OpenGL context (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
        }
        genTextures = load<PFNGLGENTEXTURESPROC>("glGenTextures");
        deleteTextures = load<PFNGLDELETETEXTURESPROC>("glDeleteTextures");
        bindTexture = load<PFNGLBINDTEXTUREPROC>("glBindTexture");
        compressedTexImage2D = load<PFNGLCOMPRESSEDTEXIMAGE2DPROC>("glCompressedTexImage2D");
        getTexImage = load<PFNGLGETTEXIMAGEPROC>("glGetTexImage");
        pixelStorei = load<PFNGLPIXELSTOREIPROC>("glPixelStorei");
        getError = load<PFNGLGETERRORPROC>("glGetError");
        texImage2D = load<PFNGLTEXIMAGE2DPROC>("glTexImage2D");
        getCompressedTexImage = load<PFNGLGETCOMPRESSEDTEXIMAGEPROC>("glGetCompressedTexImage");
        // load casts whatever it gets, so a missing function shows up here as a null pointer.
        ASSERT_TRUE(genTextures && deleteTextures && bindTexture && compressedTexImage2D && getTexImage &&
                    pixelStorei && getError && texImage2D && getCompressedTexImage);
    }

    // Mesa's decoding of w x h pixels of blocks.
    std::vector<uint8_t> mesaDecode(const std::vector<uint8_t>& blocks, int w, int h) {
        GLuint texture = 0;
        genTextures(1, &texture);
        bindTexture(GL_TEXTURE_2D, texture);
        // GL rejects the upload unless the byte count matches w and h, at 16 bytes for each 4 x 4
        // block.
        compressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_BPTC_UNORM, w, h, 0, GLsizei(blocks.size()),
                             blocks.data());
        std::vector<uint8_t> out(size_t(w) * h * 4);
        pixelStorei(GL_PACK_ALIGNMENT, 1);
        getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        // GL keeps an error until it is read, so one check covers the calls above.
        EXPECT_EQ(getError(), GLenum(GL_NO_ERROR));
        deleteTextures(1, &texture);
        return out;
    }

    // Mesa's BC7 blocks of a w x h RGBA8 picture (packed rows).
    std::vector<uint8_t> mesaEncode(const std::vector<uint8_t>& rgba, int w, int h) {
        GLuint texture = 0;
        genTextures(1, &texture);
        bindTexture(GL_TEXTURE_2D, texture);
        pixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Giving plain RGBA data with a compressed internal format makes the driver do the
        // compression.
        texImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_BPTC_UNORM, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba.data());
        // Partial blocks count as whole ones: 37 x 125 gives 10 * 32 blocks, or 5120 bytes.
        std::vector<uint8_t> blocks(size_t((w + 3) / 4) * size_t((h + 3) / 4) * 16);
        getCompressedTexImage(GL_TEXTURE_2D, 0, blocks.data());
        EXPECT_EQ(getError(), GLenum(GL_NO_ERROR));
        deleteTextures(1, &texture);
        return blocks;
    }

    qv::gl::EglDevice device;
    PFNGLGENTEXTURESPROC genTextures = nullptr;
    PFNGLDELETETEXTURESPROC deleteTextures = nullptr;
    PFNGLBINDTEXTUREPROC bindTexture = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressedTexImage2D = nullptr;
    PFNGLGETTEXIMAGEPROC getTexImage = nullptr;
    PFNGLPIXELSTOREIPROC pixelStorei = nullptr;
    PFNGLGETERRORPROC getError = nullptr;
    PFNGLTEXIMAGE2DPROC texImage2D = nullptr;
    PFNGLGETCOMPRESSEDTEXIMAGEPROC getCompressedTexImage = nullptr;
};

} // namespace qv::test

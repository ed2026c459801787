// The library installed into the renderer's image services, on the GL
// renderer: files placed through image fragment tables.
#include <gtest/gtest.h>

#include "image/image_decode.h"
#include "image/image_library.h"
#include "image/tests/container_test_support.h"
#include "image/tests/image_test_support.h"
#include "image/texcomp/bc7_decode.h"
#include "render/bitmap_fragments.h"
#include "render/gl/egl_device.h"
#include "render/gl/tests/gl_fixture.h"

namespace {

using namespace qv;

class ImageServicesOnGL : public qv::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        installImageLibrary();
        current = this;
        // The process environment has no renderer here: answer for this one.
        imageServices().rendererSupportsFormat = [](uint32_t format) {
            return current->bc7 ? current->renderer.supportsFormat(format) : format != kTextureBC7;
        };
    }
    void TearDown() override {
        table.releaseAll();
        sharedImageStore().releaseAllTextures();
        imageServices() = ImageServices{};
        GLTest::TearDown();
    }
    static inline ImageServicesOnGL* current = nullptr;
    bool bc7 = true;
    qv::test::MountedFiles files;
    ImageFragmentTable table;
};

TEST_F(ImageServicesOnGL, PngFilesLandInTheAtlasWithTheirPixels) {
    const std::vector<uint8_t> png = qv::test::writeReferencePng({7, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8});
    files.add("/p.png", png);
    BitmapFragment* f = table.getOrDecodeFile(1, "/p.png", 96, kPlaceAtlas);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(imageWidth(f->size), 7);
    EXPECT_EQ(imageHeight(f->size), 5);
    std::vector<uint8_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE(qv::test::readReferencePng(png, want, w, h));
    std::vector<uint32_t> pixels;
    uint64_t size = 0;
    ASSERT_TRUE(table.readPixels(1, pixels, size));
    EXPECT_EQ(std::memcmp(pixels.data(), want.data(), want.size()), 0);
}

TEST_F(ImageServicesOnGL, ContainersBecomeBc7TexturesWhereTheRendererTakesThem) {
    ASSERT_TRUE(renderer.supportsFormat(kTextureBC7)) << "Mesa's llvmpipe takes BPTC";
    files.add("/plate.png", qv::test::makeContainer(20, 12));
    BitmapFragment* f = table.getOrDecodeFile(1, "/plate.png", 96, kPlaceTexture);
    ASSERT_NE(f, nullptr);
    const TextureEntry* entry = context->textureEntry(imageIdTexture(f->imageId));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->format, uint32_t(kTextureBC7));
    EXPECT_EQ(entry->width, 20);
    EXPECT_EQ(entry->height, 12);

    // The texture read back equals this library's decoding of the blocks.
    auto* texture = static_cast<const gl::Texture*>(entry->gpuTexture);
    ASSERT_NE(texture, nullptr);
    auto bind = reinterpret_cast<PFNGLBINDTEXTUREPROC>(gl::EglDevice::procAddress("glBindTexture"));
    auto pixelStore = reinterpret_cast<PFNGLPIXELSTOREIPROC>(gl::EglDevice::procAddress("glPixelStorei"));
    auto getImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(gl::EglDevice::procAddress("glGetTexImage"));
    ASSERT_TRUE(bind && pixelStore && getImage);
    std::vector<uint8_t> gpu(20 * 12 * 4), ours(20 * 12 * 4);
    bind(GL_TEXTURE_2D, texture->name);
    pixelStore(GL_PACK_ALIGNMENT, 1);
    getImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, gpu.data());
    bind(GL_TEXTURE_2D, 0);
    texcomp::decodeBc7Blocks(files.fs->files["/plate.png"].bytes.data() + 24, 20, 12, ours.data());
    EXPECT_EQ(gpu, ours);
}

TEST_F(ImageServicesOnGL, WithoutBc7ContainersAreDecodedAndPlacedAsRgba) {
    bc7 = false;
    const std::vector<uint8_t> file = qv::test::makeContainer(9, 6);
    files.add("/plate.png", file);
    BitmapFragment* f = table.getOrDecodeFile(1, "/plate.png", 96, kPlaceAtlas);
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> decoded(12 * 8 * 4);
    texcomp::decodeBc7Blocks(file.data() + 24, 12, 8, decoded.data());
    std::vector<uint32_t> pixels;
    uint64_t size = 0;
    ASSERT_TRUE(table.readPixels(1, pixels, size));
    ASSERT_EQ(pixels.size(), 9u * 6);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(std::memcmp(&pixels[size_t(y) * 9], &decoded[size_t(y) * 12 * 4], 9 * 4), 0) << y;
}

} // namespace

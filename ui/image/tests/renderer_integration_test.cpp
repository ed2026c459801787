// The library installed into the renderer's image services, on the GL
// renderer: files placed through image fragment tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ui_config.h"
#include "render/bitmap_fragments.h"
#include "render/gl/egl_device.h"
#include "render/gl/tests/gl_fixture.h"
#include "render/reduced_levels.h"
#include "ui/image/image_decode.h"
#include "ui/image/image_library.h"
#include "ui/image/tests/bc7_encode_support.h"
#include "ui/image/tests/container_test_support.h"
#include "ui/image/tests/image_test_support.h"
#include "ui/image/texcomp/bc7_decode.h"
#include "ui/image/texcomp/bc7_encode.h"
#include "ui/image/texcomp/compressed_texture.h"

namespace {

using namespace qv;

// Runs the image library against a real GL renderer. SetUp installs the services and lets the test
// decide, through bc7, whether BC7 counts as supported; the tests then place files through table
// and inspect the resulting textures.
class ImageServicesOnGL : public qv::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // gtest runs TearDown even after a skipped or failed SetUp, so the steps there must also
        // work when nothing was installed here.
        if (IsSkipped() || HasFailure()) return;
        installImageLibrary();
        // The callback below captures nothing and finds the running fixture through this static
        // pointer.
        current = this;
        // The process environment has no renderer here: answer for this one.
        imageServices().rendererSupportsFormat = [](uint32_t format) {
            // With bc7 off, BC7 is refused and every other format is accepted without asking the
            // renderer.
            return current->bc7 ? current->renderer.supportsFormat(format) : format != kTextureBC7;
        };
    }
    void TearDown() override {
        // Textures are let go while the GL context still exists, so this comes before the base
        // class tears it down. Resetting the services also drops the callback that reads the
        // fixture.
        table.releaseAll();
        sharedImageStore().releaseAllTextures();
        imageServices() = ImageServices{};
        GLTest::TearDown();
    }
    // The pixels of a texture as the GPU gives them back.
    std::vector<uint8_t> readBack(const TextureEntry* entry, int level = 0) {
        auto* texture = static_cast<const gl::Texture*>(entry->gpuTexture);
        int32_t w = entry->width, h = entry->height;
        // A level halves both sides, rounding down but never below 1: 2652 x 804 is 663 x 201 at
        // level 2 and 1 x 1 at level 11.
        for (int l = 0; l < level; ++l) w = std::max(1, w / 2), h = std::max(1, h / 2);
        auto bind = reinterpret_cast<PFNGLBINDTEXTUREPROC>(gl::EglDevice::procAddress("glBindTexture"));
        auto pixelStore = reinterpret_cast<PFNGLPIXELSTOREIPROC>(gl::EglDevice::procAddress("glPixelStorei"));
        auto getImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(gl::EglDevice::procAddress("glGetTexImage"));
        std::vector<uint8_t> gpu(size_t(w) * size_t(h) * 4);
        if (!texture || !bind || !pixelStore || !getImage) {
            // A function returning a value cannot use ASSERT, so the failure is recorded and a
            // zeroed buffer of the full size is returned, which callers can still compare.
            ADD_FAILURE() << "no GL texture to read";
            return gpu;
        }
        bind(GL_TEXTURE_2D, texture->name);
        // Rows are packed without padding. An alignment of 8 left by other code would pad rows of
        // odd width and overrun the buffer.
        pixelStore(GL_PACK_ALIGNMENT, 1);
        // GL decompresses a BC7 texture when asked for RGBA bytes, so the same call serves both
        // formats.
        getImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, gpu.data());
        bind(GL_TEXTURE_2D, 0);
        return gpu;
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
    // The expected pixels come from the reference reader and not from the library under test.
    std::vector<uint8_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE(qv::test::readReferencePng(png, want, w, h));
    std::vector<uint32_t> pixels;
    uint64_t size = 0;
    ASSERT_TRUE(table.readPixels(1, pixels, size));
    EXPECT_EQ(std::memcmp(pixels.data(), want.data(), want.size()), 0);
}

TEST_F(ImageServicesOnGL, ContainersBecomeBc7TexturesWhereTheRendererTakesThem) {
    // Without this the file could take the RGBA path and the checks below would fail for an
    // unrelated reason.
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
    const std::vector<uint8_t> gpu = readBack(entry);
    std::vector<uint8_t> ours(20 * 12 * 4);
    // The blocks start 24 bytes into the container. 20 x 12 is 5 x 3 whole blocks, so the decoded
    // picture has no padding.
    texcomp::decodeBc7Blocks(files.fs->files["/plate.png"].bytes.data() + 24, 20, 12, ours.data());
    EXPECT_EQ(gpu, ours);
}

TEST_F(ImageServicesOnGL, WithoutBc7ContainersAreDecodedAndPlacedAsRgba) {
    bc7 = false;
    const std::vector<uint8_t> file = qv::test::makeContainer(9, 6);
    files.add("/plate.png", file);
    BitmapFragment* f = table.getOrDecodeFile(1, "/plate.png", 96, kPlaceAtlas);
    ASSERT_NE(f, nullptr);
    // BC7 stores whole 4 x 4 blocks, so a 9 x 6 picture is decoded as 12 x 8.
    std::vector<uint8_t> decoded(12 * 8 * 4);
    texcomp::decodeBc7Blocks(file.data() + 24, 12, 8, decoded.data());
    std::vector<uint32_t> pixels;
    uint64_t size = 0;
    ASSERT_TRUE(table.readPixels(1, pixels, size));
    ASSERT_EQ(pixels.size(), 9u * 6);
    // The two buffers differ in row length: row 1 starts at pixel 9 in the placed picture and at
    // byte 48 in the decoded blocks. The three padding pixels at the end of a decoded row are not
    // compared.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(std::memcmp(&pixels[size_t(y) * 9], &decoded[size_t(y) * 12 * 4], 9 * 4), 0) << y;
}

TEST_F(ImageServicesOnGL, TextureCompressionTurnsOwnTexturesIntoBc7) {
    // A 200 x 100 picture placed in its own texture: BC7 with the UI
    // configuration's compression on, RGBA with it off.
    const std::vector<uint8_t> png = qv::test::writeReferencePng({200, 100, PNG_COLOR_TYPE_RGB_ALPHA, 8});
    files.add("/big.png", png);
    // The same bytes under a second name, with a second key below, so that the RGBA pass cannot be
    // answered with the BC7 result of the first.
    files.add("/big0.png", png);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(qv::test::readReferencePng(png, rgba, w, h));
    const UIConfig* saved = threadUIConfig();
    UIConfig config;
    setThreadUIConfig(&config);
    for (uint8_t setting : {uint8_t(1), uint8_t(0)}) {
        config.textureCompression = setting;
        BitmapFragment* f =
            table.getOrDecodeFile(1 + setting, setting ? "/big.png" : "/big0.png", 96, kPlaceTexture);
        ASSERT_NE(f, nullptr);
        const TextureEntry* entry = context->textureEntry(imageIdTexture(f->imageId));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, 200);
        EXPECT_EQ(entry->height, 100);
        if (setting == 0) {
            EXPECT_EQ(entry->format, uint32_t(kTextureRGBA8));
            continue;
        }
        EXPECT_EQ(entry->format, uint32_t(kTextureBC7));
        CompressedImage blocks;
        // 800 is the row length in bytes, 200 * 4. The comparison relies on the encoder giving the
        // same blocks for the same pixels, and on the loader using the Fast setting too.
        ASSERT_TRUE(texcomp::encodeBC7(rgba.data(), 200, 100, 800, TextureCompression::Fast, blocks));
        std::vector<uint8_t> ours(200 * 100 * 4);
        texcomp::decodeBc7Blocks(blocks.blocks.data(), 200, 100, ours.data());
        EXPECT_TRUE(readBack(entry) == ours);
    }
    // config is local to this test, so the thread must not keep pointing at it.
    setThreadUIConfig(saved);
}

// The panel converted by the texture container tool at build time and
// embedded as "/resources/test/plate.png": a container despite its name.
constexpr const char* kPlate = "/resources/test/plate.png";

TEST(EmbeddedPlate, DecodesAndStaysCompressedWithinTheQualityFloor) {
    jx::virtualFileSystem().mountDefaults();
    const qv::test::Picture panel = qv::test::panelPicture();
    ASSERT_EQ(panel.width, 2652u);
    ImageBuffer decoded;
    // The last argument decides whether blocks may stay compressed: false here gives RGBA pixels,
    // true further down keeps BC7.
    ASSERT_EQ(decodeImageFile(kPlate, 96, decoded, 0, false), 0);
    ASSERT_EQ(decoded.format(), 0u);
    ASSERT_EQ(decoded.width(), 2652);
    ASSERT_EQ(decoded.height(), 804);
    const auto* rgba = static_cast<const uint8_t*>(decoded.pixels());
    const std::vector<uint8_t> pixels(rgba, rgba + size_t(2652) * 804 * 4);
    // BC7 is lossy, so the embedded panel is held to a signal-to-noise floor against the freshly
    // made picture instead of equality.
    EXPECT_GE(qv::test::psnr(panel.rgba, pixels, false), 38.0);

    ImageBuffer kept;
    ASSERT_EQ(decodeImageFile(kPlate, 96, kept, 0, true), 0);
    ASSERT_EQ(kept.format(), uint64_t(ImageBuffer::kFormatBC7));
    // Adopted in place: the pixels are the embedded file's own blocks.
    std::unique_ptr<jx::FileSystemFileI> file(jx::virtualFileSystem().openRead(kPlate));
    ASSERT_TRUE(file);
    // Equal addresses show that nothing was copied, so the embedded bytes have to stay in place as
    // long as the image is used.
    EXPECT_EQ(kept.pixels(), file->data().data + 24);
    std::vector<uint8_t> back(size_t(2652) * 804 * 4);
    texcomp::decodeBc7Blocks(kept.pixels(), 2652, 804, back.data());
    // Decoding the kept blocks must give exactly what the library gave when it decoded them
    // itself.
    EXPECT_EQ(back, pixels);
}

TEST_F(ImageServicesOnGL, EmbeddedPlateIsDrawnAsABc7Texture) {
    jx::virtualFileSystem().mountDefaults();
    BitmapFragment* f = table.getOrDecodeFile(1, kPlate, 96, kPlaceTexture);
    ASSERT_NE(f, nullptr);
    const TextureEntry* entry = context->textureEntry(imageIdTexture(f->imageId));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->format, uint32_t(kTextureBC7));
    EXPECT_EQ(entry->width, 2652);
    EXPECT_EQ(entry->height, 804);
    std::unique_ptr<jx::FileSystemFileI> file(jx::virtualFileSystem().openRead(kPlate));
    ASSERT_TRUE(file);
    std::vector<uint8_t> ours(size_t(2652) * 804 * 4);
    texcomp::decodeBc7Blocks(file->data().data + 24, 2652, 804, ours.data());
    EXPECT_TRUE(readBack(entry) == ours);
    // The reduced levels the container carries are those the renderer
    // would build from the decoded blocks, and the texture holds them.
    ASSERT_EQ(texcomp::containerLevels(file->data().data, uint64_t(file->data().size)), 1u);
    EXPECT_TRUE(entry->flags & kTextureLevelsFollow);
    ReducedLevels built;
    ASSERT_TRUE(built.build(ours.data(), 2652, 804));
    // The levels follow the full-size blocks: 2652 / 4 = 663 by 804 / 4 = 201 blocks of 16 bytes,
    // after the 24 bytes in front.
    const uint8_t* carried = file->data().data + 24 + size_t(663) * 201 * 16;
    int level = 0;
    // The carried levels are plain RGBA, largest first and without gaps, so adding a level's byte
    // count leads to the next. Level 0 is the full picture, hence the count goes up before the
    // first read.
    for (const ReducedLevel& l : built.levels()) {
        const size_t bytes = size_t(l.width) * size_t(l.height) * 4;
        ++level;
        EXPECT_EQ(std::memcmp(carried, l.texels, bytes), 0) << "level " << level;
        const std::vector<uint8_t> gpu = readBack(entry, level);
        EXPECT_EQ(std::memcmp(gpu.data(), l.texels, bytes), 0) << "level " << level;
        carried += bytes;
    }
    // Halving 2652 down to 1 takes 11 steps: 1326, 663, 331, 165, 82, 41, 20, 10, 5, 2, 1.
    EXPECT_EQ(level, 11);
}

} // namespace

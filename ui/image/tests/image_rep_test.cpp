// The image table with the library installed, over a recording drawing
// layer (textures) and a counting file system (opens).
#include <gtest/gtest.h>

#include "render/image_rep.h"
#include "testing/ui_env/recording_drawing_env.h"
#include "ui/image/image_library.h"
#include "ui/image/tests/container_test_support.h"
#include "ui/image/tests/image_test_support.h"

namespace {

using namespace qv;
using qv::test::MountedFiles;

std::vector<uint8_t> png(int w, int h) {
    return qv::test::writeReferencePng({w, h, PNG_COLOR_TYPE_RGB, 8});
}

class ImageRepTest : public ::testing::Test {
protected:
    void SetUp() override { installImageLibrary(); }
    kmo_test::RecordingDrawingEnv env;
    MountedFiles files;
    ImageRepTable table;
    kmo_test::RecordingDrawingLayer& layer = env.layer;
};

TEST_F(ImageRepTest, Keys) {
    EXPECT_EQ(ImageRepTable::pathHash(""), 0u);
    EXPECT_EQ(ImageRepTable::pathHash("/a.svg"), 0x518E72EDu);
    EXPECT_EQ(ImageRepTable::keyFor("/a.svg", 96), 0x51EE72EDu);
    EXPECT_EQ(ImageRepTable::keyFor("/a.svg", 192), 0x514E72EDu);
    EXPECT_EQ(ImageRepTable::keyFor("/a.png", 192), ImageRepTable::pathHash("/a.png"));
    EXPECT_EQ(ImageRepTable::keyFor("", 96), 0u);
}

TEST_F(ImageRepTest, RasterFilesAreSharedAcrossDpisAndSvgFilesAreNot) {
    files.add("/a.png", png(3, 2));
    files.add("/a.svg", png(3, 2));
    ImageRepPtr one = table.getOrLoad(jx::ImmutableString("/a.png"), 96);
    ImageRepPtr two = table.getOrLoad(jx::ImmutableString("/a.png"), 192);
    EXPECT_EQ(one.get(), two.get());
    EXPECT_EQ(one->refCount, 2);
    EXPECT_NE(one.texture(), kInvalidTexture);
    EXPECT_EQ(layer.textureCalls, 1);
    EXPECT_EQ(one.size().width, 3);
    EXPECT_EQ(one.size().height, 2);
    EXPECT_EQ(files.opens("/a.png"), 1);

    ImageRepPtr svg1 = table.getOrLoad(jx::ImmutableString("/a.svg"), 96);
    ImageRepPtr svg2 = table.getOrLoad(jx::ImmutableString("/a.svg"), 192);
    EXPECT_NE(svg1.get(), svg2.get());
    EXPECT_EQ(svg1->key, 0x51EE72EDu);
    EXPECT_EQ(svg2->key, 0x514E72EDu);
    EXPECT_EQ(table.find("/a.svg", 96).get(), svg1.get());
    EXPECT_TRUE(table.find("/a.svg", 144).isNull());
    EXPECT_EQ(table.count(), 3u);
}

TEST_F(ImageRepTest, MissingFilesGiveAnEntryWithoutATextureAndAreNotRetried) {
    ImageRepPtr first = table.getOrLoad(jx::ImmutableString("/gone.png"), 96);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.texture(), kInvalidTexture);
    EXPECT_EQ(first.size().width, 0);
    ImageRepPtr again = table.getOrLoad(jx::ImmutableString("/gone.png"), 96);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(files.opens("/gone.png"), 1);
}

TEST_F(ImageRepTest, LastReleaseFreesTheTextureAndTheEntry) {
    files.add("/a.png", png(2, 2));
    {
        ImageRepPtr p = table.getOrLoad(jx::ImmutableString("/a.png"), 96);
        ImageRepPtr copy = p;
        copy.assign(nullptr);
        EXPECT_EQ(layer.sizes.size(), 1u);
    }
    EXPECT_EQ(table.count(), 0u);
    EXPECT_TRUE(layer.sizes.empty());
}

TEST_F(ImageRepTest, ContainersBecomeRgbaTextures) {
    files.add("/plate.png", qv::test::makeContainer(5, 3));
    ImageRepPtr p = table.getOrLoad(jx::ImmutableString("/plate.png"), 96);
    EXPECT_EQ(p.size().width, 5);
    EXPECT_EQ(p.size().height, 3);
}

TEST_F(ImageRepTest, ReleaseTexturesKeepsTheEntriesAndDestroyDetachesThem) {
    files.add("/a.png", png(2, 2));
    files.add("/b.png", png(4, 4));
    ImageRepPtr a = table.getOrLoad(jx::ImmutableString("/a.png"), 96);
    ImageRepPtr b = table.getOrLoad(jx::ImmutableString("/b.png"), 96);
    table.releaseTextures();
    EXPECT_EQ(a.size().width, 0);
    EXPECT_EQ(b.texture(), kInvalidTexture);
    EXPECT_EQ(table.count(), 2u);
    EXPECT_TRUE(layer.sizes.empty());
    table.destroy();
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(a->table, nullptr);
    // The handles still release and delete their entries (ASan watches).
}

TEST_F(ImageRepTest, EntriesOfCollidingPathsStayApart) {
    ASSERT_EQ(ImageRepTable::pathHash("/icons/i19c8.png"), ImageRepTable::pathHash("/icons/i6b124.png"));
    ASSERT_EQ(ImageRepTable::pathHash("/img/19001.png"), ImageRepTable::keyFor("/img/384232.svg", 96));
    files.add("/icons/i19c8.png", png(1, 1));
    files.add("/icons/i6b124.png", png(2, 2));
    files.add("/img/19001.png", png(3, 3));
    files.add("/img/384232.svg", png(5, 5));

    ImageRepPtr a = table.getOrLoad(jx::ImmutableString("/icons/i19c8.png"), 96);
    ImageRepPtr b = table.getOrLoad(jx::ImmutableString("/icons/i6b124.png"), 96);
    ASSERT_NE(a.get(), b.get());
    EXPECT_EQ(a.size().width, 1);
    EXPECT_EQ(b.size().width, 2);
    EXPECT_EQ(table.find("/icons/i19c8.png", 96).get(), a.get());

    ImageRepPtr svg = table.getOrLoad(jx::ImmutableString("/img/384232.svg"), 96);
    ImageRepPtr raster = table.getOrLoad(jx::ImmutableString("/img/19001.png"), 96);
    ASSERT_NE(svg.get(), raster.get());
    EXPECT_EQ(raster.size().width, 3);
    EXPECT_EQ(svg->key, raster->key);

    // Releasing one of a pair leaves the other in the table.
    ImageRep* kept = b.get();
    a.assign(nullptr);
    EXPECT_EQ(table.find("/icons/i6b124.png", 96).get(), kept);
    EXPECT_TRUE(table.find("/icons/i19c8.png", 96).isNull());
    ImageRep* keptRaster = raster.get();
    svg.assign(nullptr);
    EXPECT_EQ(table.find("/img/19001.png", 96).get(), keptRaster);
    EXPECT_EQ(table.count(), 2u);
}

TEST_F(ImageRepTest, WithoutTheLibraryEveryLoadFails) {
    files.add("/a.png", png(2, 2));
    ImageRepTable::setDecoder(nullptr);
    ImageRepPtr p = table.getOrLoad(jx::ImmutableString("/a.png"), 96);
    EXPECT_EQ(p.texture(), kInvalidTexture);
    installImageLibrary();
}

TEST(ImageRepLifetime, HandlesOutliveTheirTable) {
    kmo_test::RecordingDrawingEnv env;
    installImageLibrary();
    MountedFiles files;
    files.add("/a.png", png(2, 2));
    auto* table = new ImageRepTable;
    ImageRepPtr p = table->getOrLoad(jx::ImmutableString("/a.png"), 96);
    ImageRepPtr q = p;
    ASSERT_NE(p.texture(), kInvalidTexture);
    ASSERT_EQ(p->table, table);
    table->destroy();
    // Detached: the handles' entry no longer knows the table, and its
    // texture went with the table's.
    EXPECT_EQ(p->table, nullptr);
    EXPECT_EQ(p.texture(), kInvalidTexture);
    EXPECT_EQ(table->count(), 0u);
    delete table;
    p.assign(nullptr);
    // The last handle keeps the entry whole.
    EXPECT_EQ(q->refCount, 1);
    EXPECT_EQ(q->path.sv(), "/a.png");
    q.assign(nullptr); // deletes the entry without touching the table
}

} // namespace

// The panel's artwork raster kept in the user's cache folder: the program
// started with an empty cache folder rasterises the artwork and writes
// one raster file; started again it reads that file (and leaves it as it
// was), and its screenshot shows the same pixels as the first start's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"

namespace qv {
namespace {

#ifdef KMO_STANDALONE_PROGRAM

using e2e::ask;
using e2e::TempFolder;

// The raster files of the cache folder.
std::vector<std::string> rasterFiles(const std::string& cache) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(cache + "/KM-Ostrel/svg-rasters", ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        out.push_back(it->path().string());
    return out;
}

// One start of the program with the cache folder: its screenshot once the
// panel is drawn.
test::Picture startAndShoot(const TempFolder& cache) {
    GUIClient client;
    TempFolder dir, config;
    test::Picture shot;
    if (!e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config,
                                   "XDG_CACHE_HOME=" + cache.path))
        return shot;
    e2e::waitUntil(client,
                   [&] { return e2e::ask(client, "PICK by=class val=ost-plate").rfind("OK {", 0) == 0; });
    ask(client, "WAIT 10");
    shot = test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000)));
    EXPECT_EQ(client.quit(30000), 0);
    return shot;
}

TEST(PanelRasterCacheE2E, AWarmStartReadsTheRasterAndShowsTheColdStartsPixels) {
    TempFolder cache;
    const test::Picture cold = startAndShoot(cache);
    ASSERT_GT(cold.width, 0) << "the first start gave no screenshot";
    const std::vector<std::string> files = rasterFiles(cache.path);
    ASSERT_EQ(files.size(), 1u) << "one raster written by the first start";
    struct stat before;
    ASSERT_EQ(::stat(files[0].c_str(), &before), 0);

    const test::Picture warm = startAndShoot(cache);
    ASSERT_EQ(warm.width, cold.width);
    ASSERT_EQ(warm.height, cold.height);
    struct stat after;
    ASSERT_EQ(::stat(files[0].c_str(), &after), 0);
    // A miss would have written a new file over it (another inode).
    EXPECT_EQ(after.st_ino, before.st_ino) << "the second start read the raster, it did not make it again";
    EXPECT_EQ(rasterFiles(cache.path).size(), 1u);
    size_t differing = 0;
    for (size_t i = 0; i < cold.pixels.size(); ++i) differing += cold.pixels[i] != warm.pixels[i];
    EXPECT_EQ(differing, 0u) << "of " << cold.pixels.size() << " pixels";
}

#endif

} // namespace
} // namespace qv

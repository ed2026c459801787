// Cursor files with an image per size: the image nearest the wanted size is
// read with its own hot spot; files on disk are read within a bound.
#include "platform/cursor_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "platform/tests/cursor_file_builder.h"

namespace {

using namespace qv::platform;

TEST(CursorFile, TheImageNearestTheWantedSizeKeepsItsHotSpot) {
    const std::vector<uint8_t> file = test::pencilCursorFile();
    struct Case {
        int32_t wanted, size, hotX, hotY;
    } const cases[] = {
        {0, 64, 4, 60},                                        // none wanted: the largest
        {32, 32, 2, 30},                                       // the usual cursor size
        {64, 64, 4, 60},                                       // double size
        {24, 32, 2, 30}, {40, 32, 2, 30},     {48, 64, 4, 60}, // as near: the larger
        {96, 64, 4, 60}, {100000, 64, 4, 60},                  // far beyond: still the nearest
    };
    for (const Case& c : cases) {
        CursorImage image;
        std::string error;
        ASSERT_TRUE(readCursorFile(file.data(), file.size(), image, error, c.wanted)) << error;
        EXPECT_EQ(image.width, c.size) << c.wanted;
        EXPECT_EQ(image.height, c.size) << c.wanted;
        EXPECT_EQ(image.hotX, c.hotX) << c.wanted;
        EXPECT_EQ(image.hotY, c.hotY) << c.wanted;
        const uint32_t atHotSpot = image.pixels[size_t(c.hotY) * size_t(c.size) + size_t(c.hotX)];
        EXPECT_EQ(atHotSpot >> 24, 0xFFu) << "rows top to bottom: the point is drawn at the hot spot";
    }
    // The order of the directory does not matter.
    const std::vector<uint8_t> reversed = test::cursorFile({{64, 4, 60}, {32, 2, 30}});
    CursorImage image;
    std::string error;
    ASSERT_TRUE(readCursorFile(reversed.data(), reversed.size(), image, error, 32)) << error;
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.hotY, 30);
}

TEST(CursorFile, FilesOnDiskAreReadWithinTheBound) {
    char name[] = "/tmp/kmo_cursor_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> file = test::pencilCursorFile();
    ASSERT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readCursorPath(name, bytes));
    EXPECT_EQ(bytes, file);
    // Past the bound nothing is kept.
    const std::vector<uint8_t> filler(kMaxCursorFileBytes, 0);
    ASSERT_EQ(write(fd, filler.data(), filler.size()), ssize_t(filler.size()));
    close(fd);
    EXPECT_FALSE(readCursorPath(name, bytes));
    EXPECT_TRUE(bytes.empty());
    std::remove(name);
    EXPECT_FALSE(readCursorPath(name, bytes)) << "a missing file";
    EXPECT_FALSE(readCursorPath("/tmp", bytes)) << "a folder";
}

// A fifo at a cursor's path: refused at once, not read until a writer comes.
TEST(CursorFile, AFifoIsRefusedWithoutWaiting) {
    char folder[] = "/tmp/kmo_cursor_fifo_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/pipe.cur";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> bytes;
    auto reading = std::async(std::launch::async, [&] { return readCursorPath(fifo, bytes); });
    const bool answered = reading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!answered) {
        // Let the blocked reader go: a writer opens and closes the fifo.
        const int writer = open(fifo.c_str(), O_WRONLY);
        if (writer >= 0) close(writer);
    }
    const bool read = reading.get();
    EXPECT_TRUE(answered) << "the open waited for a writer";
    EXPECT_FALSE(read);
    EXPECT_TRUE(bytes.empty());
    unlink(fifo.c_str());
    rmdir(folder);
}

} // namespace

// The decoding of what other X programs send: atom lists, INCR pieces and
// XDND messages, as Xlib hands them (32-bit items widened to longs, with
// the sign of the 32-bit value).
#include "platform/x11/x11_transfer_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::platform::x11 {
namespace {

std::string longs(const std::vector<long>& items) {
    return std::string(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(long));
}

TEST(X11TransferData, AtomListsSkipZeroAtomsAndAPartialItem) {
    EXPECT_EQ(atomItems(longs({0x1a5, 0, 0x23})), (std::vector<unsigned long>{0x1a5, 0x23}));
    EXPECT_EQ(atomItems(longs({0x1a5}) + "abc"), (std::vector<unsigned long>{0x1a5}));
    EXPECT_EQ(atomItems(longs({-1})), (std::vector<unsigned long>{0xFFFFFFFFul}));
    EXPECT_TRUE(atomItems("").empty());
}

TEST(X11TransferData, AnIncrTransferStaysWithinItsLimit) {
    struct Case {
        const char* what;
        long announced;
        std::vector<std::string> pieces;
        IncrTransfer::Step last;
        std::string data;
    };
    const Case cases[] = {
        {"pieces then an empty one", 8, {"hello", " world", ""}, IncrTransfer::Step::Done, "hello world"},
        {"exactly the limit", 16, {std::string(16, 'x'), ""}, IncrTransfer::Step::Done, std::string(16, 'x')},
        {"a piece past the limit",
         4,
         {std::string(10, 'x'), std::string(7, 'y')},
         IncrTransfer::Step::Dropped,
         ""},
        {"nothing after the end", 4, {"a", "", "b"}, IncrTransfer::Step::Dropped, "a"},
        {"an announcement past the limit", 17, {}, IncrTransfer::Step::Dropped, ""},
    };
    for (const Case& c : cases) {
        IncrTransfer t(16);
        IncrTransfer::Step step = t.begin(longs({c.announced}));
        for (const std::string& piece : c.pieces) step = t.piece(piece);
        EXPECT_EQ(step, c.last) << c.what;
        EXPECT_EQ(t.data(), c.data) << c.what;
        EXPECT_LE(t.data().size(), 16u) << c.what;
    }
}

// A flood of pieces up to the limit: the memory held grows with the data
// and stops at the limit, never at the next doubling past it.
TEST(X11TransferData, AnIncrTransferHoldsNoMoreMemoryThanItsLimit) {
    const size_t limit = 100000;
    struct Case {
        const char* what;
        long announced;
        size_t piece;
    };
    const Case cases[] = {
        {"a small announcement, many pieces", 1, 1000},
        {"no announcement, uneven pieces", 0, 777},
        {"an honest announcement", 60000, 4096},
        {"the limit announced", long(limit), 65536},
    };
    for (const Case& c : cases) {
        IncrTransfer t(limit);
        ASSERT_EQ(t.begin(longs({c.announced})), IncrTransfer::Step::More) << c.what;
        EXPECT_GE(t.data().capacity(), size_t(c.announced)) << c.what << ": the announced size at once";
        size_t sent = 0;
        while (t.room() > 0) {
            const size_t n = std::min(c.piece, t.room());
            ASSERT_EQ(t.piece(std::string(n, 'z')), IncrTransfer::Step::More) << c.what;
            sent += n;
            ASSERT_LE(t.data().capacity(), limit) << c.what << " after " << sent << " bytes";
            ASSERT_GE(t.data().capacity(), sent);
        }
        EXPECT_EQ(t.data().size(), limit) << c.what;
        EXPECT_EQ(t.piece(std::string(1, 'z')), IncrTransfer::Step::Dropped) << c.what;
    }
}

TEST(X11TransferData, XdndMessagesDecodeTheirThirtyTwoBitFields) {
    XdndItems m;
    const long enter[5] = {0x400001, long(0xFFFFFFFF85000001), 0x1f0, 0, -2};
    EXPECT_FALSE(xdndItems(8, enter, m)) << "only format 32 is XDND";
    ASSERT_TRUE(xdndItems(32, enter, m));
    const XdndEnter e = decodeXdndEnter(m);
    EXPECT_EQ(e.source, 0x400001u);
    EXPECT_EQ(e.version, 0x85) << "a version byte of 133, not a widened sign";
    EXPECT_TRUE(e.typeList);
    EXPECT_EQ(e.types, (std::vector<unsigned long>{0x1f0, 0xFFFFFFFEul}));

    const long position[5] = {0x400001, 0, long(0xFFFFFFFFFFFF00C8), long(0xFFFFFFFF80000000), 0x1f3};
    ASSERT_TRUE(xdndItems(32, position, m));
    const XdndPosition p = decodeXdndPosition(m);
    EXPECT_EQ(p.rootX, 0xFFFF);
    EXPECT_EQ(p.rootY, 200);
    EXPECT_EQ(p.time, 0x80000000u) << "a server time past 2^31";
    EXPECT_EQ(p.action, 0x1f3u);

    const long drop[5] = {0x400001, 0, 12346, 0, 0};
    ASSERT_TRUE(xdndItems(32, drop, m));
    EXPECT_EQ(decodeXdndDrop(m, 0).time, 0u);
    EXPECT_EQ(decodeXdndDrop(m, 5).time, 12346u);

    const long status[5] = {0x800002, 3, 0, 0, 0x1f3};
    ASSERT_TRUE(xdndItems(32, status, m));
    EXPECT_TRUE(decodeXdndStatus(m).accepted);
    EXPECT_EQ(decodeXdndStatus(m).action, 0x1f3u);
    const long finished[5] = {0x800002, 0, 0x1f3, 0, 0};
    ASSERT_TRUE(xdndItems(32, finished, m));
    EXPECT_FALSE(decodeXdndFinished(m).accepted);
    EXPECT_EQ(decodeXdndFinished(m).target, 0x800002u);
}

} // namespace
} // namespace qv::platform::x11

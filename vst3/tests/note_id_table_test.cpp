#include "vst3/note_id_table.h"

#include <gtest/gtest.h>

namespace {

TEST(NoteIdTable, InsertFindAndRemoveKeepProbeChainsWhole) {
    qva::NoteIdTable t;
    // Many ids share home slots; removing from the middle of a chain must
    // leave every other id findable (backward-shift deletion).
    for (int32_t id = 0; id < 200; ++id) t.insert(id * 256, uint8_t(id % 128), uint8_t(id % 16));
    EXPECT_EQ(t.count(), 200u);
    for (int32_t id = 0; id < 200; id += 3) ASSERT_TRUE(t.remove(t.find(id * 256)));
    for (int32_t id = 0; id < 200; ++id) {
        const uint32_t slot = t.find(id * 256);
        if (id % 3 == 0) {
            EXPECT_EQ(slot, qva::NoteIdTable::kNone) << id;
        } else {
            ASSERT_NE(slot, qva::NoteIdTable::kNone) << id;
            EXPECT_EQ(t.slot(slot).pitch, id % 128);
        }
    }
    EXPECT_FALSE(t.remove(qva::NoteIdTable::kNone));
    t.insert(-5, 60, 0); // negative ids are not tracked
    EXPECT_EQ(t.find(-5), qva::NoteIdTable::kNone);
}

TEST(NoteIdTable, AFullTableGivesUpItsOldestNote) {
    qva::NoteIdTable t;
    for (int32_t id = 1; id <= 256; ++id) t.insert(id, uint8_t(id % 128), 0);
    EXPECT_EQ(t.count(), 256u);
    t.insert(1000, 99, 3);
    EXPECT_EQ(t.count(), 256u);
    EXPECT_EQ(t.find(1), qva::NoteIdTable::kNone); // the oldest
    ASSERT_NE(t.find(1000), qva::NoteIdTable::kNone);
    EXPECT_EQ(t.slot(t.find(1000)).channel, 3);
    // The oldest note of a pitch and channel, for note-offs without an id.
    t.clear();
    t.insert(7, 60, 1);
    t.insert(8, 60, 1);
    t.insert(9, 60, 2);
    EXPECT_EQ(t.findOldest(60, 1), t.find(7));
    t.insert(7, 60, 1); // a repeated id is renewed
    EXPECT_EQ(t.findOldest(60, 1), t.find(8));
    EXPECT_EQ(t.findOldest(61, 1), qva::NoteIdTable::kNone);
}

} // namespace

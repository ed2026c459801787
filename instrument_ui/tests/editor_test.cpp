// The editor interface's defaults and the menu request's trip through the
// runtime's record.
#include <gtest/gtest.h>

#include <cstring>

#include "instrument_ui/editor.h"

namespace qva {
namespace {

class BareEditor : public Editor {
public:
    qv::QVWidget* buildView(const EditorContext&) override { return nullptr; }
};

TEST(EditorDefaults, AnswerAsTheInterfaceSays) {
    BareEditor e;
    EditorMenuItemRecord items[2];
    EXPECT_EQ(e.contextMenuItems(3, items, 2), 0);
    EXPECT_EQ(e.reservedInteger(), 0);
    EXPECT_FALSE(e.reservedFlag());
    EXPECT_EQ(e.reservedCount(), 0);
    EditorAppearance a;
    a.colour = 1;
    e.appearance(a);
    EXPECT_EQ(a.a, 0.22f);
    EXPECT_EQ(a.b, 0.34f);
    EXPECT_EQ(a.c, 0.07f);
    EXPECT_EQ(a.colour, 0x181818u);
    EXPECT_EQ(a.size, 112u);
}

TEST(MenuRequest, TravelsThroughTheRuntimeRecord) {
    EditorMenuRequest in;
    in.parameter = 7;
    in.x = 12.5f;
    in.y = -3.0f;
    in.count = 2;
    std::strcpy(in.items[0].text, "Set to Default");
    in.items[0].code = 0xFFFF0001;
    std::strcpy(in.items[1].text, "Learn MIDI CC");
    in.items[1].code = 0xFFFF0002;
    in.items[1].flags = kEditorMenuChecked;
    ContextMenuRequest record;
    packMenuRequest(in, record);
    uint32_t parameter = 0;
    std::memcpy(&parameter, record.bytes, 4);
    EXPECT_EQ(parameter, 7u) << "the parameter leads the record";
    const EditorMenuRequest out = unpackMenuRequest(record);
    EXPECT_EQ(out.parameter, 7u);
    EXPECT_EQ(out.x, 12.5f);
    EXPECT_EQ(out.y, -3.0f);
    ASSERT_EQ(out.count, 2u);
    EXPECT_STREQ(out.items[1].text, "Learn MIDI CC");
    EXPECT_EQ(out.items[1].code, 0xFFFF0002u);
    EXPECT_EQ(out.items[1].flags, kEditorMenuChecked);
}

TEST(MenuRequest, UnpackingCutsALyingCountAndUnendedTexts) {
    ContextMenuRequest record;
    std::memset(record.bytes, 'A', sizeof record.bytes);
    const uint32_t count = 1000;
    std::memcpy(record.bytes + 12, &count, 4);
    const EditorMenuRequest out = unpackMenuRequest(record);
    EXPECT_EQ(out.count, kEditorMenuCapacity);
    for (const EditorMenuItemRecord& item : out.items) EXPECT_EQ(std::strlen(item.text), 63u);

    const uint32_t three = 3;
    std::memcpy(record.bytes + 12, &three, 4);
    const EditorMenuRequest few = unpackMenuRequest(record);
    EXPECT_EQ(few.count, 3u);
    EXPECT_EQ(few.items[3].text[0], '\0') << "entries past the count are cleared";
    EXPECT_EQ(few.items[31].code, 0u);
}

} // namespace
} // namespace qva

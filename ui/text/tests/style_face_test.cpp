// The face handle a style hands the text widgets: a live handle puts its
// font feature list into every text-draw record of a label and of styled
// text and turns shaping mode 0 into 2 (features need the shaper); handle
// 0 and a handle whose sheet is gone leave the record as it was.
#include <gtest/gtest.h>

#include "ui/style/font_feature_table.h"
#include "ui/text/label_text.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_draw.h"

namespace qv {
namespace {

TEST(StyleFace, ALiveHandleGivesItsFeaturesAndRaisesShapingModeZeroToTwo) {
    static const css::FontFeatureRecord kept[2] = {{0x6C696761, 0}, {0x746E756D, 1}},
                                        gone[1] = {{0x646C6967, 1}};
    css::FontFeatureTable& table = css::FontFeatureTable::shared();
    const uint16_t live = table.intern(kept, 2), stale = table.intern(gone, 1);
    ASSERT_NE(live, 0);
    ASSERT_NE(stale, 0);
    table.forgetRange(gone, gone + 1);
    enum Handle { kNone, kLive, kStale };
    const struct {
        Handle handle;
        uint8_t mode, shapedMode;
        bool features;
    } cases[] = {
        {kNone, 0, 0, false}, {kNone, 1, 1, false},  {kLive, 0, 2, true},   {kLive, 1, 1, true},
        {kLive, 2, 2, true},  {kStale, 0, 0, false}, {kStale, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle kind " << c.handle << ", shaping mode " << int(c.mode));
        const uint16_t handle = c.handle == kLive ? live : c.handle == kStale ? stale : 0;
        LabelText label;
        label.faceHandle = handle;
        label.shapingMode = c.mode;
        StyleEdit doc;
        doc.setFaceHandle(int16_t(handle));
        TextDrawParams fromLabel, fromDoc;
        fromDoc.shapingMode = c.mode;
        label.styleParams(fromLabel);
        doc.applyTextSettings(fromDoc);
        for (const TextDrawParams* p : {&fromLabel, &fromDoc}) {
            EXPECT_EQ(p->shapingMode, c.shapedMode);
            EXPECT_EQ(p->fontFeatures, c.features ? kept : nullptr);
            EXPECT_EQ(p->fontFeatureCount, c.features ? 2 : 0);
        }
    }
    table.forgetRange(kept, kept + 2);
}

} // namespace
} // namespace qv

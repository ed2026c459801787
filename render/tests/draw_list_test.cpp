/*
 * Records commands through DrawList into lists owned by a DrawContext, then decodes the raw
 * streams and checks opcodes, payload fields at fixed byte offsets, and the counters kept in each
 * list's record. Nothing is replayed here, so the tests pin down the recorded format and not the
 * drawn result. A test takes a fixture whose list already has a handle, calls drawing operations,
 * and walks the stream with a CommandReader to compare what was appended. Decoded payloads are
 * bare pointers, so the tests decode again, or look the record up again, after recording more.
 */
#include "render/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/font_face.h"
#include "render/bitmap_cache_hook.h"
#include "render/draw_context.h"
#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

struct Command {
    uint32_t opcode;
    uint32_t size;
    uint32_t offset;
    // Not owned by the vector that commandsOf returns: a test may read it after that vector is
    // gone, but not count on it after the list has recorded more or been cleared.
    const uint8_t* payload;
};

std::vector<Command> commandsOf(DrawContext& c, const DrawList& list) {
    std::vector<Command> out;
    const DrawListRecord* r = c.listRecord(list.listHandle);
    // A handle without a record gives an empty result, the same as a list with no commands.
    if (!r) return out;
    CommandReader reader(*r);
    Command cmd{};
    while (reader.next(cmd.opcode, cmd.payload, cmd.size)) {
        cmd.offset = reader.commandOffset();
        out.push_back(cmd);
    }
    return out;
}

std::vector<uint32_t> opcodesOf(DrawContext& c, const DrawList& list) {
    std::vector<uint32_t> ops;
    for (const Command& cmd : commandsOf(c, list)) ops.push_back(cmd.opcode);
    return ops;
}

struct ListFixture : test::ContextFixture {
    explicit ListFixture(const DrawContextConfig* config = nullptr) : ContextFixture(config) {
        // The handle has to be set before the first operation, because a list without one records
        // nothing. The context belongs to the base class and so exists by the time this body runs.
        list.listHandle = context->allocateList(0);
    }
    // Looks the record up on each call, so sizes and buffer pointers are those after the latest
    // operation. The lookup result is dereferenced unchecked, so the handle must be a live one.
    DrawListRecord& record() { return *context->listRecord(list.listHandle); }
    std::vector<uint32_t> ops() { return opcodesOf(*context, list); }
    DrawList list;
};

// Each command takes a 16-byte header plus its payload rounded up to 16. moveTo carries two
// floats: 8 bytes become 16, and 32 with the header. One moveTo and seven lineTo thus fill the
// first 256 bytes exactly, and growth must wait for the next command.
TEST(CommandStream, BufferGrowthAndCommandSizes) {
    ListFixture f;
    f.list.moveTo(1, 2);
    EXPECT_EQ(f.record().commandCapacity, 256u);
    EXPECT_EQ(f.record().commandUsed, 32u);
    for (int i = 0; i < 7; ++i) f.list.lineTo(float(i), 0);
    EXPECT_EQ(f.record().commandUsed, 256u);
    EXPECT_EQ(f.record().commandCapacity, 256u);
    f.list.closePath();
    EXPECT_EQ(f.record().commandCapacity, 512u) << "growth doubles";
    EXPECT_EQ(f.record().commandUsed, 272u) << "a command without payload takes 16 bytes";
    const uint32_t before = f.record().commandUsed;
    f.list.imagePattern(0, 0, 8, 8, 0, 3);
    // 22 rounds up to 32, and the header makes it 48.
    EXPECT_EQ(f.record().commandUsed - before, 48u) << "22-byte payload";

    DrawList big;
    big.listHandle = f.context->allocateList(0);
    std::vector<jx::Vec2F> points(35, jx::Vec2F{1, 2});
    big.polygon(points.data(), 35); // 4 + 8 * 35 = 284 bytes, rounded to 288
    const DrawListRecord& r = *f.context->listRecord(big.listHandle);
    // One command larger than the usual first 256 bytes gets the size it needs, 288 + 16, and not
    // a doubled capacity.
    EXPECT_EQ(r.commandCapacity, 304u);
    EXPECT_EQ(r.commandUsed, 304u);
    const auto cmds = commandsOf(*f.context, big);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].size, 288u);
    EXPECT_EQ(readField<uint32_t>(cmds[0].payload, 0), 35u);
    // The y of the last point: the 4-byte count, 34 whole points, then 4 bytes past that point's
    // x.
    EXPECT_EQ(readField<float>(cmds[0].payload, 4 + 8 * 34 + 4), 2.0f);
}

// The numeric opcodes and byte offsets are spelled out on purpose, so a change to an opcode's
// value or to a payload's layout fails here even if writer and reader change together.
TEST(CommandStream, OperationsAppendTheirOpcodesAndFields) {
    ListFixture f;
    f.list.beginPath();
    f.list.moveTo(1, 2);
    f.list.lineTo(3, 4);
    f.list.bezierTo(1, 2, 3, 4, 5, 6);
    f.list.arc(10, 20, 5, 0, 3.14f, 1);
    f.list.ellipseInRect({10, 20, 30, 40});
    f.list.pushClipRoundedRect(10, 20, 30, 40, 1, 2, 3, 4);
    f.list.drawImage(imageRefForRegion(7), 1, 2, 3, 4, 0xFF00FF00, 1);
    f.list.drawImage(imageRefForTexture(9), 1, 2, 3, 4, 0xFF00FF00, 2);
    const uint16_t slice[4] = {1, 2, 3, 4}, border[4] = {5, 6, 7, 8};
    f.list.drawImageNineSliceBorder(imageRefForTexture(9), 0, 0, 10, 10, slice, border, 0xFFFFFFFF, 1, 0);
    f.list.drawImageNineSliceBorder(imageRefForRegion(7), 0, 0, 10, 10, slice, border, 0xFFFFFFFF, 1, 0);
    f.list.setBlendMode(3);
    f.list.setBlendMode(7);
    f.list.setBlendMode(0);
    f.list.fillColor(0xFF0000FF, 5);
    const auto cmds = commandsOf(*f.context, f.list);
    // Thirteen commands for fifteen calls: the three setBlendMode calls in a row leave a single
    // command, at index 11.
    const std::vector<uint32_t> expected = {0, 1, 2, 3, 6, 11, 47, 25, 31, 36, 27, 72, 14};
    ASSERT_EQ(f.ops(), expected);
    // Follows the five floats for centre, radius and the two angles.
    EXPECT_EQ(readField<uint32_t>(cmds[4].payload, 20), 1u);
    EXPECT_EQ(readField<float>(cmds[5].payload, 0), 25.0f) << "ellipse centre (30 + 2 x 10) / 2";
    EXPECT_EQ(readField<float>(cmds[5].payload, 12), 20.0f);
    // The rounded clip is stored like the ellipse, as centre and half size: 10 + 30 / 2 = 25 and
    // 40 / 2 = 20.
    EXPECT_EQ(readField<float>(cmds[6].payload, 0), 25.0f);
    EXPECT_EQ(readField<float>(cmds[6].payload, 12), 20.0f);
    EXPECT_EQ(readField<uint16_t>(cmds[7].payload, 20), 7);
    EXPECT_EQ(readField<uint16_t>(cmds[7].payload, 22), 1);
    // Image commands for textures and for atlas regions are laid out differently. The texture form
    // has its handle at byte 4, which puts the floats from byte 6 on off their natural alignment;
    // the region form above has its handle at byte 20.
    EXPECT_EQ(readField<uint16_t>(cmds[8].payload, 4), 9);
    EXPECT_EQ(readField<float>(cmds[8].payload, 6), 1.0f);
    EXPECT_EQ(readField<uint16_t>(cmds[8].payload, 22), 2);
    EXPECT_EQ(readField<uint16_t>(cmds[9].payload, 30), 5) << "border widths after the slice insets";
    EXPECT_EQ(readField<uint16_t>(cmds[9].payload, 38), 1) << "frame-only flag";
    EXPECT_EQ(readField<uint16_t>(cmds[10].payload, 28), 7);
    const uint32_t factors[5] = {4, 7, 8, 7, 1};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(readField<uint32_t>(cmds[11].payload, 4 * i), factors[i]);
    // The flags come before the colour, the reverse of the argument order.
    EXPECT_EQ(readField<uint32_t>(cmds[12].payload, 0), 5u);
    EXPECT_EQ(readField<uint32_t>(cmds[12].payload, 4), 0xFF0000FFu);
}

TEST(CommandStream, PaintsCountPerListAndGradientStopsAreCut) {
    ListFixture f;
    // A handle is 0x10000 plus the index within its list, so the second gradient gives 0x10001.
    EXPECT_EQ(f.list.linearGradient(0, 0, 1, 1, 0, ~0u), 0x10000u);
    EXPECT_EQ(f.list.radialGradient(0, 0, 1, 2, 0, ~0u), 0x10001u);
    EXPECT_EQ(f.list.imagePattern(0, 0, 8, 8, 0, 3), 0x10000u) << "patterns count on their own";
    f.list.drawBoxShadow(0, 0, 10, 10, 2, 4, 0x80000000, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(f.record().paintCount, 3) << "box shadows spend a paint record";
    uint32_t colors[12];
    float offsets[12];
    for (int i = 0; i < 12; ++i) colors[i] = uint32_t(i), offsets[i] = float(i) / 11;
    // Index 3, because the box shadow took index 2. If shadows did not count, later handles would
    // point at the wrong paint.
    EXPECT_EQ(f.list.linearGradientStops(0, 0, 1, 0, colors, offsets, 12, 1), 0x10003u);
    const auto cmds = commandsOf(*f.context, f.list);
    const Command& stops = cmds.back();
    EXPECT_EQ(stops.opcode, uint32_t(kOpLinearGradientStops));
    EXPECT_EQ(readField<uint32_t>(stops.payload, 16), 8u);
    // A 24-byte head plus 8 stops of 8 bytes is 88, rounded up to 96.
    EXPECT_EQ(stops.size, 96u);
    // The eighth stored stop has the eighth colour given: the stops past the limit are dropped
    // from the end, not thinned out across the range.
    EXPECT_EQ(readField<uint32_t>(stops.payload, 24 + 8 * 7), 7u);
    f.list.clear();
    EXPECT_EQ(f.list.linearGradient(0, 0, 1, 1, 0, ~0u), 0x10000u) << "a cleared list counts from 0";
}

TEST(CommandStream, NestedEffectLayersPatchTheirPayloads) {
    ListFixture f;
    EffectLayerParams params{};
    params.parameters[0] = 0xAB;
    params.flag0 = 1;
    params.flag1 = 2;
    // The list was allocated with flags 0, so they are set by hand to show that beginning a layer
    // clears the lowest bit and keeps the other.
    f.record().listFlags = 3;
    f.list.beginEffectLayer(params);
    EXPECT_EQ(f.record().listFlags, 2u) << "an effect layer turns geometry caching off";
    // An offset from the start of the command buffer to the layer's payload, not a pointer, so it
    // still holds when the buffer moves as it grows.
    const uint32_t outer = f.record().openEffectLayer;
    f.list.linearGradient(0, 0, 1, 1, 0, ~0u);
    f.list.beginEffectLayer(params);
    const uint32_t inner = f.record().openEffectLayer;
    f.list.imagePattern(0, 0, 1, 1, 0, 2);
    f.list.imagePattern(0, 0, 1, 1, 0, 2);
    f.list.endEffectLayer();
    // The end offset patched into a layer is the used size right after its matching
    // endEffectLayer, hence the reading is taken here, before the outer layer ends.
    const uint32_t innerEnd = f.record().commandUsed;
    EXPECT_EQ(f.record().openEffectLayer, outer);
    f.list.endEffectLayer();
    EXPECT_EQ(f.record().openEffectLayer, kNoEffectLayer);
    const uint32_t used = f.record().commandUsed;
    f.list.endEffectLayer();
    EXPECT_EQ(f.record().commandUsed, used) << "no layer open: nothing appended";

    // Both pointers are taken once all recording is done, since appending may move the buffer.
    const uint8_t* o = f.record().commands + outer;
    const uint8_t* i = f.record().commands + inner;
    EXPECT_EQ(o[0], 0xAB);
    EXPECT_EQ(readField<uint32_t>(o, 48), 1u);
    EXPECT_EQ(readField<uint32_t>(o, 52), 2u);
    EXPECT_EQ(readField<uint32_t>(o, kEffectEndOffset), used);
    EXPECT_EQ(readField<uint32_t>(i, kEffectEndOffset), innerEnd);
    EXPECT_EQ(readField<uint32_t>(o, kEffectEnclosing), kNoEffectLayer);
    EXPECT_EQ(readField<uint32_t>(i, kEffectEnclosing), outer);
    EXPECT_EQ(readField<uint16_t>(o, kEffectPaintCount), 1);
    // The two patterns recorded inside the inner layer count for the outer one as well. The
    // gradient came before the inner layer began, so it counts for the outer one only.
    EXPECT_EQ(readField<uint16_t>(o, kEffectPatternCount), 2);
    EXPECT_EQ(readField<uint16_t>(i, kEffectPaintCount), 0);
    EXPECT_EQ(readField<uint16_t>(i, kEffectPatternCount), 2);
}

TEST(CommandStream, ClipShapesMarkTheOpenEffectLayer) {
    ListFixture f;
    DrawList clipped;
    clipped.listHandle = f.context->allocateList(0);
    clipped.beginClipShape(1);
    EXPECT_EQ(f.context->listRecord(clipped.listHandle)->usesClipShape, 1);

    f.context->encodeLayerRef(f.list.listHandle, clipped.listHandle);
    EXPECT_EQ(f.ops(), std::vector<uint32_t>{78}) << "outside a layer only the stream changes";
    f.list.beginEffectLayer(EffectLayerParams{});
    const uint8_t* layer = f.record().commands + f.record().openEffectLayer;
    // A reference to a handle without a list has no clip shape to report, so the layer stays
    // unmarked.
    f.context->encodeLayerRef(f.list.listHandle, 0xFFFF);
    EXPECT_EQ(readField<uint32_t>(layer, kEffectUsesStencil), 0u);
    f.context->encodeLayerRef(f.list.listHandle, clipped.listHandle);
    // Fetched again because the reference just encoded may have moved the buffer.
    layer = f.record().commands + f.record().openEffectLayer;
    EXPECT_EQ(readField<uint32_t>(layer, kEffectUsesStencil), 1u);
}

TEST(CommandStream, MeshesAndImageRectangles) {
    ListFixture f;
    const uint16_t tex = f.context->createTexture(200, 100, 0, kTextureRGBA8, nullptr);
    const float dst[4] = {10, 20, 30, 40}, src[4] = {50, 25, 100, 50};
    EXPECT_EQ(f.list.drawImageRectTinted(dst, src, tex, 0x80FFFFFF), tex);
    // An unknown texture has no size to divide the source rectangle by; the handle comes back
    // unchanged and no command is appended.
    EXPECT_EQ(f.list.drawImageRect(dst, src, 0xFFFF), 0xFFFF);
    auto cmds = commandsOf(*f.context, f.list);
    ASSERT_EQ(cmds.size(), 1u);
    const uint8_t* p = cmds[0].payload;
    EXPECT_EQ(readField<uint32_t>(p, 0), 4u);
    EXPECT_EQ(readField<float>(p, 4 + 8 * 2), 40.0f) << "third corner x";
    EXPECT_EQ(readField<uint32_t>(p, 36), 4u) << "texture coordinates given";
    // Source pixels divided by the 200 x 100 texture: 50 / 200 = 0.25 for the left edge, and (25 +
    // 50) / 100 = 0.75 for the third corner's v below.
    EXPECT_FLOAT_EQ(readField<float>(p, 40), 0.25f);
    EXPECT_FLOAT_EQ(readField<float>(p, 40 + 8 * 2 + 4), 0.75f);
    EXPECT_EQ(readField<uint32_t>(p, 72), 1u);
    EXPECT_EQ(readField<uint32_t>(p, 76), 0x80FFFFFFu);
    EXPECT_EQ(readField<uint32_t>(p, 80), 6u);
    EXPECT_EQ(readField<uint16_t>(p, 84 + 12), tex);

    f.list.clear();
    f.list.fillRectCornerColors(0, 0, 4, 4, 1, 2, 3, 4);
    cmds = commandsOf(*f.context, f.list);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_FLOAT_EQ(readField<float>(cmds[0].payload, 40), 0.5f / 256);
    EXPECT_EQ(readField<uint32_t>(cmds[0].payload, 72), 4u);
    EXPECT_EQ(readField<uint32_t>(cmds[0].payload, 76 + 12), 4u);
    // Four colours instead of one push the later fields back by 12 bytes: the index count sits at
    // 92, six 16-bit indices follow from 96, and the texture is at 108.
    EXPECT_EQ(readField<uint16_t>(cmds[0].payload, 92 + 16), f.context->atlasPageTexture());

    // 8n + 8n + 4c + 2m + 18 bytes.
    const jx::Vec2F pos[3] = {{0, 0}, {1, 0}, {0, 1}};
    const uint16_t idx[3] = {0, 1, 2};
    const uint32_t colour = 0xFFFFFFFF;
    f.list.clear();
    // Without texture coordinates the second 8n term drops out. The fixed 18 bytes are four 32-bit
    // counts and the 16-bit texture.
    f.list.drawMesh(pos, nullptr, 3, &colour, 1, idx, 3, 0xFFFF);
    cmds = commandsOf(*f.context, f.list);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].size, 64u) << "24 + 4 + 6 + 18 = 52, rounded up";
}

// The mark is -1 while only translations are in force, otherwise the save depth at which another
// kind of transform was first applied. The scale at depth 1 sets it to 1, the inner save and
// restore leave it there, and the restore that undoes the scale brings back -1.
TEST(DrawList, TransformMarkFollowsTheSaveDepth) {
    ListFixture f;
    std::vector<int> marks;
    f.list.save();
    f.list.translate(5, 5);
    marks.push_back(f.list.transformMark);
    f.list.scale(2, 2);
    marks.push_back(f.list.transformMark);
    f.list.save();
    f.list.rotate(1);
    f.list.restore();
    marks.push_back(f.list.transformMark);
    f.list.restore();
    marks.push_back(f.list.transformMark);
    EXPECT_EQ(marks, (std::vector<int>{-1, 1, 1, -1}));
    f.list.skew(45, 0);
    const auto cmds = commandsOf(*f.context, f.list);
    ASSERT_EQ(cmds.back().opcode, uint32_t(kOpSkew));
    // The stream holds the tangent of the angle, and tan 45° is 1.
    EXPECT_NEAR(readField<float>(cmds.back().payload, 0), 1.0f, 1e-6);
    EXPECT_EQ(readField<float>(cmds.back().payload, 4), 0.0f);
    EXPECT_EQ(f.list.transformMark, 0);
    f.list.rotateDegrees(180);
    // Compared exactly, so the conversion to radians has to use this same float constant.
    EXPECT_EQ(readField<float>(commandsOf(*f.context, f.list).back().payload, 0), 180 * 0.017453294f);
}

TEST(DrawList, UnmatchedRestoresAndDeepSavesAreNotRecorded) {
    ListFixture f; // built-in configuration: 32 state entries
    f.list.restore();
    EXPECT_TRUE(f.ops().empty()) << "no restore without its save";
    for (int i = 0; i < 256; ++i) f.list.save();
    EXPECT_EQ(f.list.saveDepth, 31) << "bounded by the state stack, no wrap to 0";
    // One of the 32 entries is the base state, which leaves 31 for saves: 256 - 31 = 225. These
    // are counted so that their restores can be left out too.
    EXPECT_EQ(f.list.unrecordedSaves(), 225u);
    for (int i = 0; i < 256; ++i) f.list.restore();
    EXPECT_EQ(f.list.saveDepth, 0);
    const auto ops = f.ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), uint32_t(kOpSave)), 31);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), uint32_t(kOpRestore)), 31);
    // Saves and restores pair up: the replay's index never leaves the stack.
    int depth = 0, deepest = 0;
    for (uint32_t op : ops) {
        // Only saves and restores were recorded here, so anything that is not a save steps down.
        depth += op == kOpSave ? 1 : -1;
        ASSERT_GE(depth, 0);
        deepest = std::max(deepest, depth);
    }
    EXPECT_LT(deepest, 32);

    const DrawContextConfig process = DrawContextConfig::processDefaults();
    ListFixture g(&process);
    for (int i = 0; i < 256; ++i) g.list.save();
    EXPECT_EQ(g.list.saveDepth, 255);
}

TEST(DrawList, FontsAreRetainedOnceAndClearGivesUsesBack) {
    ListFixture f;
    Font a(nullptr, 12), b(nullptr, 12);
    // A record takes 8 bytes, so the second run starts at byte 3 x 8 = 24 of the list's shared
    // glyph buffer.
    const GlyphRecord glyphs[3] = {{0, 1, 0}, {5, 2, 0}, {9, 0xFFFF, 0}};
    f.list.drawGlyphs(1, 2, &a, glyphs, 3, 0xFF000000);
    f.list.drawGlyphs(1, 2, &b, glyphs, 2, 0xFF000000);
    f.list.drawGlyphs(1, 2, &a, glyphs, 0, 0xFF000000);
    EXPECT_EQ(a.refCount(), 1);
    EXPECT_EQ(b.refCount(), 1);
    EXPECT_EQ(f.list.retainedFonts().size(), 2u);
    const auto cmds = commandsOf(*f.context, f.list);
    ASSERT_EQ(cmds.size(), 2u) << "a run of 0 glyphs appends nothing";
    EXPECT_EQ(readField<uint32_t>(cmds[1].payload, 20), 24u) << "second run starts after the first's records";
    EXPECT_EQ(readField<uint32_t>(cmds[1].payload, 24), 2u);
    // The command holds the bare font pointer, which is why the list keeps a reference to each
    // font until it is cleared.
    EXPECT_EQ(readField<const void*>(cmds[0].payload, 0), &a);
    EXPECT_EQ(f.record().glyphCapacity, 128u);
    EXPECT_EQ(readField<uint16_t>(f.record().glyphs, 8 + 4), 2);

    BitmapCacheHook cache;
    cache.uses[3] = 2;
    BitmapCacheHook::instance() = &cache;
    // Bit 3 stands for one use of cache slot 3. The first clear gives that use back, 2 to 1, and
    // must reset the bit, or the second clear would take the count to 0.
    f.list.bitmapCacheUses = 1u << 3;
    f.list.clear();
    f.list.clear();
    // The hook is a global pointer to a local object, so it is unset before that object goes out
    // of scope.
    BitmapCacheHook::instance() = nullptr;
    EXPECT_EQ(cache.uses[3], 1u) << "released once";
    EXPECT_EQ(a.refCount(), 0);
    EXPECT_EQ(b.refCount(), 0);
    EXPECT_TRUE(f.list.retainedFonts().empty());
    EXPECT_EQ(f.record().commandUsed, 0u);
    EXPECT_EQ(f.record().glyphUsed, 0u);
}

// Operations on a list without a handle must do nothing even while a context exists, and paint
// calls must return kNoPaint so that callers get no index into a missing record.
TEST(DrawList, ListWithoutHandleRecordsNothing) {
    test::ContextFixture f;
    DrawList none;
    none.moveTo(1, 1);
    none.fillRect(0, 0, 1, 1, ~0u);
    EXPECT_EQ(none.linearGradient(0, 0, 1, 1, 0, 0), kNoPaint);
    none.clear();
    EXPECT_EQ(f.context->counter(kStatCmdUsed), 0u);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(DrawList, SplitImageRegionDrawsOnlyTheTrimmedContent) {
    ListFixture f;
    // One 64 x 64 cell whose content (32 x 24) was trimmed to offsets (16, 4).
    const SplitImageTile tile{2, 3, 32, 24, 16, 4};
    // The fragment's key matches the second entry, so a lookup that just took the first would be
    // caught only by key, as both share one tile.
    const SplitImageEntry entries[] = {
        {5, 64, 64, 40, 30, 1, 1, 1, 1, nullptr, &tile},
        {9, 64, 64, 40, 30, 1, 1, 1, 1, nullptr, &tile},
    };
    const SplitImageTable table{entries, 2};
    // The fragment holds the packed image at twice its size.
    const SplitImageSource fragment{9, imageRefForRegion(4), 80, 60};
    f.list.drawSplitImageRegion(table, &fragment, 100, 200, 128, 128, 0, 0, 64, 64, 0xFFFFFFFF);
    auto cmds = commandsOf(*f.context, f.list);
    ASSERT_EQ(cmds.size(), 1u);
    ASSERT_EQ(cmds[0].opcode, uint32_t(kOpRegionImageRegion));
    // Destination, then source. Drawing 64 source pixels into 128 doubles the trimmed offsets and
    // size: x = 100 + 32, width 64. The source is the tile's packed position (2, 3) and size,
    // doubled because the fragment is 80 x 60 for a packed 40 x 30.
    const float expected[8] = {100 + 2 * 16, 200 + 2 * 4, 64, 48, 2 * 2, 2 * 3, 64, 48};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(readField<float>(cmds[0].payload, 4 + 4 * i), expected[i]) << i;

    // A source rectangle that misses the content draws nothing; one that
    // overlaps part of it draws that part.
    f.list.clear();
    f.list.drawSplitImageRegion(table, &fragment, 0, 0, 10, 10, 0, 0, 10, 10, 0xFFFFFFFF);
    EXPECT_TRUE(commandsOf(*f.context, f.list).empty());
    // The source spans x 40 to 60 and y 20 to 40, while the content spans 16 to 48 and 4 to 28.
    // They share 8 x 8, drawn at scale 1.
    f.list.drawSplitImageRegion(table, &fragment, 0, 0, 20, 20, 40, 20, 20, 20, 0xFFFFFFFF);
    cmds = commandsOf(*f.context, f.list);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_FLOAT_EQ(readField<float>(cmds[0].payload, 12), 8.0f) << "content ends at x 48";
    EXPECT_FLOAT_EQ(readField<float>(cmds[0].payload, 16), 8.0f) << "and at y 28";

    // Unknown keys fall back to a plain region draw; no fragment or an
    // empty source draws nothing.
    f.list.clear();
    const SplitImageSource unknown{7, imageRefForTexture(3), 64, 64};
    f.list.drawSplitImageRegion(table, &unknown, 0, 0, 10, 10, 1, 2, 3, 4, 0xFFFFFFFF);
    f.list.drawSplitImageRegion(table, nullptr, 0, 0, 10, 10, 1, 2, 3, 4, 0xFFFFFFFF);
    f.list.drawSplitImageRegion(table, &fragment, 0, 0, 10, 10, 1, 2, 0, 4, 0xFFFFFFFF);
    cmds = commandsOf(*f.context, f.list);
    // Only the unknown key records a command; the null fragment and the source of width 0 are
    // skipped.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].opcode, uint32_t(kOpTextureImageRegion));
    // In the texture form the source rectangle starts at byte 22, after the handle and four
    // destination floats. Its x is the 1 passed in, with no trimming or scaling applied.
    EXPECT_FLOAT_EQ(readField<float>(cmds[0].payload, 22), 1.0f);
}

} // namespace
} // namespace qv

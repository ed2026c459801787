/*
 * Lets a painter test paint a styled box and then read the recorded commands back as plain words.
 * The fixture allocates a list on its context, paint() fills it, and commands() or only() decode
 * whatever the list holds at that moment.
 */
#pragma once
// A draw list on a recording drawing context for the painter tests, and
// its commands read back.
#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"
#include "ui/css/css_box_paint.h"

namespace qv::css::testing {

struct Command {
    uint32_t opcode;
    const uint8_t* payload;
    uint32_t size;
    // The index counts 4-byte words, so f(2) reads bytes 8 to 11. Nothing compares it with size;
    // the caller must know the layout of the opcode.
    float f(uint32_t i) const { return readField<float>(payload, 4 * i); }
    uint32_t u(uint32_t i) const { return readField<uint32_t>(payload, 4 * i); }
};

struct PaintFixture : test::ContextFixture {
    PaintFixture() { list.listHandle = context->allocateList(0); }
    std::vector<Command> commands() {
        std::vector<Command> out;
        const DrawListRecord* r = context->listRecord(list.listHandle);
        // A handle without a record gives an empty result, not a failure.
        if (!r) return out;
        CommandReader reader(*r);
        Command c{};
        while (reader.next(c.opcode, c.payload, c.size)) out.push_back(c);
        return out;
    }
    std::vector<Command> only(uint32_t opcode) {
        std::vector<Command> out;
        for (const Command& c : commands())
            if (c.opcode == opcode) out.push_back(c);
        return out;
    }
    void paint(const ComputedStyle& s, jx::Rect box = {0, 0, 100, 50}, float scale = 1,
               ImageFragmentTable* images = nullptr) {
        paintStyledBox(list, box, &s, images, scale);
    }
    DrawList list;
};

} // namespace qv::css::testing

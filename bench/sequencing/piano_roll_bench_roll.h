#pragma once
// What the piano-roll benchmarks share: a 1600 x 900 roll painting into a
// draw list of its own draw context, at the four-bar view once the
// benchmark has filled its document.
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "sequencing/piano_roll.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"

namespace bench {

struct PianoRollBench {
    PianoRollBench() {
        context = qv::DrawContext::create(nullptr, nullptr);
        qv::DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(0);
    }
    ~PianoRollBench() {
        list.clear();
        qv::DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    // Ends the document's filling and lays the roll out at the four-bar view.
    void finishDocument(uint32_t nextNoteId) {
        qv::seq::PianoRollDocument& d = *roll.document;
        d.nextNoteId = nextNoteId;
        d.finishEdit();
        roll.setRect({0, 0, 1600, 900});
        roll.quickZoom(2);
        props.textColor = 0xFFFFFFFFu;
        props.secondColor = 0xFF202020u;
    }
    void paint() {
        list.clear();
        roll.onPaint(list, props);
    }
    qv::ScopedWidgetContext scoped;
    qv::DrawContext* context = nullptr;
    qv::DrawList list;
    qv::PaintProps props;
    qv::QVPianoRoll roll;
};

} // namespace bench

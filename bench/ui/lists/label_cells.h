#pragma once
// Shared by the list and tree benchmarks: viewer delegates without editors
// or adornments, one whose cells are labels showing the item's column-0
// text, reused as rows are bound again.
#include "ui/core/item_source.h"
#include "ui/text/label.h"

namespace qv::bench {

// A delegate with no editors and no adornments; subclasses make the cells.
class PlainCells : public qv::ItemViewerDelegate {
public:
    void updateItemWidget(qv::ItemSource*, qv::ItemSourceViewer*, uint32_t, qv::ItemIndex,
                          qv::QVWidget*) override {}
    qv::QVWidget* createInlineEditor(qv::ItemSource*, qv::ItemSourceViewer*, qv::ItemIndex,
                                     int32_t) override {
        return nullptr;
    }
    bool applyInlineEditor(qv::ItemSource*, qv::ItemSourceViewer*, qv::ItemIndex, int32_t,
                           qv::QVWidget*) override {
        return false;
    }
    bool sourceHasCapability2(qv::ItemSource*, qv::ItemSourceViewer*) override { return false; }
    uint32_t getAdornmentMask(qv::ItemSource*, qv::ItemSourceViewer*, qv::ItemIndex) override { return 0; }
    qv::QVWidget* createAdornment(qv::ItemSource*, qv::ItemSourceViewer*, qv::ItemIndex, uint32_t,
                                  qv::QVWidget*) override {
        return nullptr;
    }
};

class LabelCells : public PlainCells {
public:
    qv::QVWidget* createItemWidget(qv::ItemSource* source, qv::ItemSourceViewer*, qv::ItemIndex index,
                                   int32_t, qv::QVWidget* reuse, int32_t&) override {
        auto* label = jx::typedObjectCast<qv::QVLabel>(reuse);
        if (!label) label = new qv::QVLabel;
        label->setText(source->getItemString(index, 0));
        return label;
    }
};

} // namespace qv::bench

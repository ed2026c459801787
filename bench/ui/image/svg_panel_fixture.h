/*
 * Sets up a context, a layer pool and an SVG widget, and lets paint() record frames into one
 * reused draw list. The context and the pool are made current before the widget exists, and the
 * widget goes first on the way out. The destructor sets both current pointers to null, so keep one
 * SvgPanel alive at a time.
 */
#pragma once
// The SVG widget showing the panel-like fixture document on a recording
// drawing context of its own, for the SVG widget's benchmarks.
#include <memory>

#include "base/virtual_file_system.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "ui/image/svg_widget.h"
#include "ui/style/paint_props.h"

namespace bench {

struct SvgPanel {
    explicit SvgPanel(double scale = 1) {
        static const bool mounted = [] {
            jx::virtualFileSystem().mountDefaults();
            return true;
        }();
        (void)mounted;
        context = qv::DrawContext::create(nullptr, nullptr);
        qv::DrawContext::setCurrent(context);
        pool = std::make_unique<qv::LayerPool>(nullptr);
        pool->attachContext(context);
        qv::LayerPool::setCurrent(pool.get());
        frame = pool->allocate(0);
        widget = std::make_unique<qv::QVSVGWidget>();
        widget->setFilePath(jx::ImmutableString(KMO_SVG_FIXTURES "/panel.svg"));
        if (scale != 1) widget->setScale(scale);
    }
    ~SvgPanel() {
        // Left to the member destructors, the widget would go only after context->destroy().
        widget.reset();
        pool->releaseAll();
        qv::LayerPool::setCurrent(nullptr);
        qv::DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    SvgPanel(const SvgPanel&) = delete;
    SvgPanel& operator=(const SvgPanel&) = delete;
    void paint() {
        qv::DrawList& list = pool->slot(frame);
        // The slot is the same for every frame, so without clearing, each paint would add to the
        // last one's commands.
        list.clear();
        widget->onPaint(list, props);
    }

    qv::DrawContext* context = nullptr;
    std::unique_ptr<qv::LayerPool> pool;
    uint16_t frame = 0xFFFF;
    std::unique_ptr<qv::QVSVGWidget> widget;
    qv::PaintProps props;
};

} // namespace bench

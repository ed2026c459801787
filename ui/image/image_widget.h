#pragma once
// QVImageWidget: shows one image file, a raster or SVG picture from the
// shared image table or an animated GIF, scaled into its content rectangle
// by a fit mode and drawn with an optional blend mode. SVG pictures are
// rasterised again when the DPI changes; with accept-drop set it takes
// image files dropped on it.
#include <cstdint>
#include <memory>

#include "base/file_path.h"
#include "render/image_rep.h"
#include "ui/core/widget.h"
#include "ui/image/animated_image.h"
#include "ui/properties/enum_types.h"

namespace qv {

class QVImageWidget : public QVWidget {
    QVOBJECT(QVImageWidget, QVWidget)

public:
    QVImageWidget();
    ~QVImageWidget() override;

    static PropertyTable* propertyTable();
    PropertyTable* getProperties() override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onScaleChanged(float oldScale) override;
    void onInflate(const ResourceNode* info) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setFilePath(const jx::FilePath& path);
    // The static image's path; empty without one (also while a GIF plays).
    jx::ImmutableString getFilePath() const;
    void setFit(ImageFit fit);
    ImageFit getFit() const { return fit; }
    void setAcceptDrop(bool on) { acceptDrop = on; }
    bool getAcceptDrop() const { return acceptDrop; }
    void setBlendMode(BlendMode mode);
    BlendMode getBlendMode() const { return blendMode; }

    // Whether a dragged file list may be dropped: its first path names a
    // picture the loader shows.
    static bool acceptsDroppedPath(jx::StringView path);

    ImageRepPtr image;
    std::unique_ptr<AnimatedImage> animation;
    ImageFit fit = ImageFit::Fill;
    BlendMode blendMode = BlendMode::Unset;
    bool acceptDrop = false;

private:
    void relayout() { invalidateLayout(3, true); }
    bool imageSize(int32_t& w, int32_t& h) const;
    uint16_t imageTexture() const;
};

} // namespace qv

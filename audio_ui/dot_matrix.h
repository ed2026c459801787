#pragma once
// Views of a pixel image their owner keeps, scaled to the widget with its
// proportions kept: QVDotMatrix shows a grid of on/off dots in the text and
// background colours (a monochrome dot-matrix display); QVFramebufferView
// shows a renderer texture, such as an emulated device's screen, at a fixed
// aspect ratio. Both own their texture and release it when destroyed.
#include <cstdint>
#include <vector>

#include "ui/core/widget.h"

namespace qv {

class QVDotMatrix : public QVWidget {
    QVOBJECT(QVDotMatrix, QVWidget)

public:
    QVDotMatrix();
    ~QVDotMatrix() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* node) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    int32_t hitTest(WidgetPoint, bool) override { return 0; }

    // The dots row by row, non-zero for on; the texture is rebuilt at the
    // next paint. While fewer than columns x rows dots are given nothing is
    // drawn.
    void setDots(int32_t columns, int32_t rows, std::vector<uint8_t> dots);
    const std::vector<uint8_t>& dots() const { return dots_; }
    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    uint16_t texture() const { return texture_; }

    bool isFilterNearest() const { return filterNearest_ != 0; }
    void setFilterNearest(bool on);
    bool isIntegerScale() const { return integerScale_ != 0; }
    void setIntegerScale(bool on);

private:
    // Fills the staging pixels and uploads them; false without a texture.
    bool upload();

    std::vector<uint8_t> dots_;
    std::vector<uint32_t> staging_;
    uint16_t texture_ = 0xFFFF;
    uint32_t onColour_ = 0, offColour_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    uint8_t dirty_ = 1;
    uint8_t integerScale_ = 0;
    uint8_t filterNearest_ = 1;
};

class QVFramebufferView : public QVWidget {
    QVOBJECT(QVFramebufferView, QVWidget)

public:
    QVFramebufferView();
    ~QVFramebufferView() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* node) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    // Takes the texture over (the owner goes on updating it); the one held
    // before is released.
    void setTexture(uint16_t texture, int32_t width, int32_t height);
    uint16_t texture() const { return texture_; }
    // Width / height of the picture; 0 takes the texture's proportions.
    void setAspectRatio(float aspect);
    float aspectRatio() const { return aspect_; }

    bool isFilterNearest() const { return filterNearest_ != 0; }
    void setFilterNearest(bool on);
    bool isIntegerScale() const { return integerScale_ != 0; }
    void setIntegerScale(bool on);

    // Where a picture of width x height goes in content (x, y, w, h); false
    // when nothing is drawn.
    static bool placePicture(const jx::Rect& content, int32_t width, int32_t height, float aspect,
                             bool integerScale, jx::RectF& out);

private:
    uint16_t texture_ = 0xFFFF;
    int32_t width_ = 0, height_ = 0;
    float aspect_ = 0;
    uint8_t integerScale_ = 0;
    uint8_t filterNearest_ = 1;
};

// Where a grid of columns x rows goes in content, centred; false when it
// cannot be placed.
bool placeDotGrid(const jx::Rect& content, int32_t columns, int32_t rows, bool integerScale, jx::RectF& out);

PropertyTable* dotMatrixPropertyTable();
PropertyTable* framebufferViewPropertyTable();

} // namespace qv

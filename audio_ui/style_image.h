#pragma once
// The one drawing path of the kit's style images: a source rectangle of a
// widget's style image (in image pixels) drawn into a destination
// rectangle with a tint and image flags. Knob strips, option images,
// sprite buttons, LEDs and the instrument panel's caps draw through it.
#include <cstdint>

#include "base/rect.h"

namespace qv {

class BitmapFragment;
class DrawList;

// The pixel size of a style image; false for none or an empty one.
bool styleImageSize(const BitmapFragment* image, int32_t& width, int32_t& height);

// Draws source (image pixels) of image into dest; false when there is no
// image or either rectangle is empty.
bool drawStyleImageRegion(DrawList& list, const BitmapFragment* image, const jx::Rect& source,
                          const jx::RectF& dest, uint32_t tint, uint32_t flags);

} // namespace qv

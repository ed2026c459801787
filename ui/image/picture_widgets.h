#pragma once
// What the image library's picture widgets (image, SVG and shape widgets)
// share: the image table they take their pictures from, and their
// registration with the widget factory registry.
#include <cstdint>

#include "base/immutable_string.h"
#include "render/image_rep.h"

namespace qv {

class WidgetFactoryRegistry;

// The process's image table, which the composition root hands over at
// start-up; without one the widgets show no pictures.
ImageRepTable* pictureImageTable();
void setPictureImageTable(ImageRepTable* table);

// The path's entry at the DPI: the one already held, else a new one
// loaded now. Empty without a table or for an empty path.
ImageRepPtr findOrLoadPicture(const jx::ImmutableString& path, uint16_t dpi);
// The same with the kind given: svg loads the file as SVG at the DPI.
ImageRepPtr findOrLoadPicture(const jx::ImmutableString& path, uint16_t dpi, bool svg);

// Registers "QVImageWidget", "QVSVGWidget" and "QVShape" (value type 0)
// with their tables; runs once per registry.
void registerPictureWidgetClasses(WidgetFactoryRegistry& registry);

} // namespace qv

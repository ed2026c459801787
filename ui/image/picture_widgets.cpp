/*
 * Keeps the one image table pointer that the picture widgets look their pictures up through, and
 * registers their three classes.
 */
#include "ui/image/picture_widgets.h"

#include "base/file_path.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/image/image_widget.h"
#include "ui/image/shape_widget.h"
#include "ui/image/svg_widget.h"

namespace qv {

namespace {
// Not owned: setting another table does not delete the old one.
ImageRepTable* gPictureTable = nullptr;
} // namespace

ImageRepTable* pictureImageTable() {
    return gPictureTable;
}

void setPictureImageTable(ImageRepTable* table) {
    gPictureTable = table;
}

ImageRepPtr findOrLoadPicture(const jx::ImmutableString& path, uint16_t dpi) {
    return findOrLoadPicture(path, dpi, isSvgPath(path.view()));
}

ImageRepPtr findOrLoadPicture(const jx::ImmutableString& path, uint16_t dpi, bool svg) {
    if (!gPictureTable || path.empty()) return {};
    return gPictureTable->getOrLoad(path, dpi, svg);
}

void registerPictureWidgetClasses(WidgetFactoryRegistry& registry) {
    // QVImageWidget is registered first and stands for all three, so a second call on the same
    // registry adds nothing.
    if (registry.findFactory("QVImageWidget")) return;
    registry.registerClass<QVImageWidget>("QVImageWidget", 0);
    registry.registerClass<QVSVGWidget>("QVSVGWidget", 0);
    registry.registerClass<QVShape>("QVShape", 0);
}

} // namespace qv

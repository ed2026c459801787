// Resource text of any bytes inflated into a widget tree: no crash, no
// leak, and the tree comes down cleanly.
#include <cstdint>
#include <cstdlib>

#include "base/process_services.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/filebrowser/extra_widget_classes.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/menus_library.h"
#include "ui/text/label.h"
#include "ui/widgets/widgets_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    qv::registerWidgetFactories(qv::processWidgetFactories());
    // The list types' readers (columns, spans, inner parts) and the menu
    // buttons' item lists are outside input too.
    qv::registerStandardWidgets(qv::processWidgetFactories());
    qv::registerMenuWidgets(qv::processWidgetFactories());
    qv::registerListWidgets(qv::processWidgetFactories());
    // So are the text widgets' (the edit field's length texts and its inner layout).
    qv::registerTextWidgetClasses(qv::processWidgetFactories());
    // And the file browser's attributes (columns, visibility, selection).
    qv::registerExtraWidgetClasses(qv::processWidgetFactories());
    qv::ScopedWidgetContext scoped;
    qv::QVWidget root;
    root.setRect({0, 0, 640, 480});
    qv::widgetsReader().loadResourceText(&root, std::string_view(reinterpret_cast<const char*>(data), size));
    root.deleteAllChildren();
    return 0;
}

/*
 * Fills a widget registry with the file browser classes, the extra standard widgets and whatever
 * other libraries have added. Additions wait in one process-wide list, sorted by place, until a
 * registry is filled. They must be made before that, since a registry already filled is left
 * alone.
 */
#include "ui/filebrowser/extra_widget_classes.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ui/core/widget_factory_registry.h"
#include "ui/filebrowser/file_browser.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/grid_scroll_container.h"

namespace qv {

namespace {

struct ExtraRegistration {
    ExtraWidgetClassPlace place;
    void (*registerClass)(WidgetFactoryRegistry&);
};

std::vector<ExtraRegistration>& extraRegistrations() {
    // Built on first use, so a library may add its registration even during static initialisation.
    static std::vector<ExtraRegistration> list;
    return list;
}

template <class T> QVWidget* createWidget() {
    // A failed allocation gives null instead of throwing.
    return new (std::nothrow) T;
}

} // namespace

void addExtraWidgetRegistration(ExtraWidgetClassPlace place, void (*registerClass)(WidgetFactoryRegistry&)) {
    if (!registerClass) return;
    std::vector<ExtraRegistration>& list = extraRegistrations();
    for (const ExtraRegistration& r : list)
        if (r.place == place) return;
    list.push_back({place, registerClass});
    // Keeps the run order independent of the install order: place 8 added before place 7 still
    // runs after it.
    std::stable_sort(list.begin(), list.end(), [](const ExtraRegistration& a, const ExtraRegistration& b) {
        return a.place < b.place;
    });
}

void clearExtraWidgetRegistrations() {
    extraRegistrations().clear();
}

void registerExtraWidgetClasses(WidgetFactoryRegistry& registry) {
    // The file browser's factory stands as the mark for the whole set.
    if (registry.findFactory("QVFileBrowser")) return;
    registry.registerFactory("QVFileBrowser", &createWidget<QVFileBrowser>, QVFileBrowser::staticTypeId(), 1,
                             fileBrowserPropertyTable());
    registry.registerFactory("QVFileBrowserPathEdit", &createWidget<QVFileBrowserPathEdit>,
                             QVFileBrowserPathEdit::staticTypeId(), 1, editFieldPropertyTable());
    registry.registerFactory("QVFileBrowserButtonParentDir", &createWidget<QVFileBrowserButtonParentDir>,
                             QVFileBrowserButtonParentDir::staticTypeId(), 4, buttonPropertyTable());
    registerExtraStandardWidgets(registry);
    for (const ExtraRegistration& r : extraRegistrations()) r.registerClass(registry);
}

void registerExtraWidgetClasses() {
    registerExtraWidgetClasses(processWidgetFactories());
}

} // namespace qv

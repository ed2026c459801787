#include "ui/core/widget_factory_registry.h"

#include <algorithm>

#include "ui/core/base_window.h"
#include "ui/core/box_layout.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"

namespace qv {

std::pair<uint32_t, bool> WidgetFactoryRegistry::registerFactory(std::string_view name, QVWidget* (*create)(),
                                                                 jx::TypeId typeId, int32_t valueType,
                                                                 PropertyTable* properties) {
    entries_.push_back({name, create, typeId, valueType, properties});
    const auto position = uint32_t(entries_.size() - 1);
    const auto [it, added] = index_.emplace(name, position);
    return {it->second, added};
}

const WidgetFactoryEntry* WidgetFactoryRegistry::findFactory(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

namespace {
std::vector<WidgetTypeBatch>& startupBatches() {
    static std::vector<WidgetTypeBatch> batches;
    return batches;
}
} // namespace

void addStartupWidgetBatch(WidgetTypeBatch batch) {
    std::vector<WidgetTypeBatch>& list = startupBatches();
    if (batch && std::find(list.begin(), list.end(), batch) == list.end()) list.push_back(batch);
}

void runStartupWidgetBatches(WidgetFactoryRegistry& registry) {
    for (WidgetTypeBatch batch : startupBatches()) batch(registry);
}

size_t startupWidgetBatchCount() {
    return startupBatches().size();
}

void installWidgetCoreTypes() {
    addStartupWidgetBatch(&registerWidgetFactories);
    QVWidget::installKineticScrollHooks();
}

WidgetFactoryRegistry& processWidgetFactories() {
    static WidgetFactoryRegistry registry;
    return registry;
}

void registerWidgetFactories(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVWidget")) return;
    // The standard types built so far, in their registration order; helper
    // bases (QVWidgetArrayBased) and the item rows (QVSimpleLayoutItemWidget)
    // are not resource types.
    registry.registerClass<QVWidget>("QVWidget", 0);
    registry.registerClass<QVWindowPanel>("QVWindowPanel", 0);
    if (registerWindowTypeHook) registerWindowTypeHook(registry);
    registry.registerClass<QVBoxLayout>("QVBoxLayout", 0);
    registry.registerClass<QVMover>("QVMover", 0);
}

} // namespace qv

#include "base/process_services.h"

#include "base/font_registry.h"
#include "base/logger.h"
#include "base/node_tree.h"
#include "base/shared_image_store.h"
#include "base/string_table.h"
#include "base/ui_config.h"

namespace qv {

namespace {
thread_local jx::Logger* tThreadLogger = nullptr;
thread_local const UIConfig* tThreadConfig = nullptr;
} // namespace

jx::StringTable& processStringTable() {
    static jx::StringTable table;
    return table;
}

NodeRefState& processNodeRefState() {
    static NodeRefState state;
    return state;
}

jx::Logger& processLogger() {
    static jx::Logger logger(jx::ImmutableString::fromStaticCString("Null"), jx::kLogNever);
    return logger;
}

jx::Logger& threadLogger() {
    return tThreadLogger ? *tThreadLogger : processLogger();
}

void setThreadLogger(jx::Logger* logger) {
    tThreadLogger = logger;
}

const UIConfig* threadUIConfig() {
    return tThreadConfig;
}

void setThreadUIConfig(const UIConfig* config) {
    tThreadConfig = config;
}

FontRegistry& processFontRegistry() {
    static FontRegistry registry;
    return registry;
}

SharedImageStore& SharedImageStore::process() {
    static SharedImageStore store;
    return store;
}

} // namespace qv

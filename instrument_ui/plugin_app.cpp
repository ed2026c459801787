#include "instrument_ui/plugin_app.h"

#include <new>

namespace qva {

void PluginApp::initialize() {
    if (started_ || !host_) return;
    started_ = host_->start(*this);
}

void PluginApp::stop() {
    if (!started_) return;
    started_ = false;
    host_->stop(*this);
}

void PluginApp::onFrame() {
    if (started_) host_->frame(*this);
}

void PluginApp::save() {
    if (started_) host_->save(*this);
}

qv::BaseApplication* PluginAppFactory::create(int32_t) {
    return maker_ ? maker_(host_) : nullptr;
}

} // namespace qva

#include "instrument_ui/plugin_app.h"

#include <new>

#include "app/gui_driver_host.h"
#include "devtools/gui_driver/gui_driver.h"

namespace qva {

void PluginApp::initialize() {
    if (started_ || !host_) return;
    started_ = host_->start(*this);
    // With "--gui-driver" a client drives this UI context (the plug-in's
    // command line is its host's).
    if (started_) qv::GUIDriver::createIfRequested();
}

void PluginApp::stop() {
    if (!started_) return;
    started_ = false;
    qv::stopGUIDriver();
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

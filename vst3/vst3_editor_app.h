#pragma once
// The plug-in build of the application: the PluginAppHost of the editors in
// the host's windows, and the framework UI thread's body. Each editor window
// has its own UI context and application; the application finds its
// instance's runtime as its UI context's host data (the runtime that
// openHostChildWindow was given) and owns nothing of it.
#include <cstdint>

#include "instrument_ui/notices.h"
#include "instrument_ui/plugin_app.h"
#include "platform/detached_platform.h"

namespace qva {

class Vst3AppHost final : public PluginAppHost {
public:
    bool start(PluginApp& app) override;
    void buildEditor(PluginApp& app) override;
    void frame(PluginApp& app) override;
    void stop(PluginApp& app) override;
    // The fonts and style sheets are loaded by the first editor and released
    // only when an editor closes while no object is initialised. The count
    // is read on the UI thread while the host's thread waits for this
    // window's release or for this thread's end: it alone changes it.
    bool keepsSharedResources() const override;
    // The host shows the processing load of its plug-ins.
    bool hostShowsLoad() const override { return true; }

private:
    // The editors of the process share the notices: each is said once per
    // process, in the editor whose frame comes first after it. The driver's
    // notes are listened for while an editor runs (the UI thread alone
    // counts them); what comes meanwhile waits for the next editor.
    Notices notices_;
    int32_t editors_ = 0;
};

// The body of the framework UI thread: a detached back end named "qva"
// over the running platform, run to its end.
int32_t withTemporaryBackend(int argc, char** argv, const detached::StartOptions& options);
// The platform's entry for the UI thread (runs withTemporaryBackend).
int32_t editorThreadEntry(qv::platform::DetachedPlatform* platform, int argc, char** argv,
                          const detached::StartOptions& options, void* user);

// The framework of the editors: libraries, back end, renderer maker and the
// application factory, installed once before the first platform starts and
// removed when the library is unloaded.
void installEditorFramework();
void removeEditorFramework();

} // namespace qva

#pragma once
// File dialogs through the desktop's file-chooser portal on the session
// bus. Without a session bus, or without a portal on it, the dialog fails
// at once (result 0) and never waits.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_dialog_request.h"
#include "platform/x11/x11_portal_bus.h"

struct DBusMessage;

namespace qv::platform::x11 {

// Whether the session bus has the desktop portal with its file-chooser
// interface. Asked of the bus once per process; later calls answer the
// first answer. Any thread.
bool fileChooserPortalAvailable();

// The response code and the "uris" of the portal's Response signal, which
// any program on the bus could have made up: false without a leading
// code; the uris are taken as they stand, for the caller to check.
bool readResponse(DBusMessage* signal, uint32_t& response, std::vector<std::string>& uris);

// Runs one dialog of the options' kind for the X window parent (0: none)
// and answers the result code (0 failed, 1 accepted, 2 cancelled) with the
// paths. Blocks the calling thread until the user answers, the bus goes
// away or abort becomes true (the dialog is then closed).
int32_t runPortalFileDialog(unsigned long parent, const FileDialogOptions& options,
                            std::vector<std::string>& paths, const std::atomic<bool>* abort = nullptr);

} // namespace qv::platform::x11

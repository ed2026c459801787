#include "platform/x11/x11_selection.h"

#include <X11/Xlib.h>

namespace qv::platform::x11 {

void answerSelectionRequest(Display* display, const XEvent& request, unsigned long property) {
    const XSelectionRequestEvent& req = request.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = property;
    XSendEvent(display, req.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

} // namespace qv::platform::x11

#pragma once
// What every selection owner of ours answers a conversion request with.
struct _XDisplay;
union _XEvent;

namespace qv::platform::x11 {

// Tells the requestor of request (a SelectionRequest) that the data is in
// property, or that the conversion was refused when property is 0.
void answerSelectionRequest(_XDisplay* display, const _XEvent& request, unsigned long property);

} // namespace qv::platform::x11

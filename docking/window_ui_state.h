#pragma once
// IWindowUiState: the state a window keeps in a window layout (an open
// page, a scroll position, a filter text) as one opaque text. A window
// implements it beside its widget base and answers isOfTypeIdOrInterface
// and queryInterface for its type id; capturing an arrangement asks for the
// text, and a window shown again for a layout is given it back. Windows
// without the interface keep no state.
#include "base/immutable_string.h"
#include "base/typed_object.h"

namespace qv {

class IWindowUiState {
public:
    virtual ~IWindowUiState() = default;
    // The text to keep; empty when there is nothing to keep.
    virtual jx::ImmutableString getUiState() = 0;
    // A text that getUiState gave before, perhaps in another run.
    virtual void setUiState(const jx::ImmutableString& state) = 0;

    static jx::TypeId interfaceTypeId() { return &marker_; }

private:
    static inline const char marker_ = 0;
};

// The object's state interface, or null (also for null).
inline IWindowUiState* queryWindowUiState(jx::TypedObject* object) {
    if (object == nullptr || !object->isOfTypeIdOrInterface(IWindowUiState::interfaceTypeId()))
        return nullptr;
    return static_cast<IWindowUiState*>(object->queryInterface(IWindowUiState::interfaceTypeId()));
}

} // namespace qv

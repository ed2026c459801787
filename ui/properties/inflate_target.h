#pragma once
// Inflate targets: the declared inner parts of a composite widget (a
// button's label, a tab container's tab row), each with the word resource
// text names it by and the way to reach it in an owner object.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/immutable_string.h"
#include "base/typed_object.h"

namespace qv {

class InflateTargetBase : public jx::TypedObject {
    QVOBJECT(InflateTargetBase, jx::TypedObject)

public:
    InflateTargetBase(const jx::ImmutableString& name, uint32_t flag) : name_(name), flag_(flag) {}
    InflateTargetBase(const InflateTargetBase&) = delete;
    InflateTargetBase& operator=(const InflateTargetBase&) = delete;

    // The inner part inside the owner object.
    virtual void* getInnerPart(void* owner) const = 0;

    const jx::ImmutableString& name() const { return name_; }
    uint32_t flag() const { return flag_; }

private:
    jx::ImmutableString name_;
    uint32_t flag_;
};

// GetFuncT is either a data-member pointer (Owner::*Part, the part embedded
// in the owner) or a member function of the owner that
// returns the part.
template <class GetFuncT> class InflateTargetT : public InflateTargetBase {
    QVOBJECT(QVOBJECT_TEMPLATE(InflateTargetT<GetFuncT>), InflateTargetBase)

public:
    InflateTargetT(const jx::ImmutableString& name, GetFuncT access, uint32_t flag)
        : InflateTargetBase(name, flag), access_(access) {}

    void* getInnerPart(void* owner) const override { return reach(owner, access_); }

    // True when the part is an embedded member (false: a member function).
    static constexpr bool kEmbeddedPart = std::is_member_object_pointer_v<GetFuncT>;

private:
    template <class Owner, class Part> static void* reach(void* owner, Part Owner::*member) {
        if constexpr (std::is_member_function_pointer_v<Part Owner::*>) {
            return static_cast<void*>((static_cast<Owner*>(owner)->*member)());
        } else {
            return static_cast<void*>(&(static_cast<Owner*>(owner)->*member));
        }
    }

    GetFuncT access_;
};

// The inner parts the framework's composite classes declare, per owner in
// the order their table builders add them, with the part flag each carries.
struct InflateTargetDecl {
    const char* owner;
    const char* name;
    const char* partClass;
    uint32_t flag;
};
inline constexpr InflateTargetDecl kInflateTargetDecls[] = {
    {"QVButton", "layout", "ButtonLayout", 1},
    {"QVButton", "textfield", "QVLabel", 0},
    {"QVEditFieldCustom", "layout", "QVBoxLayout", 0},
    {"QVEditableComboBox", "button", "QVEditableComboBoxButton", 0},
    {"QVEditableComboBox", "arrow", "QVIcon", 0},
    {"QVExpander", "header", "QVExpanderHeader", 1},
    {"QVExpander", "container", "QVToggleContainer", 0},
    {"QVExpander", "layout", "QVBoxLayout", 0},
    {"QVLabeledControl", "layout", "QVBoxLayout", 1},
    {"QVLabeledControl", "textfield", "QVLabel", 0},
    {"QVListBox", "list-layout", "QVListBoxLayout", 0},
    {"QVListBoxBase", "header", "QVListHeader", 0},
    {"QVTabContainer", "tabs", "QVTabButtonLayout", 1},
    {"QVTabContainer", "content", "QVWidget", 0},
    {"QVTabContainer", "root", "QVBoxLayout", 0},
    {"QVNumberEditSlider", "layout", "QVBoxLayout", 0},
    {"QVNumberEditSlider", "slider", "QVSlider", 0},
    {"QVNumberEditSlider", "editfield", "QVNumberEditFloat", 0},
};

// A target for a part reached by a member pointer or member function.
template <class GetFuncT>
InflateTargetT<GetFuncT> makeInflateTarget(const char* name, GetFuncT access, uint32_t flag) {
    return InflateTargetT<GetFuncT>(jx::ImmutableString(name), access, flag);
}

} // namespace qv

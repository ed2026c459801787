#pragma once
// Owning, copyable wrappers of heap callables.
//
// Every callable derives from function_internal::AbstractFunction (invoke,
// clone, deleting destructor). jx::Function holds one pointer to such a
// callable; copying clones it, moving hands the pointer over. jx::bind and
// Slot::setCallback wrap a member function with the object it is called on.
#include <cstdint>
#include <type_traits>
#include <utility>

namespace jx {

namespace function_internal {

template <class R, class... Args> class AbstractFunction {
public:
    virtual R invoke(Args... args) = 0;
    virtual AbstractFunction* clone() const = 0;
    virtual ~AbstractFunction() = default;
};

template <class F, class R, class... Args>
class ConcreteFunction final : public AbstractFunction<R, Args...> {
public:
    template <class G> explicit ConcreteFunction(G&& callable) : callable_(std::forward<G>(callable)) {}
    R invoke(Args... args) override {
        if constexpr (std::is_void_v<R>)
            callable_(std::forward<Args>(args)...);
        else
            return callable_(std::forward<Args>(args)...);
    }
    AbstractFunction<R, Args...>* clone() const override { return new ConcreteFunction(callable_); }

private:
    F callable_;
};

// A member function bound to an object. The object pointer is adjusted by a
// fixed offset before the call, so a member of a base class can be bound to
// a pointer to the derived object.
template <class C, class M, class R, class... Args>
class MemberFunction final : public AbstractFunction<R, Args...> {
public:
    MemberFunction(void* object, M member, int32_t adjust)
        : object_(object), member_(member), adjust_(adjust) {}
    R invoke(Args... args) override {
        C* target = reinterpret_cast<C*>(static_cast<char*>(object_) + adjust_);
        return (target->*member_)(std::forward<Args>(args)...);
    }
    AbstractFunction<R, Args...>* clone() const override { return new MemberFunction(*this); }

private:
    void* object_;
    M member_;
    int32_t adjust_;
};

template <class Base, class Object> int32_t baseAdjustment(Object* object) {
    if (!object) return 0;
    Base* base = object;
    return static_cast<int32_t>(reinterpret_cast<const char*>(base) - reinterpret_cast<const char*>(object));
}

template <class Target, class R, class... Args, class Object, class M>
AbstractFunction<R, Args...>* makeMember(Object* object, M member) {
    return new MemberFunction<Target, M, R, Args...>(const_cast<void*>(static_cast<const void*>(object)),
                                                     member, baseAdjustment<Target>(object));
}

} // namespace function_internal

template <class Signature> class Function;

template <class R, class... Args> class Function<R(Args...)> {
public:
    using Callable = function_internal::AbstractFunction<R, Args...>;

    Function() = default;
    Function(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Function> &&
                                                std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
    Function(F&& callable)
        : callable_(new function_internal::ConcreteFunction<std::decay_t<F>, R, Args...>(
              std::forward<F>(callable))) {}
    // Takes ownership of a callable made elsewhere.
    explicit Function(Callable* adopted) : callable_(adopted) {}

    Function(const Function& other) : callable_(other.callable_ ? other.callable_->clone() : nullptr) {}
    Function(Function&& other) noexcept : callable_(other.callable_) { other.callable_ = nullptr; }
    Function& operator=(Function other) noexcept {
        std::swap(callable_, other.callable_);
        return *this;
    }
    ~Function() { delete callable_; }

    explicit operator bool() const { return callable_ != nullptr; }
    // Calling an empty function is a programming error.
    R operator()(Args... args) const { return callable_->invoke(std::forward<Args>(args)...); }

    Callable* callable() const { return callable_; }
    // Gives up ownership of the callable.
    Callable* release() {
        Callable* held = callable_;
        callable_ = nullptr;
        return held;
    }

private:
    Callable* callable_ = nullptr;
};

// A Function that calls `member` on `object`.
template <class Object, class C, class R, class... Args>
Function<R(Args...)> bind(Object* object, R (C::*member)(Args...)) {
    return Function<R(Args...)>(function_internal::makeMember<C, R, Args...>(object, member));
}
template <class Object, class C, class R, class... Args>
Function<R(Args...)> bind(const Object* object, R (C::*member)(Args...) const) {
    return Function<R(Args...)>(function_internal::makeMember<const C, R, Args...>(object, member));
}

} // namespace jx

#pragma once
// Intrusive reference count of objects that stay on the UI thread (fonts,
// faces, text layouts, bitmap fragments). The count is a plain integer
// right after the virtual table. Releasing never frees: objects whose count
// reaches 0 are collected by the caches that own them.
#include <cstdint>

namespace jx {

template <class Derived> class RefCountObjectT {
public:
    virtual ~RefCountObjectT() = default;

    void addRef() { ++refCount_; }
    // Decrements the count (never below 0) and answers the new count.
    uint32_t decrementRef() {
        if (refCount_) --refCount_;
        return refCount_;
    }
    uint32_t refCount() const { return refCount_; }
    bool isUnreferenced() const { return refCount_ == 0; }

    // Decrements the count of the held object, if any; frees nothing.
    static void releaseRef(Derived* holder) {
        if (holder) holder->decrementRef();
    }

protected:
    RefCountObjectT() = default;
    RefCountObjectT(const RefCountObjectT&) : refCount_(0) {}
    RefCountObjectT& operator=(const RefCountObjectT&) { return *this; }

private:
    uint32_t refCount_ = 0;
};

// The same decrement for an object whose first field is a 32-bit count.
template <class T> void decrementRefCountNoRelease(T* object) {
    if (!object) return;
    uint32_t& count = *reinterpret_cast<uint32_t*>(object);
    if (count) --count;
}

// Holder that keeps one reference while it holds an object.
template <class T> class RefPtrT {
public:
    RefPtrT() = default;
    explicit RefPtrT(T* object) : object_(object) {
        if (object_) object_->addRef();
    }
    RefPtrT(const RefPtrT& other) : RefPtrT(other.object_) {}
    RefPtrT(RefPtrT&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    ~RefPtrT() { T::releaseRef(object_); }
    RefPtrT& operator=(RefPtrT other) noexcept {
        T* held = object_;
        object_ = other.object_;
        other.object_ = held;
        return *this;
    }
    void reset() { RefPtrT().swap(*this); }
    void swap(RefPtrT& other) noexcept {
        T* held = object_;
        object_ = other.object_;
        other.object_ = held;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace jx

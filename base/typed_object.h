#pragma once
// Root of every polymorphic framework class: a type id per class (the
// address of a static marker only that class owns), an is-of-type test over
// the class's chain of bases, the class name and the chains of ids and
// names from TypedObject down to the class.
//
// A class declares its identity with one macro at the top of its body:
//
//     class MemoryFileSystem : public FileSystemFileSystemI {
//         QVOBJECT(MemoryFileSystem, FileSystemFileSystemI)
//         ...
//
// The first argument is only turned into the name text, so a template
// writes the text it answers for every instance, and each instance still
// gets an identity of its own:
//
//     template <class GetFuncT> class InflateTargetT : public InflateTargetBase {
//         QVOBJECT(QVOBJECT_TEMPLATE(InflateTargetT<GetFuncT>), InflateTargetBase)
//
// answers "QVOBJECT_TEMPLATE(InflateTargetT<GetFuncT>)". QVOBJECT_NAMED takes
// the name as a literal instead. A class without the macro keeps its base's
// identity and name. Members after the macro are private until the next
// access specifier.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jx {

using TypeId = const void*;

class TypedObject {
public:
    TypedObject() = default;
    TypedObject(const TypedObject&) = default;
    TypedObject& operator=(const TypedObject&) = default;
    virtual ~TypedObject() = default;

    virtual TypeId getTypeId() const { return staticTypeId(); }
    // True for the ids of the class's own chain, the class itself first.
    virtual bool isOfTypeId(TypeId id) const { return chainHasTypeId(id); }
    // A literal text that lives for the whole process.
    virtual const char* getClassName() const { return staticClassName(); }
    // The number of classes below TypedObject on the chain.
    virtual int32_t getTypeDepth() const { return kTypeDepth; }
    // Both write getTypeDepth() + 1 entries, TypedObject first.
    virtual void getTypeNameChain(const char** out) const { fillTypeNameChain(out); }
    virtual void getTypeIdChain(TypeId* out) const { fillTypeIdChain(out); }
    // As isOfTypeId unless the class answers for interfaces it implements.
    virtual bool isOfTypeIdOrInterface(TypeId id) const { return isOfTypeId(id); }
    // The interface of that id, or null.
    virtual void* queryInterface(TypeId) { return nullptr; }

    template <class T> bool isOfType() const { return isOfTypeId(T::staticTypeId()); }
    std::vector<const char*> typeNameChain() const {
        std::vector<const char*> out(static_cast<size_t>(getTypeDepth()) + 1);
        getTypeNameChain(out.data());
        return out;
    }
    std::vector<TypeId> typeIdChain() const {
        std::vector<TypeId> out(static_cast<size_t>(getTypeDepth()) + 1);
        getTypeIdChain(out.data());
        return out;
    }

    // Class-level identity, also declared by every QVOBJECT class.
    static TypeId staticTypeId() { return &qvTypeMarker_; }
    static const char* staticClassName() { return "TypedObject"; }
    static constexpr int32_t kTypeDepth = 0;
    static void fillTypeIdChain(TypeId* out) { out[0] = staticTypeId(); }
    static void fillTypeNameChain(const char** out) { out[0] = staticClassName(); }
    static bool chainHasTypeId(TypeId id) { return id == staticTypeId(); }

private:
    static inline char qvTypeMarker_ = 0;
};

// The object as T when it is of T's type (or derives from it), else null.
template <class T> T* typedObjectCast(TypedObject* object) {
    return object && object->isOfTypeId(T::staticTypeId()) ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* typedObjectCast(const TypedObject* object) {
    return object && object->isOfTypeId(T::staticTypeId()) ? static_cast<const T*>(object) : nullptr;
}

} // namespace jx

#define QVOBJECT_NAMED(NameText, ...)                                                                        \
public:                                                                                                      \
    using QvTypeParent = __VA_ARGS__;                                                                        \
    static ::jx::TypeId staticTypeId() {                                                                     \
        return &qvTypeMarker_;                                                                               \
    }                                                                                                        \
    static const char* staticClassName() {                                                                   \
        return NameText;                                                                                     \
    }                                                                                                        \
    static constexpr int32_t kTypeDepth = QvTypeParent::kTypeDepth + 1;                                      \
    static void fillTypeIdChain(::jx::TypeId* out) {                                                         \
        QvTypeParent::fillTypeIdChain(out);                                                                  \
        out[kTypeDepth] = staticTypeId();                                                                    \
    }                                                                                                        \
    static void fillTypeNameChain(const char** out) {                                                        \
        QvTypeParent::fillTypeNameChain(out);                                                                \
        out[kTypeDepth] = staticClassName();                                                                 \
    }                                                                                                        \
    static bool chainHasTypeId(::jx::TypeId id) {                                                            \
        return id == staticTypeId() || QvTypeParent::chainHasTypeId(id);                                     \
    }                                                                                                        \
    ::jx::TypeId getTypeId() const override {                                                                \
        return staticTypeId();                                                                               \
    }                                                                                                        \
    bool isOfTypeId(::jx::TypeId id) const override {                                                        \
        return chainHasTypeId(id);                                                                           \
    }                                                                                                        \
    const char* getClassName() const override {                                                              \
        return staticClassName();                                                                            \
    }                                                                                                        \
    int32_t getTypeDepth() const override {                                                                  \
        return kTypeDepth;                                                                                   \
    }                                                                                                        \
    void getTypeNameChain(const char** out) const override {                                                 \
        fillTypeNameChain(out);                                                                              \
    }                                                                                                        \
    void getTypeIdChain(::jx::TypeId* out) const override {                                                  \
        fillTypeIdChain(out);                                                                                \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    static inline char qvTypeMarker_ = 0;

// Name is turned into text as written (QVOBJECT_TEMPLATE(...) included);
// the base class comes last and may contain commas.
#define QVOBJECT(Name, ...) QVOBJECT_NAMED(#Name, __VA_ARGS__)

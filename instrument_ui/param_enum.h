#pragma once
// The plug-in's parameters as an enumeration: "none" (-1) followed by one
// key per parameter, made from the parameter's name ("Lfo Rate" gives
// "lfo-rate", a repeated key gets "-2", "-3"...). Key lists are built once
// per parameter list (keyed by the list's address) and kept for the life of
// the process. The enumeration works on the current list: the one a
// ParamEnumScope set, else the one registered last, else a list holding
// only "none".
#include <cstdint>
#include <string>

#include "audio/plugin_descriptor.h"
#include "ui/properties/enum_info.h"

namespace qv {

// The key of one parameter name, before the repeat suffix.
std::string parameterKeyOf(const char* name);

struct ParamKeyList;

// The list of a parameter list, built on first use.
const ParamKeyList* paramKeyListFor(const qva::ParameterRow* rows, uint32_t count);
// Builds (once) and makes the list the one used outside any scope; null
// rows leave only "none" outside a scope.
void registerParamKeyList(const qva::ParameterRow* rows, uint32_t count);
// The list the enumeration works on now.
const ParamKeyList* currentParamKeyList();

// Makes a parameter list current for its lifetime; the previous current
// list comes back when it ends. Scopes nest; a thread of the UI uses them.
class ParamEnumScope {
public:
    ParamEnumScope(const qva::ParameterRow* rows, uint32_t count);
    ~ParamEnumScope();
    ParamEnumScope(const ParamEnumScope&) = delete;
    ParamEnumScope& operator=(const ParamEnumScope&) = delete;

private:
    const ParamKeyList* previous_;
};

class ParamEnumInfo final : public VirtualEnumInfoI {
public:
    int32_t count() const override;
    bool isFlags() const override { return false; }
    int64_t valueAt(int32_t row) const override;
    jx::ImmutableString nameAt(int32_t row) const override;
    bool isListed(int32_t row) const override;
    int32_t listedCount() const override;
    int32_t indexOfValue(int64_t value) const override;
    int32_t indexOfName(jx::StringView text) const override;
    int64_t valueOfName(jx::StringView text, int64_t fallback) const override;
    jx::ImmutableString nameOfValue(int64_t value) const override;
    int32_t valueKind() const override { return 3; }
    void writeText(int64_t value, jx::ImmutableString& out, jx::StringView sep) const override;
    jx::ImmutableString toText(int64_t value, jx::StringView sep) const override;
    int64_t parseText(jx::StringView text, int64_t fallback) const override;
    VirtualEnumInfoI* copyInto(void* memory) const override;
    void destroyInPlace() override {}
    const char* extraText() const override { return nullptr; }
    jx::TypeId getEnumTypeId() const override;
};

// The one instance the parameter widgets' "param" properties share.
const ParamEnumInfo& paramEnumInfo();

} // namespace qv

#pragma once
// The live parameter values of one runtime: plain and normalised values,
// an id-to-index search, quantisation, value text and curve mapping.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/plugin_descriptor.h"

namespace qva {

class ParameterTable {
public:
    ParameterTable() = default;
    ~ParameterTable() { clear(); }
    ParameterTable(const ParameterTable&) = delete;
    ParameterTable& operator=(const ParameterTable&) = delete;

    // Sets every value to its row default. Always true.
    bool build(const PluginDescriptor& descriptor);
    void clear();

    const PluginDescriptor* descriptor() const { return descriptor_; }
    uint32_t count() const { return count_; }
    const ParameterRow& row(uint32_t index) const { return descriptor_->parameters[index]; }

    // Values cross threads as whole f32 stores.
    float plain(uint32_t index) const { return plain_[index].load(std::memory_order_relaxed); }
    float normalized(uint32_t index) const { return normalized_[index].load(std::memory_order_relaxed); }
    void setPlain(uint32_t index, float v) { plain_[index].store(v, std::memory_order_relaxed); }
    void setNormalized(uint32_t index, float v) { normalized_[index].store(v, std::memory_order_relaxed); }
    // Stores quantize(v) and its normalised value.
    void store(uint32_t index, float v);

    // Row index of a stable id, -1 when absent.
    int32_t indexOfId(uint32_t id) const;

    float quantize(uint32_t index, float value) const;
    float toNormalized(uint32_t index, float plain) const;
    float fromNormalized(uint32_t index, float normalized) const;
    void formatValue(uint32_t index, float value, char* buffer, size_t size) const;
    // A text typed for a parameter: the row's own parser, a step's name, a
    // switch word ("on", "true", "off", "false") or a number, quantised.
    bool parseValue(uint32_t index, const char* text, float& plain) const;

private:
    struct IdPair {
        uint32_t id;
        uint32_t index;
    };
    const PluginDescriptor* descriptor_ = nullptr;
    uint32_t count_ = 0;
    std::unique_ptr<std::atomic<float>[]> plain_;
    std::unique_ptr<std::atomic<float>[]> normalized_;
    std::unique_ptr<IdPair[]> ids_;
};

// Row-level helpers shared by the table and by code that holds only a row.
float quantizeRow(const ParameterRow& row, float value);
float toNormalizedRow(const ParameterRow& row, float plain);
float fromNormalizedRow(const ParameterRow& row, float normalized);

} // namespace qva

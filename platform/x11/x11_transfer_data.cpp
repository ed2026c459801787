#include "platform/x11/x11_transfer_data.h"

#include <algorithm>
#include <cstring>

namespace qv::platform::x11 {

std::vector<unsigned long> atomItems(const std::string& property) {
    std::vector<unsigned long> atoms;
    const size_t n = property.size() / sizeof(unsigned long);
    atoms.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        unsigned long atom = 0;
        std::memcpy(&atom, property.data() + i * sizeof atom, sizeof atom);
        // Xlib widens 32-bit items; the high half of a long is never an atom.
        atom &= 0xFFFFFFFFul;
        if (atom) atoms.push_back(atom);
    }
    return atoms;
}

IncrTransfer::Step IncrTransfer::begin(const std::string& announcement) {
    data_.clear();
    ended_ = false;
    unsigned long bound = 0;
    if (announcement.size() >= sizeof bound) std::memcpy(&bound, announcement.data(), sizeof bound);
    if ((bound & 0xFFFFFFFFul) > limit_) {
        ended_ = true;
        return Step::Dropped;
    }
    // The announced size within the limit is held at once.
    growTo(size_t(bound & 0xFFFFFFFFul));
    return Step::More;
}

void IncrTransfer::growTo(size_t needed) {
    if (needed <= data_.capacity()) return;
    // Doubling, but never past the limit. A fresh string takes exactly the
    // capacity asked for (reserving in place may round it up to double).
    const size_t doubled = data_.capacity() > limit_ / 2 ? limit_ : 2 * data_.capacity();
    std::string grown;
    grown.reserve(std::min(limit_, std::max(needed, doubled)));
    grown.append(data_);
    data_.swap(grown);
}

IncrTransfer::Step IncrTransfer::piece(const std::string& bytes) {
    if (ended_) return Step::Dropped;
    if (bytes.empty()) {
        ended_ = true;
        return Step::Done;
    }
    if (bytes.size() > room()) {
        ended_ = true;
        std::string().swap(data_);
        return Step::Dropped;
    }
    growTo(data_.size() + bytes.size());
    data_ += bytes;
    return Step::More;
}

bool xdndItems(int format, const long* data, XdndItems& out) {
    if (format != 32 || !data) return false;
    for (int i = 0; i < 5; ++i) out.l[i] = data[i];
    return true;
}

namespace {
unsigned long item(const XdndItems& m, int i) {
    return static_cast<unsigned long>(m.l[i]) & 0xFFFFFFFFul;
}
} // namespace

XdndEnter decodeXdndEnter(const XdndItems& m) {
    XdndEnter e;
    e.source = item(m, 0);
    e.version = int(item(m, 1) >> 24);
    e.typeList = (item(m, 1) & 1) != 0;
    for (int i = 2; i < 5; ++i)
        if (item(m, i)) e.types.push_back(item(m, i));
    return e;
}

XdndPosition decodeXdndPosition(const XdndItems& m) {
    XdndPosition p;
    p.source = item(m, 0);
    p.rootX = int32_t(item(m, 2) >> 16 & 0xFFFF);
    p.rootY = int32_t(item(m, 2) & 0xFFFF);
    p.time = item(m, 3);
    p.action = item(m, 4);
    return p;
}

XdndDrop decodeXdndDrop(const XdndItems& m, int version) {
    return {item(m, 0), version >= 1 ? item(m, 2) : 0};
}

XdndReply decodeXdndStatus(const XdndItems& m) {
    return {item(m, 0), item(m, 4), (item(m, 1) & 1) != 0};
}

XdndReply decodeXdndFinished(const XdndItems& m) {
    return {item(m, 0), item(m, 2), (item(m, 1) & 1) != 0};
}

} // namespace qv::platform::x11

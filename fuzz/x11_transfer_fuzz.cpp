// Replies of other X programs as bytes: a TARGETS list, the pieces of an
// INCR transfer and XDND client messages, through their decoding. Atoms
// are never zero, a transfer (and the memory it holds) never grows past
// its limit and ends with exactly the pieces it took, and decoded
// coordinates and versions stay in the ranges the protocol's fields hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/x11_transfer_data.h"

namespace {

using namespace qv::platform::x11;

void targets(const std::string& property) {
    const std::vector<unsigned long> atoms = atomItems(property);
    if (atoms.size() > property.size() / sizeof(unsigned long)) std::abort();
    for (const unsigned long a : atoms)
        if (a == 0 || a > 0xFFFFFFFFul) std::abort();
}

// The limit, the announcement, then pieces, each after a length byte.
void incr(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const size_t limit = size_t(data[0]) * 16;
    IncrTransfer transfer(limit);
    size_t at = 2;
    const size_t announced = std::min<size_t>(data[1] % (sizeof(long) + 1), size - at);
    if (transfer.begin(std::string(reinterpret_cast<const char*>(data) + at, announced)) ==
        IncrTransfer::Step::Dropped)
        return;
    at += announced;
    std::string expected;
    while (at < size) {
        const size_t length = data[at++];
        const size_t n = std::min(length, size - at);
        const std::string piece(reinterpret_cast<const char*>(data) + at, n);
        at += n;
        const size_t room = transfer.room();
        const IncrTransfer::Step step = transfer.piece(piece);
        // Nor does the memory it holds: a string's first block on the heap
        // is at least twice what it holds in place.
        const size_t held = std::max<size_t>(limit, 2 * std::string().capacity());
        if (transfer.data().size() > limit || transfer.data().capacity() > held) std::abort();
        if (step == IncrTransfer::Step::Dropped) {
            if (piece.size() <= room || !transfer.data().empty()) std::abort();
            return;
        }
        if (step == IncrTransfer::Step::Done) {
            if (!piece.empty() || transfer.data() != expected) std::abort();
            return;
        }
        expected += piece;
    }
    if (transfer.data() != expected) std::abort();
}

// Messages of a kind byte, a format byte and five longs.
void xdnd(const uint8_t* data, size_t size) {
    constexpr size_t kMessage = 2 + 5 * sizeof(long);
    for (size_t at = 0; at + kMessage <= size; at += kMessage) {
        long l[5];
        std::memcpy(l, data + at + 2, sizeof l);
        XdndItems items;
        if (!xdndItems(data[at + 1] % 2 ? 32 : data[at + 1], l, items)) continue;
        switch (data[at] % 5) {
        case 0: {
            const XdndEnter e = decodeXdndEnter(items);
            if (e.version < 0 || e.version > 255 || e.types.size() > 3) std::abort();
            for (const unsigned long t : e.types)
                if (t == 0) std::abort();
            break;
        }
        case 1: {
            const XdndPosition p = decodeXdndPosition(items);
            if (p.rootX < 0 || p.rootX > 0xFFFF || p.rootY < 0 || p.rootY > 0xFFFF) std::abort();
            break;
        }
        case 2:
            if (decodeXdndDrop(items, data[at] >> 4).time > 0xFFFFFFFFul) std::abort();
            break;
        case 3:
            if (decodeXdndStatus(items).target > 0xFFFFFFFFul) std::abort();
            break;
        default:
            if (decodeXdndFinished(items).action > 0xFFFFFFFFul) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t* rest = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 3) {
    case 0:
        targets(std::string(reinterpret_cast<const char*>(rest), n));
        break;
    case 1:
        incr(rest, n);
        break;
    default:
        xdnd(rest, n);
    }
    return 0;
}

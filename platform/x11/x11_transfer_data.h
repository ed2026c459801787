#pragma once
// What another program hands us through the X server, decoded apart from
// the connection: the atom lists of a TARGETS reply (and of the XDND type
// and action lists), the pieces of an INCR transfer, and the XDND client
// messages. The data is taken as Xlib hands it (32-bit items as longs) and
// nothing in it is trusted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform::x11 {

// The non-zero atoms of a property of 32-bit items; a partial item at the
// end is dropped.
std::vector<unsigned long> atomItems(const std::string& property);

// A selection that comes by INCR: the announcement, then pieces until an
// empty one. The data, and the memory it holds, never grow past the limit.
class IncrTransfer {
public:
    enum class Step { More, Done, Dropped };
    explicit IncrTransfer(size_t limit) : limit_(limit) {}
    // The announcement's first item is a lower bound of the size; one above
    // the limit drops the transfer.
    Step begin(const std::string& announcement);
    // The next piece: an empty one ends the transfer, one that would take
    // the data past the limit drops it (and lets the data go).
    Step piece(const std::string& bytes);
    // Room left for the next piece.
    size_t room() const { return limit_ - data_.size(); }
    std::string& data() { return data_; }

private:
    // Room for at least `needed` bytes, at most the limit.
    void growTo(size_t needed);

    size_t limit_;
    std::string data_;
    bool ended_ = false;
};

// The five items of an XDND client message; false for a message whose
// format is not 32, which no XDND program sends.
struct XdndItems {
    long l[5] = {};
};
bool xdndItems(int format, const long* data, XdndItems& out);

struct XdndEnter {
    unsigned long source = 0;
    int version = 0;
    // The types are in the source's XdndTypeList, not in the message.
    bool typeList = false;
    std::vector<unsigned long> types; // the message's own (at most three)
};
XdndEnter decodeXdndEnter(const XdndItems& m);

struct XdndPosition {
    unsigned long source = 0;
    int32_t rootX = 0, rootY = 0; // 0 to 65535 each
    unsigned long time = 0, action = 0;
};
XdndPosition decodeXdndPosition(const XdndItems& m);

// XdndDrop: the source and, from version 1 on, the time (0 before).
struct XdndDrop {
    unsigned long source = 0, time = 0;
};
XdndDrop decodeXdndDrop(const XdndItems& m, int version);

// XdndStatus and XdndFinished, which targets send to our drags.
struct XdndReply {
    unsigned long target = 0, action = 0;
    bool accepted = false;
};
XdndReply decodeXdndStatus(const XdndItems& m);
XdndReply decodeXdndFinished(const XdndItems& m);

} // namespace qv::platform::x11

#include "audio/drivers/seq_port_match.h"

#include <cerrno>
#include <cstdlib>

namespace qva {

namespace {
// A decimal number of the whole text; false otherwise.
bool number(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return true;
}
} // namespace

std::vector<SeqPortInfo> matchSequencerPorts(const std::vector<SeqPortInfo>& ports, const std::string& name) {
    std::vector<SeqPortInfo> out;
    if (name.empty()) return out;
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos) {
        const std::string left = name.substr(0, colon), right = name.substr(colon + 1);
        int client = 0, port = 0;
        const bool numbers = number(left, client) && number(right, port);
        for (const SeqPortInfo& p : ports)
            if (numbers ? (p.client == client && p.port == port)
                        : (p.clientName == left && p.portName == right))
                out.push_back(p);
        if (!out.empty()) return out;
    }
    for (const SeqPortInfo& p : ports)
        if (p.clientName == name) out.push_back(p);
    return out;
}

} // namespace qva

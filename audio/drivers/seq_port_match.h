#pragma once
// Sequencer ports named on the command line: "client:port" as numbers (as
// `aconnect -l` prints them), a client's name (its readable ports), or
// "client name:port name". Names are compared byte for byte.
#include <string>
#include <vector>

namespace qva {

struct SeqPortInfo {
    int client = 0;
    int port = 0;
    std::string clientName;
    std::string portName;
};

// The ports of the list that the name names, in list order; none when it
// names nothing.
std::vector<SeqPortInfo> matchSequencerPorts(const std::vector<SeqPortInfo>& ports, const std::string& name);

} // namespace qva

#include "audio/drivers/seq_port_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qva {
namespace {

TEST(SeqPortMatch, NumbersClientNamesAndClientPortNames) {
    const std::vector<SeqPortInfo> ports = {
        {20, 0, "Keystation 49", "Keystation 49 MIDI 1"},
        {20, 1, "Keystation 49", "Keystation 49 MIDI 2"},
        {24, 0, "nanoKEY2", "nanoKEY2 MIDI 1"},
        {128, 0, "Pd:client", "Pd out"},
    };
    struct Case {
        const char* name;
        std::vector<int> clientPorts; // client * 1000 + port
    };
    const Case cases[] = {
        {"20:1", {20001}},
        {"24:0", {24000}},
        {"24:5", {}},
        {"Keystation 49", {20000, 20001}},
        {"Keystation 49:Keystation 49 MIDI 2", {20001}},
        {"nanoKEY2:nanoKEY2 MIDI 1", {24000}},
        {"Pd:client", {128000}}, // a client name with a colon in it
        {"Pd:client:Pd out", {128000}},
        {"nanokey2", {}}, // names are exact
        {"Keystation", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (const SeqPortInfo& p : matchSequencerPorts(ports, c.name))
            got.push_back(p.client * 1000 + p.port);
        EXPECT_EQ(got, c.clientPorts) << c.name;
    }
}

} // namespace
} // namespace qva

#pragma once
// The MIDI driver on the ALSA sequencer: one client named after the port
// name, with an input port that connects itself to the first hardware port it
// can read and, when asked for, an output port connected to the first
// hardware port it can write. Both directions use the one client.

#include <memory>
#include <string>
#include <vector>

#include "audio/drivers/midi_driver.h"
#include "audio/drivers/seq_port_match.h"

namespace qva {

// Null, with a report line, where the machine has no sequencer. With named
// inputs the input port connects the ports those names match (see
// matchSequencerPorts) in place of the first hardware port; a name that
// matches nothing gives one report line, and its port is connected when
// the sequencer announces it later.
std::unique_ptr<MidiDriver> createAlsaSeqDriver(const std::vector<std::string>& namedInputs = {});

// The readable, subscribable ports of the sequencer's other clients; false
// without a sequencer.
bool listSequencerPorts(std::vector<SeqPortInfo>& out);

// True when /dev/snd/seq exists.
bool alsaSequencerPresent();

} // namespace qva

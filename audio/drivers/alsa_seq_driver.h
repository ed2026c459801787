#pragma once
// The MIDI driver on the ALSA sequencer: one client named after the port
// name, with an input port that connects itself to the first hardware port it
// can read and, when asked for, an output port connected to the first
// hardware port it can write. Both directions use the one client.

#include <memory>

#include "audio/drivers/midi_driver.h"

namespace qva {

// Null, with a report line, where the machine has no sequencer.
std::unique_ptr<MidiDriver> createAlsaSeqDriver();

// True when /dev/snd/seq exists.
bool alsaSequencerPresent();

} // namespace qva

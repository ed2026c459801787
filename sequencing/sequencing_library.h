#pragma once
// The sequencing editors' place in the audio widget kit: fills the kit's
// rows of the step grid, the step value lane, the note grid and the piano
// roll, so that the kit's registration makes them creatable by type name. The
// composition root calls it once at start, before the start-up widget batches run.
namespace qv {

void provideSequencingKitClasses();

} // namespace qv

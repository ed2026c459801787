#pragma once
// The analyzers' rows of the audio widget kit's class table. The
// composition root calls this before the start-up widget batches run, so
// the kit's registration finds the rows filled.
namespace qv {

void provideAnalyzerWidgetClasses();

} // namespace qv

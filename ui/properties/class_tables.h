#pragma once
// Installing the class tables the widget core answers for its own classes.

namespace qv {

// Makes QVWidget's and QVBoxLayout's getProperties answer their class
// tables: the composition root calls it at start-up, before the widget types
// are registered with their tables, and widget creation when it installs
// itself.
void installPropertyTables();

} // namespace qv

#pragma once
// The foundation's process-wide services: the string table, the node
// references' state, the process logger (which writes nothing) and the
// calling thread's logger. The process environment (app/process_env.h)
// hands out these same objects; they live here so that the foundation's own
// code reaches them without the composition root above it. Each exists from
// its first use until process exit.
namespace jx {
class Logger;
class StringTable;
} // namespace jx

namespace qv {

struct NodeRefState;

jx::StringTable& processStringTable();
NodeRefState& processNodeRefState();
jx::Logger& processLogger();

// The calling thread's logger: the one its UI context installed with
// setThreadLogger, else the process logger.
jx::Logger& threadLogger();
// Installs the calling thread's logger (not owned); null goes back to the
// process logger. The UI context installs its own when it becomes current.
void setThreadLogger(jx::Logger* logger);

} // namespace qv

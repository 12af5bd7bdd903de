#pragma once

namespace core {

// Sends the calls that a loaded shared library makes to one of its own exported functions to
// `replacement` instead: the library's relocated, read-only slots (its global offset table, as a
// library bound at load has it) that hold the function's address are rewritten. For a library
// whose only way to do a job is unsafe for this program. False, and nothing changed, when no
// such slot is found (or one cannot be written).
bool redirectLibraryCalls(void* function, void* replacement);

}  // namespace core

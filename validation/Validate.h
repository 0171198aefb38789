#pragma once

#include "validation/Findings.h"

// Reads the group container the widgets read, with the widgets' own readers, and says what each
// slot's widget will show and why.
namespace tavrinel::validation {

// The container as Store::root() finds it, read now.
Report validate();

}  // namespace tavrinel::validation

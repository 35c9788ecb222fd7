// What the status window host does with a request once its command line is understood.
#pragma once
#include "shared/command_line.h"

namespace host {

// Opens the window the command line asks for: the status window of the printer, or its
// monitoring preferences ("/E"). Returns the program's exit code.
int OpenRequestedWindow(const pm::CCommandRecord& request);

}  // namespace host

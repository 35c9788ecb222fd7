// The one way an outside library is loaded (the bidirectional library, the progress-meter
// interface, the model's utility, the driver settings library, the agent control library, the
// driver helper): never from the current directory and never through the PATH.
#pragma once
#include <string>

#include "shared/win_util.h"

namespace pm {

// A bare file name is looked for in the program's folder and the system folder only; an absolute
// path is loaded as named, its own dependencies looked for beside it, in the program's folder and
// the system folder. Any other name (empty, or a relative path such as "sub\x.dll" or "C:x.dll")
// is refused with ERROR_BAD_PATHNAME. A failure writes a trace line; GetLastError tells why.
CScopedModule LoadOutsideLibrary(const std::wstring& strName);

}  // namespace pm

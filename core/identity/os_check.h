// The operating-system generation the library locators key on.
#pragma once

namespace pm {

// 1 Win95, 2 Win95 OSR2, 3 Win98, 4 WinNT 3.51, 5 WinNT 4.0, 6 Windows 2000 and later NT
// systems, 0 anything else or when the version query fails. Writes "OS : ..." to the trace.
int CheckOSVersion();

}  // namespace pm

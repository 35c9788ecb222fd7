/*
 * Maps the queried Windows version to a small generation number, which also serves as the index
 * into the table of trace names.
 */
#include "core/identity/os_check.h"

#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

int CheckOSVersion() {
    CTraceScope trace(L"CheckOSVersion");
    OsVersion os = QueryOsVersion();
    int nSystem = 0;
    if (os.bQueried && os.bWin9x) {
        if (os.dwMinor == 0) {
            // Windows 9x keeps version bytes in the high word of the build number, so only the low
            // word is compared: 0x040003B6 gives 950 and therefore 1, while 1111 gives 2.
            nSystem = (os.dwBuild & 0xFFFF) <= 1000 ? 1 : 2;
        } else {
            nSystem = 3;
        }
    } else if (os.bQueried && os.bNT) {
        // Version 3.51 gives 4; 3.50 and older stay at 0.
        if (os.dwMajor == 3 && os.dwMinor > 50) {
            nSystem = 4;
        } else if (os.dwMajor == 4) {
            nSystem = 5;
        } else if (os.dwMajor > 4) {
            nSystem = 6;
        }
    }
    static const wchar_t* const kNames[] = {L"Other", L"Win95", L"Win95 OSR2", L"Win98",
                                             L"WinNT3.51", L"WinNT4.0", L"Win2000/XP"};
    trace.Write(L"OS : %s\n", kNames[nSystem]);
    return nSystem;
}

}  // namespace pm

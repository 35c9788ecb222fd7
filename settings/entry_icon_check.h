// Whether the notification-area icon's entry dialog of a printer is open: it holds the named
// mutex "ENTRY_ICON_DLG_MUOBJNAME_" + printer name while it runs.
#pragma once
#include <string>

namespace pm {

// The mutex's name for a printer.
std::wstring EntryIconMutexName(const std::wstring& strPrinterName);
// True when the mutex exists (it can be opened); false for an empty name.
bool MultiEntryIconDlgCheck(const std::wstring& strPrinterName);

}  // namespace pm

// The status a driver-side reader hands to other processes: under the printer's target entry
// (below HKEY_CURRENT_USER) the last reply "Status", its channel "Channel", and the
// communication state "ComStatus".
#pragma once
#include <windows.h>

#include <string>

namespace pm {

class RegKey;

// Values of "ComStatus" (absent reads as COMSTATUS_TAKEN).
constexpr DWORD COMSTATUS_ERROR_UNREPORTED = 0;  // communication error, not reported to the user
constexpr DWORD COMSTATUS_FRESH = 1;             // a fresh status was stored
constexpr DWORD COMSTATUS_TAKEN = 2;             // the stored status was taken, or no state
constexpr DWORD COMSTATUS_FOREIGN = 3;           // written by other programs only
constexpr DWORD COMSTATUS_ERROR_REPORTED = 4;    // communication error reported
constexpr DWORD COMSTATUS_OFFLINE = 5;           // printer offline

// "ComStatus" of the printer's entry; COMSTATUS_TAKEN when the entry or the value is missing.
DWORD ReadComStatus(const std::wstring& strPrinterName, const std::wstring& strPortName);
// Writes "ComStatus"; false when the entry is missing or the write fails.
bool WriteComStatus(const std::wstring& strPrinterName, const std::wstring& strPortName, DWORD dwComStatus);
// Writes "Status" (the reply) and "Channel", then "ComStatus" = COMSTATUS_FRESH. False when the
// entry is missing or a write fails (the writes before it stay).
bool StoreStatusReply(const std::wstring& strPrinterName, const std::wstring& strPortName, const BYTE* pReply,
                      DWORD cbReply, DWORD dwChannel);

// The same on the printer's entry, already open (with write access for the writes); a closed key
// takes no write. TryReadComStatus leaves dwComStatus alone and gives false when there is no
// "ComStatus" to read.
bool TryReadComStatus(const RegKey& entry, DWORD& dwComStatus);
bool WriteComStatus(RegKey& entry, DWORD dwComStatus);
bool StoreStatusReply(RegKey& entry, const BYTE* pReply, DWORD cbReply, DWORD dwChannel);

// The result a status reader gives for a communication state: 1 for COMSTATUS_FRESH, -1 for 0,
// -2 for 3, -3 for 4, -4 for 5, otherwise 0.
int ComStatusResult(DWORD dwComStatus);

}  // namespace pm

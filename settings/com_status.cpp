#include "settings/com_status.h"

#include "settings/target_entry.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr wchar_t kComStatusValue[] = L"ComStatus";
constexpr wchar_t kStatusValue[] = L"Status";
constexpr wchar_t kChannelValue[] = L"Channel";

// FindPrinterEntry traces its own failure, so only an entry that was found but does not open is
// traced here.
bool OpenEntry(const std::wstring& strPrinterName, const std::wstring& strPortName, REGSAM sam, RegKey& entry) {
    std::wstring strKey;
    if (!FindPrinterEntry(strPrinterName, strPortName, strKey)) return false;
    if (entry.Open(HKEY_CURRENT_USER, strKey, false, sam)) return true;
    CTraceScope trace(L"OpenEntry");
    trace.Write(L"Error : cannot open %s\n", strKey.c_str());
    return false;
}

}  // namespace

DWORD ReadComStatus(const std::wstring& strPrinterName, const std::wstring& strPortName) {
    RegKey entry;
    DWORD dwComStatus = COMSTATUS_TAKEN;
    if (OpenEntry(strPrinterName, strPortName, KEY_READ, entry)) TryReadComStatus(entry, dwComStatus);
    return dwComStatus;
}

bool WriteComStatus(const std::wstring& strPrinterName, const std::wstring& strPortName, DWORD dwComStatus) {
    RegKey entry;
    return OpenEntry(strPrinterName, strPortName, KEY_READ | KEY_WRITE, entry) && WriteComStatus(entry, dwComStatus);
}

bool StoreStatusReply(const std::wstring& strPrinterName, const std::wstring& strPortName, const BYTE* pReply,
                      DWORD cbReply, DWORD dwChannel) {
    RegKey entry;
    return OpenEntry(strPrinterName, strPortName, KEY_READ | KEY_WRITE, entry) &&
           StoreStatusReply(entry, pReply, cbReply, dwChannel);
}

bool TryReadComStatus(const RegKey& entry, DWORD& dwComStatus) {
    return entry.TryReadDword(kComStatusValue, dwComStatus);
}

bool WriteComStatus(RegKey& entry, DWORD dwComStatus) {
    if (!entry.IsOpen()) return false;
    if (entry.WriteDword(kComStatusValue, dwComStatus)) return true;
    CTraceScope trace(L"WriteComStatus");
    trace.Write(L"Error : cannot write ComStatus = %lu\n", dwComStatus);
    return false;
}

bool StoreStatusReply(RegKey& entry, const BYTE* pReply, DWORD cbReply, DWORD dwChannel) {
    if (!entry.IsOpen()) return false;
    if (entry.WriteBinary(kStatusValue, pReply, cbReply) && entry.WriteDword(kChannelValue, dwChannel) &&
        entry.WriteDword(kComStatusValue, COMSTATUS_FRESH)) {
        return true;
    }
    CTraceScope trace(L"StoreStatusReply");
    trace.Write(L"Error : cannot store the status (%lu bytes, channel %#lx)\n", cbReply, dwChannel);
    return false;
}

int ComStatusResult(DWORD dwComStatus) {
    switch (dwComStatus) {
        case COMSTATUS_FRESH: return 1;
        case COMSTATUS_ERROR_UNREPORTED: return -1;
        case COMSTATUS_FOREIGN: return -2;
        case COMSTATUS_ERROR_REPORTED: return -3;
        case COMSTATUS_OFFLINE: return -4;
        default: return 0;
    }
}

}  // namespace pm

#include "trayicon/printer_identity.h"

#include <windows.h>
#include <winspool.h>

#include "shared/install_info.h"
#include "shared/win_util.h"

namespace pm {

bool GetSpoolerDriverAndPort(const std::wstring& strPrinterName, std::wstring& strDriverName,
                             std::wstring& strPortName) {
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) return false;
    const std::string strInfo = GetPrinterInfo(printer.Get(), 2);
    if (strInfo.size() < sizeof(PRINTER_INFO_2W)) return false;
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(strInfo.data());
    bool bGot = false;
    if (pInfo->pDriverName != nullptr && *pInfo->pDriverName != L'\0') {
        strDriverName = pInfo->pDriverName;
        bGot = true;
    }
    if (pInfo->pPortName != nullptr && *pInfo->pPortName != L'\0') {
        strPortName = pInfo->pPortName;
        bGot = true;
    }
    return bGot;
}

bool CompleteDriverAndPort(CCommandRecord& record) {
    if (!record.m_szDriverName.empty() && !record.m_szPortName.empty()) return true;
    if (record.m_szPrinterName.empty()) return false;
    return GetSpoolerDriverAndPort(record.m_szPrinterName, record.m_szDriverName, record.m_szPortName);
}

bool CompleteModelId(CCommandRecord& record) {
    if (!record.m_szModelID.empty()) return true;
    if (record.m_szDriverName.empty()) return false;
    record.m_szModelID = GetInstallInfoString(record.m_szPrinterName, HlxDriverKey(record.m_szDriverName), L"ModelID");
    return !record.m_szModelID.empty();
}

}  // namespace pm

#include "settings/printer_entry.h"

#include <utility>

#include "settings/target_entry.h"
#include "shared/trace_log.h"

namespace pm {

CPrinterEntry::CPrinterEntry(std::wstring strPrinterName, std::wstring strPortName)
    : m_strPrinterName(std::move(strPrinterName)), m_strPortName(std::move(strPortName)) {}

bool CPrinterEntry::Find() {
    m_entry.Close();
    std::wstring strPath;
    if (!FindPrinterEntry(m_strPrinterName, m_strPortName, strPath)) return false;  // traced there
    if (m_entry.Open(HKEY_CURRENT_USER, strPath, false, KEY_READ | KEY_WRITE)) return true;
    CTraceScope trace(L"CPrinterEntry::Find");
    trace.Write(L"Error : cannot open %s : %lu\n", strPath.c_str(), ::GetLastError());
    return false;
}

bool CPrinterEntry::With(const std::function<bool(RegKey& entry)>& fn) {
    if (!m_entry.IsOpen() && !Find()) return false;
    if (fn(m_entry)) return true;
    if (!m_entry.IsDeleted()) return false;
    return Find() && fn(m_entry);
}

}  // namespace pm

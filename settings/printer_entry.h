// The target entry of one printer for a reader that uses it again and again (the driver-side
// status reads): found once and kept open, found anew once it is deleted.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "shared/reg_key.h"

namespace pm {

class CPrinterEntry {
public:
    // The entry is looked for by printer name, or by port name when the printer name is empty
    // (as FindPrinterEntry does).
    CPrinterEntry(std::wstring strPrinterName, std::wstring strPortName);
    CPrinterEntry(const CPrinterEntry&) = delete;
    CPrinterEntry& operator=(const CPrinterEntry&) = delete;

    // Runs fn on the printer's entry, open with read and write access below HKEY_CURRENT_USER.
    // The entry found first stays open; when fn fails on it and it turns out deleted meanwhile
    // (the printer's entry gone, or made anew, maybe at the same place for another printer), the
    // entry is looked up again and fn runs once more on what is found. An entry's "Name" is
    // never changed in place, so an entry that is not deleted is still the printer's. False when
    // the printer has no entry (traced) or fn fails.
    bool With(const std::function<bool(RegKey& entry)>& fn);

private:
    // Finds and opens the entry; false (traced) when there is none.
    bool Find();

    std::wstring m_strPrinterName;
    std::wstring m_strPortName;
    RegKey m_entry;
};

}  // namespace pm

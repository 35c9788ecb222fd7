// Fuzz target of the switch tokenizer and the command-line record. The input is UTF-16LE text
// (a command line or a parameter file). Besides running the tokenizer under the sanitizers it
// checks:
//  - every switch found has a value of at most 259 characters, equal in length to the result
//    when it is returned, and a name that lies in the text;
//  - the record the text gives, written as a parameter file and read back, gives the same
//    record (the writer's length prefixes carry any value whole);
//  - the parameter file name test agrees with a plain reading of its rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/command_line.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

bool IsHex(wchar_t ch) {
    return (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f') || (ch >= L'A' && ch <= L'F');
}

bool PlainParamFileName(std::wstring_view s) {
    if (s.size() < 8 || s.size() > 11) return false;
    auto eq = [](wchar_t a, wchar_t b) { return a == b || (a >= L'a' && a <= L'z' && a - 32 == b); };
    if (!eq(s[0], L'Q') || s[1] != L'_' || !eq(s[2], L'S')) return false;
    const size_t nDot = s.size() - 4;
    if (s[nDot] != L'.' || !eq(s[nDot + 1], L'T') || !eq(s[nDot + 2], L'M') || !eq(s[nDot + 3], L'P')) return false;
    for (size_t i = 3; i < nDot; ++i)
        if (!IsHex(s[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize > 8192) return 0;  // parameter files are small; the tokenizer rescans per index
    std::wstring strText;
    for (size_t i = 0; i + 1 < nSize; i += 2) strText.push_back(static_cast<wchar_t>(pData[i] | (pData[i + 1] << 8)));

    pm::SwitchToken token;
    int nIndex = 0;
    for (;; ++nIndex) {
        const int nResult = pm::FindSwitch(strText, nIndex, token);
        if (nResult == pm::SWITCH_MISSING) break;
        Check(nResult >= 0);
        Check(token.strName.size() < strText.size());
        Check(token.strValue.size() <= pm::kMaxSwitchValueChars);
        if (token.bHasValue) Check(static_cast<int>(token.strValue.size()) == nResult);
        else Check(token.strValue.empty());
        Check(nIndex <= static_cast<int>(strText.size()));  // every switch needs a slash of its own
    }

    pm::CCommandRecord record;
    record.Parse(strText);
    std::wstring strWritten;
    Check(pm::FormatRecordText(record, strWritten));
    pm::CCommandRecord reread;
    reread.Parse(strWritten);
    std::wstring strRewritten;
    Check(pm::FormatRecordText(reread, strRewritten));
    Check(strRewritten == strWritten);
    Check(reread.m_szPrinterName == record.m_szPrinterName && reread.m_szPortName == record.m_szPortName &&
          reread.m_szModelID == record.m_szModelID && reread.m_szDriverName == record.m_szDriverName);
    Check(reread.m_szParamFile.empty() && reread.m_IconFrom == pm::ICONFROM_NONE);

    std::wstring strHost;
    if (pm::FormatHostSwitches(record.m_szPrinterName, record.m_szPortName, record.m_szModelID, record.m_fRemove != 0,
                               strHost)) {
        pm::CCommandRecord host;
        host.Parse(strHost);
        Check(host.m_szPrinterName == record.m_szPrinterName && host.m_szPortName == record.m_szPortName &&
              host.m_szModelID == record.m_szModelID && host.Flag(pm::ESwitch::E) == (record.m_fRemove != 0));
    }

    const std::wstring_view strName = std::wstring_view(strText).substr(0, 16);
    Check(pm::IsParamFileName(strName) == PlainParamFileName(strName));
    return 0;
}

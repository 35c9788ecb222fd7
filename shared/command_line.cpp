/*
 * Reads and writes command texts made of slash switches with optional lengths and quoted values.
 * FindSwitch scans a text from its start for the switch with a given index; Parse calls it with
 * rising indexes and hands each name and value to Apply, which looks the name up in kSwitches and
 * stores the value by its kind. FormatRecordText walks the same table to write a record back. The
 * other Format functions put together fixed sets of switches through AppendTextSwitch, and a value
 * too long for the reader makes them clear their output and return false.
 */
#include "shared/command_line.h"

#include <array>
#include <climits>

namespace pm {
namespace {

// Only the ASCII digits count, so the arithmetic on ch - L'0' elsewhere stays within 0 to 9.
bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

// A switch name ends before a digit, a quote, a slash, white space or a line break.
bool EndsName(wchar_t ch) {
    // Since a digit ends the name, no name in kSwitches may contain one: /P15 is the name P with
    // the length 15.
    return IsDigit(ch) || ch == L'"' || ch == L'/' || ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

// The length field runs up to a quote, a slash or a line feed.
bool EndsLength(wchar_t ch) { return ch == L'"' || ch == L'/' || ch == L'\n'; }

// Folds a to z only and leaves other characters as they are, so the matching of switch names does
// not depend on the user's locale.
wchar_t FoldAscii(wchar_t ch) { return (ch >= L'a' && ch <= L'z') ? static_cast<wchar_t>(ch - L'a' + L'A') : ch; }

bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b) {
    // Equal sizes let the loop use one index for both texts, and keep a name from matching a
    // longer one that starts with it.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// The kind decides how Apply stores a value and how FormatRecordText writes it; a new kind needs a
// case in both.
enum class EKind { Text, Flag, IconFrom, Number };

struct SSwitchInfo {
    ESwitch eSwitch;
    const wchar_t* pszName;
    EKind eKind;
};

// The vocabulary in the record writer's order; /FU and /EF are read but never written.
constexpr std::array<SSwitchInfo, 31> kSwitches = {{
    {ESwitch::P, L"P", EKind::Text},        {ESwitch::D, L"D", EKind::Text},
    {ESwitch::O, L"O", EKind::Text},        {ESwitch::M, L"M", EKind::Text},
    {ESwitch::J, L"J", EKind::Text},        {ESwitch::S, L"S", EKind::Flag},
    {ESwitch::R, L"R", EKind::Flag},        {ESwitch::E, L"E", EKind::Flag},
    {ESwitch::U, L"U", EKind::Flag},        {ESwitch::C, L"C", EKind::Flag},
    {ESwitch::VKM, L"VKM", EKind::Text},    {ESwitch::I, L"I", EKind::Flag},
    {ESwitch::HWND, L"HWND", EKind::Number}, {ESwitch::SPL, L"SPL", EKind::Flag},
    {ESwitch::DP, L"DP", EKind::Flag},      {ESwitch::A, L"A", EKind::Flag},
    {ESwitch::T, L"T", EKind::Text},        {ESwitch::L, L"L", EKind::Text},
    {ESwitch::N, L"N", EKind::Text},        {ESwitch::IC, L"IC", EKind::Text},
    {ESwitch::CN, L"CN", EKind::Text},      {ESwitch::ASMRT, L"ASMRT", EKind::Flag},
    {ESwitch::TC, L"TC", EKind::Text},      {ESwitch::PPOP, L"PPOP", EKind::Flag},
    {ESwitch::X, L"X", EKind::Text},        {ESwitch::PS, L"PS", EKind::Text},
    {ESwitch::BSR, L"BSR", EKind::Flag},    {ESwitch::RP, L"RP", EKind::Text},
    {ESwitch::TD, L"TD", EKind::Flag},      {ESwitch::FU, L"FU", EKind::Text},
    {ESwitch::EF, L"EF", EKind::IconFrom},
}};

// Null means the name is not in the vocabulary, which Apply reports as false and Parse passes
// over.
const SSwitchInfo* FindInfo(std::wstring_view strName) {
    for (const SSwitchInfo& info : kSwitches) {
        if (EqualsAsciiNoCase(strName, info.pszName)) return &info;
    }
    return nullptr;
}

// Looks up by enumerator, so each ESwitch value needs its row in kSwitches; one without a row
// would be treated as the first row, /P.
const SSwitchInfo& InfoOf(ESwitch eSwitch) {
    for (const SSwitchInfo& info : kSwitches) {
        if (info.eSwitch == eSwitch) return info;
    }
    return kSwitches.front();  // not reached: every switch is in the table
}

// A decimal number as the /HWND field keeps it: digits up to the first other character,
// saturating at the largest 32-bit value.
uint32_t ParseDecimal(std::wstring_view strText) {
    uint64_t n = 0;
    for (wchar_t ch : strText) {
        // "12ab" gives 12, and an empty text or one that starts with another character gives 0.
        if (!IsDigit(ch)) break;
        n = n * 10 + static_cast<uint64_t>(ch - L'0');
        // Checked after each digit, so n is at most 4294967295 before the next multiplication and
        // the 64-bit product cannot overflow. "4294967296" gives 4294967295.
        if (n > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(n);
}

void AppendFlag(std::wstring& strOut, ESwitch eSwitch) {
    strOut += L'/';
    strOut += SwitchName(eSwitch);
    // The line feed is needed: it ends the name, where a slash following directly would be taken
    // into the length field and the next switch lost.
    strOut += L'\n';
}

}  // namespace

// Each call starts again at the beginning, because the place of a switch depends on the quotes and
// lengths before it. The token is reset first, so after SWITCH_MISSING it holds no name or value
// of an earlier call.
int FindSwitch(std::wstring_view strText, int nIndex, SwitchToken& token) {
    token = SwitchToken();
    if (nIndex < 0) return SWITCH_MISSING;
    const size_t nLength = strText.size();
    bool bInQuotes = false;
    int nFound = -1;
    size_t nPos = 0;
    while (nPos < nLength) {
        const wchar_t ch = strText[nPos];
        if (ch == L'"') {
            // A slash inside quotes is text, not a switch. The state carries over line feeds until
            // the next quote.
            bInQuotes = !bInQuotes;
            ++nPos;
            continue;
        }
        if (ch != L'/' || bInQuotes) {
            ++nPos;
            continue;
        }

        // A switch: its name, then an optional length.
        ++nFound;
        const size_t nNameBegin = nPos + 1;
        size_t nNameEnd = nNameBegin;
        while (nNameEnd < nLength && !EndsName(strText[nNameEnd])) ++nNameEnd;
        // The length field starts at the character that ended the name, whatever it is, so a
        // name ended directly by the next switch's slash takes that switch in (/I/R is /I).
        uint64_t nValueLength = 0;
        size_t nLengthEnd = nNameEnd;
        if (nLengthEnd < nLength) {
            do {
                const wchar_t c = strText[nLengthEnd];
                // Characters that are not digits are passed over, so the blank before the quote
                // does no harm. Once the number exceeds INT_MAX further digits are dropped, which
                // keeps the sum far below the 64-bit limit; such a length is over
                // kMaxSwitchValueChars anyway.
                if (IsDigit(c) && nValueLength <= INT_MAX) nValueLength = nValueLength * 10 + static_cast<uint64_t>(c - L'0');
                ++nLengthEnd;
            } while (nLengthEnd < nLength && !EndsLength(strText[nLengthEnd]));
        }
        // In /P15 "VOREK VK-S700 2" at position 0 the name ends at 2, the length field at 5, where
        // the quote stands, and nScan is 4. For a lone /R at the end of the text nScan is the R
        // itself, so the scan still moves forward.
        const size_t nScan = nLengthEnd - 1;  // the character before the terminator
        const bool bRequested = nFound == nIndex;

        if (nValueLength > 0) {
            const size_t nQuote = strText.find(L'"', nScan);
            if (bRequested) {
                // Ends Parse as well: the switches before this one have been applied, those after
                // it are not read.
                if (nValueLength > kMaxSwitchValueChars) return SWITCH_MISSING;
                token.strName.assign(strText.substr(nNameBegin, nNameEnd - nNameBegin));
                // The last character of the value is at nQuote + nValueLength, so this tests that
                // the whole value lies in the text. The closing quote itself is not required. In
                // the example above the quote is at 5 and the value runs from 6 to 20.
                if (nQuote != std::wstring_view::npos && nQuote + nValueLength < nLength) {
                    token.strValue.assign(strText.substr(nQuote + 1, static_cast<size_t>(nValueLength)));
                    token.bHasValue = true;
                }
                return static_cast<int>(nValueLength);
            }
            if (nQuote == std::wstring_view::npos) {
                nPos = nScan + 1;
            } else {
                // Past the value and its closing quote, neither of them a quote toggle.
                const uint64_t nNext = static_cast<uint64_t>(nQuote) + 1 + nValueLength + 1;
                // The example goes on at 5 + 1 + 15 + 1 = 22, just after the closing quote at 21.
                // A length that runs past the text ends the search instead.
                nPos = nNext < nLength ? static_cast<size_t>(nNext) : nLength;
            }
            continue;
        }

        // Reached without a length and also with the length 0, as in /P0 "", which is how
        // AppendTextSwitch writes an empty value: the count is then 0 and the name is returned
        // alone.
        if (bRequested) {
            // The characters inside the first pair of quotes from the scan position; a slash
            // outside quotes or a line feed ends the count early.
            size_t nFirstQuote = std::wstring_view::npos;
            size_t nCount = 0;
            for (size_t i = nScan; i < nLength; ++i) {
                const wchar_t c = strText[i];
                if (c == L'\n') break;
                if (c == L'"') {
                    if (nFirstQuote != std::wstring_view::npos) break;
                    nFirstQuote = i;
                    continue;
                }
                if (nFirstQuote == std::wstring_view::npos) {
                    // A slash before any quote starts the next switch, so this one has no value;
                    // without this test it would take the quoted value of the switch after it.
                    if (c == L'/') break;
                    continue;
                }
                ++nCount;
            }
            if (nCount > kMaxSwitchValueChars) return SWITCH_MISSING;
            token.strName.assign(strText.substr(nNameBegin, nNameEnd - nNameBegin));
            if (nCount > 0) {
                token.strValue.assign(strText.substr(nFirstQuote + 1, nCount));
                token.bHasValue = true;
            }
            return static_cast<int>(nCount);
        }
        // Not this one: go on after the scan position with quotes toggling as usual.
        nPos = nScan + 1;
    }
    return SWITCH_MISSING;
}

// The pointer is to a string literal of the table, so it stays valid and must not be freed.
const wchar_t* SwitchName(ESwitch eSwitch) { return InfoOf(eSwitch).pszName; }

// The record is not cleared first, so a second text adds to what an earlier one set. The result of
// Apply is ignored on purpose of the loop: an unknown name does not stop the switches after it.
void CCommandRecord::Parse(std::wstring_view strText) {
    SwitchToken token;
    for (int nIndex = 0; FindSwitch(strText, nIndex, token) != SWITCH_MISSING; ++nIndex) {
        Apply(token.strName, token.strValue);
    }
}

bool CCommandRecord::Apply(std::wstring_view strName, std::wstring_view strValue) {
    if (strName.size() > kMaxSwitchNameChars) return false;
    const SSwitchInfo* pInfo = FindInfo(strName);
    if (pInfo == nullptr) return false;
    switch (pInfo->eKind) {
    case EKind::Text:
        // A repeated text switch replaces the earlier value, and one without a value empties it.
        SetText(pInfo->eSwitch, std::wstring(strValue));
        break;
    case EKind::Flag:
        SetFlag(pInfo->eSwitch, true);
        break;
    case EKind::Number:
        m_dwHwnd = ParseDecimal(strValue);
        // Kept apart from the number because 0 is also what a missing or unreadable value gives;
        // FormatRecordText writes /HWND only when this is set.
        m_bHwndSet = true;
        break;
    case EKind::IconFrom:
        // Any other value keeps what an earlier /EF set rather than going back to ICONFROM_NONE.
        if (EqualsAsciiNoCase(strValue, L"HKCU")) m_IconFrom = ICONFROM_HKCU;
        else if (EqualsAsciiNoCase(strValue, L"HKLM")) m_IconFrom = ICONFROM_HKLM;
        break;
    }
    return true;
}

const std::wstring& CCommandRecord::Text(ESwitch eSwitch) const {
    switch (eSwitch) {
    case ESwitch::P: return m_szPrinterName;
    case ESwitch::D: return m_szDriverName;
    case ESwitch::O: return m_szPortName;
    case ESwitch::M: return m_szModelID;
    case ESwitch::FU: return m_szParamFile;
    default: break;
    }
    // Returned by reference for a switch that was not set or that carries no text, so the caller
    // needs no null test. A reference to a stored text shows later SetText calls.
    static const std::wstring s_strEmpty;
    auto it = m_mapTexts.find(eSwitch);
    return it == m_mapTexts.end() ? s_strEmpty : it->second;
}

void CCommandRecord::SetText(ESwitch eSwitch, std::wstring strValue) {
    switch (eSwitch) {
    case ESwitch::P: m_szPrinterName = std::move(strValue); return;
    case ESwitch::D: m_szDriverName = std::move(strValue); return;
    case ESwitch::O: m_szPortName = std::move(strValue); return;
    case ESwitch::M: m_szModelID = std::move(strValue); return;
    case ESwitch::FU: m_szParamFile = std::move(strValue); return;
    default: break;
    }
    // Flags, /HWND and /EF are dropped here, so m_mapTexts holds text switches only.
    if (InfoOf(eSwitch).eKind == EKind::Text) m_mapTexts[eSwitch] = std::move(strValue);
}

bool CCommandRecord::Flag(ESwitch eSwitch) const {
    switch (eSwitch) {
    // /R and /I live in public fields, so setting the field directly and calling SetFlag have the
    // same effect.
    case ESwitch::R: return m_fRemove != 0;
    case ESwitch::I: return m_fIconInstall != 0;
    default: break;
    }
    auto it = m_mapFlags.find(eSwitch);
    return it != m_mapFlags.end() && it->second;
}

void CCommandRecord::SetFlag(ESwitch eSwitch, bool bSet) {
    switch (eSwitch) {
    case ESwitch::R: m_fRemove = bSet ? 1 : 0; return;
    case ESwitch::I: m_fIconInstall = bSet ? 1 : 0; return;
    default: break;
    }
    // A switch of another kind is ignored, as in SetText.
    if (InfoOf(eSwitch).eKind == EKind::Flag) m_mapFlags[eSwitch] = bSet;
}

bool AppendTextSwitch(std::wstring& strOut, ESwitch eSwitch, std::wstring_view strValue) {
    // Tested before anything is appended, so strOut is unchanged on failure. strValue must not be
    // a view of strOut, whose buffer the appends may move.
    if (strValue.size() > kMaxSwitchValueChars) return false;
    strOut += L'/';
    strOut += SwitchName(eSwitch);
    strOut += std::to_wstring(strValue.size());
    strOut += L" \"";
    strOut += strValue;
    strOut += L"\"\n";
    return true;
}

bool FormatRecordText(const CCommandRecord& record, std::wstring& strText) {
    strText.clear();
    for (const SSwitchInfo& info : kSwitches) {
        // FU is a Text switch and would be written by the loop without this test.
        if (info.eSwitch == ESwitch::FU || info.eSwitch == ESwitch::EF) continue;
        switch (info.eKind) {
        case EKind::Text:
            // An empty text is left out, so reading the result back does not empty a field that
            // another text has set.
            if (!record.Text(info.eSwitch).empty() && !AppendTextSwitch(strText, info.eSwitch, record.Text(info.eSwitch))) {
                strText.clear();
                return false;
            }
            break;
        case EKind::Flag:
            if (record.Flag(info.eSwitch)) AppendFlag(strText, info.eSwitch);
            break;
        case EKind::Number:
            // The result needs no test: a 32-bit number has at most ten digits.
            if (record.m_bHwndSet) AppendTextSwitch(strText, info.eSwitch, std::to_wstring(record.m_dwHwnd));
            break;
        case EKind::IconFrom:
            break;
        }
    }
    return true;
}

bool FormatHostSwitches(std::wstring_view strPrinterName, std::wstring_view strPortName, std::wstring_view strModelId,
                        bool bPreferences, std::wstring& strText) {
    // The output is cleared before the values are read, so none of them may be a view of strText.
    // Empty values are written too, as in /O0 "", unlike in FormatRecordText.
    strText.clear();
    if (!AppendTextSwitch(strText, ESwitch::P, strPrinterName) || !AppendTextSwitch(strText, ESwitch::O, strPortName) ||
        !AppendTextSwitch(strText, ESwitch::M, strModelId)) {
        strText.clear();
        return false;
    }
    // The last switch needs no line feed, since the end of the text ends its name.
    if (bPreferences) strText += L"/E";
    return true;
}

bool FormatQueueLinkSwitches(std::wstring_view strPrinterName, std::wstring_view strDriverName,
                             std::wstring_view strModelId, uint32_t dwWindow, std::wstring& strText) {
    strText.clear();
    if (!AppendTextSwitch(strText, ESwitch::P, strPrinterName) || !AppendTextSwitch(strText, ESwitch::D, strDriverName) ||
        !AppendTextSwitch(strText, ESwitch::M, strModelId)) {
        strText.clear();
        return false;
    }
    // The number goes without a length: FindSwitch then counts up to the closing quote, and
    // decimal digits cannot hold a quote that would end it early.
    strText += L"/HWND \"" + std::to_wstring(dwWindow) + L"\"\n/SPL";
    return true;
}

bool FormatEntryIconSwitches(std::wstring_view strPrinterName, std::wstring& strText) {
    strText = L"/TD\n";
    if (!AppendTextSwitch(strText, ESwitch::P, strPrinterName)) {
        strText.clear();
        return false;
    }
    // Two lines, the second without a line feed of its own.
    if (!strText.empty() && strText.back() == L'\n') strText.pop_back();
    return true;
}

bool FormatMenuProgramSwitches(std::wstring_view strArguments, std::wstring_view strPrinterName,
                               std::wstring_view strModelId, std::wstring_view strDriverName,
                               std::wstring_view strPortName, std::wstring& strText) {
    strText.assign(strArguments);
    // Ends a flag at the end of the arguments, so that /P is read as a switch of its own. The
    // arguments go in unchanged and must close their quotes, or the switches added here would
    // count as quoted text.
    strText += L'\n';
    if (!AppendTextSwitch(strText, ESwitch::P, strPrinterName) || !AppendTextSwitch(strText, ESwitch::M, strModelId) ||
        !AppendTextSwitch(strText, ESwitch::D, strDriverName) || !AppendTextSwitch(strText, ESwitch::O, strPortName)) {
        strText.clear();
        return false;
    }
    return true;
}

bool IsParamFileName(std::wstring_view strFileName) {
    constexpr std::wstring_view kPrefix = L"Q_S";
    constexpr std::wstring_view kSuffix = L".TMP";
    // Allows 8 to 11 characters. The lower limit also keeps the prefix and suffix from overlapping
    // and leaves at least one digit between them.
    if (strFileName.size() < kPrefix.size() + 1 + kSuffix.size() ||
        strFileName.size() > kPrefix.size() + 4 + kSuffix.size()) {
        return false;
    }
    if (!EqualsAsciiNoCase(strFileName.substr(0, kPrefix.size()), kPrefix) ||
        !EqualsAsciiNoCase(strFileName.substr(strFileName.size() - kSuffix.size()), kSuffix)) {
        return false;
    }
    // For "Q_S1A.tmp", 9 characters, this is the 9 - 3 - 4 = 2 characters "1A".
    for (wchar_t ch : strFileName.substr(kPrefix.size(), strFileName.size() - kPrefix.size() - kSuffix.size())) {
        const wchar_t c = FoldAscii(ch);
        if (!IsDigit(c) && !(c >= L'A' && c <= L'F')) return false;
    }
    return true;
}

}  // namespace pm

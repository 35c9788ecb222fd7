#include "settings/notify_settings.h"

#include <cwchar>
#include <cwctype>
#include <iterator>
#include <vector>

#include "settings/target_entry.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr wchar_t kNotifyKey[] = L"Notify";
constexpr wchar_t kSoundValue[] = L"SoundNotifyEnable";
constexpr const wchar_t* kProfileDefaults[] = {kSoundValue, L"TrayIconEnable", L"TrayIconSelected"};
constexpr DWORD kSectionChars = 32767;
// GetPrivateProfileSection answers the buffer size less two when the section did not fit.
constexpr DWORD kSectionTruncated = kSectionChars - 2;

// An integer of the model section; 0 without a profile (an empty file name would make the
// platform read its own win.ini).
int ProfileInt(const std::wstring& strProfile, const std::wstring& strSection, const wchar_t* pszKey) {
    if (strProfile.empty() || strSection.empty()) return 0;
    return static_cast<int>(::GetPrivateProfileIntW(strSection.c_str(), pszKey, 0, strProfile.c_str()));
}

std::wstring Trimmed(const std::wstring& strText) {
    size_t nFirst = 0, nLast = strText.size();
    while (nFirst < nLast && iswspace(strText[nFirst])) ++nFirst;
    while (nLast > nFirst && iswspace(strText[nLast - 1])) --nLast;
    return strText.substr(nFirst, nLast - nFirst);
}

// "ITEMnnn=value" (key compared without case, spaces around it allowed): the three digits and
// the value. Any other line is not an item line.
bool ParseItemLine(const std::wstring& strLine, std::wstring& strDigits, DWORD& dwValue) {
    const size_t nEquals = strLine.find(L'=');
    if (nEquals == std::wstring::npos) return false;
    const std::wstring strKey = Trimmed(strLine.substr(0, nEquals));
    // Seven characters are the four of "ITEM" and three digits. The line "item012 = 1" gives the
    // key "item012", strDigits "012" and dwValue 1; "ITEM12=1" is refused for its length.
    if (strKey.size() != 7 || _wcsnicmp(strKey.c_str(), L"ITEM", 4) != 0) return false;
    for (size_t i = 4; i < 7; ++i) {
        if (strKey[i] < L'0' || strKey[i] > L'9') return false;
    }
    strDigits = strKey.substr(4);
    // As the profile's integer reader: a leading decimal number, 0 when there is none.
    dwValue = static_cast<DWORD>(wcstol(strLine.c_str() + nEquals + 1, nullptr, 10));
    return true;
}

}  // namespace

std::wstring NotifyValueName(int nNotifyNo) {
    wchar_t szName[16] = {};
    // One element is held back from the zero-filled buffer, so the text ends in a null even if it
    // is cut. 7 becomes "007"; a number above 999 keeps its extra digits.
    _snwprintf(szName, std::size(szName) - 1, L"%03d", nNotifyNo);
    return szName;
}

int SetRegDefaultValue(const std::wstring& strProfile, const std::wstring& strModelId,
                       const std::wstring& strEntryPath) {
    CTraceScope trace(L"SetRegDefaultValue");
    RegKey entry;
    // An empty path would open HKEY_CURRENT_USER itself.
    if (strEntryPath.empty() || !entry.Open(HKEY_CURRENT_USER, strEntryPath, false, KEY_ALL_ACCESS)) {
        trace.Write(L"Error : cannot open the entry %s\n", strEntryPath.c_str());
        return REGDEFAULT_NO_ENTRY;
    }
    for (const wchar_t* pszName : kProfileDefaults) {
        // A value that cannot be written is only traced: the others and the "Notify" defaults are
        // still tried, and the result does not show it.
        if (!entry.WriteDword(pszName, static_cast<DWORD>(ProfileInt(strProfile, strModelId, pszName)))) {
            trace.Write(L"Error : cannot write %s\n", pszName);
        }
    }
    if (!SetNotifyDefaults(strEntryPath, strModelId, strProfile)) {
        trace.Write(L"Error : SetNotifyDefaults\n");
        return REGDEFAULT_NOTIFY_FAILED;
    }
    return REGDEFAULT_OK;
}

bool SetNotifyDefaults(const std::wstring& strEntryPath, const std::wstring& strModelId,
                       const std::wstring& strProfile) {
    CTraceScope trace(L"SetNotifyDefaults");
    if (strEntryPath.empty()) {
        trace.Write(L"Error : no entry\n");
        return false;
    }
    RegKey notify;
    bool bCreated = false;
    // bCreated tells a new "Notify" key from one that was there before, which decides below
    // whether values already present are kept.
    if (!notify.Open(HKEY_CURRENT_USER, strEntryPath + L"\\" + kNotifyKey, true, KEY_ALL_ACCESS, &bCreated)) {
        trace.Write(L"Error : cannot create %s\\%s : %u\n", strEntryPath.c_str(), kNotifyKey,
                    static_cast<unsigned>(::GetLastError()));
        return false;
    }
    const int nCount = ProfileInt(strProfile, strModelId, L"ITEMNUM");
    if (nCount <= 0) {
        trace.Write(L"Error : ITEMNUM %d\n", nCount);
        return false;
    }
    std::vector<wchar_t> section(kSectionChars, L'\0');
    const DWORD nChars = ::GetPrivateProfileSectionW(strModelId.c_str(), section.data(), kSectionChars,
                                                     strProfile.c_str());
    if (nChars >= kSectionTruncated) {
        trace.Write(L"Error : the section %s does not fit\n", strModelId.c_str());
        return false;
    }
    int nHandled = 0;
    // The section is a run of null-ended lines closed by an empty one. "ITEMNUM=2" takes 9
    // characters and its null, so nPos moves from 0 to 10; it is no item line itself, because "N"
    // is not a digit.
    for (size_t nPos = 0; nPos < nChars && section[nPos] != L'\0' && nHandled < nCount;) {
        const std::wstring strLine(section.data() + nPos);
        nPos += strLine.size() + 1;
        std::wstring strDigits;
        DWORD dwValue = 0;
        if (!ParseItemLine(strLine, strDigits, dwValue)) continue;
        // Counted before the check for a kept value, so a line whose value stays also uses up one
        // of the nCount places.
        ++nHandled;
        if (!bCreated && notify.HasValue(strDigits.c_str())) continue;  // the user's choice stays
        if (!notify.WriteDword(strDigits.c_str(), dwValue)) {
            trace.Write(L"Error : cannot write %s\n", strDigits.c_str());
            return false;
        }
    }
    return true;
}

int ReadNotifyFlags(const std::wstring& strPrinterName, const std::wstring& strPortName, int nNotifyNo,
                    NotifyFlags& flags) {
    CTraceScope trace(L"ReadNotifyFlags");
    flags = {};
    std::wstring strKey;
    if (!FindPrinterEntry(strPrinterName, strPortName, strKey)) return 1;  // traced there
    RegKey entry;
    if (!entry.Open(HKEY_CURRENT_USER, strKey, false, KEY_READ)) {
        trace.Write(L"Error : cannot open %s\n", strKey.c_str());
        return 1;
    }
    return ReadNotifyFlags(entry, nNotifyNo, flags);
}

int ReadNotifyFlags(const RegKey& entry, int nNotifyNo, NotifyFlags& flags) {
    RegKey notify;
    return ReadNotifyFlags(entry, notify, nNotifyNo, flags);
}

int ReadNotifyFlags(const RegKey& entry, RegKey& notify, int nNotifyNo, NotifyFlags& flags) {
    CTraceScope trace(L"ReadNotifyFlags");
    flags = {};
    if (!entry.IsOpen()) {
        trace.Write(L"Error : no settings entry\n");
        return 1;
    }
    const std::wstring strValue = NotifyValueName(nNotifyNo);
    DWORD dwNotify = 0;
    bool bNotifyKey = notify.IsOpen() || notify.Open(entry.Handle(), kNotifyKey, false, KEY_READ);
    if (bNotifyKey && notify.QueryDword(strValue.c_str(), dwNotify) == ERROR_KEY_DELETED) {
        // The kept key was deleted meanwhile: the one there now, if any.
        bNotifyKey = notify.Open(entry.Handle(), kNotifyKey, false, KEY_READ);
        if (bNotifyKey) notify.QueryDword(strValue.c_str(), dwNotify);
    }
    if (!bNotifyKey) {
        // No "Notify" key: the sound setting as it is.
        trace.Write(L"Error : cannot open %s\n", kNotifyKey);
        flags.dwSound = entry.ReadDword(kSoundValue, 0);
        return 1;
    }
    // A sound only goes with a notification.
    flags.dwNotify = dwNotify;
    flags.dwSound = dwNotify != 0 ? entry.ReadDword(kSoundValue, 0) : 0;
    return 0;
}

}  // namespace pm

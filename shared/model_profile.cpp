/*
 * Finds the files that belong to a printer driver and reads its INI profile. The locating
 * functions take values from the install information, by printer name or else by driver name, and
 * combine them with the install directory; they clear the output path first, so it stays empty on
 * failure. For files named inside the profile, the profile is located first and a CModelProfile
 * then reads the entry. Language-dependent reads choose a section through the [Language] list,
 * preferring one whose resource DLL exists. The profile is read again on each lookup, so a changed
 * file takes effect at the next call.
 */
#include "shared/model_profile.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "shared/install_info.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr wchar_t kProfileKey[] = L"Software\\VOREK\\HLX3\\Profile";

// The install information of the printer when a printer name is given, else of the driver.
std::wstring DriverValue(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                         const std::wstring& strKey, const std::wstring& strValueName) {
    return strPrinterName.empty() ? GetDriverInstallInfoString(strDriverName, strKey, strValueName)
                                  : GetInstallInfoString(strPrinterName, strKey, strValueName);
}

bool DirectoryExists(const std::wstring& strPath) {
    DWORD dwAttr = ::GetFileAttributesW(strPath.c_str());
    // The comparison must come first: INVALID_FILE_ATTRIBUTES has all bits set and would pass the
    // directory test.
    return dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Stores the value and reports whether it is non-empty, so a lookup that yields nothing becomes a
// false return in one expression.
bool Found(std::wstring& strPath, std::wstring strValue) {
    strPath = std::move(strValue);
    return !strPath.empty();
}

// "name=primary,sub[,more]": primary and sub are hexadecimal; other characters are skipped.
struct LanguageEntry {
    std::wstring strName;
    unsigned nPrimary = 0;
    unsigned nSub = 0;
};

// Skipping other characters lets "0x09" read as 9, because the zero adds nothing and the x is
// ignored. Text without any hex digit gives 0.
unsigned HexOf(const std::wstring& strText) {
    unsigned nValue = 0;
    for (wchar_t c : strText) {
        int nDigit = -1;
        if (c >= L'0' && c <= L'9') nDigit = c - L'0';
        else if (c >= L'A' && c <= L'F') nDigit = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f') nDigit = c - L'a' + 10;
        if (nDigit >= 0) nValue = (nValue << 4) | static_cast<unsigned>(nDigit);
        // Only the last four digits count: "12345" ends as 0x2345.
        if (nValue > 0xFFFF) nValue &= 0xFFFF;  // a runaway field cannot overflow
    }
    return nValue;
}

// The whole section as its "key=value" lines; empty when absent.
std::vector<std::wstring> ReadSectionLines(const std::wstring& strPath, const wchar_t* pszSection) {
    std::vector<wchar_t> buf(130);  // 260 bytes, grown in steps of 260 bytes until it fits
    DWORD dwLength = 0;
    for (;;) {
        dwLength = ::GetPrivateProfileSectionW(pszSection, buf.data(), static_cast<DWORD>(buf.size()), strPath.c_str());
        // The API returns the buffer size minus 2 when the section was cut off, so a smaller
        // result means it fitted. The size limit ends the loop for a section that never fits.
        if (dwLength + 2 < buf.size() || buf.size() >= 32767) break;
        buf.resize(buf.size() + 130);
    }
    std::vector<std::wstring> vecLines;
    // The buffer holds zero-terminated lines one after another, with an extra zero at the end. For
    // "A=1" and "B=2" nPos goes 0, 4, 8 and stops there.
    for (size_t nPos = 0; nPos < dwLength && buf[nPos] != L'\0';) {
        std::wstring strLine(&buf[nPos]);
        nPos += strLine.size() + 1;
        vecLines.push_back(std::move(strLine));
    }
    return vecLines;
}

std::vector<LanguageEntry> ReadLanguageEntries(const std::wstring& strPath) {
    std::vector<LanguageEntry> vecEntries;
    for (const std::wstring& strLine : ReadSectionLines(strPath, L"Language")) {
        size_t nEq = strLine.find(L'=');
        // A line without '=' carries no language codes and is left out.
        if (nEq == std::wstring::npos) continue;
        LanguageEntry entry;
        entry.strName = strLine.substr(0, nEq);
        std::wstring strRest = strLine.substr(nEq + 1);
        size_t nComma = strRest.find(L',');
        // Without a comma nComma is npos, so substr takes the whole rest and nSub stays 0.
        // "English=09,01" gives primary 9 and sub 1; fields after a second comma are ignored.
        entry.nPrimary = HexOf(strRest.substr(0, nComma));
        if (nComma != std::wstring::npos) {
            std::wstring strSub = strRest.substr(nComma + 1);
            entry.nSub = HexOf(strSub.substr(0, strSub.find(L',')));
        }
        vecEntries.push_back(std::move(entry));
    }
    return vecEntries;
}

// Keeps the trailing backslash so that a file name can be appended directly; a path without a
// backslash gives an empty folder.
std::wstring ProfileFolder(const std::wstring& strPath) {
    size_t nPos = strPath.rfind(L'\\');
    return nPos == std::wstring::npos ? std::wstring() : strPath.substr(0, nPos + 1);
}

}  // namespace

bool LocateInstallPath(const std::wstring& strDriverName, const std::wstring& strPrinterName, std::wstring& strPath) {
    strPath.clear();
    std::wstring strDir = DriverValue(strDriverName, strPrinterName, HlxDriverKey(strDriverName), L"InstallPath");
    // The trailing backslash is taken off for the directory check and put back on success, so
    // callers can append a file name whether or not the stored value had one.
    if (!strDir.empty() && strDir.back() == L'\\') strDir.pop_back();
    if (strDir.empty() || !DirectoryExists(strDir)) return false;
    strPath = strDir + L"\\";
    return true;
}

bool LocateProfile(const std::wstring& strDriverName, const std::wstring& strModelId,
                   const std::wstring& strPrinterName, std::wstring& strPath) {
    strPath.clear();
    std::wstring strProfile = DriverValue(strDriverName, strPrinterName, HlxDriverKey(strDriverName), L"Profile");
    // The driver's own "Profile" value wins, but only if that file exists. Otherwise the model id
    // serves as the value name under kProfileKey, and that result is returned without a file
    // check.
    if (FileExists(strProfile)) return Found(strPath, strProfile);
    if (strModelId.empty()) return false;
    return Found(strPath, DriverValue(strDriverName, strPrinterName, kProfileKey, strModelId));
}

namespace {

// A file named by the profile (model section, or the chosen language section when bLanguage),
// prefixed with the install directory.
bool LocateProfileFile(const std::wstring& strDriverName, const std::wstring& strModelId,
                       const std::wstring& strPrinterName, const wchar_t* pszKey, bool bLanguage,
                       std::wstring& strPath) {
    strPath.clear();
    std::wstring strProfile;
    if (!LocateProfile(strDriverName, strModelId, strPrinterName, strProfile)) return false;
    CModelProfile profile(strProfile);
    std::wstring strFile;
    if (bLanguage) {
        // ReadLangString returns 0 for success and negative codes for failure, so the test is for
        // non-zero.
        if (profile.ReadLangString(pszKey, strFile) != 0) return false;
    } else {
        strFile = profile.ReadString(strModelId, pszKey);
    }
    if (strFile.empty()) return false;
    std::wstring strInstallPath;
    LocateInstallPath(strDriverName, strPrinterName, strInstallPath);
    return Found(strPath, strInstallPath + strFile);
}

}  // namespace

bool LocateResourceDll(const std::wstring& strDriverName, const std::wstring& strModelId,
                       const std::wstring& strPrinterName, std::wstring& strPath) {
    return LocateProfileFile(strDriverName, strModelId, strPrinterName, L"ResDll", true, strPath);
}

bool LocateBitmapDll(const std::wstring& strDriverName, const std::wstring& strModelId,
                     const std::wstring& strPrinterName, std::wstring& strPath) {
    return LocateProfileFile(strDriverName, strModelId, strPrinterName, L"BmpDll", false, strPath);
}

bool LocateMonitoringDll(const std::wstring& strDriverName, const std::wstring& strModelId,
                         const std::wstring& strPrinterName, std::wstring& strPath) {
    return LocateProfileFile(strDriverName, strModelId, strPrinterName, L"PrnDll", false, strPath);
}

bool LocateHostProgram(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                       const std::wstring& strValueName, const std::wstring& strDefaultFile, std::wstring& strPath) {
    strPath.clear();
    std::wstring strFile = DriverValue(strDriverName, strPrinterName, HlxDriverKey(strDriverName), strValueName);
    // An explicitly configured program is taken only if it exists; otherwise strDefaultFile is
    // tried in the install directory. Both candidates are checked, so true means the file was
    // there at the time of the call.
    if (FileExists(strFile)) return Found(strPath, strFile);
    std::wstring strInstallPath;
    if (!LocateInstallPath(strDriverName, strPrinterName, strInstallPath)) return false;
    strFile = strInstallPath + strDefaultFile;
    return FileExists(strFile) && Found(strPath, strFile);
}

bool LocateMonitoringService(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                             std::wstring& strPath) {
    strPath.clear();
    std::wstring strInstallPath;
    if (!LocateInstallPath(strDriverName, strPrinterName, strInstallPath)) return false;
    std::wstring strName = DriverValue(strDriverName, strPrinterName, HlxDriverKey(strDriverName), L"HLXSRV_NAME");
    // A missing name falls back to this default. Unlike LocateHostProgram, the function does not
    // check that the resulting file exists.
    if (strName.empty()) strName = L"QSRV2.EXE";
    // The install directory already ends in '\'; the separator is not doubled.
    return Found(strPath, strInstallPath + strName);
}

int GetBxapiVersion(const std::wstring& strDriverName, const std::wstring& strPrinterName) {
    // The printer name only selects which install information is asked; the key is built from the
    // driver name in both cases.
    return strPrinterName.empty()
               ? GetDriverInstallInfoNumber(strDriverName, HlxDriverKey(strDriverName), L"BXAPI_VERSION")
               : GetInstallInfoNumber(strPrinterName, HlxDriverKey(strDriverName), L"BXAPI_VERSION");
}

CModelProfile::CModelProfile(std::wstring strProfilePath) : m_strPath(std::move(strProfilePath)) {}

int CModelProfile::ReadInt(const std::wstring& strSection, const std::wstring& strKey, int nDefault) const {
    if (m_strPath.empty()) return nDefault;
    // The API returns an unsigned value; the cast brings a negative default back unchanged.
    return static_cast<int>(::GetPrivateProfileIntW(strSection.c_str(), strKey.c_str(), nDefault, m_strPath.c_str()));
}

std::wstring CModelProfile::ReadString(const std::wstring& strSection, const std::wstring& strKey) const {
    if (m_strPath.empty()) return {};
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = ::GetPrivateProfileStringW(strSection.c_str(), strKey.c_str(), L"", buf.data(),
                                             static_cast<DWORD>(buf.size()), m_strPath.c_str());
        // A cut-off value returns the buffer size minus 1, so a smaller result is complete. With
        // 260 characters, n = 259 leads to another try with 520. Growth stops once the buffer has
        // reached 32767 characters.
        if (n + 1 < buf.size() || buf.size() >= 32767) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

// Prefers an exact match, then the first entry with the same primary language, then the first
// English one, then the first of all. It returns empty at once when the list has no entries.
std::wstring CModelProfile::MatchLanguageSection(unsigned short wLangId) const {
    const std::vector<LanguageEntry> vecEntries = ReadLanguageEntries(m_strPath);
    if (vecEntries.empty()) return {};
    // A language id holds the primary language in the low 10 bits and the sublanguage above them:
    // 0x0409 splits into 9 and 1, 0x0809 into 9 and 2.
    const unsigned nPrimary = wLangId & 0x3FF;
    const unsigned nSub = wLangId >> 10;
    // Both pointers refer to elements of vecEntries, which must not change while they are in use;
    // the name is copied on return.
    const LanguageEntry* pSamePrimary = nullptr;
    const LanguageEntry* pEnglish = nullptr;
    for (const LanguageEntry& entry : vecEntries) {
        if (entry.nPrimary == nPrimary && entry.nSub == nSub) return entry.strName;
        if (!pSamePrimary && entry.nPrimary == nPrimary) pSamePrimary = &entry;
        if (!pEnglish && entry.nPrimary == LANG_ENGLISH) pEnglish = &entry;
    }
    if (pSamePrimary) return pSamePrimary->strName;
    if (pEnglish) return pEnglish->strName;
    return vecEntries.front().strName;
}

std::wstring CModelProfile::ChooseLanguageSection(unsigned short wLangId) const {
    const std::wstring strFolder = ProfileFolder(m_strPath);
    // A section counts as usable when it names a ResDll and that file lies in the profile's own
    // folder.
    auto hasResDll = [&](const std::wstring& strSection) {
        std::wstring strFile = ReadString(strSection, L"ResDll");
        return !strFile.empty() && FileExists(strFolder + strFile);
    };
    std::wstring strSection = MatchLanguageSection(wLangId);
    if (strSection.empty() || hasResDll(strSection)) return strSection;
    // The best match has no usable DLL, so US English is tried by the same matching rules, and
    // after that the sections in file order. If none is usable the result is empty, even though
    // languages are listed.
    strSection = MatchLanguageSection(0x0409);
    if (hasResDll(strSection)) return strSection;
    for (const LanguageEntry& entry : ReadLanguageEntries(m_strPath)) {
        if (hasResDll(entry.strName)) return entry.strName;
    }
    return {};
}

int CModelProfile::ReadLangString(const std::wstring& strKey, std::wstring& strValue) const {
    strValue.clear();
    std::wstring strSection = ChooseLanguageSection(::GetUserDefaultLangID());
    // The codes tell the causes apart: -1 means no language section could be chosen, -2 that the
    // chosen section has no text for the key.
    if (strSection.empty()) return -1;
    strValue = ReadString(strSection, strKey);
    return strValue.empty() ? -2 : 0;
}

int CModelProfile::ReadLangString(const std::wstring& strKey, wchar_t* pszBuffer, size_t nChars) const {
    if (pszBuffer == nullptr || nChars == 0) return -1;
    // The buffer is terminated before anything can fail, so the caller gets an empty string rather
    // than old content when no section is found.
    pszBuffer[0] = L'\0';
    std::wstring strSection = ChooseLanguageSection(::GetUserDefaultLangID());
    // nChars counts characters, including the terminating zero. It is capped below so that the
    // cast to DWORD cannot wrap, and a value too long for the buffer is cut off yet still returns
    // 0.
    if (strSection.empty()) return -1;
    ::GetPrivateProfileStringW(strSection.c_str(), strKey.c_str(), L"", pszBuffer,
                               static_cast<DWORD>(std::min<size_t>(nChars, 0x7FFFFFFF)), m_strPath.c_str());
    return pszBuffer[0] == L'\0' ? -2 : 0;
}

int CModelProfile::ReadLangInt(const std::wstring& strKey, int nDefault) const {
    std::wstring strSection = ChooseLanguageSection(::GetUserDefaultLangID());
    // The default covers both cases, a missing section here and a missing key in ReadInt, so the
    // caller cannot tell them apart.
    if (strSection.empty()) return nDefault;
    return ReadInt(strSection, strKey, nDefault);
}

}  // namespace pm

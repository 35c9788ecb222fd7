// The model profile (the model's UTF-16 INI "dat" file) and the locators that find the model's
// files through the driver's install information. Shared by pmcore and pmtray.
#pragma once
#include <string>

namespace pm {

// Every locator returns true with the path, or false with an empty string; none fails loudly.
// strPrinterName may be empty: the install information is then found by the driver name.

// The driver's install directory ("InstallPath"), ending in '\'. The directory must exist.
bool LocateInstallPath(const std::wstring& strDriverName, const std::wstring& strPrinterName, std::wstring& strPath);
// The model profile: the driver's "Profile" value when that file exists, else the value named by
// the model ID under "Software\VOREK\HLX3\Profile" (not checked for existence).
bool LocateProfile(const std::wstring& strDriverName, const std::wstring& strModelId,
                   const std::wstring& strPrinterName, std::wstring& strPath);
// Files named by the profile, prefixed with the install directory: the resource library (language
// section "ResDll"), the picture library ("BmpDll") and the monitoring library ("PrnDll") of the
// model section.
bool LocateResourceDll(const std::wstring& strDriverName, const std::wstring& strModelId,
                       const std::wstring& strPrinterName, std::wstring& strPath);
bool LocateBitmapDll(const std::wstring& strDriverName, const std::wstring& strModelId,
                     const std::wstring& strPrinterName, std::wstring& strPath);
bool LocateMonitoringDll(const std::wstring& strDriverName, const std::wstring& strModelId,
                         const std::wstring& strPrinterName, std::wstring& strPath);
// Host programs: the driver value ("Q_SICN", "Q_SRUN", "Q_SENV") when it names an existing
// file, else the install directory plus the default file when that exists.
bool LocateHostProgram(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                       const std::wstring& strValueName, const std::wstring& strDefaultFile, std::wstring& strPath);
// The monitoring service: install directory + "HLXSRV_NAME" (default "QSRV2.EXE").
bool LocateMonitoringService(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                             std::wstring& strPath);
// The library generation: DWORD "BXAPI_VERSION" of the driver key, -1 when absent.
int GetBxapiVersion(const std::wstring& strDriverName, const std::wstring& strPrinterName);

// Reads one model profile. The language section is chosen for the user's default language
// with the fall-backs of ChooseLanguageSection.
class CModelProfile {
public:
    explicit CModelProfile(std::wstring strProfilePath);

    const std::wstring& Path() const { return m_strPath; }

    // Model section (or any named section) readers.
    int ReadInt(const std::wstring& strSection, const std::wstring& strKey, int nDefault) const;
    std::wstring ReadString(const std::wstring& strSection, const std::wstring& strKey) const;

    // Language-section readers: 0 when found and not empty, -2 when empty, -1 on failure (no
    // language section). ReadLangInt gives nDefault on failure.
    int ReadLangString(const std::wstring& strKey, std::wstring& strValue) const;
    int ReadLangString(const std::wstring& strKey, wchar_t* pszBuffer, size_t nChars) const;
    int ReadLangInt(const std::wstring& strKey, int nDefault) const;

    // The language section for a language identifier, with the "ResDll" existence fall-backs:
    // the best match for wLangId, else for 1033, else the first section whose "ResDll" exists.
    // Empty when none.
    std::wstring ChooseLanguageSection(unsigned short wLangId) const;
    // The best match alone: exact, same primary language, English, first entry. Empty when the
    // "Language" section is absent or empty.
    std::wstring MatchLanguageSection(unsigned short wLangId) const;

private:
    std::wstring m_strPath;
};

}  // namespace pm

// The identity of the printer a process works for: names from the caller, completed with the
// model's files, the settings key and the install directory.
#pragma once
#include <string>

namespace pm {

// Enable states.
constexpr int PRNINFO_NONE = -1;        // no valid identity
constexpr int PRNINFO_INCOMPLETE = 0;   // identity stored; no profile or no resource library known
constexpr int PRNINFO_COMPLETE = 1;     // resource library known

// What SetPrinterInformation does about the printer's settings key.
enum class SettingsKeyMode {
    CreateWhenMissing,  // a missing entry is made, with the model's defaults
    FindOnly,           // an existing entry is taken; nothing is created, reset or removed
};

class CBaseInfo {
public:
    // Stores the identity and completes it. Printer, driver and port name and model ID must be
    // given; profile and resource library may be null or empty and are then located. Returns the
    // new enable state, or -1 (missing names, or the driver helper cannot be bound). *pbKeyCreated
    // (may be null) is set to 1 when the printer's settings key was created here with its
    // defaults. The key is kept whenever the entry exists, also when the model's defaults could
    // not be written into a new one. A reader that must leave the user's settings alone asks
    // for SettingsKeyMode::FindOnly.
    int SetPrinterInformation(const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                              const wchar_t* pszPortName, const wchar_t* pszModelId,
                              const wchar_t* pszProfileName, const wchar_t* pszResDllName, int* pbKeyCreated,
                              SettingsKeyMode eKeyMode = SettingsKeyMode::CreateWhenMissing);
    int IsEnablePrnInfo() const { return m_nEnable; }

    const std::wstring& PrinterName() const { return m_strPrinterName; }
    const std::wstring& DriverName() const { return m_strDriverName; }
    const std::wstring& PortName() const { return m_strPortName; }
    const std::wstring& ModelId() const { return m_strModelId; }
    const std::wstring& ProfileName() const { return m_strProfileName; }
    const std::wstring& ResDllName() const { return m_strResDllName; }
    const std::wstring& BmpResName() const { return m_strBmpResName; }
    const std::wstring& CurrentUserKey() const { return m_strCurrentUserKey; }
    const std::wstring& InstallPath() const { return m_strInstallPath; }
    const std::wstring& HlxDriverKey() const { return m_strHlxDriverKey; }
    const std::wstring& UtilityDllName() const { return m_strUtilityDllName; }

private:
    std::wstring m_strPrinterName;
    std::wstring m_strDriverName;
    std::wstring m_strPortName;
    std::wstring m_strModelId;
    std::wstring m_strProfileName;
    std::wstring m_strResDllName;
    std::wstring m_strBmpResName;
    std::wstring m_strCurrentUserKey;
    std::wstring m_strInstallPath;
    std::wstring m_strHlxDriverKey;
    std::wstring m_strUtilityDllName;
    int m_nEnable = PRNINFO_NONE;
};

}  // namespace pm

// The registry key below HKEY_CURRENT_USER through which tests control a stand-in and read what
// it recorded (the stand-ins link nothing of the package, so this is plain Win32). Opened (and
// created) for each use; every failure reads as the default and writes nothing.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace standin {

class CControlKey {
public:
    explicit CControlKey(const wchar_t* pszPath) {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, pszPath, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                              &m_hKey, nullptr) != ERROR_SUCCESS) {
            m_hKey = nullptr;
        }
    }
    ~CControlKey() {
        if (m_hKey != nullptr) ::RegCloseKey(m_hKey);
    }
    CControlKey(const CControlKey&) = delete;
    CControlKey& operator=(const CControlKey&) = delete;

    bool TryReadDword(const wchar_t* pszName, DWORD& dwValue) const {
        DWORD dwType = 0, dwData = 0, cbData = sizeof(dwData);
        if (m_hKey == nullptr ||
            ::RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwData), &cbData) !=
                ERROR_SUCCESS ||
            dwType != REG_DWORD || cbData != sizeof(dwData)) {
            return false;
        }
        dwValue = dwData;
        return true;
    }
    DWORD ReadDword(const wchar_t* pszName, DWORD dwDefault) const {
        DWORD dwValue = dwDefault;
        return TryReadDword(pszName, dwValue) ? dwValue : dwDefault;
    }
    std::wstring ReadString(const wchar_t* pszName) const {
        DWORD dwType = 0, cb = 0;
        if (m_hKey == nullptr || ::RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS ||
            dwType != REG_SZ) {
            return {};
        }
        std::vector<wchar_t> buf(cb / sizeof(wchar_t) + 1, L'\0');
        if (::RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buf.data()), &cb) !=
            ERROR_SUCCESS) {
            return {};
        }
        return buf.data();
    }
    void WriteDword(const wchar_t* pszName, DWORD dwValue) {
        if (m_hKey == nullptr) return;
        ::RegSetValueExW(m_hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    }
    void WriteString(const wchar_t* pszName, const std::wstring& strValue) {
        if (m_hKey == nullptr) return;
        ::RegSetValueExW(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                         static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t)));
    }
    void DeleteValue(const wchar_t* pszName) {
        if (m_hKey != nullptr) ::RegDeleteValueW(m_hKey, pszName);
    }
    // Appends strLine and a line end to the text value pszName.
    void AppendLine(const wchar_t* pszName, const std::wstring& strLine) {
        WriteString(pszName, ReadString(pszName) + strLine + L"\n");
    }

private:
    HKEY m_hKey = nullptr;
};

}  // namespace standin

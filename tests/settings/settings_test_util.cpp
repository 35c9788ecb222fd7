#include "tests/settings/settings_test_util.h"

#include <algorithm>

namespace settingstest {

CPrivateUserHive::CPrivateUserHive() : m_strPath(std::wstring(kTestsKey) + L"\\Hive" + ProcessTag()) {
    // Process ids are reused, so a hive left by an earlier run that ended early may bear this
    // name; it is cleared to start empty.
    DeleteTree(HKEY_CURRENT_USER, m_strPath);
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          m_hKey.Receive(), nullptr) != ERROR_SUCCESS) {
        m_hKey.Release();
        return;
    }
    m_bActive = ::RegOverridePredefKey(HKEY_CURRENT_USER, m_hKey.Get()) == ERROR_SUCCESS;
}

CPrivateUserHive::~CPrivateUserHive() {
    // The mapping is undone first because m_strPath is relative to the real HKEY_CURRENT_USER;
    // while mapped, the deletions below would search inside the private key and leave it behind.
    if (m_bActive) ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    m_hKey.Close();
    DeleteTree(HKEY_CURRENT_USER, m_strPath);
    DeleteIfEmpty(HKEY_CURRENT_USER, kTestsKey);
}

bool SetRaw(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD dwType, const void* pData,
            DWORD cbData) {
    pm::CScopedRegKey key;
    if (::RegCreateKeyExW(hRoot, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) !=
        ERROR_SUCCESS) {
        key.Release();
        return false;
    }
    return ::RegSetValueExW(key.Get(), pszName, 0, dwType, static_cast<const BYTE*>(pData), cbData) == ERROR_SUCCESS;
}

bool SetRawString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, const std::wstring& strText) {
    // The byte count includes the terminating null: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    return SetRaw(hRoot, strKey, pszName, REG_SZ, strText.c_str(),
                  static_cast<DWORD>((strText.size() + 1) * sizeof(wchar_t)));
}

bool SetRawDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD dwValue) {
    return SetRaw(hRoot, strKey, pszName, REG_DWORD, &dwValue, sizeof(dwValue));
}

// True also when the key was there already; missing parents are made too.
bool MakeKey(HKEY hRoot, const std::wstring& strKey) {
    pm::CScopedRegKey key;
    if (::RegCreateKeyExW(hRoot, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) !=
        ERROR_SUCCESS) {
        key.Release();
        return false;
    }
    return true;
}

bool KeyExists(HKEY hRoot, const std::wstring& strKey) {
    pm::CScopedRegKey key;
    if (::RegOpenKeyExW(hRoot, strKey.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
        key.Release();
        return false;
    }
    return true;
}

bool RawDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue) {
    DWORD dwType = 0, cb = sizeof(dwValue);
    // Any type is accepted by the call so that the checks after it decide: a value over four bytes
    // fails for lack of room, a shorter one by cb. dwValue may have been overwritten even when the
    // answer is false.
    return ::RegGetValueW(hRoot, strKey.c_str(), pszName, RRF_RT_ANY, &dwType, &dwValue, &cb) == ERROR_SUCCESS &&
           dwType == REG_DWORD && cb == sizeof(DWORD);
}

bool RawString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, std::wstring& strText) {
    strText.clear();
    DWORD dwType = 0, cb = 0;
    if (::RegGetValueW(hRoot, strKey.c_str(), pszName, RRF_RT_ANY, &dwType, nullptr, &cb) != ERROR_SUCCESS ||
        dwType != REG_SZ) {
        return false;
    }
    // cb is in bytes; the extra element covers an odd size and guarantees a final null. 8 bytes
    // give 5 characters, 7 bytes give 4.
    std::vector<wchar_t> buf(cb / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(hRoot, strKey.c_str(), pszName, RRF_RT_ANY, &dwType, buf.data(), &cb) != ERROR_SUCCESS) {
        return false;
    }
    strText = buf.data();
    return true;
}

std::vector<std::wstring> Subkeys(HKEY hRoot, const std::wstring& strKey) {
    std::vector<std::wstring> vecNames;
    pm::CScopedRegKey key;
    if (::RegOpenKeyExW(hRoot, strKey.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
        key.Release();
        return vecNames;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t szName[260] = {};
        // Reset on each turn, because the call replaces it with the length of the name found.
        DWORD cch = 260;
        if (::RegEnumKeyExW(key.Get(), i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        vecNames.emplace_back(szName, cch);
    }
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

void DeleteTree(HKEY hRoot, const std::wstring& strKey) { ::RegDeleteTreeW(hRoot, strKey.c_str()); }

void DeleteIfEmpty(HKEY hRoot, const std::wstring& strKey) {
    // Values do not keep the key: one with values but no subkeys is deleted.
    if (Subkeys(hRoot, strKey).empty()) ::RegDeleteKeyW(hRoot, strKey.c_str());
}

bool MakeDanglingLink(HKEY hRoot, const std::wstring& strParent, const std::wstring& strName) {
    pm::CScopedRegKey link;
    if (::RegCreateKeyExW(hRoot, (strParent + L"\\" + strName).c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                          KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, link.Receive(), nullptr) != ERROR_SUCCESS) {
        link.Release();
        return false;
    }
    const std::wstring strTarget = L"\\REGISTRY\\Machine\\Software\\PMSettingsTestsNowhere" + ProcessTag();
    // A link target is stored without a terminating null, unlike the text SetRawString writes.
    return ::RegSetValueExW(link.Get(), L"SymbolicLinkValue", 0, REG_LINK,
                            reinterpret_cast<const BYTE*>(strTarget.data()),
                            static_cast<DWORD>(strTarget.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RemoveLink(HKEY hRoot, const std::wstring& strParent, const std::wstring& strName) {
    pm::CScopedRegKey link;
    // REG_OPTION_OPEN_LINK opens the link itself; without it the call would follow the link to its
    // absent target and fail.
    if (::RegOpenKeyExW(hRoot, (strParent + L"\\" + strName).c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS,
                        link.Receive()) != ERROR_SUCCESS) {
        link.Release();
        return false;
    }
    return ::RegDeleteKeyW(link.Get(), L"") == ERROR_SUCCESS;
}

std::wstring ProcessTag() { return std::to_wstring(::GetCurrentProcessId()); }

}  // namespace settingstest

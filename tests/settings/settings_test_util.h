// Helpers of the settings tests: a private HKEY_CURRENT_USER, raw registry access that does not
// go through the code under test.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shared/win_util.h"

namespace settingstest {

// Maps HKEY_CURRENT_USER of this process to a private, empty key for the object's life, so that
// a test owns the target lists without meeting the entries of programs running beside it.
// Spooler printers and drivers are made before it is entered.
class CPrivateUserHive {
public:
    CPrivateUserHive();
    ~CPrivateUserHive();
    CPrivateUserHive(const CPrivateUserHive&) = delete;
    CPrivateUserHive& operator=(const CPrivateUserHive&) = delete;
    bool IsActive() const { return m_bActive; }

private:
    std::wstring m_strPath;
    pm::CScopedRegKey m_hKey;
    bool m_bActive = false;
};

bool SetRaw(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD dwType, const void* pData,
            DWORD cbData);
bool SetRawString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, const std::wstring& strText);
bool SetRawDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD dwValue);
bool MakeKey(HKEY hRoot, const std::wstring& strKey);
bool KeyExists(HKEY hRoot, const std::wstring& strKey);
// A DWORD value as stored; false when absent or not a four-byte REG_DWORD.
bool RawDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue);
// A REG_SZ as stored (up to its null); false when absent or of another type.
bool RawString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, std::wstring& strText);
// Sorted names of the subkeys.
std::vector<std::wstring> Subkeys(HKEY hRoot, const std::wstring& strKey);
void DeleteTree(HKEY hRoot, const std::wstring& strKey);
// Deletes a key only when it has no subkeys left (the parents that tests make for their keys).
void DeleteIfEmpty(HKEY hRoot, const std::wstring& strKey);
// The parent of every key the tests make, in both roots.
inline constexpr wchar_t kTestsKey[] = L"Software\\PMSettingsTests";

// A registry link below strParent that points nowhere: it can be enumerated but neither opened
// nor deleted by the usual calls. RemoveLink deletes the link itself.
bool MakeDanglingLink(HKEY hRoot, const std::wstring& strParent, const std::wstring& strName);
bool RemoveLink(HKEY hRoot, const std::wstring& strParent, const std::wstring& strName);

// Text that makes names unique to this process.
std::wstring ProcessTag();

}  // namespace settingstest

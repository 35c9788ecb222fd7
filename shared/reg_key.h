// The registry access layer: a key object whose typed reads fall back to the caller's default.
//
// A RegKey that is closed, or whose last Open failed, is safe to use: every read then answers
// its default and every write answers false. A value of the wrong type or size reads as the
// default too, so that a value written by someone else can never be taken for a valid one.
//
// RedirectedRegKey is the same for machine-wide driver data: while the driver helper binding
// (shared/driver_helper.h) is active its operations go to the helper library, otherwise to the
// registry.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shared/win_util.h"

namespace pm {

// The DWORD that ReadDwordOrNone answers for an absent value.
constexpr DWORD REGKEY_NONE = 0xFFFFFFFF;

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens (bCreate false) or creates-or-opens (bCreate true, REG_OPTION_NON_VOLATILE) the key
    // strPath below hRoot, closing what was open before. An access of 0 means KEY_ALL_ACCESS when
    // creating and KEY_READ when opening. *pbCreated (may be null) is set to true only when the
    // key did not exist before. Returns the open flag; the error is left in GetLastError.
    bool Open(HKEY hRoot, const std::wstring& strPath, bool bCreate = false, REGSAM samDesired = 0,
              bool* pbCreated = nullptr);
    bool IsOpen() const { return m_bOpen; }
    // True when the key held open has been deleted since (by anyone): every operation on it then
    // fails, and a key made again at the same path is another key. False when closed.
    bool IsDeleted() const;
    HKEY Handle() const { return m_hKey.Get(); }
    // The access mask of the last Open (children are opened with the same rights).
    REGSAM Access() const { return m_samDesired; }

    // A REG_DWORD of exactly four bytes, or dwDefault.
    DWORD ReadDword(const wchar_t* pszName, DWORD dwDefault) const;
    // A REG_DWORD of exactly four bytes, or REGKEY_NONE.
    DWORD ReadDwordOrNone(const wchar_t* pszName) const;
    // True with the value when a REG_DWORD of exactly four bytes is there.
    bool TryReadDword(const wchar_t* pszName, DWORD& dwValue) const;
    // The same, telling why not: ERROR_SUCCESS with the value, else the registry's error
    // (ERROR_FILE_NOT_FOUND for no value, ERROR_KEY_DELETED for a key deleted meanwhile) or
    // ERROR_INVALID_DATA for a value of another type or size; dwValue is left alone then.
    LONG QueryDword(const wchar_t* pszName, DWORD& dwValue) const;
    bool WriteDword(const wchar_t* pszName, DWORD dwValue);

    // A REG_SZ or REG_EXPAND_SZ (not expanded) up to its first null, or strDefault. With a size
    // hint in bytes the value must fit in cbSizeHint bytes, else it reads as the default; with 0
    // the whole value is read whatever its size.
    std::wstring ReadString(const wchar_t* pszName, const std::wstring& strDefault = std::wstring(),
                            DWORD cbSizeHint = 0) const;
    // The same, telling whether the value was read (false leaves strValue empty).
    bool TryReadString(const wchar_t* pszName, std::wstring& strValue, DWORD cbSizeHint = 0) const;
    // REG_SZ stored with its terminating null (2 x characters + 2 bytes).
    bool WriteString(const wchar_t* pszName, const std::wstring& strText);

    // True when a value of that name exists, of any type.
    bool HasValue(const wchar_t* pszName) const;
    // Size of the value in bytes; 0 when absent.
    DWORD ValueSize(const wchar_t* pszName) const;
    // The whole REG_BINARY value; empty when absent, empty or of another type.
    std::vector<BYTE> ReadBinary(const wchar_t* pszName) const;
    bool WriteBinary(const wchar_t* pszName, const void* pData, DWORD cbData);

    // Name of the subkey or value at an index; empty when there is none.
    std::wstring EnumSubkey(DWORD dwIndex) const;
    std::wstring EnumValue(DWORD dwIndex) const;

    bool DeleteValue(const wchar_t* pszName);
    // Deletes the subkey strSubkey with everything below it, depth first, opening each level
    // with this key's access mask. Stops with false at the first key that cannot be opened or
    // deleted (nothing is retried). An empty name is refused.
    bool DeleteSubtree(const std::wstring& strSubkey);

    void Close();

private:
    CScopedRegKey m_hKey;
    bool m_bOpen = false;
    REGSAM m_samDesired = 0;
};

// A handle handed out by the driver helper, tagged with the binding that gave it: it is only
// used, and closed, through that same binding.
struct HelperKeyHandle {
    HKEY hKey = nullptr;
    unsigned int nBinding = 0;
};
struct HelperKeyTraits {
    using Handle = HelperKeyHandle;
    static Handle Invalid() { return {}; }
    static bool IsValid(const Handle& h) { return h.hKey != nullptr; }
    static void Close(const Handle& h);
};
using CScopedHelperKey = CScopedHandle<HelperKeyTraits>;

class RedirectedRegKey {
public:
    RedirectedRegKey() = default;
    ~RedirectedRegKey() { Close(); }
    RedirectedRegKey(const RedirectedRegKey&) = delete;
    RedirectedRegKey& operator=(const RedirectedRegKey&) = delete;

    // As RegKey::Open; while the driver helper is bound the open or create goes to the helper.
    bool Open(HKEY hRoot, const std::wstring& strPath, bool bCreate = false, REGSAM samDesired = 0,
              bool* pbCreated = nullptr);
    bool IsOpen() const { return m_bOpen; }
    // True when the key was opened through the driver helper.
    bool IsRedirected() const { return m_hHelperKey.IsValid(); }
    REGSAM Access() const { return m_samDesired; }

    // As RegKey. A key opened through a helper binding that has since been released reads as
    // closed: its handle died with the library.
    DWORD ReadDword(const wchar_t* pszName, DWORD dwDefault) const;
    std::wstring ReadString(const wchar_t* pszName, const std::wstring& strDefault = std::wstring(),
                            DWORD cbSizeHint = 0) const;

    void Close();

private:
    CScopedRegKey m_hKey;
    CScopedHelperKey m_hHelperKey;
    bool m_bOpen = false;
    REGSAM m_samDesired = 0;
};

}  // namespace pm

/*
 * Wraps registry keys so that reads check type and size and failures come back as defaults, empty
 * results or false. RegKey works on the registry directly; RedirectedRegKey first offers the open
 * to the driver helper and falls back to a direct open, and its reads then use whichever handle it
 * holds. Both need a successful Open before anything else, and a new Open closes the former key
 * first. The QueryDword and QueryString templates hold the reading rules once, with the actual
 * query passed in as a function. A failed Open sets the last error.
 */
#include "shared/reg_key.h"

#include <cwchar>

#include "shared/driver_helper.h"

namespace pm {

namespace {

// Size hints above this are not used for a buffer as they stand: the size is asked first and
// compared with the hint, so that a careless hint cannot make a huge allocation.
constexpr DWORD kMaxBufferHint = 1024 * 1024;
// A value may change size between the size query and the read; the read is retried this often.
constexpr int kSizeRetries = 4;
// Registry key names are at most 255 characters, value names at most 16383.
constexpr DWORD kMaxKeyNameChars = 256;
// This limit and the one above count the terminating null: 255 + 1 and 16383 + 1.
constexpr DWORD kMaxValueNameChars = 16384;
// Nesting limit of DeleteSubtree (the registry allows 512 levels).
constexpr int kMaxTreeDepth = 512;

// REG_EXPAND_SZ text is returned as stored, with its environment variables not expanded.
// REG_MULTI_SZ is refused.
bool IsStringType(DWORD dwType) { return dwType == REG_SZ || dwType == REG_EXPAND_SZ; }

// Query(name, type, data, size) has the meaning of RegQueryValueExW without its reserved argument.
template <class Query>
bool QueryDword(Query query, const wchar_t* pszName, DWORD& dwValue) {
    DWORD dwType = 0, dwData = 0, cb = sizeof(dwData);
    if (query(pszName, &dwType, reinterpret_cast<BYTE*>(&dwData), &cb) != ERROR_SUCCESS) return false;
    // A value longer than four bytes already fails in the query; this catches a shorter one and
    // any other type. dwValue changes only on success, so callers can keep a default in it.
    if (dwType != REG_DWORD || cb != sizeof(DWORD)) return false;
    dwValue = dwData;
    return true;
}

// Reads in one of two ways. A hint from 1 byte to 1 MiB is the buffer size for a single query;
// with no hint, or a larger one, the size is asked first. In both ways a nonzero hint is also the
// upper limit for the value, and strValue is empty after a failure.
template <class Query>
bool QueryString(Query query, const wchar_t* pszName, DWORD cbSizeHint, std::wstring& strValue) {
    strValue.clear();
    std::vector<wchar_t> buf;
    DWORD dwType = 0, cb = 0;
    if (cbSizeHint != 0 && cbSizeHint <= kMaxBufferHint) {
        // A zeroed buffer of hint + 2 bytes: a value that fills the hint still ends in a null.
        buf.assign((static_cast<size_t>(cbSizeHint) + 2 + 1) / sizeof(wchar_t), L'\0');
        // The query is told the hint, not the real buffer size, so the extra zeros stay untouched:
        // a hint of 10 gives 6 characters (12 bytes), of which 10 bytes may be filled.
        cb = cbSizeHint;
        // A value larger than the hint fails here and is not retried.
        if (query(pszName, &dwType, reinterpret_cast<BYTE*>(buf.data()), &cb) != ERROR_SUCCESS) return false;
    } else {
        bool bRead = false;
        for (int nTry = 0; nTry < kSizeRetries && !bRead; ++nTry) {
            cb = 0;
            // The size query also returns the type, so a value that is no string is refused before
            // a buffer is made for it.
            if (query(pszName, &dwType, nullptr, &cb) != ERROR_SUCCESS || !IsStringType(dwType)) return false;
            if (cbSizeHint != 0 && cb > cbSizeHint) return false;
            // Room for a possible odd byte and a null: 7 bytes give 3 + 2 = 5 characters, which is
            // 10 bytes.
            buf.assign(static_cast<size_t>(cb) / sizeof(wchar_t) + 2, L'\0');
            LONG lResult = query(pszName, &dwType, reinterpret_cast<BYTE*>(buf.data()), &cb);
            if (lResult == ERROR_SUCCESS) {
                // The loop goes round again only for ERROR_MORE_DATA, when the value grew after
                // its size was asked.
                bRead = true;
            } else if (lResult != ERROR_MORE_DATA) {
                return false;
            }
        }
        if (!bRead) return false;
    }
    // The hinted way has not looked at the type yet, and in the other way the value may have been
    // replaced between the two queries.
    if (!IsStringType(dwType)) return false;
    // The text ends at its first null, or with the data when it was stored without one.
    const size_t nChars = static_cast<size_t>(cb) / sizeof(wchar_t);
    // An odd last byte is dropped: 5 bytes count as 2 characters. The bound also keeps wcsnlen
    // within the data that was read.
    strValue.assign(buf.data(), wcsnlen(buf.data(), nChars));
    return true;
}

// The open or create of RegKey and of RedirectedRegKey without a helper.
bool OpenDirect(HKEY hRoot, const std::wstring& strPath, bool bCreate, REGSAM samDesired, bool* pbCreated,
                CScopedRegKey& key) {
    LONG lResult = ERROR_SUCCESS;
    if (bCreate) {
        DWORD dwDisposition = 0;
        lResult = ::RegCreateKeyExW(hRoot, strPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, samDesired, nullptr,
                                    key.Receive(), &dwDisposition);
        // *pbCreated is written only on success; both Open methods set it to false beforehand.
        if (lResult == ERROR_SUCCESS && pbCreated != nullptr) *pbCreated = dwDisposition == REG_CREATED_NEW_KEY;
    } else {
        lResult = ::RegOpenKeyExW(hRoot, strPath.c_str(), 0, samDesired, key.Receive());
    }
    // Registry functions return their error and do not promise to set the last error, so it is
    // copied there for callers that use GetLastError.
    if (lResult != ERROR_SUCCESS) {
        key.Release();  // a failed call leaves no handle to close
        ::SetLastError(static_cast<DWORD>(lResult));
        return false;
    }
    return true;
}

// A path with a null inside would be cut at it and name another key.
bool IsUsablePath(HKEY hRoot, const std::wstring& strPath) {
    if (hRoot == nullptr) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (strPath.find(L'\0') != std::wstring::npos) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Any nonzero request is taken as it is. A caller that passes KEY_WOW64_64KEY or KEY_WOW64_32KEY
// must therefore add the access rights itself, as no default is merged in.
REGSAM DefaultAccess(REGSAM samDesired, bool bCreate) {
    if (samDesired != 0) return samDesired;
    return bCreate ? KEY_ALL_ACCESS : KEY_READ;
}

// Works depth first, because RegDeleteKeyExW refuses a key that still has subkeys. A failure stops
// the whole deletion, and subkeys removed before it stay removed.
bool DeleteTree(HKEY hParent, const std::wstring& strName, REGSAM samDesired, int nDepth) {
    if (nDepth > kMaxTreeDepth) return false;
    {
        // The inner block closes the key before it is deleted; a deleted key lives on until its
        // last handle is closed.
        CScopedRegKey key;
        if (::RegOpenKeyExW(hParent, strName.c_str(), 0, samDesired, key.Receive()) != ERROR_SUCCESS) {
            key.Release();
            return false;
        }
        for (;;) {
            wchar_t szChild[kMaxKeyNameChars + 1] = {};
            // The length goes in with room for the null and comes back without it, so it must be
            // set again for each child.
            DWORD cch = kMaxKeyNameChars + 1;
            LONG lResult = ::RegEnumKeyExW(key.Get(), 0, szChild, &cch, nullptr, nullptr, nullptr, nullptr);
            if (lResult == ERROR_NO_MORE_ITEMS) break;
            // Always index 0: a child that cannot go would be found again, so stop at it.
            if (lResult != ERROR_SUCCESS || cch == 0) return false;
            if (!DeleteTree(key.Get(), std::wstring(szChild, cch), samDesired, nDepth + 1)) return false;
        }
    }
    // The registry view must be the one the key was opened in, or on 64-bit Windows the key of
    // that name in the other view could be meant.
    return ::RegDeleteKeyExW(hParent, strName.c_str(), samDesired & (KEY_WOW64_32KEY | KEY_WOW64_64KEY), 0) ==
           ERROR_SUCCESS;
}

}  // namespace

// --- RegKey -------------------------------------------------------------------------------------

bool RegKey::Open(HKEY hRoot, const std::wstring& strPath, bool bCreate, REGSAM samDesired, bool* pbCreated) {
    // Closing first means that a failed Open leaves the object closed and not on its former key.
    Close();
    if (pbCreated != nullptr) *pbCreated = false;
    // Kept after the open because DeleteSubtree opens the subkeys with the same rights and
    // registry view.
    m_samDesired = DefaultAccess(samDesired, bCreate);
    if (!IsUsablePath(hRoot, strPath)) return false;
    m_bOpen = OpenDirect(hRoot, strPath, bCreate, m_samDesired, pbCreated, m_hKey);
    return m_bOpen;
}

void RegKey::Close() {
    m_hKey.Close();
    m_bOpen = false;
}

// Asks through the open handle, which reports ERROR_KEY_DELETED once the key is gone. Any other
// error, or a closed object, gives false.
bool RegKey::IsDeleted() const {
    if (!m_bOpen) return false;
    return ::RegQueryInfoKeyW(m_hKey.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr) == ERROR_KEY_DELETED;
}

// Tells the reasons apart: ERROR_INVALID_HANDLE when no key is open, ERROR_INVALID_DATA for a
// wrong type or a short value, else the registry's own error, such as ERROR_MORE_DATA for a value
// longer than four bytes.
LONG RegKey::QueryDword(const wchar_t* pszName, DWORD& dwValue) const {
    if (!m_bOpen) return ERROR_INVALID_HANDLE;
    DWORD dwType = 0, dwData = 0, cb = sizeof(dwData);
    const LONG lResult = ::RegQueryValueExW(m_hKey.Get(), pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwData), &cb);
    if (lResult != ERROR_SUCCESS) return lResult;
    if (dwType != REG_DWORD || cb != sizeof(DWORD)) return ERROR_INVALID_DATA;
    dwValue = dwData;
    return ERROR_SUCCESS;
}

bool RegKey::TryReadDword(const wchar_t* pszName, DWORD& dwValue) const {
    return QueryDword(pszName, dwValue) == ERROR_SUCCESS;
}

DWORD RegKey::ReadDword(const wchar_t* pszName, DWORD dwDefault) const {
    DWORD dwValue = 0;
    return TryReadDword(pszName, dwValue) ? dwValue : dwDefault;
}

// A stored value equal to REGKEY_NONE cannot be told from a missing one; TryReadDword can tell
// them apart.
DWORD RegKey::ReadDwordOrNone(const wchar_t* pszName) const { return ReadDword(pszName, REGKEY_NONE); }

// Fails on a key opened without create and without explicit rights, since that gives KEY_READ; the
// same holds for the other writes.
bool RegKey::WriteDword(const wchar_t* pszName, DWORD dwValue) {
    if (!m_bOpen) return false;
    return ::RegSetValueExW(m_hKey.Get(), pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                            sizeof(dwValue)) == ERROR_SUCCESS;
}

// strValue is emptied even when no key is open, so a former text never survives a failed read.
bool RegKey::TryReadString(const wchar_t* pszName, std::wstring& strValue, DWORD cbSizeHint) const {
    strValue.clear();
    if (!m_bOpen) return false;
    HKEY hKey = m_hKey.Get();
    return QueryString(
        [hKey](const wchar_t* pszValue, DWORD* pdwType, BYTE* pData, DWORD* pcb) {
            return ::RegQueryValueExW(hKey, pszValue, nullptr, pdwType, pData, pcb);
        },
        pszName, cbSizeHint, strValue);
}

std::wstring RegKey::ReadString(const wchar_t* pszName, const std::wstring& strDefault, DWORD cbSizeHint) const {
    std::wstring strValue;
    return TryReadString(pszName, strValue, cbSizeHint) ? strValue : strDefault;
}

// The terminating null is stored too: "AB" takes 6 bytes. A null inside the text is written as
// well, but reading it back stops there.
bool RegKey::WriteString(const wchar_t* pszName, const std::wstring& strText) {
    if (!m_bOpen) return false;
    // The registry keeps values below 4 GB; a longer text cannot be stored.
    const size_t cb = (strText.size() + 1) * sizeof(wchar_t);
    // This bound also keeps the cast to DWORD below exact.
    if (cb > 0x7FFFFFFF) return false;
    return ::RegSetValueExW(m_hKey.Get(), pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strText.c_str()),
                            static_cast<DWORD>(cb)) == ERROR_SUCCESS;
}

// Passing no data buffer makes the query succeed for a value of any type or size, an empty one
// included.
bool RegKey::HasValue(const wchar_t* pszName) const {
    if (!m_bOpen) return false;
    DWORD cb = 0;
    return ::RegQueryValueExW(m_hKey.Get(), pszName, nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS;
}

// The size is in bytes and includes the null of a string stored with one. 0 can also mean an empty
// value; HasValue makes the difference.
DWORD RegKey::ValueSize(const wchar_t* pszName) const {
    if (!m_bOpen) return 0;
    DWORD cb = 0;
    if (::RegQueryValueExW(m_hKey.Get(), pszName, nullptr, nullptr, nullptr, &cb) != ERROR_SUCCESS) return 0;
    return cb;
}

// An empty result stands for a missing value, another type, an empty value or a failed read alike.
// The read is repeated when the value grows after its size was asked.
std::vector<BYTE> RegKey::ReadBinary(const wchar_t* pszName) const {
    std::vector<BYTE> data;
    if (!m_bOpen) return data;
    for (int nTry = 0; nTry < kSizeRetries; ++nTry) {
        DWORD dwType = 0, cb = 0;
        if (::RegQueryValueExW(m_hKey.Get(), pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS ||
            dwType != REG_BINARY || cb == 0) {
            return {};
        }
        data.assign(cb, 0);
        LONG lResult = ::RegQueryValueExW(m_hKey.Get(), pszName, nullptr, &dwType, data.data(), &cb);
        if (lResult == ERROR_SUCCESS) {
            if (dwType != REG_BINARY) return {};
            // The value may have shrunk since the size query; cb now holds the bytes really read.
            data.resize(cb);
            return data;
        }
        if (lResult != ERROR_MORE_DATA) return {};
    }
    return {};
}

bool RegKey::WriteBinary(const wchar_t* pszName, const void* pData, DWORD cbData) {
    // Null data is accepted with a length of 0, which stores an empty value that HasValue still
    // finds.
    if (!m_bOpen || (pData == nullptr && cbData != 0)) return false;
    return ::RegSetValueExW(m_hKey.Get(), pszName, 0, REG_BINARY, static_cast<const BYTE*>(pData), cbData) ==
           ERROR_SUCCESS;
}

// An empty string means the end of the list or an error. Deleting subkeys during an enumeration
// shifts the indexes, so such a loop must not simply count up.
std::wstring RegKey::EnumSubkey(DWORD dwIndex) const {
    if (!m_bOpen) return {};
    wchar_t szName[kMaxKeyNameChars + 1] = {};
    DWORD cch = kMaxKeyNameChars + 1;
    if (::RegEnumKeyExW(m_hKey.Get(), dwIndex, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return {};
    }
    return std::wstring(szName, cch);
}

// The key's default value has an empty name, so an empty result alone does not prove the end of
// the list.
std::wstring RegKey::EnumValue(DWORD dwIndex) const {
    if (!m_bOpen) return {};
    // About 32 KB, kept on the heap and not on the stack.
    std::vector<wchar_t> name(kMaxValueNameChars + 1, L'\0');
    DWORD cch = kMaxValueNameChars + 1;
    if (::RegEnumValueW(m_hKey.Get(), dwIndex, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        return {};
    }
    return std::wstring(name.data(), cch);
}

bool RegKey::DeleteValue(const wchar_t* pszName) {
    if (!m_bOpen) return false;
    return ::RegDeleteValueW(m_hKey.Get(), pszName) == ERROR_SUCCESS;
}

bool RegKey::DeleteSubtree(const std::wstring& strSubkey) {
    // An empty name would open this key itself and empty it.
    if (!m_bOpen || strSubkey.empty() || strSubkey.find(L'\0') != std::wstring::npos) return false;
    // Depth 0 is the named subkey, and this key itself stays. The stored access is reused, so it
    // must allow enumerating subkeys.
    return DeleteTree(m_hKey.Get(), strSubkey, m_samDesired, 0);
}

// --- RedirectedRegKey ---------------------------------------------------------------------------

void HelperKeyTraits::Close(const Handle& h) { HelperCloseKeyOf(h); }

bool RedirectedRegKey::Open(HKEY hRoot, const std::wstring& strPath, bool bCreate, REGSAM samDesired,
                            bool* pbCreated) {
    Close();
    if (pbCreated != nullptr) *pbCreated = false;
    m_samDesired = DefaultAccess(samDesired, bCreate);
    if (!IsUsablePath(hRoot, strPath)) return false;

    HelperKeyHandle key;
    DWORD dwDisposition = 0;
    LONG lResult = ERROR_SUCCESS;
    // False means the helper did not take the call, and only then is the key opened directly. When
    // it did, lResult holds the outcome, and an error there is final.
    if (!HelperOpenOrCreate(hRoot, strPath, bCreate, m_samDesired, key, &dwDisposition, lResult)) {
        m_bOpen = OpenDirect(hRoot, strPath, bCreate, m_samDesired, pbCreated, m_hKey);
        return m_bOpen;
    }
    // Success without a handle is treated as a failure and reported as ERROR_INVALID_HANDLE.
    if (lResult != ERROR_SUCCESS || key.hKey == nullptr) {
        ::SetLastError(lResult != ERROR_SUCCESS ? static_cast<DWORD>(lResult) : ERROR_INVALID_HANDLE);
        return false;
    }
    if (bCreate && pbCreated != nullptr) *pbCreated = dwDisposition == REG_CREATED_NEW_KEY;
    // Open fills either this handle or m_hKey, never both, and the read methods choose their query
    // by testing this one.
    m_hHelperKey.Reset(key);
    m_bOpen = true;
    return true;
}

void RedirectedRegKey::Close() {
    m_hKey.Close();
    m_hHelperKey.Close();
    m_bOpen = false;
}

// The default is also returned for a value of another type or size, not just for a missing one.
DWORD RedirectedRegKey::ReadDword(const wchar_t* pszName, DWORD dwDefault) const {
    if (!m_bOpen) return dwDefault;
    DWORD dwValue = 0;
    bool bRead = false;
    if (m_hHelperKey.IsValid()) {
        HelperKeyHandle key = m_hHelperKey.Get();
        bRead = QueryDword(
            [key](const wchar_t* pszValue, DWORD* pdwType, BYTE* pData, DWORD* pcb) {
                return HelperQueryValueOf(key, pszValue, pdwType, pData, pcb);
            },
            pszName, dwValue);
    } else {
        HKEY hKey = m_hKey.Get();
        bRead = QueryDword(
            [hKey](const wchar_t* pszValue, DWORD* pdwType, BYTE* pData, DWORD* pcb) {
                return ::RegQueryValueExW(hKey, pszValue, nullptr, pdwType, pData, pcb);
            },
            pszName, dwValue);
    }
    return bRead ? dwValue : dwDefault;
}

std::wstring RedirectedRegKey::ReadString(const wchar_t* pszName, const std::wstring& strDefault,
                                          DWORD cbSizeHint) const {
    if (!m_bOpen) return strDefault;
    std::wstring strValue;
    bool bRead = false;
    if (m_hHelperKey.IsValid()) {
        HelperKeyHandle key = m_hHelperKey.Get();
        bRead = QueryString(
            [key](const wchar_t* pszValue, DWORD* pdwType, BYTE* pData, DWORD* pcb) {
                return HelperQueryValueOf(key, pszValue, pdwType, pData, pcb);
            },
            pszName, cbSizeHint, strValue);
    } else {
        HKEY hKey = m_hKey.Get();
        bRead = QueryString(
            [hKey](const wchar_t* pszValue, DWORD* pdwType, BYTE* pData, DWORD* pcb) {
                return ::RegQueryValueExW(hKey, pszValue, nullptr, pdwType, pData, pcb);
            },
            pszName, cbSizeHint, strValue);
    }
    // A stored empty string is a successful read and is returned as such; the default stands in
    // only when the read fails, which includes a value larger than the hint.
    return bRead ? strValue : strDefault;
}

}  // namespace pm

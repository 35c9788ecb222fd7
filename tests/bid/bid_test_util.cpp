#include "tests/bid/bid_test_util.h"

#include <winspool.h>

#include <algorithm>

#include "outside/sample/sample_install.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace bidtest {

std::wstring DriverProfileText() {
    // The help file is named indirectly: VifHelpFile in the language section holds PmBidHelpKey,
    // and that key in the last section gives PMBIDUSR.CHM. Renaming the key in one place only
    // breaks the chain.
    return std::wstring(L"[") + kModel + L"]\nINKCOLORNUM=4\n\n[Language]\nENU=09,01\n\n" +
           L"[ENU]\nResDll=VKS700RE.DLL\nVifHelpFile=PmBidHelpKey\n\n" +
           L"[User Mode Printer Driver Information]\nSADatI=" + kInstallInfoFile +
           L"\nPmBidHelpKey=PMBIDUSR.CHM\nPmBidOtherKey=PMBIDOTH.CHM\n";
}

// ---------------------------------------------------------------------------------------------

CPrivateDir::CPrivateDir(const std::wstring& strName) {
    wchar_t szTemp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    // The temporary path already ends in a backslash, so the name follows directly. The process ID
    // keeps test programs running at the same time in separate directories.
    m_strPath = std::wstring(szTemp) + strName + L" " + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(m_strPath.c_str(), nullptr);
}

CPrivateDir::~CPrivateDir() {
    WIN32_FIND_DATAW data = {};
    HANDLE hFind = ::FindFirstFileW((m_strPath + L"\\*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            // Only files directly in the directory are deleted. RemoveDirectoryW takes an empty
            // directory only, so a test that makes a subfolder has to remove it itself.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                ::DeleteFileW((m_strPath + L"\\" + data.cFileName).c_str());
            }
        } while (::FindNextFileW(hFind, &data));
        ::FindClose(hFind);
    }
    ::RemoveDirectoryW(m_strPath.c_str());
}

bool CPrivateDir::CopyFromBin(const std::wstring& strFile, const std::wstring& strAs) {
    // An empty strAs keeps the source name; an existing target is overwritten.
    const std::wstring strTarget = m_strPath + L"\\" + (strAs.empty() ? strFile : strAs);
    return ::CopyFileW((pmtest::BinDir() + L"\\" + strFile).c_str(), strTarget.c_str(), FALSE) != FALSE;
}

bool CPrivateDir::Remove(const std::wstring& strFile) {
    return ::DeleteFileW((m_strPath + L"\\" + strFile).c_str()) != FALSE;
}

// ---------------------------------------------------------------------------------------------

namespace {


// The constructor copies these files into the installed driver's directory and the destructor
// deletes them from there and from the spooler root. A file added here must also be written to the
// root by the constructor.
const wchar_t* const kDriverFiles[] = {kDataFile, kInstallInfoFile, kHelpFile};

}  // namespace

CBidDriver::CBidDriver() {
    sample::RemovePrinter(kPrinter);  // left over by an aborted run
    // The driver goes after the printer because the spooler refuses to delete a driver that a
    // printer still uses.
    sample::RemoveDriver(kDriver);
    const std::wstring strRoot = sample::SpoolerDriverRoot();
    // The files have to be in the spooler's driver root before the driver is added, because the
    // driver information names them without a path.
    if (!sample::WriteUtf16Text(strRoot + L"\\" + kDataFile, DriverProfileText()) ||
        !sample::WriteBytes(strRoot + L"\\" + kInstallInfoFile, "[Install]\r\n") ||
        !sample::WriteBytes(strRoot + L"\\" + kHelpFile, "help")) {
        m_dwError = ::GetLastError();
        return;
    }
    // The sample package's installer has no help file; this driver has one for the spooler to report.
    std::wstring strDependent = std::wstring(kInstallInfoFile) + L'\0' + L'\0';
    std::wstring strName = kDriver;
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = strName.data();
    info.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    info.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
    info.pDataFile = const_cast<wchar_t*>(kDataFile);
    info.pHelpFile = const_cast<wchar_t*>(kHelpFile);
    // A dependent file list is a run of null-terminated names closed by one more null. The nulls
    // are appended as characters, so the string keeps them inside its length.
    info.pDependentFiles = strDependent.data();
    if (!::AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES)) {
        m_dwError = ::GetLastError();
        return;
    }
    // Set as soon as the spooler has the driver, so that the destructor removes it even when a
    // later step fails.
    m_bDriver = true;
    m_strDriverDir = sample::InstalledDriverDir(kDriver);
    if (m_strDriverDir.empty()) return;
    for (const wchar_t* pszFile : kDriverFiles) {
        // APD_COPY_NEW_FILES can leave a newer file in place, so this copy overwrites whatever is
        // there and the tests start from the contents written above.
        if (!::CopyFileW((strRoot + L"\\" + pszFile).c_str(), (m_strDriverDir + L"\\" + pszFile).c_str(), FALSE)) {
            m_dwError = ::GetLastError();
            return;
        }
    }
    m_bPrinter = sample::InstallPrinter(kPrinter, kDriver, L"FILE:");
    if (!m_bPrinter) m_dwError = ::GetLastError();
}

CBidDriver::~CBidDriver() {
    // Printer before driver, the reverse of installation.
    if (m_bPrinter) sample::RemovePrinter(kPrinter);
    if (m_bDriver) sample::RemoveDriver(kDriver);
    const std::wstring strRoot = sample::SpoolerDriverRoot();
    // The root copies are deleted without looking at the flags, because the constructor may have
    // written some of them before it failed.
    for (const wchar_t* pszFile : kDriverFiles) {
        ::DeleteFileW((strRoot + L"\\" + pszFile).c_str());
        // With an empty directory the path would become "\" plus the file name, which is the root
        // of the current drive.
        if (!m_strDriverDir.empty()) ::DeleteFileW((m_strDriverDir + L"\\" + pszFile).c_str());
    }
}

bool CBidDriver::SetInstallInfo(const Values& values) {
    if (m_strDriverDir.empty()) return false;
    // Changes the installed copy only; the one in the spooler root keeps its initial text.
    return sample::WriteBytes(m_strDriverDir + L"\\" + kInstallInfoFile, pmtest::InstallInfoText(kDriver, values));
}

std::string Quoted(const std::wstring& strText) { return "\"" + pmtest::ToUtf8(strText) + "\""; }

// ---------------------------------------------------------------------------------------------

namespace {

bool CreateKey(HKEY hRoot, const std::wstring& strKey, pm::CScopedRegKey& key) {
    // Opens the key when it exists and otherwise creates it along with any missing parents.
    if (::RegCreateKeyExW(hRoot, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) !=
        ERROR_SUCCESS) {
        // Empties the owner without closing, since a failed call gives no key to close.
        key.Release();
        return false;
    }
    return true;
}

}  // namespace

bool SetString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, const std::wstring& strValue) {
    pm::CScopedRegKey key;
    // The size is in bytes and includes the terminator: "ab" is stored as 3 * 2 = 6 bytes.
    return CreateKey(hRoot, strKey, key) &&
           ::RegSetValueExW(key.Get(), pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                            static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD dwValue) {
    pm::CScopedRegKey key;
    return CreateKey(hRoot, strKey, key) &&
           ::RegSetValueExW(key.Get(), pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                            sizeof(dwValue)) == ERROR_SUCCESS;
}

bool MakeKey(HKEY hRoot, const std::wstring& strKey) {
    pm::CScopedRegKey key;
    return CreateKey(hRoot, strKey, key);
}

bool ReadString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, std::wstring& strValue) {
    strValue.clear();
    DWORD dwType = 0, cb = 0;
    // The first call only fetches the size in bytes; a missing key or value ends here with
    // strValue empty.
    if (::RegGetValueW(hRoot, strKey.c_str(), pszName, RRF_RT_REG_SZ, &dwType, nullptr, &cb) != ERROR_SUCCESS) {
        return false;
    }
    // One character more than reported keeps the buffer non-empty and terminated: 6 bytes give 4
    // characters. If the value has grown since the first call, the second one fails and so does
    // the read.
    std::vector<wchar_t> buf(cb / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(hRoot, strKey.c_str(), pszName, RRF_RT_REG_SZ, &dwType, buf.data(), &cb) != ERROR_SUCCESS) {
        return false;
    }
    strValue = buf.data();
    return true;
}

bool ReadDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue) {
    DWORD cb = sizeof(dwValue);
    return ::RegGetValueW(hRoot, strKey.c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dwValue, &cb) == ERROR_SUCCESS;
}

void DeleteValue(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName) {
    ::RegDeleteKeyValueW(hRoot, strKey.c_str(), pszName);
}

// The second call takes the key itself should the first have left it. Results are ignored, so a
// key that does not exist is no error.
void DeleteTree(HKEY hRoot, const std::wstring& strKey) {
    ::RegDeleteTreeW(hRoot, strKey.c_str());
    ::RegDeleteKeyW(hRoot, strKey.c_str());
}

// Deletes the key, then walks up and deletes each parent that has become empty. The stop is
// compared by length alone, so strStop must be a leading part of strKey. For "Software\A\B" with
// the stop "Software", the parent "Software\A" (10 characters) is examined, then "Software" (8)
// ends the walk undeleted.
void DeleteKeyAndEmptyParents(HKEY hRoot, const std::wstring& strKey, const std::wstring& strStop) {
    DeleteTree(hRoot, strKey);
    std::wstring strParent = strKey;
    for (;;) {
        const size_t nSlash = strParent.rfind(L'\\');
        if (nSlash == std::wstring::npos) return;
        strParent.resize(nSlash);
        if (strParent.size() <= strStop.size()) return;
        pm::CScopedRegKey key;
        if (::RegOpenKeyExW(hRoot, strParent.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
            key.Release();
            return;
        }
        DWORD dwSubkeys = 0, dwValues = 0;
        // A parent that still has subkeys or values is in use by something else, so it and
        // everything above it stay.
        if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &dwSubkeys, nullptr, nullptr, &dwValues, nullptr,
                               nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            dwSubkeys != 0 || dwValues != 0) {
            return;
        }
        // A deleted key lingers until its last handle is closed, so this handle must go first;
        // otherwise the next parent could still appear to have a subkey.
        key.Close();
        ::RegDeleteKeyW(hRoot, strParent.c_str());
    }
}

// ---------------------------------------------------------------------------------------------

CSavedMachineString::CSavedMachineString(std::wstring strKey, std::wstring strName)
    : m_strKey(std::move(strKey)), m_strName(std::move(strName)) {
    pm::CScopedRegKey key;
    // Key and value are remembered separately, because restoring differs between a key without the
    // value and no key at all. The members are used here since the parameters have been moved
    // from.
    m_bKeyHad = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_strKey.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
    if (!m_bKeyHad) key.Release();
    m_bHad = ReadString(HKEY_LOCAL_MACHINE, m_strKey, m_strName.c_str(), m_strValue);
}

CSavedMachineString::~CSavedMachineString() {
    // Three cases: a value that existed is written back, a value added to an existing key is
    // deleted alone, and a key that did not exist goes together with the parents left empty below
    // Software.
    if (m_bHad) {
        SetString(HKEY_LOCAL_MACHINE, m_strKey, m_strName.c_str(), m_strValue);
    } else if (m_bKeyHad) {
        DeleteValue(HKEY_LOCAL_MACHINE, m_strKey, m_strName.c_str());
    } else {
        DeleteKeyAndEmptyParents(HKEY_LOCAL_MACHINE, m_strKey, L"Software");
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr wchar_t kSinkClass[] = L"PmBidTestSink";
}

CMessageSink::CMessageSink() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CMessageSink::WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kSinkClass;
    ::RegisterClassW(&wc);  // fails harmlessly when registered before
    // A message-only window is never shown and gets no broadcasts, so what it records was sent or
    // posted to it.
    m_hWnd = ::CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Messages that arrive during creation find no object yet, which is why WndProc checks for
    // null. The window holds this address, so the object must stay where it is.
    if (m_hWnd != nullptr) ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CMessageSink::~CMessageSink() {
    // A window can be destroyed only by the thread that created it, so the sink has to end on that
    // thread.
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CMessageSink::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Messages from WM_USER up, including the WM_APP and registered ranges, are recorded and
    // answered with 0; lower ones get the default handling.
    if (uMsg >= WM_USER) {
        auto* pThis = reinterpret_cast<CMessageSink*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (pThis != nullptr) pThis->m_vecMessages.push_back({uMsg, wParam, lParam});
        return 0;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void CMessageSink::Pump(DWORD dwMs) { pmtest::WaitUntil([] { return false; }, dwMs, pmtest::WaitPump::Messages); }

bool CMessageSink::WaitFor(UINT uMsg, DWORD dwTimeoutMs, Message* pMessage) {
    auto it = m_vecMessages.end();
    pmtest::WaitUntil(
        [&] {
            it = std::find_if(m_vecMessages.begin(), m_vecMessages.end(),
                              [&](const Message& message) { return message.uMsg == uMsg; });
            return it != m_vecMessages.end();
        },
        dwTimeoutMs, pmtest::WaitPump::Messages);
    if (it == m_vecMessages.end()) return false;
    if (pMessage != nullptr) *pMessage = *it;
    m_vecMessages.erase(it);
    return true;
}

}  // namespace bidtest

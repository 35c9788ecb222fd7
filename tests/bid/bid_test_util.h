// Helpers of the bidirectional module check tests: one test driver and printer whose install
// information can be rewritten between cases, a private install directory (its name holds a
// space), raw registry access beside the code under test, the stand-ins' control keys and a
// window that records the messages it is posted.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace bidtest {

inline constexpr wchar_t kDriver[] = L"PM Bid Test Driver";
inline constexpr wchar_t kPrinter[] = L"PM Bid Test Printer";
inline constexpr wchar_t kModel[] = L"VK-B100";
inline constexpr char kModelA[] = "VK-B100";
// Files of the driver in the spooler's driver folder.
inline constexpr wchar_t kDataFile[] = L"PMBIDTST.DAT";
inline constexpr wchar_t kInstallInfoFile[] = L"PMBIDTST.INF";
inline constexpr wchar_t kHelpFile[] = L"PMBIDTST.HLP";

// Control keys of the stand-ins (HKEY_CURRENT_USER).
inline constexpr wchar_t kAgentKey[] = L"Software\\VorekStandIn\\Agent";
inline constexpr wchar_t kQSetKey[] = L"Software\\VorekStandIn\\QSet";
inline constexpr wchar_t kSetupKey[] = L"Software\\VorekStandIn\\Setup";

using Values = std::vector<std::pair<std::string, std::string>>;

// The driver's data file: a model profile with a language section that names the help key
// "PmBidHelpKey", and that key (and "PmBidOtherKey") in "User Mode Printer Driver Information".
std::wstring DriverProfileText();

// A folder of its own in the temporary folder, "<name> <process id>", removed with its files.
class CPrivateDir {
public:
    explicit CPrivateDir(const std::wstring& strName = L"pm bid");
    ~CPrivateDir();
    CPrivateDir(const CPrivateDir&) = delete;
    CPrivateDir& operator=(const CPrivateDir&) = delete;
    const std::wstring& Path() const { return m_strPath; }  // without a trailing '\'
    // Copies a file of the bin folder in, under its own or another name.
    bool CopyFromBin(const std::wstring& strFile, const std::wstring& strAs = std::wstring());
    bool Remove(const std::wstring& strFile);

private:
    std::wstring m_strPath;
};

// The test driver (with a help file the spooler reports) and its printer. The install
// information is written anew by SetInstallInfo; InstallPath is one of its values.
class CBidDriver {
public:
    CBidDriver();
    ~CBidDriver();
    CBidDriver(const CBidDriver&) = delete;
    CBidDriver& operator=(const CBidDriver&) = delete;

    bool IsReady() const { return m_bPrinter; }
    unsigned long LastError() const { return m_dwError; }
    const std::wstring& Dir() const { return m_strDriverDir; }
    std::wstring DataFilePath() const { return m_strDriverDir + L"\\" + kDataFile; }
    // Writes the install information with a REGPATH for the driver key and these values.
    bool SetInstallInfo(const Values& values);

private:
    std::wstring m_strDriverDir;
    bool m_bDriver = false;
    bool m_bPrinter = false;
    unsigned long m_dwError = 0;
};

// "\"text\"" for string values of the install information.
std::string Quoted(const std::wstring& strText);

// Raw registry access.
bool SetString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, const std::wstring& strValue);
bool SetDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD dwValue);
bool MakeKey(HKEY hRoot, const std::wstring& strKey);
bool ReadString(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, std::wstring& strValue);
bool ReadDword(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue);
void DeleteValue(HKEY hRoot, const std::wstring& strKey, const wchar_t* pszName);
void DeleteTree(HKEY hRoot, const std::wstring& strKey);
// Deletes the key, then each parent up to (not including) strStop while it is left empty.
void DeleteKeyAndEmptyParents(HKEY hRoot, const std::wstring& strKey, const std::wstring& strStop);

// A machine-wide string value saved when made and put back (or removed) when it goes.
class CSavedMachineString {
public:
    CSavedMachineString(std::wstring strKey, std::wstring strName);
    ~CSavedMachineString();
    CSavedMachineString(const CSavedMachineString&) = delete;
    CSavedMachineString& operator=(const CSavedMachineString&) = delete;

private:
    std::wstring m_strKey;
    std::wstring m_strName;
    std::wstring m_strValue;
    bool m_bHad = false;
    bool m_bKeyHad = false;
};

// A message-only window that records the messages from WM_USER on.
class CMessageSink {
public:
    struct Message {
        UINT uMsg;
        WPARAM wParam;
        LPARAM lParam;
    };
    CMessageSink();
    ~CMessageSink();
    CMessageSink(const CMessageSink&) = delete;
    CMessageSink& operator=(const CMessageSink&) = delete;

    HWND Handle() const { return m_hWnd; }
    // Pumps messages until one uMsg has been recorded beyond those already taken, or the time is
    // up. True with the message (taken) when one came.
    bool WaitFor(UINT uMsg, DWORD dwTimeoutMs, Message* pMessage = nullptr);
    // Pumps messages for a while.
    void Pump(DWORD dwMs);
    // The recorded messages not yet taken.
    const std::vector<Message>& Pending() const { return m_vecMessages; }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
    std::vector<Message> m_vecMessages;
};

}  // namespace bidtest

// Helpers shared by the Windows test programs: drivers and printers installed for one test and
// removed after it, the trace log, waiting for what a worker does, child processes, screenshots.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"

namespace pmtest {

// ---- Waiting for a worker ----
// A test never checks a count or a state that a thread or another process is still bringing
// about after a fixed pause: it waits for the state itself, bounded. The suite runs on machines
// whose cores are busy with other work, so the bounds are generous; a test that holds waits only
// as long as the state takes to come.

// How long a test waits for a state that a worker brings about.
constexpr DWORD kWaitMs = 10000;
// What counts as prompt for an operation that must not wait out a delay (ending a thread
// between passes, leaving a call that hangs): far above a busy machine's scheduling delays, far
// below the delays a test sets against it (10 s and more).
constexpr DWORD kPromptMs = 3000;

// Milliseconds since some fixed moment (for measuring how long something took).
inline uint64_t NowMs() { return ::GetTickCount64(); }

// Whether WaitUntil dispatches this thread's window messages between checks (for windows of
// this thread that receive what the check looks at).
enum class WaitPump { None, Messages };

// Calls fnDone until it returns true or dwTimeoutMs pass, every few milliseconds (at least once,
// and once more at the end); true when it returned true.
bool WaitUntil(const std::function<bool()>& fnDone, DWORD dwTimeoutMs = kWaitMs, WaitPump pump = WaitPump::None);

// The folder of the running test program (the build's bin folder: every product and stand-in
// file lies there).
std::wstring BinDir();

// A printer driver installed for a test: its model profile (the driver's data file) and its
// install-information file are written from the texts given; further files are copied from the
// bin folder. Removed again, with the files named after it, when the object goes.
class CTestDriver {
public:
    struct Files {
        std::wstring strProfile;                 // model profile text (written as UTF-16)
        std::string strInstallInfo;              // install-information text (8-bit)
        std::vector<std::wstring> vecBinFiles;   // file names copied from the bin folder
        // Extra copies: {file in the bin folder, name beside the driver}.
        std::vector<std::pair<std::wstring, std::wstring>> vecRenamed;
    };
    CTestDriver(std::wstring strDriverName, const Files& files);
    ~CTestDriver();
    CTestDriver(const CTestDriver&) = delete;
    CTestDriver& operator=(const CTestDriver&) = delete;

    bool IsInstalled() const { return m_bInstalled; }
    unsigned long LastError() const { return m_dwError; }  // why installing failed
    const std::wstring& Name() const { return m_strDriverName; }
    const std::wstring& Dir() const { return m_strDriverDir; }  // the folder the spooler reports

private:
    std::wstring m_strDriverName;
    std::wstring m_strDriverDir;
    std::vector<std::wstring> m_vecPlaced;
    bool m_bInstalled = false;
    unsigned long m_dwError = 0;
};

// A spooler printer added for a test and deleted afterwards.
class CTestPrinter {
public:
    CTestPrinter(std::wstring strPrinterName, const std::wstring& strDriverName, const std::wstring& strPort = L"FILE:");
    ~CTestPrinter();
    CTestPrinter(const CTestPrinter&) = delete;
    CTestPrinter& operator=(const CTestPrinter&) = delete;
    bool IsAdded() const { return m_bAdded; }
    const std::wstring& Name() const { return m_strName; }

private:
    std::wstring m_strName;
    bool m_bAdded = false;
};

// An install-information text with one REGPATH for the driver's key and a REGENTER line per
// value; values are written as they stand (quote strings yourself: L"\"VK-T100\"").
std::string InstallInfoText(const std::wstring& strDriverName,
                            const std::vector<std::pair<std::string, std::string>>& vecValues);

// A minimal model profile whose data-file entry names strInstallInfoFile.
std::wstring ProfileText(const std::wstring& strModelId, const std::wstring& strInstallInfoFile);

// A new file of a unique name in the temporary folder holding strText (the bytes as they stand),
// deleted with the object.
class CTempFile {
public:
    explicit CTempFile(std::string_view strText = {});
    ~CTempFile();
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    const std::wstring& Path() const { return m_strPath; }

private:
    std::wstring m_strPath;
};

// The per-user trace switch of pmcore (read when the library loads).
void SetTraceSwitch(bool bOn);
// The trace file, its text without the byte-order mark, and removing it.
std::wstring TraceFilePath();
std::wstring ReadTraceFile();
void DeleteTraceFile();

// This process's trace log, switched on for one scope; Text is what the file received since the
// scope began. The file is shared by every program of the prefix, and programs run side by side,
// so a capture never empties it (that would take the lines of another program's capture away).
class CTraceCapture {
public:
    CTraceCapture();
    ~CTraceCapture();
    CTraceCapture(const CTraceCapture&) = delete;
    CTraceCapture& operator=(const CTraceCapture&) = delete;
    // The text after the scope's start; the whole file when it was made anew since.
    std::wstring Text() const;
    bool Has(const std::wstring& strLine) const { return Text().find(strLine) != std::wstring::npos; }
    // How often strLine occurs.
    size_t Count(const std::wstring& strLine) const;

private:
    unsigned long long m_ullStart = 0;   // the file's size in bytes when the scope began
    unsigned long long m_ullFileId = 0;  // the file then (0: none); another one is read whole
};

std::string ToUtf8(std::wstring_view text);
std::wstring Widen(std::string_view text);  // bytes 0-127 only

// A command-line argument in double quotes (quotes inside escaped with a backslash).
std::wstring QuoteArg(const std::wstring& strArg);

// The stand-ins' record files (%ProgramData%\PmSim\<name>, outside/standin_log.h): their complete
// lines as UTF-16, whether one contains strText, and removing the file.
std::vector<std::wstring> StandinRecords(const wchar_t* pszFile);
bool StandinRecordsHave(const wchar_t* pszFile, const std::wstring& strText);
void DeleteStandinRecords(const wchar_t* pszFile);

// Writes what the screen shows inside rect to a 24-bit BMP file.
bool SaveScreenBitmap(const RECT& rect, const std::wstring& strPath);

}  // namespace pmtest

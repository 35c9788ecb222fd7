// Helpers shared by the Windows test programs: drivers and printers installed for one test and
// removed after it, the trace log, screenshots.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace pmtest {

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

// The per-user trace switch of pmcore (read when the library loads).
void SetTraceSwitch(bool bOn);
// The trace file, its text without the byte-order mark, and removing it.
std::wstring TraceFilePath();
std::wstring ReadTraceFile();
void DeleteTraceFile();

// This process's trace log, switched on for one scope and emptied when it starts.
class CTraceCapture {
public:
    CTraceCapture();
    ~CTraceCapture();
    CTraceCapture(const CTraceCapture&) = delete;
    CTraceCapture& operator=(const CTraceCapture&) = delete;
    std::wstring Text() const { return ReadTraceFile(); }
    bool Has(const std::wstring& strLine) const { return Text().find(strLine) != std::wstring::npos; }
    // How often strLine occurs.
    size_t Count(const std::wstring& strLine) const;
};

std::string ToUtf8(std::wstring_view text);
std::wstring Widen(std::string_view text);  // bytes 0-127 only

// A command-line argument in double quotes (quotes inside escaped with a backslash).
std::wstring QuoteArg(const std::wstring& strArg);

// Result and output of a finished child process.
struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF;  // 0xDEAD when it was ended for running too long
    std::string output;           // what it wrote to its standard output and error
};

// Runs strCommandLine (the program path first, quoted as needed) with extraEnv added to this
// process's environment, collecting its output; ends it after dwTimeoutMs.
ProgramRun RunProgram(const std::wstring& strCommandLine,
                      const std::vector<std::pair<std::wstring, std::wstring>>& extraEnv = {},
                      DWORD dwTimeoutMs = 30000);

// Writes what the screen shows inside rect to a 24-bit BMP file.
bool SaveScreenBitmap(const RECT& rect, const std::wstring& strPath);

}  // namespace pmtest

// The tray program's start-up: the command line and its parameter file, the printer identity,
// the driver support binding, the start delay, the hidden window and the main frame.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "shared/command_line.h"
#include "trayicon/main_frame.h"

namespace pm {

class CTrayIconApp {
public:
    CTrayIconApp() = default;
    ~CTrayIconApp();
    CTrayIconApp(const CTrayIconApp&) = delete;
    CTrayIconApp& operator=(const CTrayIconApp&) = delete;

    // TRUE when the message loop is to run.
    BOOL InitInstance(const std::wstring& strCommandText, HINSTANCE hInstance);
    // Runs the message loop; the quit message's parameter.
    int Run();
    // Deletes the frame and releases the driver support binding.
    void ExitInstance();

    const CCommandRecord& CommandInfo() const { return m_cmdInfo; }

    // Removes the printer's Run entry (by its name), or, for an empty printer name, the first
    // Run entry whose data holds the parameter file path.
    static void DeleteStartupReg(const std::wstring& strPrinterName, const std::wstring& strParamFile);
    // Deletes the parameter file that the Run-style entry strEntry under hRoot\strKeyPath names
    // (the text between the first two quotes after its "/F"), when it is one.
    static void DelOldIconRegFile(HKEY hRoot, const std::wstring& strKeyPath, const std::wstring& strEntry);

private:
    void StartDelay() const;

    CCommandRecord m_cmdInfo;
    std::unique_ptr<CMainFrame> m_pFrame;
    bool m_bBound = false;
};

}  // namespace pm

#include "outside/sample/sample_package.h"

#include <windows.h>
#include <shlobj.h>

#include "outside/sample/sample_install.h"
#include "outside/simprinter/sim_control.h"

namespace sample {

// This is the folder of the running executable, without a trailing backslash, whatever the current
// directory is.
std::wstring ProgramFolder() {
    wchar_t sz[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring strPath(sz, n);
    size_t nPos = strPath.rfind(L'\\');
    return nPos == std::wstring::npos ? std::wstring() : strPath.substr(0, nPos);
}

bool InstallSamplePackage(const std::wstring& strSourceDir, std::wstring& strReport) {
    DriverPackage package;
    package.strDriverName = kDriverName;
    package.strDataFile = kProfileFile;
    // The monitoring library and the driver's user-mode helper lie beside the driver too.
    package.vecFiles = {kInstallInfoFile, kResourceFile, kGermanResourceFile, L"BXAPI.DLL", L"QAUDF1.DLL", L"pmcore.dll",
                        L"VKS700UT.DLL", L"qset32.dll", L"VKSAGENT.DLL", L"pmstat.exe", L"pmpgsrv.exe", L"qpgi10.dll",
                        kPictureFile};
    // The tray program under the name the install information gives, the status window host, and
    // what the tray menu starts or calls.
    package.vecFiles.insert(package.vecFiles.end(), {kTrayProgramFile, L"QRUN2.EXE", L"VKINKORD.EXE", L"VKDRVUPD.EXE",
                                                     L"VKSUPPORT.EXE", L"VKRENVO.DLL", L"VKINKMON.EXE"});
    std::wstring strDriverDir;
    if (!InstallDriver(package, strSourceDir, strDriverDir)) {
        strReport = L"cannot install the driver from " + strSourceDir + L" (" + std::to_wstring(::GetLastError()) + L")";
        return false;
    }
    strReport += L"driver \"" + std::wstring(kDriverName) + L"\" in " + strDriverDir + L"\n";

    for (auto [pszName, pszPort] : {std::pair{kPrinterName, kPrinterPort}, std::pair{kNetworkPrinterName, kNetworkPrinterPort}}) {
        if (!InstallPrinter(pszName, kDriverName, pszPort)) {
            strReport = L"cannot add the printer " + std::wstring(pszName) + L" (" + std::to_wstring(::GetLastError()) + L")";
            return false;
        }
        strReport += L"printer \"" + std::wstring(pszName) + L"\" on " + pszPort + L"\n";
    }

    if (!SetMachineString(L"Software\\VOREK\\HLX3\\Profile", kModelId, strDriverDir + L"\\" + kProfileFile)) {
        strReport = L"cannot write the machine-wide profile entry";
        return false;
    }
    // The driver's online ordering key: its presence lets the tray menu offer ordering ink; its
    // values drive the automatic order requests and the buy page.
    const std::wstring strOrderingKey = L"Software\\VOREK\\" + std::wstring(kDriverName) + L" IO_URL";
    if (!SetMachineString(strOrderingKey, L"BorderLine", L"20,10,5,0") ||
        !SetMachineDword(strOrderingKey, L"EnablePopup", 1) ||
        !SetMachineString(strOrderingKey, L"INK_OrderURL", kInkOrderUrl) ||
        !SetMachineString(strOrderingKey, L"Custom_BtnWhereToBuy", L"Where to Buy")) {
        strReport = L"cannot write the ordering key";
        return false;
    }
    // The driver's ink monitor settings: pop-ups on, no reset requested.
    const std::wstring strInkMonitorKey = L"software\\VOREK\\" + std::wstring(kDriverName) + L" IC_JP";
    if (!SetMachineDword(strInkMonitorKey, L"Initialize", 0) || !SetMachineDword(strInkMonitorKey, L"Disable", 0)) {
        strReport = L"cannot write the ink monitor key";
        return false;
    }

    // Every program finds the bidirectional library by name in the system folder.
    wchar_t szSystem[MAX_PATH] = {};
    ::GetSystemDirectoryW(szSystem, MAX_PATH);
    if (!::CopyFileW((strSourceDir + L"\\BXAPI.DLL").c_str(), (std::wstring(szSystem) + L"\\BXAPI.DLL").c_str(), FALSE)) {
        strReport = L"cannot copy BXAPI.DLL into the system folder";
        return false;
    }
    strReport += L"BXAPI.DLL in " + std::wstring(szSystem) + L"\n";

    // The library's installer records its version, under the current name and the older one.
    for (const wchar_t* pszName : {L"BXAPIVersion", L"Version"}) {
        if (!SetMachineString(L"Software\\VOREK\\BXAPIInfo", pszName, PM_BXAPI_VERSION_TEXT)) {
            strReport = L"cannot record the bidirectional library's version";
            return false;
        }
    }

    // The bidirectional library's installer puts its setup program in a folder of its own and
    // names that folder under HKEY_LOCAL_MACHINE.
    wchar_t szProgramFiles[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, szProgramFiles);
    const std::wstring strSetupDir = std::wstring(szProgramFiles) + L"\\VOREK\\BXAPI";
    ::SHCreateDirectoryExW(nullptr, strSetupDir.c_str(), nullptr);
    if (!::CopyFileW((strSourceDir + L"\\bxapiset.exe").c_str(), (strSetupDir + L"\\bxapiset.exe").c_str(), FALSE) ||
        !SetMachineString(L"Software\\VOREK\\BXAPIInfo", L"InstallDir", strSetupDir)) {
        strReport = L"cannot install bxapiset.exe into " + strSetupDir;
        return false;
    }
    strReport += L"bxapiset.exe in " + strSetupDir + L"\n";

    // Web addresses opened through the shell go to the recording handler, never to a browser.
    const std::wstring strWebLogDir = std::wstring(szProgramFiles) + L"\\VOREK\\PmSim";
    const std::wstring strWebLog = strWebLogDir + L"\\" + kWebLogProgramFile;
    ::SHCreateDirectoryExW(nullptr, strWebLogDir.c_str(), nullptr);
    if (!::CopyFileW((strSourceDir + L"\\" + kWebLogProgramFile).c_str(), strWebLog.c_str(), FALSE) ||
        !RegisterWebHandler(strWebLog)) {
        strReport = L"cannot register " + strWebLog + L" for web addresses";
        return false;
    }
    strReport += L"web addresses recorded by " + strWebLog + L"\n";

    // The simulated printer answers for both printers: ready, on a local and a network connection.
    sim::CSimControl simControl;
    if (!simControl.IsOpen() ||
        !simControl.PutPrinter(sim::SampleConfig("VOREK VK-S700", "LPT1:", false), sim::ReadyState()) ||
        !simControl.PutPrinter(sim::SampleConfig("VOREK VK-S700 (Network)", "FILE:", true), sim::ReadyState())) {
        strReport = L"cannot set up the simulated printer";
        return false;
    }
    strReport += L"simulated printer: " + simControl.StateFilePath() + L"\n";
    return true;
}

// Printers go before the driver, because the spooler refuses to delete a driver in use. Results
// are ignored, so a missing printer does not stop the rest. Registry entries, the copied library
// and setup program, and the simulated printers are left as they are.
void UninstallSamplePackage() {
    RemovePrinter(kPrinterName);
    RemovePrinter(kNetworkPrinterName);
    RemoveDriver(kDriverName);
}

}  // namespace sample

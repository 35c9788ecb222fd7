// pmtray as a real process for a printer of the sample package: its icon, its commands and the
// programs they start, a second start for the same printer, the printer deleted under it, utility
// calls, a restarted notification area, and the starts that end at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "outside/standin_control.h"
#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "settings/target_entry.h"
#include "shared/param_file.h"
#include "shared/printer_map.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"
#include "tests/tray/tray_test_util.h"
#include "trayicon/uty_call.h"
#include "window/window_messages.h"

namespace {

using traytest::CChildProcess;
using traytest::WaitFor;

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kExitTimeoutMs = 60000;

class TrayProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int s_nPrinter = 0;
        m_strPrinter = L"PM Tray " + traytest::ProcessTag() + L" " + std::to_wstring(++s_nPrinter);
        AddPrinter(m_strPrinter);
        traytest::SetTrayLogSwitch(true);
        for (const wchar_t* pszFile : {L"host.log", L"programs.log", L"renvo.log"}) traytest::DeleteStandinRecords(pszFile);
    }

    void TearDown() override {
        for (CChildProcess* pTray : {&m_tray, &m_second}) pTray->Kill();
        for (const std::wstring& strPrinter : m_vecPrinters) {
            standin::CControlKey(L"Software\\VorekStandIn\\QRUN2").DeleteValue((L"RecordOnly:" + strPrinter).c_str());
            sample::RemovePrinter(strPrinter);
            std::wstring strEntry;
            if (pm::GetTargetPrnKey(strPrinter, false, strEntry) == pm::TARGETKEY_FOUND) pm::DeleteTargetPrnKey(strEntry);
            traytest::DeleteUserValue(traytest::kRunKey, strPrinter.c_str());
        }
        traytest::DeleteUserValue(traytest::kUtilityControlKey, L"MaintenanceMs");
    }

    void AddPrinter(const std::wstring& strPrinter) {
        sample::RemovePrinter(strPrinter);
        ASSERT_TRUE(sample::InstallPrinter(strPrinter, sample::kDriverName, L"FILE:")) << pmtest::ToUtf8(strPrinter);
        m_vecPrinters.push_back(strPrinter);
        // The status window host records what it is asked and opens no window for these printers.
        standin::CControlKey(L"Software\\VorekStandIn\\QRUN2").WriteDword((L"RecordOnly:" + strPrinter).c_str(), 1);
    }

    // Starts the tray program for the printer (its name with its length) and waits for its icon.
    void StartTray(CChildProcess& tray, const std::wstring& strArguments) {
        ASSERT_TRUE(tray.Start(traytest::TrayProgram(), strArguments));
        ASSERT_TRUE(WaitFor([&] { return traytest::IsTrayIconShown(tray.TrayWindow()) || !tray.IsRunning(); },
                            kStartTimeoutMs));
        ASSERT_TRUE(tray.IsRunning()) << "the tray program ended; its log:\n" << LogText(tray.Pid());
    }
    void StartTray() { StartTray(m_tray, PrinterSwitch()); }

    std::wstring PrinterSwitch() const { return traytest::LengthSwitch(L"P", m_strPrinter); }

    std::string LogText(DWORD dwPid) const {
        std::string strText;
        for (const std::wstring& strLine : traytest::TrayLogLines(dwPid)) strText += pmtest::ToUtf8(strLine) + "\n";
        return strText;
    }

    std::wstring TargetEntry() const {
        std::wstring strEntry;
        return pm::GetTargetPrnKey(m_strPrinter, false, strEntry) == pm::TARGETKEY_FOUND ? strEntry : std::wstring();
    }

    void Command(UINT nId) { ::PostMessageW(m_tray.TrayWindow(), WM_COMMAND, nId, 0); }

    std::wstring m_strPrinter;
    std::vector<std::wstring> m_vecPrinters;
    CChildProcess m_tray;
    CChildProcess m_second;
};

// The text of a host or program record's parameter file: what follows the path.
std::wstring RecordedFileText(const wchar_t* pszFile, const std::wstring& strProgram) {
    for (const std::wstring& strLine : traytest::StandinRecords(pszFile)) {
        const std::wstring strStart = strProgram + L" parameter-file ";
        if (strLine.compare(0, strStart.size(), strStart) != 0) continue;
        const size_t nEndOfPath = strLine.find(L".tmp\" ", strStart.size());
        if (nEndOfPath != std::wstring::npos) return strLine.substr(nEndOfPath + 6);
    }
    return {};
}

}  // namespace

TEST_F(TrayProgramTest, TheIconOpensTheStatusWindowAndThePreferencesThroughParameterFiles) {
    // A printer name with quotes, a slash and a switch in it reaches the host whole.
    m_strPrinter = L"PM Tray \"Q\" /R x " + traytest::ProcessTag();
    AddPrinter(m_strPrinter);
    StartTray();
    const std::wstring strEntry = TargetEntry();
    ASSERT_FALSE(strEntry.empty()) << "the settings entry is made with the model's defaults";
    DWORD dwEnable = 0;
    EXPECT_TRUE(traytest::ReadUserDword(strEntry, L"TrayIconEnable", dwEnable));
    EXPECT_EQ(dwEnable, 1u);

    const std::wstring strIdentity = L"printer=" + traytest::Quoted(m_strPrinter) + L" port=\"FILE:\" model=\"VK-S700\"";
    Command(900);
    ASSERT_TRUE(WaitFor([&] { return traytest::StandinRecordsHave(L"host.log", L"open status-window " + strIdentity); },
                        30000))
        << LogText(m_tray.Pid());
    Command(901);
    ASSERT_TRUE(WaitFor([&] { return traytest::StandinRecordsHave(L"host.log", L"open preferences " + strIdentity); },
                        30000));
    const std::vector<std::wstring> vecHost = traytest::StandinRecords(L"host.log");
    const std::wstring strSwitches = traytest::LengthSwitch(L"P", m_strPrinter) + L"\n/O5 \"FILE:\"\n/M7 \"VK-S700\"\n";
    EXPECT_EQ(RecordedFileText(L"host.log", L"QRUN2.EXE"), traytest::Quoted(strSwitches));
    size_t nFiles = 0;
    for (const std::wstring& strLine : vecHost) {
        EXPECT_EQ(strLine.find(L"parameter-file-left"), std::wstring::npos) << "the host deletes what it read";
        if (strLine.find(L"QRUN2.EXE parameter-file ") != 0) continue;
        ++nFiles;
        const size_t nName = strLine.find(L"\\\\Q_S");
        ASSERT_NE(nName, std::wstring::npos);
        EXPECT_TRUE(pm::IsParamFileName(strLine.substr(nName + 2, strLine.find(L'"', nName) - nName - 2)));
    }
    EXPECT_EQ(nFiles, 2u);
}

TEST_F(TrayProgramTest, MenuProgramsAreStartedWithTheirParameters) {
    StartTray();
    Command(930);  // order ink: the program and a parameter file with the printer's identity
    Command(931);  // driver update: "%s" becomes the program's folder
    Command(950);  // online support: program and options split at the bar
    const std::wstring strDriverDir = sample::InstalledDriverDir(sample::kDriverName);
    ASSERT_TRUE(WaitFor(
        [&] {
            return traytest::StandinRecordsHave(L"programs.log", L"VKINKORD.EXE identity") &&
                   traytest::StandinRecordsHave(L"programs.log", L"VKDRVUPD.EXE run") &&
                   traytest::StandinRecordsHave(L"programs.log", L"VKSUPPORT.EXE run");
        },
        30000))
        << LogText(m_tray.Pid());
    EXPECT_TRUE(traytest::StandinRecordsHave(
        L"programs.log", L"VKINKORD.EXE identity printer=" + traytest::Quoted(m_strPrinter) +
                             L" model=\"VK-S700\" driver=\"VOREK VK-S700 Series\" port=\"FILE:\" file-left=0"));
    EXPECT_EQ(RecordedFileText(L"programs.log", L"VKINKORD.EXE"),
              traytest::Quoted(L"/MENU\n" + PrinterSwitch() + L"\n/M7 \"VK-S700\"\n/D20 \"VOREK VK-S700 Series\"\n/O5 \"FILE:\"\n"));
    EXPECT_TRUE(traytest::StandinRecordsHave(L"programs.log",
                                             L"VKDRVUPD.EXE run " + traytest::Quoted(L"/FOLDER=" + strDriverDir + L"\\")));
    EXPECT_TRUE(traytest::StandinRecordsHave(L"programs.log", L"VKSUPPORT.EXE run \"/ONLINE /PRODUCT=VK-S700\""));
}

TEST_F(TrayProgramTest, ASecondStartRefreshesTheIconAndRemoveClosesIt) {
    StartTray();
    const std::wstring strEntry = TargetEntry();
    ASSERT_FALSE(strEntry.empty());
    ASSERT_TRUE(traytest::SetUserDword(strEntry, L"TrayIconSelected", 2));

    // The second start hands the refresh over and ends; the first one shows the new picture.
    ASSERT_TRUE(m_second.Start(traytest::TrayProgram(), PrinterSwitch()));
    EXPECT_EQ(m_second.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_TRUE(traytest::TrayLogHas(m_second.Pid(), L"Post icon refresh to the running icon")) << LogText(m_second.Pid());
    ASSERT_TRUE(WaitFor([&] { return traytest::TrayLogHas(m_tray.Pid(), L"TrayIconSelected : 2"); }, 30000))
        << LogText(m_tray.Pid());
    EXPECT_TRUE(m_tray.IsRunning());
    EXPECT_TRUE(traytest::IsTrayIconShown(m_tray.TrayWindow()));

    // A start with /R closes the running icon.
    const HWND hWindow = m_tray.TrayWindow();
    ASSERT_TRUE(m_second.Start(traytest::TrayProgram(), PrinterSwitch() + L" /R"));
    EXPECT_EQ(m_second.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_EQ(m_tray.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_FALSE(traytest::IsTrayIconShown(hWindow));
    EXPECT_FALSE(TargetEntry().empty()) << "a closed icon keeps the printer's settings";

    // With no icon running, /R ends at once and leaves the map entry free.
    ASSERT_TRUE(m_second.Start(traytest::TrayProgram(), PrinterSwitch() + L" /R"));
    EXPECT_EQ(m_second.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_EQ(m_second.TrayWindow(), nullptr);
    pmtest::CTraceCapture trace;
    HWND hProbe = ::CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND hLive = nullptr;
    HANDLE hMap = nullptr;
    EXPECT_EQ(pm::MultiExecuteCheck(m_strPrinter, L"", pm::MAPKIND_TRAY, hProbe, &hLive, &hMap), pm::MAPCHECK_REGISTERED);
    EXPECT_TRUE(trace.Has(L"exit : CheckMapPrinter(0)[3]")) << "the record was freed, not merely emptied";
    pm::ReleaseMapPrinter(&hMap, m_strPrinter, L"", pm::MAPKIND_TRAY);
    if (hMap != nullptr) ::CloseHandle(hMap);
    ::DestroyWindow(hProbe);
}

TEST_F(TrayProgramTest, ADeletedPrinterIsNoticedByTheMaskCheckAndEverythingOfItRemoved) {
    // Started as the logon entry starts it: its parameter file stays for the next logon.
    pm::CParamFile file;
    ASSERT_TRUE(file.CreateParamFile(m_strPrinter, L"FILE:", L"VK-S700"));
    const std::wstring strArguments = L"/FU \"" + file.FullPath() + L"\" /EF \"HKCU\"";
    ASSERT_TRUE(traytest::SetUserString(traytest::kRunKey, m_strPrinter.c_str(),
                                        L"\"" + traytest::TrayProgram() + L"\" " + strArguments));
    StartTray(m_tray, strArguments);
    EXPECT_TRUE(pm::FileExists(file.FullPath()));
    ASSERT_FALSE(TargetEntry().empty());

    ASSERT_TRUE(sample::RemovePrinter(m_strPrinter));
    EXPECT_EQ(m_tray.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_TRUE(traytest::TrayLogHas(m_tray.Pid(), L"Post WM_CLOSE(1)")) << LogText(m_tray.Pid());
    EXPECT_FALSE(traytest::UserValueExists(traytest::kRunKey, m_strPrinter.c_str())) << "the logon entry is removed";
    EXPECT_FALSE(pm::FileExists(file.FullPath())) << "its parameter file too";
    EXPECT_TRUE(TargetEntry().empty()) << "and the printer's settings";
    const std::vector<std::wstring> vecHook = traytest::StandinRecords(L"renvo.log");
    EXPECT_EQ(vecHook, std::vector<std::wstring>{L"VKRENVO.DLL FY07RenvoCloseExW printer=" + traytest::Quoted(m_strPrinter)})
        << "the ordering service is told once";
}

TEST_F(TrayProgramTest, UtilityCallsRunOneAtATimeAndHoldOffThePrinterChecks) {
    ASSERT_TRUE(traytest::SetUserDword(traytest::kUtilityControlKey, L"MaintenanceMs", 8000));
    StartTray();
    const std::wstring strQuoted = traytest::Quoted(m_strPrinter);
    Command(921);  // head cleaning
    ASSERT_TRUE(WaitFor([&] { return traytest::StandinRecordsHave(L"utility.log", L"UtCleanHeadW begin printer=" + strQuoted); },
                        30000))
        << LogText(m_tray.Pid());

    // While it runs, a second call for the printer is refused, from the icon and from another
    // process alike.
    Command(920);
    pm::CUtyCall other;
    const std::wstring strUtility = sample::InstalledDriverDir(sample::kDriverName) + L"\\VKS700UT.DLL";
    other.StartUtyCall(m_strPrinter, strUtility + L" /U1");
    EXPECT_FALSE(other.CheckUtyCall(FALSE)) << "the call of the tray program holds the printer's semaphore";

    // The printer goes meanwhile: the timers are ignored until the call has returned.
    ASSERT_TRUE(sample::RemovePrinter(m_strPrinter));
    EXPECT_TRUE(WaitFor([&] { return traytest::TrayLogHas(m_tray.Pid(), L"return utility executing"); }, 8000))
        << LogText(m_tray.Pid());
    EXPECT_EQ(m_tray.WaitExit(kExitTimeoutMs), 0u);
    const int nCallEnd = traytest::TrayLogIndex(m_tray.Pid(), L"Exit pfCleaningW");
    const int nGone = traytest::TrayLogIndex(m_tray.Pid(), L"the printer is gone");
    ASSERT_GE(nCallEnd, 0) << LogText(m_tray.Pid());
    EXPECT_GT(nGone, nCallEnd) << LogText(m_tray.Pid());

    EXPECT_TRUE(other.CheckUtyCall(FALSE));
    EXPECT_FALSE(traytest::StandinRecordsHave(L"utility.log", L"UtPrintNozzleTestPatternW begin printer=" + strQuoted));
    EXPECT_TRUE(traytest::StandinRecordsHave(L"utility.log", L"UtCleanHeadW end printer=" + strQuoted));
    EXPECT_EQ(pm::CUtyCall::SemaphoreName(L"\\\\server\\printer"), L"HLX_UtyCall_OBJ_//server/printer");
}

TEST_F(TrayProgramTest, TheIconComesBackWhenTheNotificationAreaIsMadeAnew) {
    StartTray();
    const HWND hWindow = m_tray.TrayWindow();
    ASSERT_TRUE(traytest::RemoveTrayIcon(hWindow));
    ASSERT_FALSE(traytest::IsTrayIconShown(hWindow));
    ::PostMessageW(hWindow, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitFor([&] { return traytest::IsTrayIconShown(hWindow); }, 30000)) << LogText(m_tray.Pid());
}

TEST_F(TrayProgramTest, StartsThatEndAtOnce) {
    // A printer the spooler does not know.
    ASSERT_TRUE(m_second.Start(traytest::TrayProgram(), traytest::LengthSwitch(L"P", L"PM No Such Printer " + m_strPrinter)));
    EXPECT_EQ(m_second.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_TRUE(traytest::TrayLogHas(m_second.Pid(), L"no model ID")) << LogText(m_second.Pid());

    // A name the icon's tip cannot hold gets no icon.
    const std::wstring strLong = L"PM Tray Long " + traytest::ProcessTag() + L" " + std::wstring(120, L'n');
    AddPrinter(strLong);
    ASSERT_TRUE(m_second.Start(traytest::TrayProgram(), traytest::LengthSwitch(L"P", strLong)));
    EXPECT_EQ(m_second.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_TRUE(traytest::TrayLogHas(m_second.Pid(), L"the tip does not fit")) << LogText(m_second.Pid());

    // The icon switched off for the printer: the logon entry and its file go, the setting stays off.
    std::wstring strEntry;
    ASSERT_EQ(pm::GetCurrentUserKey(m_strPrinter, L"FILE:", L"VK-S700", nullptr, strEntry, nullptr), 0);
    ASSERT_TRUE(traytest::SetUserDword(strEntry, L"TrayIconEnable", 0));
    pm::CParamFile file;
    ASSERT_TRUE(file.CreateParamFile(m_strPrinter, L"FILE:", L"VK-S700"));
    const std::wstring strArguments = L"/FU \"" + file.FullPath() + L"\" /EF \"HKCU\"";
    ASSERT_TRUE(traytest::SetUserString(traytest::kRunKey, m_strPrinter.c_str(), L"x " + strArguments));
    ASSERT_TRUE(m_second.Start(traytest::TrayProgram(), strArguments));
    EXPECT_EQ(m_second.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_TRUE(traytest::TrayLogHas(m_second.Pid(), L"MainFrame.StartUp() : Result : -1")) << LogText(m_second.Pid());
    EXPECT_FALSE(traytest::UserValueExists(traytest::kRunKey, m_strPrinter.c_str()));
    EXPECT_FALSE(pm::FileExists(file.FullPath()));
    DWORD dwEnable = 1;
    EXPECT_TRUE(traytest::ReadUserDword(strEntry, L"TrayIconEnable", dwEnable));
    EXPECT_EQ(dwEnable, 0u);

    // Started from the machine's Run key, the program waits two seconds before anything else.
    const ULONGLONG qwStart = ::GetTickCount64();
    ASSERT_TRUE(m_second.Start(traytest::TrayProgram(), PrinterSwitch() + L" /R /EF \"HKLM\""));
    EXPECT_EQ(m_second.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_GE(::GetTickCount64() - qwStart, 2000u);
}

TEST_F(TrayProgramTest, ControlShiftSpaceWithTheRightButtonQuitsTheIcon) {
    StartTray();
    const HWND hWindow = m_tray.TrayWindow();
    // The keys held down while the icon gets the right button.
    std::vector<INPUT> vecDown(3), vecUp(3);
    const WORD awKeys[3] = {VK_CONTROL, VK_SHIFT, VK_SPACE};
    for (size_t i = 0; i < 3; ++i) {
        vecDown[i].type = vecUp[i].type = INPUT_KEYBOARD;
        vecDown[i].ki.wVk = vecUp[i].ki.wVk = awKeys[i];
        vecUp[i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    struct SRelease {
        std::vector<INPUT>& vecUp;
        ~SRelease() { ::SendInput(static_cast<UINT>(vecUp.size()), vecUp.data(), sizeof(INPUT)); }
    } release{vecUp};
    ASSERT_EQ(::SendInput(3, vecDown.data(), sizeof(INPUT)), 3u);
    ASSERT_TRUE(WaitFor([] { return (::GetAsyncKeyState(VK_SPACE) & 0x8000) != 0; }, 5000));
    ::PostMessageW(hWindow, pm::WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
    EXPECT_EQ(m_tray.WaitExit(kExitTimeoutMs), 0u);
    EXPECT_TRUE(traytest::TrayLogHas(m_tray.Pid(), L"Post WM_CLOSE(3)")) << LogText(m_tray.Pid());
    EXPECT_FALSE(traytest::IsTrayIconShown(hWindow));
    EXPECT_FALSE(TargetEntry().empty()) << "quitting the icon keeps the printer's settings";
}

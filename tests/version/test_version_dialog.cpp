// The version dialog on a real display: what its controls say and which of them show for
// registry and install-information set-ups of a driver of the test's own, how it ends, and a
// screenshot of it in English and in German.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/version/version_test_util.h"
#include "window/version_dlg.h"

namespace pmtest {
namespace {

using pm::IDC_VERSION_CORE;
using pm::IDC_VERSION_DRIVER;
using pm::IDC_VERSION_HOST;
using pm::IDC_VERSION_LIBRARY;
using pm::IDC_VERSION_LIBRARY_LABEL;
using pm::IDC_VERSION_NOTICE;
using pm::IDC_VERSION_NOTICE_TEXT;
using pm::IDC_VERSION_PROGRAM;
using pm::IDC_VERSION_PROGRAM_LABEL;

constexpr wchar_t kDriver[] = L"PM Version Driver";
constexpr wchar_t kPrinter[] = L"PM Version Printer";
constexpr wchar_t kModel[] = L"VK-V100";
constexpr wchar_t kDriverKey[] = L"Software\\VOREK\\HLX3\\Driver\\PM Version Driver";
constexpr UINT_PTR kInspectTimer = 77;

// A key below HKEY_LOCAL_MACHINE made for one test and deleted with everything in it afterwards.
class CMachineKey {
public:
    explicit CMachineKey(std::wstring strPath) : m_strPath(std::move(strPath)) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_strPath.c_str());  // left over by an aborted run
        m_bCreated = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                       m_key.Receive(), nullptr) == ERROR_SUCCESS;
    }
    ~CMachineKey() {
        m_key.Close();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_strPath.c_str());
    }
    CMachineKey(const CMachineKey&) = delete;
    CMachineKey& operator=(const CMachineKey&) = delete;
    bool IsCreated() const { return m_bCreated; }
    void Set(const std::wstring& strName, const std::wstring& strValue) {
        ::RegSetValueExW(m_key.Get(), strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                         static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t)));
    }
    void Set(const std::wstring& strName, DWORD dwValue) {
        ::RegSetValueExW(m_key.Get(), strName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                         sizeof(dwValue));
    }

private:
    std::wstring m_strPath;
    pm::CScopedRegKey m_key;
    bool m_bCreated = false;
};

// The version dialog, looked at from inside its own loop once it is up.
class CInspectedVersionDlg : public pm::CVersionDlg {
public:
    CInspectedVersionDlg(HINSTANCE hResource, pm::VersionSources sources, UINT nDelayMs)
        : CVersionDlg(hResource, std::move(sources)), m_nDelayMs(nDelayMs) {}
    std::function<void(HWND)> onShown;

protected:
    BOOL OnInitDialog() override {
        const BOOL bFocus = CVersionDlg::OnInitDialog();
        ::SetTimer(m_hWnd, kInspectTimer, m_nDelayMs, nullptr);
        return bFocus;
    }
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_TIMER && wParam == kInspectTimer) {
            ::KillTimer(m_hWnd, kInspectTimer);
            if (onShown) onShown(m_hWnd);
            return TRUE;
        }
        return CVersionDlg::DialogProc(uMsg, wParam, lParam);
    }

private:
    UINT m_nDelayMs;
};

// What the dialog showed, and how it ended.
struct Seen {
    INT_PTR nResult = 0;
    std::wstring strCaption;
    std::map<int, std::wstring> texts;
    std::map<int, bool> shown;
    std::map<int, RECT> rects;  // in the dialog's client area; IDOK too
    LONG nHeight = 0;           // of the dialog window
    bool bOwnerDisabled = false;
};

constexpr int kAllControls[] = {IDC_VERSION_DRIVER, IDC_VERSION_HOST,        IDC_VERSION_CORE,
                                IDC_VERSION_LIBRARY, IDC_VERSION_PROGRAM,    IDC_VERSION_NOTICE,
                                IDC_VERSION_NOTICE_TEXT, IDC_VERSION_LIBRARY_LABEL, IDC_VERSION_PROGRAM_LABEL};

std::wstring TextOf(HWND hWnd) {
    wchar_t sz[512] = {};
    ::GetWindowTextW(hWnd, sz, 512);
    return sz;
}

RECT ClientRectOf(HWND hDlg, int nId) {
    RECT rc = {};
    ::GetWindowRect(::GetDlgItem(hDlg, nId), &rc);
    ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Runs the dialog owned by a window of the test; close ends it once it has been looked at.
Seen RunDialog(HINSTANCE hResource, const pm::VersionSources& sources, const std::function<void(HWND)>& close,
               const std::wstring& strShot = std::wstring()) {
    Seen seen;
    HWND hOwner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                    nullptr, nullptr);
    CInspectedVersionDlg dlg(hResource, sources, strShot.empty() ? 10 : 700);
    dlg.onShown = [&](HWND hDlg) {
        seen.strCaption = TextOf(hDlg);
        for (int nId : kAllControls) {
            HWND hControl = ::GetDlgItem(hDlg, nId);
            seen.texts[nId] = TextOf(hControl);
            seen.shown[nId] = hControl != nullptr && (::GetWindowLongW(hControl, GWL_STYLE) & WS_VISIBLE) != 0;
        }
        for (int nId : kAllControls) seen.rects[nId] = ClientRectOf(hDlg, nId);
        seen.rects[IDOK] = ClientRectOf(hDlg, IDOK);
        RECT rcDlg = {};
        ::GetWindowRect(hDlg, &rcDlg);
        seen.nHeight = rcDlg.bottom - rcDlg.top;
        seen.bOwnerDisabled = !::IsWindowEnabled(hOwner);
        if (!strShot.empty()) {
            RECT rc = {};
            ::GetWindowRect(hDlg, &rc);
            EXPECT_TRUE(SaveScreenBitmap(rc, strShot));
        }
        close(hDlg);
    };
    seen.nResult = dlg.DoModal(hOwner);
    EXPECT_TRUE(::IsWindowEnabled(hOwner));
    ::DestroyWindow(hOwner);
    return seen;
}

// Where screenshots go: PM_SCREENSHOT_DIR when set, else the bin folder.
std::wstring ScreenshotPath(const wchar_t* pszName) {
    wchar_t sz[MAX_PATH] = {};
    DWORD n = ::GetEnvironmentVariableW(L"PM_SCREENSHOT_DIR", sz, MAX_PATH);
    return ((n > 0 && n < MAX_PATH) ? std::wstring(sz) : BinDir()) + L"\\" + pszName;
}

void PressOk(HWND hDlg) { ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0); }

// The text of an install-information value naming a file of the bin folder.
std::string BinFileValue(const wchar_t* pszFile) { return "\"" + ToUtf8(BinDir() + L"\\" + pszFile) + "\""; }

// One printer of a driver of the test's own, with the registry values and install information
// each test sets up, and the sample model's resource library. The install directory is a folder
// of the test's own, so that no file another test puts beside the drivers is found in it.
class VersionDialogTest : public ::testing::Test {
protected:
    struct Setup {
        std::wstring strModelLines = L"VKWVER=7.7.7\n";
        std::vector<std::pair<std::string, std::string>> vecInstallInfo = {{"Q_SENV", BinFileValue(L"VKS700UT.EXE")},
                                                                           {"Q_SRCV", BinFileValue(L"pmpgsrv.exe")}};
        bool bQrun = false;  // a QRUN2.EXE (a copy of VKS700UT.EXE) in the install directory
    };

    void SetUp() override {
        m_hResource = ::LoadLibraryExW((BinDir() + L"\\VKS700RE.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_hResource, nullptr);
        wchar_t szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        m_strInstallDir = std::wstring(szTemp) + L"pm_version_install";
        ::CreateDirectoryW(m_strInstallDir.c_str(), nullptr);
        m_sources.strPrinterName = kPrinter;
        m_sources.strDriverName = kDriver;
        m_sources.strModelId = kModel;
        m_sources.strCoreModulePath = BinDir() + L"\\pmcore.dll";
        m_sources.strBxApiInfoKey = L"Software\\VOREK\\PmVersionTest" + std::to_wstring(::GetCurrentProcessId());
        m_infoKey = std::make_unique<CMachineKey>(m_sources.strBxApiInfoKey);
        ASSERT_TRUE(m_infoKey->IsCreated());
        m_infoKey->Set(L"BXAPIVersion", L"3.20-test");
    }
    void TearDown() override {
        m_printer.reset();
        m_driver.reset();
        m_infoKey.reset();
        m_driverKey.reset();
        ::DeleteFileW((m_strInstallDir + L"\\QRUN2.EXE").c_str());
        ::RemoveDirectoryW(m_strInstallDir.c_str());
        if (m_hResource != nullptr) ::FreeLibrary(m_hResource);
    }

    void Install(const Setup& setup) {
        CTestDriver::Files files;
        files.strProfile = ProfileText(kModel, L"PM_Version_Driver.INF");
        files.strProfile.insert(files.strProfile.find(L"INKCOLORNUM"), setup.strModelLines);
        std::vector<std::pair<std::string, std::string>> vecValues = {
            {"InstallPath", "\"" + ToUtf8(m_strInstallDir) + "\""},
            {"Profile", "DRIVERDIR+\"\\PM_Version_Driver.DAT\""}};
        vecValues.insert(vecValues.end(), setup.vecInstallInfo.begin(), setup.vecInstallInfo.end());
        files.strInstallInfo = InstallInfoText(kDriver, vecValues);
        const std::wstring strQrun = m_strInstallDir + L"\\QRUN2.EXE";
        if (setup.bQrun) {
            ASSERT_TRUE(::CopyFileW((BinDir() + L"\\VKS700UT.EXE").c_str(), strQrun.c_str(), FALSE));
        } else {
            ::DeleteFileW(strQrun.c_str());
        }
        m_driver = std::make_unique<CTestDriver>(kDriver, files);
        ASSERT_TRUE(m_driver->IsInstalled()) << m_driver->LastError();
        m_printer = std::make_unique<CTestPrinter>(kPrinter, kDriver);
        ASSERT_TRUE(m_printer->IsAdded());
    }
    // The driver key of the local-machine registry, which the install information does not replace.
    CMachineKey& DriverKey() {
        if (!m_driverKey) m_driverKey = std::make_unique<CMachineKey>(kDriverKey);
        return *m_driverKey;
    }
    // The bidirectional library's information key: replaced by an empty one, or gone.
    CMachineKey& FreshInfoKey() {
        m_infoKey.reset();
        m_infoKey = std::make_unique<CMachineKey>(m_sources.strBxApiInfoKey);
        return *m_infoKey;
    }
    void RemoveInfoKey() { m_infoKey.reset(); }

    Seen Run(const std::function<void(HWND)>& close = PressOk) { return RunDialog(m_hResource, m_sources, close); }

    HINSTANCE m_hResource = nullptr;
    std::wstring m_strInstallDir;
    pm::VersionSources m_sources;
    std::unique_ptr<CMachineKey> m_infoKey;
    std::unique_ptr<CMachineKey> m_driverKey;
    std::unique_ptr<CTestDriver> m_driver;
    std::unique_ptr<CTestPrinter> m_printer;
};

std::wstring Ver(const std::wstring& strFile) { return L"Ver. " + BuiltVersionOf(strFile); }

TEST_F(VersionDialogTest, EveryRowFromTheModulesTheRegistryAndTheProfile) {
    ASSERT_NO_FATAL_FAILURE(Install(Setup()));
    const Seen seen = Run();
    EXPECT_EQ(seen.nResult, IDOK);
    EXPECT_TRUE(seen.bOwnerDisabled);
    EXPECT_EQ(seen.strCaption, L"Version Information");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_DRIVER), L"Ver. 7.7.7");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_HOST), Ver(L"VKS700UT.EXE"));
    EXPECT_EQ(seen.texts.at(IDC_VERSION_CORE), Ver(L"pmcore.dll"));
    EXPECT_EQ(seen.texts.at(IDC_VERSION_LIBRARY), L"Ver. 3.20-test");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_PROGRAM), Ver(L"pmpgsrv.exe"));
    for (int nId : {IDC_VERSION_DRIVER, IDC_VERSION_HOST, IDC_VERSION_CORE, IDC_VERSION_LIBRARY,
                    IDC_VERSION_LIBRARY_LABEL, IDC_VERSION_PROGRAM, IDC_VERSION_PROGRAM_LABEL}) {
        EXPECT_TRUE(seen.shown.at(nId)) << nId;
    }
    // The library in the program's folder is a current one: no notice.
    EXPECT_FALSE(seen.shown.at(IDC_VERSION_NOTICE));
    EXPECT_FALSE(seen.shown.at(IDC_VERSION_NOTICE_TEXT));
    // The hidden notice leaves no gap: the OK button takes its place.
    EXPECT_EQ(seen.rects.at(IDOK).top, seen.rects.at(IDC_VERSION_NOTICE_TEXT).top);
    // Versions that differ from one another, so that no row can stand in for another.
    EXPECT_NE(seen.texts.at(IDC_VERSION_HOST), seen.texts.at(IDC_VERSION_CORE));
    EXPECT_NE(seen.texts.at(IDC_VERSION_PROGRAM), seen.texts.at(IDC_VERSION_CORE));
}

TEST_F(VersionDialogTest, NothingFoundKeepsTheTemplatesTexts) {
    Setup setup;
    setup.strModelLines = L"VKWVER=N/A\n";
    setup.vecInstallInfo.clear();
    ASSERT_NO_FATAL_FAILURE(Install(setup));
    RemoveInfoKey();
    m_sources.strCoreModulePath = BinDir() + L"\\PMVERNOPRODUCT.DLL";
    const Seen seen = Run();
    EXPECT_EQ(seen.texts.at(IDC_VERSION_DRIVER), L"Unknown");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_HOST), L"Unknown");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_CORE), L"Unknown");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_PROGRAM), L"Unknown");
    EXPECT_TRUE(seen.shown.at(IDC_VERSION_PROGRAM));
    // Without the library's information key its row goes.
    EXPECT_FALSE(seen.shown.at(IDC_VERSION_LIBRARY));
    EXPECT_FALSE(seen.shown.at(IDC_VERSION_LIBRARY_LABEL));
}

TEST_F(VersionDialogTest, HostProgramByDefaultNameAndMonitoringLibraryOfTheCaller) {
    Setup setup;
    setup.strModelLines.clear();  // no "VKWVER"
    setup.vecInstallInfo = {{"Q_SENV", BinFileValue(L"NOSUCH.EXE")}};
    setup.bQrun = true;
    ASSERT_NO_FATAL_FAILURE(Install(setup));
    m_sources.strCoreModulePath.clear();  // the module this code is built into: this test program
    const Seen seen = Run();
    EXPECT_EQ(seen.texts.at(IDC_VERSION_DRIVER), L"Unknown");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_HOST), Ver(L"VKS700UT.EXE"));  // QRUN2.EXE, a copy of it
    EXPECT_EQ(seen.texts.at(IDC_VERSION_CORE), L"Unknown");             // test programs carry none
    EXPECT_EQ(pm::OwnModulePath(), BinDir() + L"\\pm_version_tests.exe");
}

TEST_F(VersionDialogTest, LibraryRowsByGenerationAndRegistry) {
    struct Case {
        const char* pszName;
        std::vector<std::pair<std::string, std::string>> vecInstallInfo;  // added to the defaults
        std::function<void(CMachineKey& driverKey, CMachineKey& infoKey)> setUp;
        bool bLibraryShown;
        std::wstring strLibrary;  // when shown
        bool bProgramShown;
    };
    const Case cases[] = {
        {"generation 3 hides the library row", {{"BXAPI_VERSION", "3"}}, [](CMachineKey&, CMachineKey&) {}, false,
         L"", true},
        {"bxapi3.dll hides the library and the program rows", {},
         [](CMachineKey& d, CMachineKey&) { d.Set(L"BXAPI32", L"bxapi3.dll"); }, false, L"", false},
        {"generation 2 with the network add-on", {{"BXAPI_VERSION", "2"}},
         [](CMachineKey& d, CMachineKey& i) {
             d.Set(L"ADDNETWORK_NAME", L"VK Network");
             i.Set(L"BXAPI2Version", L"2.1");
             i.Set(L"BXAPIVersion", L"1.5");
         },
         true, L"Ver. 2.1 / 1.5", true},
        {"generation 2 without the add-on", {{"BXAPI_VERSION", "2"}},
         [](CMachineKey&, CMachineKey& i) {
             i.Set(L"BXAPI2Version", L"2.1");
             i.Set(L"BXAPIVersion", L"1.5");
         },
         true, L"Ver. 2.1", true},
        {"generation 4 with an agent and no add-on", {{"BXAPI_VERSION", "4"}},
         [](CMachineKey& d, CMachineKey&) { d.Set(L"SAgentType", DWORD{1}); }, false, L"", true},
        {"generation 4 with an agent and the add-on", {{"BXAPI_VERSION", "4"}},
         [](CMachineKey& d, CMachineKey& i) {
             d.Set(L"SAgentType", DWORD{1});
             d.Set(L"ADDNETWORK_NAME", L"VK Network");
             i.Set(L"BXAPI4Version", L"4.0");
         },
         true, L"Ver. 4.0 / 3.20-test", true},
        {"an empty BXAPIVersion gives way to Version", {},
         [](CMachineKey&, CMachineKey& i) {
             i.Set(L"BXAPIVersion", L"");
             i.Set(L"Version", L"1.7");
         },
         true, L"Ver. 1.7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Setup setup;
        setup.vecInstallInfo.insert(setup.vecInstallInfo.end(), c.vecInstallInfo.begin(), c.vecInstallInfo.end());
        ASSERT_NO_FATAL_FAILURE(Install(setup));
        m_infoKey->Set(L"BXAPIVersion", L"3.20-test");
        c.setUp(DriverKey(), *m_infoKey);
        const Seen seen = Run();
        EXPECT_EQ(seen.shown.at(IDC_VERSION_LIBRARY), c.bLibraryShown);
        EXPECT_EQ(seen.shown.at(IDC_VERSION_LIBRARY_LABEL), c.bLibraryShown);
        if (c.bLibraryShown) {
            EXPECT_EQ(seen.texts.at(IDC_VERSION_LIBRARY), c.strLibrary);
        } else if (c.bProgramShown) {
            // The program row moves up into the library row's place, its label with it.
            EXPECT_EQ(seen.rects.at(IDC_VERSION_PROGRAM).top, seen.rects.at(IDC_VERSION_LIBRARY).top);
            EXPECT_EQ(seen.rects.at(IDC_VERSION_PROGRAM_LABEL).top, seen.rects.at(IDC_VERSION_LIBRARY_LABEL).top);
        }
        // Nothing that shows overlaps another visible control.
        for (int a : kAllControls) {
            for (int b : kAllControls) {
                RECT rcBoth = {};
                if (a < b && seen.shown.at(a) && seen.shown.at(b)) {
                    EXPECT_FALSE(::IntersectRect(&rcBoth, &seen.rects.at(a), &seen.rects.at(b))) << a << " and " << b;
                }
            }
        }
        EXPECT_EQ(seen.shown.at(IDC_VERSION_PROGRAM), c.bProgramShown);
        EXPECT_EQ(seen.shown.at(IDC_VERSION_PROGRAM_LABEL), c.bProgramShown);
        EXPECT_FALSE(seen.shown.at(IDC_VERSION_NOTICE));
        EXPECT_EQ(seen.texts.at(IDC_VERSION_DRIVER), L"Ver. 7.7.7");  // the other rows stay
        m_printer.reset();
        m_driver.reset();
        m_driverKey.reset();
        FreshInfoKey();
    }
}

// An older library (BXAPIOLD.DLL, which lacks "BXGetEnvInfo") under the default name, loaded
// first: the dialog's load by that name finds it.
class COlderLibraryLoaded {
public:
    COlderLibraryLoaded() {
        wchar_t szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        m_strDir = std::wstring(szTemp) + L"pm_version_old_library";
        ::CreateDirectoryW(m_strDir.c_str(), nullptr);
        const std::wstring strPath = m_strDir + L"\\BXAPI.DLL";
        if (::CopyFileW((BinDir() + L"\\BXAPIOLD.DLL").c_str(), strPath.c_str(), FALSE)) {
            m_library.Reset(::LoadLibraryW(strPath.c_str()));
        }
    }
    ~COlderLibraryLoaded() {
        m_library.Close();
        ::DeleteFileW((m_strDir + L"\\BXAPI.DLL").c_str());
        ::RemoveDirectoryW(m_strDir.c_str());
    }
    HMODULE Get() const { return m_library.Get(); }

private:
    std::wstring m_strDir;
    pm::CScopedModule m_library;
};

TEST_F(VersionDialogTest, NoticeForAnOlderLibraryUnderTheDefaultName) {
    ASSERT_NO_FATAL_FAILURE(Install(Setup()));
    Seen withNotice;
    {
        COlderLibraryLoaded older;
        ASSERT_NE(older.Get(), nullptr);
        ASSERT_EQ(::GetModuleHandleW(L"BXAPI.DLL"), older.Get());
        withNotice = Run();
        EXPECT_TRUE(withNotice.shown.at(IDC_VERSION_NOTICE));
        EXPECT_TRUE(withNotice.shown.at(IDC_VERSION_NOTICE_TEXT));
        EXPECT_EQ(withNotice.texts.at(IDC_VERSION_NOTICE), L"Note:");
        EXPECT_GE(withNotice.rects.at(IDOK).top, withNotice.rects.at(IDC_VERSION_NOTICE_TEXT).bottom);
    }
    // The dialog freed what it loaded: once the test lets go, the library is gone.
    EXPECT_EQ(::GetModuleHandleW(L"BXAPI.DLL"), nullptr);

    // Another library name: the default library is not asked at all.
    COlderLibraryLoaded older;
    ASSERT_NE(older.Get(), nullptr);
    DriverKey().Set(L"BXAPI32", L"BXAPI2.DLL");
    const Seen seen = Run();
    EXPECT_FALSE(seen.shown.at(IDC_VERSION_NOTICE));
    EXPECT_FALSE(seen.shown.at(IDC_VERSION_NOTICE_TEXT));
    // Without the notice the dialog is shorter by the notice's band.
    const LONG nBand = withNotice.rects.at(IDOK).top - seen.rects.at(IDOK).top;
    EXPECT_GT(nBand, withNotice.rects.at(IDC_VERSION_NOTICE_TEXT).bottom - withNotice.rects.at(IDC_VERSION_NOTICE_TEXT).top);
    EXPECT_EQ(seen.nHeight, withNotice.nHeight - nBand);
}

TEST_F(VersionDialogTest, EndsWithOkEnterEscapeOrClose) {
    ASSERT_NO_FATAL_FAILURE(Install(Setup()));
    const struct {
        const char* pszName;
        std::function<void(HWND)> close;
        INT_PTR nResult;
    } cases[] = {
        {"OK clicked", [](HWND h) { ::SendMessageW(::GetDlgItem(h, IDOK), BM_CLICK, 0, 0); }, IDOK},
        {"Enter", [](HWND h) { ::PostMessageW(::GetDlgItem(h, IDOK), WM_KEYDOWN, VK_RETURN, 0); }, IDOK},
        {"Escape", [](HWND h) { ::PostMessageW(::GetDlgItem(h, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
        {"closed", [](HWND h) { ::PostMessageW(h, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"another command does not end it",
         [](HWND h) {
             ::SendMessageW(h, WM_COMMAND, IDC_VERSION_DRIVER, 0);
             ::SendMessageW(h, WM_COMMAND, IDNO, 0);
             EXPECT_TRUE(::IsWindow(h));
             ::PostMessageW(h, WM_CLOSE, 0, 0);
         },
         IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Run(c.close).nResult, c.nResult);
    }
}

TEST_F(VersionDialogTest, ScreenshotsInEnglishAndGerman) {
    ASSERT_NO_FATAL_FAILURE(Install(Setup()));
    COlderLibraryLoaded older;  // with the notice, the fullest form of the dialog
    Seen seen = RunDialog(m_hResource, m_sources, PressOk, ScreenshotPath(L"version_dialog_en.bmp"));
    EXPECT_EQ(seen.nResult, IDOK);

    HMODULE hGerman = ::LoadLibraryExW((BinDir() + L"\\PMVERDE.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hGerman, nullptr);
    seen = RunDialog(hGerman, m_sources, PressOk, ScreenshotPath(L"version_dialog_de.bmp"));
    EXPECT_EQ(seen.strCaption, L"Versionsinformationen");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_NOTICE), L"Hinweis:");
    EXPECT_EQ(seen.texts.at(IDC_VERSION_CORE), Ver(L"pmcore.dll"));
    ::FreeLibrary(hGerman);
}

}  // namespace
}  // namespace pmtest

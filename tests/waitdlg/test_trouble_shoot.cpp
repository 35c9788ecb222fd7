// The trouble-shooting actions: the guide dialog's pages and buttons (test guides of this
// program), a missing or broken guide; the texts the shell may open; each utility kind through
// the library stand-in (its record) and through the program stand-in (its command line as it
// arrived), a lowercase ".exe", a library lacking the entry point; the command-line safety rule;
// the program runner hidden, its owner disabled, and its loop ended by a quit for an outer loop
// while the program runs on.
#include <gtest/gtest.h>

#include <sstream>

#include "outside/sample/sample_package.h"
#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "shared/model_profile.h"
#include "shared/view_shell.h"
#include "tests/waitdlg/waitdlg_fixture.h"
#include "window/trouble_shoot.h"

namespace waittest {
namespace {

using CGuide = CWatched<pm::CGuideDlg>;
using CRunner = CWatched<pm::CProgramRunner>;

constexpr wchar_t kUtilityKey[] = L"Software\\VorekStandIn\\Utility";

// Test guides of waitdlg_test.rc.
constexpr int kFlagWalkGuide = 12001;
constexpr int kOnePageGuide = 12002;
constexpr int kShortGuide = 12003;
constexpr int kDeadEndGuide = 12004;

HRSRC TestGuide(int nId) { return ::FindResourceW(TestResources(), MAKEINTRESOURCEW(nId), RT_RCDATA); }

// ---- the guide ----

struct PageState {
    int nPage;
    int nFirstPicture;   // 0: the picture is hidden
    bool bCycling;
    bool bClose;
    bool bBackEnabled;
    bool bNext;
    bool bNextEnabled;
    bool bOk;
    int nDefault;
    UINT uText;
    bool operator==(const PageState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PageState& s) {
    return os << "page " << s.nPage << " picture " << s.nFirstPicture << (s.bCycling ? " cycling" : "")
              << " close " << s.bClose << " back " << s.bBackEnabled << " next " << s.bNext << "/" << s.bNextEnabled
              << " ok " << s.bOk << " default " << s.nDefault << " text " << s.uText;
}

PageState Look(CGuide& dlg) {
    HWND h = dlg.Hwnd();
    PageState s = {};
    s.nPage = dlg.CurrentPage();
    s.nFirstPicture = IsShownItem(h, pm::IDC_GUIDE_PICTURE) ? dlg.Picture().CurrentBitmap() : 0;
    s.bCycling = dlg.Picture().IsTimerRunning();
    s.bClose = IsShownItem(h, pm::IDC_GUIDE_CLOSE) && IsEnabledItem(h, pm::IDC_GUIDE_CLOSE);
    s.bBackEnabled = IsShownItem(h, pm::IDC_GUIDE_BACK) && IsEnabledItem(h, pm::IDC_GUIDE_BACK);
    s.bNext = IsShownItem(h, pm::IDC_GUIDE_NEXT);
    s.bNextEnabled = IsEnabledItem(h, pm::IDC_GUIDE_NEXT);
    s.bOk = IsShownItem(h, pm::IDC_GUIDE_OK) && IsEnabledItem(h, pm::IDC_GUIDE_OK);
    s.nDefault = LOWORD(::SendMessageW(h, DM_GETDEFID, 0, 0));
    const std::wstring strText = ItemText(h, pm::IDC_GUIDE_TEXT);
    for (UINT u : {3700u, 3701u, 3702u, 3710u, 3711u}) {
        if (strText == pm::LoadResourceText(TestResources(), u)) s.uText = u;
    }
    return s;
}

class GuideTest : public ::testing::Test {};

TEST_F(GuideTest, PagesShowTheirButtonsByFlags) {
    // Each step: a button pressed (0: the first look), and what the guide shows then.
    struct Step {
        int idButton;
        PageState expected;
    };
    const Step steps[] = {
        // page 0, flags Next | close
        {0, {0, 3100, false, true, false, true, true, false, pm::IDC_GUIDE_NEXT, 3700}},
        {pm::IDC_GUIDE_BACK, {0, 3100, false, true, false, true, true, false, pm::IDC_GUIDE_NEXT, 3700}},
        // page 1, flags Next | Back, two pictures in turn
        {pm::IDC_GUIDE_NEXT, {1, 3101, true, false, true, true, true, false, pm::IDC_GUIDE_NEXT, 3701}},
        // page 2, flags Next | last: Next wins; no picture
        {pm::IDC_GUIDE_NEXT, {2, 0, false, false, false, true, true, false, pm::IDC_GUIDE_NEXT, 3702}},
        {pm::IDC_GUIDE_BACK, {1, 3101, true, false, true, true, true, false, pm::IDC_GUIDE_NEXT, 3701}},
        {pm::IDC_GUIDE_NEXT, {2, 0, false, false, false, true, true, false, pm::IDC_GUIDE_NEXT, 3702}},
        // page 3, flags last | Back | close: OK is the default
        {pm::IDC_GUIDE_NEXT, {3, 3110, false, true, true, false, false, true, pm::IDC_GUIDE_OK, 3710}},
        // beyond the last page: nothing moves
        {pm::IDC_GUIDE_NEXT, {3, 3110, false, true, true, false, false, true, pm::IDC_GUIDE_OK, 3710}},
    };
    CGuide dlg(TestResources(), SamplePictures(), TestGuide(kFlagWalkGuide));
    std::vector<PageState> vecSeen;
    std::wstring strTitle;
    HWND hFocusLast = nullptr;
    dlg.onInit = [&](CGuide& d) {
        wchar_t sz[128] = {};
        ::GetWindowTextW(d.Hwnd(), sz, 128);
        strTitle = sz;
        for (const Step& step : steps) {
            if (step.idButton != 0) Click(d.Hwnd(), step.idButton);
            vecSeen.push_back(Look(d));
        }
        hFocusLast = ::GetFocus();
        Click(d.Hwnd(), pm::IDC_GUIDE_OK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(vecSeen.size(), std::size(steps));
    for (size_t i = 0; i < vecSeen.size(); ++i) EXPECT_EQ(vecSeen[i], steps[i].expected) << "step " << i;
    EXPECT_EQ(strTitle, L"Flag walk");
    EXPECT_NE(hFocusLast, nullptr);
}

TEST_F(GuideTest, OnePageAndDeadEnds) {
    struct Case {
        const char* pszWhat;
        int nGuide;
        PageState expected;
        HWND (*pfnFocus)(HWND);
    };
    const Case cases[] = {
        {"one page, last", kOnePageGuide, {0, 3100, false, false, false, false, false, true, pm::IDC_GUIDE_OK, 3700},
         [](HWND h) { return ::GetDlgItem(h, IDOK); }},
        {"neither Next nor last", kDeadEndGuide,
         {0, 3111, false, false, true, true, false, false, pm::IDC_GUIDE_NEXT, 3711},
         [](HWND h) { return ::GetDlgItem(h, pm::IDC_GUIDE_BACK); }},
    };
    for (const Case& c : cases) {
        CGuide dlg(TestResources(), SamplePictures(), TestGuide(c.nGuide));
        PageState seen = {};
        bool bFocus = false;
        bool bRanOn = false;
        dlg.onInit = [&](CGuide& d) {
            seen = Look(d);
            bFocus = ::GetFocus() == c.pfnFocus(d.Hwnd());
            // Enter presses the default button where it is enabled, and does nothing else.
            ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
            d.RunLater([&](CGuide& d1) {
                bRanOn = true;
                ::SendMessageW(d1.Hwnd(), WM_CLOSE, 0, 0);
            });
        };
        const bool bOnePage = c.nGuide == kOnePageGuide;
        EXPECT_EQ(dlg.DoModal(), bOnePage ? IDOK : IDCANCEL) << c.pszWhat;
        EXPECT_EQ(bRanOn, !bOnePage) << c.pszWhat;
        EXPECT_EQ(seen, c.expected) << c.pszWhat;
        EXPECT_TRUE(bFocus) << c.pszWhat;
    }
}

TEST_F(GuideTest, TheSampleGuidesRunFromTheResourceLibrary) {
    for (HINSTANCE hResource : {EnglishResources(), GermanResources()}) {
        for (int nNumber : {1, 2}) {
            HRSRC hGuide = ::FindResourceW(hResource, MAKEINTRESOURCEW(pm::GUIDE_RESOURCE_BASE + nNumber), RT_RCDATA);
            ASSERT_NE(hGuide, nullptr);
            CGuide dlg(hResource, SamplePictures(), hGuide);
            std::vector<std::wstring> vecTexts;
            dlg.onInit = [&](CGuide& d) {
                for (size_t i = 0; i < d.Guide().vecPages.size(); ++i) {
                    vecTexts.push_back(ItemText(d.Hwnd(), pm::IDC_GUIDE_TEXT));
                    Click(d.Hwnd(), pm::IDC_GUIDE_NEXT);
                }
                Click(d.Hwnd(), IDOK);
            };
            EXPECT_EQ(dlg.DoModal(), IDOK) << nNumber;
            ASSERT_EQ(vecTexts.size(), dlg.Guide().vecPages.size()) << nNumber;
            for (size_t i = 0; i < vecTexts.size(); ++i) {
                EXPECT_EQ(vecTexts[i], pm::LoadResourceText(hResource, dlg.Guide().vecPages[i].wTextId)) << i;
            }
        }
    }
}

TEST_F(GuideTest, WaysToCloseIt) {
    struct Case {
        const char* pszWhat;
        std::function<void(HWND)> fnClose;
        INT_PTR nResult;
    };
    const Case cases[] = {
        {"close button", [](HWND h) { Click(h, pm::IDC_GUIDE_CLOSE); }, IDCANCEL},
        {"WM_CLOSE", [](HWND h) { ::SendMessageW(h, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"Escape", [](HWND) { ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        CGuide dlg(TestResources(), SamplePictures(), TestGuide(kFlagWalkGuide));
        dlg.onInit = [&](CGuide& d) { c.fnClose(d.Hwnd()); };
        EXPECT_EQ(dlg.DoModal(), c.nResult) << c.pszWhat;
    }
}

TEST_F(GuideTest, AMissingOrBrokenGuideEndsAtOnce) {
    for (HRSRC hGuide : {static_cast<HRSRC>(nullptr), TestGuide(kShortGuide)}) {
        CGuide dlg(TestResources(), SamplePictures(), hGuide);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(dlg.bInitialised);
        EXPECT_FALSE(dlg.bEverShown);
        EXPECT_EQ(dlg.CurrentPage(), -1);
    }
}

TEST_F(GuideTest, AQuitForTheOuterLoopEndsItAndIsHandedOn) {
    CGuide dlg(TestResources(), SamplePictures(), TestGuide(kFlagWalkGuide));
    bool bRanOn = false;
    dlg.onInit = [&](CGuide& d) {
        ::PostQuitMessage(7);
        // Should the quit not end the dialog, this ends it (and says so).
        ::SetTimer(d.Hwnd(), 1, pmtest::kPromptMs, [](HWND h, UINT, UINT_PTR, DWORD) { ::SendMessageW(h, WM_CLOSE, 0, 0); });
        d.RunLater([&](CGuide&) { bRanOn = true; });
    };
    dlg.DoModal();
    EXPECT_TRUE(bRanOn) << "posted messages come before the quit";
    MSG msg = {};
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is left for the outer loop";
    EXPECT_EQ(msg.wParam, 7u);
}

// ---- the shell ----

class CRecordingShell : public pm::CViewShell {
public:
    CRecordingShell() { m_pPrevious = pm::SetViewShell(this); }
    ~CRecordingShell() override { pm::SetViewShell(m_pPrevious); }
    INT_PTR OpenTarget(HWND, const std::wstring& strTarget) override {
        vecOpened.push_back(strTarget);
        return 42;
    }
    std::vector<std::wstring> vecOpened;

private:
    pm::CViewShell* m_pPrevious = nullptr;
};

pm::TroublePrinter SamplePrinter() {
    return {sample::kPrinterName, sample::kDriverName, sample::kPrinterPort, sample::kModelId};
}

TEST(TroubleTextTest, OnlyPackageDocumentsAndWebAddressesAreOpened) {
    std::wstring strFolder;
    ASSERT_TRUE(pm::LocateInstallPath(sample::kDriverName, sample::kPrinterName, strFolder));
    struct Case {
        std::wstring strText;
        std::wstring strOpened;  // empty: refused
    };
    const Case cases[] = {
        {L"https://support.vorek.example/vk-s700/jam", L"https://support.vorek.example/vk-s700/jam"},
        {L"HTTP://support.vorek.example/", L"HTTP://support.vorek.example/"},
        {strFolder + L"manual\\jam.htm", strFolder + L"manual\\jam.htm"},
        {strFolder + L"manual/../VKS700E.CHM", strFolder + L"VKS700E.CHM"},
        {strFolder + L"..\\..\\jam.htm", L""},
        {strFolder + L"VKS700UT.EXE", L""},
        {L"C:\\windows\\system32\\calc.exe", L""},
        {L"file:///C:/windows/jam.htm", L""},
        {L"javascript:alert(1)", L""},
        {L"https://support.vorek.example/a b", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        CRecordingShell shell;
        pm::TroubleInfo info;
        info.dwType = pm::TROUBLE_TEXT;
        info.strText = c.strText;
        const pm::TroubleResult result = pm::RunTroubleShooting(nullptr, info, SamplePrinter(), L"", EnglishResources());
        EXPECT_EQ(result, c.strOpened.empty() ? pm::TroubleResult::Refused : pm::TroubleResult::Opened)
            << pmtest::ToUtf8(c.strText);
        EXPECT_EQ(shell.vecOpened, c.strOpened.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.strOpened})
            << pmtest::ToUtf8(c.strText);
    }
}

// ---- the utility ----

std::wstring UtilityLogPath() { return standin::LogPath(L"utility.log"); }
void DeleteUtilityLog() { ::DeleteFileW(UtilityLogPath().c_str()); }
std::vector<std::wstring> UtilityLog() {
    std::vector<std::wstring> vecLines;
    HANDLE hFile = ::CreateFileW(UtilityLogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return vecLines;
    std::string strBytes;
    char sz[4096];
    DWORD dwRead = 0;
    while (::ReadFile(hFile, sz, sizeof(sz), &dwRead, nullptr) && dwRead > 0) strBytes.append(sz, dwRead);
    ::CloseHandle(hFile);
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, strBytes.data(), static_cast<int>(strBytes.size()), nullptr, 0);
    std::wstring strText(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, strBytes.data(), static_cast<int>(strBytes.size()), strText.data(), n);
    std::wstringstream stream(strText);
    std::wstring strLine;
    while (std::getline(stream, strLine)) {
        if (!strLine.empty() && strLine.back() == L'\r') strLine.pop_back();
        vecLines.push_back(strLine);
    }
    return vecLines;
}
// The log's lines that contain strPart.
std::vector<std::wstring> LogLinesWith(const std::wstring& strPart) {
    std::vector<std::wstring> vecLines;
    for (const std::wstring& strLine : UtilityLog()) {
        if (strLine.find(strPart) != std::wstring::npos) vecLines.push_back(strLine);
    }
    return vecLines;
}

// A folder of its own (its name holds a space) with the utility program in it.
class CProgramFolder {
public:
    CProgramFolder() {
        wchar_t szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        m_strDir = std::wstring(szTemp) + L"pm wait test " + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(m_strDir.c_str(), nullptr);
        m_bCopied = ::CopyFileW((pmtest::BinDir() + L"\\VKS700UT.EXE").c_str(), (m_strDir + L"\\VKS700UT.EXE").c_str(),
                                FALSE) != FALSE;
    }
    ~CProgramFolder() {
        pmtest::WaitUntil([&] { return ::DeleteFileW((m_strDir + L"\\VKS700UT.EXE").c_str()) != FALSE; });
        ::RemoveDirectoryW(m_strDir.c_str());
    }
    bool IsReady() const { return m_bCopied; }
    // The program's path, with the ending in the case given.
    std::wstring Program(const wchar_t* pszEnding = L".EXE") const { return m_strDir + L"\\VKS700UT" + pszEnding; }

private:
    std::wstring m_strDir;
    bool m_bCopied = false;
};

class UtilityTest : public WaitTest {
protected:
    void SetUp() override {
        WaitTest::SetUp();
        DeleteUtilityLog();
        standin::CControlKey(kUtilityKey).WriteDword(L"ProgramMs", 0);
    }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kUtilityKey);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kUtilityKey);
        WaitTest::TearDown();
    }
    static pm::TroublePrinter Printer() { return {L"VOREK VK-S700", L"VOREK VK-S700 Series", L"\\\\srv\\VK S700", L"VK-S700"}; }
};

TEST_F(UtilityTest, EachKindCallsItsLibraryEntryPoint) {
    struct Case {
        int nKind;
        int nParam;
        const wchar_t* pszLibrary;
        pm::TroubleResult result;
        const wchar_t* pszCall;       // the stand-in's record after the library's name; null: none
        std::vector<const wchar_t*> vecTrace;
    };
    const std::wstring strArgs = L" printer=\"VOREK VK-S700\" driver=\"VOREK VK-S700 Series\" port=\"\\\\\\\\srv\\\\VK S700\" model=\"VK-S700\"";
    const Case cases[] = {
        {3, 0, L"VKS700UT.DLL", pm::TroubleResult::LibraryCalled, L"UtInkReplacementW", {L"TROUBLESHOOT_TYPE_UTILITY"}},
        {4, 2, L"VKS700UT.DLL", pm::TroubleResult::LibraryCalled, L"WndInkReplacementW", {L"TROUBLESHOOT_TYPE_WINDOW"}},
        {5, 0, L"VKS700UT.DLL", pm::TroubleResult::LibraryCalled, L"UtSetupfromHlxW",
         {L"TROUBLESHOOT_TYPE_SETUP", L"GetProcAddress success",
          L"Enter : UtSetupfromHlx(VOREK VK-S700, VOREK VK-S700 Series, \\\\srv\\VK S700, VK-S700)",
          L"Exit : UtSetupfromHlx()"}},
        {6, 0, L"VKS700UT.DLL", pm::TroubleResult::LibraryCalled, L"WndMethodPaperJamW", {L"TROUBLESHOOT_TYPE_PAPERJAM"}},
        {7, 0, L"VKS700UT.DLL", pm::TroubleResult::LibraryCalled, L"WndMaintenanceTankReplacementW",
         {L"TROUBLESHOOT_TYPE_TANKWINDOW", L"Success to GetProcAddress"}},
        // A library lacking the entry point, and none at all.
        {3, 0, L"VKS700UTWND.DLL", pm::TroubleResult::Failed, nullptr, {L"TROUBLESHOOT_TYPE_UTILITY"}},
        {5, 0, L"VKS700UTWND.DLL", pm::TroubleResult::Failed, nullptr, {L"TROUBLESHOOT_TYPE_SETUP"}},
        {6, 0, L"PMNOUTILITY.DLL", pm::TroubleResult::Failed, nullptr, {}},
        // Kinds without a utility call.
        {0, 0, L"VKS700UT.DLL", pm::TroubleResult::Nothing, nullptr, {}},
        {8, 0, L"VKS700UT.DLL", pm::TroubleResult::Nothing, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.nKind << " " << pmtest::ToUtf8(c.pszLibrary));
        DeleteUtilityLog();
        pmtest::CTraceCapture trace;
        pm::TroubleInfo info;
        info.dwType = c.nKind;
        info.nParam = c.nParam;
        const std::wstring strLibrary = pmtest::BinDir() + L"\\" + c.pszLibrary;
        EXPECT_EQ(pm::RunTroubleShooting(m_status.Get(), info, Printer(), strLibrary, EnglishResources()), c.result);
        const std::vector<std::wstring> vecCalls = LogLinesWith(L" printer=");
        if (c.pszCall != nullptr) {
            std::wstring strExpected = std::wstring(c.pszLibrary) + L" " + c.pszCall + strArgs;
            if (c.nKind == 4) strExpected += L" param=2";
            EXPECT_EQ(vecCalls, std::vector<std::wstring>{strExpected});
        } else {
            EXPECT_TRUE(vecCalls.empty()) << pmtest::ToUtf8(vecCalls.empty() ? L"" : vecCalls[0]);
        }
        for (const wchar_t* pszLine : c.vecTrace) EXPECT_TRUE(trace.Has(pszLine)) << pmtest::ToUtf8(pszLine);
        EXPECT_EQ(::GetModuleHandleW(c.pszLibrary), nullptr) << "the library is freed";
    }
}

TEST_F(UtilityTest, EachKindStartsTheProgramWithItsSwitches) {
    CProgramFolder folder;
    ASSERT_TRUE(folder.IsReady());
    struct Case {
        int nKind;
        const wchar_t* pszEnding;
        std::vector<std::wstring> vecSwitch;
    };
    const Case cases[] = {
        {3, L".EXE", {}}, {4, L".EXE", {L"/U", L"4"}}, {5, L".exe", {}}, {6, L".exe", {L"/U", L"16"}},
        {7, L".Exe", {L"/U", L"13"}},
    };
    const pm::TroublePrinter printer = Printer();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.nKind << " " << pmtest::ToUtf8(c.pszEnding));
        DeleteUtilityLog();
        pm::TroubleInfo info;
        info.dwType = c.nKind;
        info.nParam = 3;
        const std::wstring strProgram = folder.Program(c.pszEnding);
        EXPECT_EQ(pm::RunTroubleShooting(m_status.Get(), info, printer, strProgram, EnglishResources()),
                  pm::TroubleResult::ProgramRun);
        // The runner has returned: the program has ended.
        EXPECT_EQ(LogLinesWith(L" exit").size(), 1u);
        const std::vector<std::wstring> vecRun = LogLinesWith(L" run ");
        ASSERT_EQ(vecRun.size(), 1u);
        const std::wstring strSwitch = pm::UtilitySwitchText(c.nKind);
        const std::wstring strStart = L" run \"" + strProgram + L"\" /P \"VOREK VK-S700\" /D \"VOREK VK-S700 Series\" /O \"\\\\srv\\VK S700\" /M \"VK-S700\" " +
                                      strSwitch + L" /H \"";
        EXPECT_NE(vecRun[0].find(strStart), std::wstring::npos) << pmtest::ToUtf8(vecRun[0]);
        // As the program split its command line: every value whole, the window last.
        std::wstring strArgs = L" args \"/P\" \"VOREK VK-S700\" \"/D\" \"VOREK VK-S700 Series\" \"/O\" \"\\\\\\\\srv\\\\VK S700\" \"/M\" \"VK-S700\"";
        for (const std::wstring& s : c.vecSwitch) strArgs += L" \"" + s + L"\"";
        strArgs += L" \"/H\" \"";
        const std::vector<std::wstring> vecArgs = LogLinesWith(L" args ");
        ASSERT_EQ(vecArgs.size(), 1u);
        EXPECT_NE(vecArgs[0].find(strArgs), std::wstring::npos) << pmtest::ToUtf8(vecArgs[0]);
        EXPECT_TRUE(::IsWindowEnabled(m_status.Get()));
        EXPECT_FALSE(QuitPending());
    }
}

TEST_F(UtilityTest, ValuesThatCannotBeQuotedSafelyStartNothing) {
    CProgramFolder folder;
    ASSERT_TRUE(folder.IsReady());
    struct Case {
        const char* pszWhat;
        pm::TroublePrinter printer;
        std::wstring strProgram;
        bool bStarted;
    };
    const pm::TroublePrinter good = Printer();
    const Case cases[] = {
        {"a quote that would add a switch", {L"P\" /U \"13", good.strDriverName, good.strPortName, good.strModelId},
         folder.Program(), false},
        {"a quote in the driver", {good.strPrinterName, L"Driver \"X\"", good.strPortName, good.strModelId},
         folder.Program(), false},
        {"a trailing backslash that would escape the quote", {good.strPrinterName, good.strDriverName, L"\\\\srv\\share\\", good.strModelId},
         folder.Program(), false},
        {"a zero in the model", {good.strPrinterName, good.strDriverName, good.strPortName, std::wstring(L"VK\0 /U \"4\"", 10)},
         folder.Program(), false},
        {"a relative program", good, L"VKS700UT.EXE", false},
        {"switch characters inside a value", {L"P /U 13 /H 0", good.strDriverName, good.strPortName, good.strModelId},
         folder.Program(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        DeleteUtilityLog();
        pmtest::CTraceCapture trace;
        pm::TroubleInfo info;
        info.dwType = pm::TROUBLE_INK_WINDOW;
        EXPECT_EQ(pm::RunTroubleShooting(m_status.Get(), info, c.printer, c.strProgram, EnglishResources()),
                  pm::TroubleResult::ProgramRun);
        EXPECT_EQ(LogLinesWith(L" run ").size(), c.bStarted ? 1u : 0u);
        EXPECT_EQ(trace.Has(L"cannot be passed safely"), !c.bStarted);
        if (c.bStarted) {
            const std::vector<std::wstring> vecArgs = LogLinesWith(L" args ");
            ASSERT_EQ(vecArgs.size(), 1u);
            EXPECT_NE(vecArgs[0].find(L" \"/P\" \"P /U 13 /H 0\" \"/D\""), std::wstring::npos) << pmtest::ToUtf8(vecArgs[0]);
        }
        EXPECT_TRUE(::IsWindowEnabled(m_status.Get()));
    }
}

TEST_F(UtilityTest, TheRunnerStaysHiddenAndDisablesItsOwnerWhileTheProgramRuns) {
    CProgramFolder folder;
    ASSERT_TRUE(folder.IsReady());
    standin::CControlKey(kUtilityKey).WriteDword(L"ProgramMs", 300);
    pm::UtilityCommand command;
    command.strProgram = folder.Program();
    command.strPrinterName = L"P";
    command.strDriverName = L"D";
    command.strPortName = L"O";
    command.strModelId = L"M";
    CRunner runner(EnglishResources(), command);
    bool bOwnerDisabled = false, bVisible = true;
    HWND hRunner = nullptr;
    runner.onInit = [&](CRunner& r) {
        hRunner = r.Hwnd();
        bOwnerDisabled = !::IsWindowEnabled(m_status.Get());
        ::ShowWindow(r.Hwnd(), SW_SHOW);
        bVisible = ::IsWindowVisible(r.Hwnd()) != FALSE;
    };
    EXPECT_EQ(runner.Run(m_status.Get()), IDOK);
    EXPECT_TRUE(bOwnerDisabled);
    EXPECT_FALSE(bVisible);
    EXPECT_FALSE(runner.bEverShown);
    EXPECT_TRUE(::IsWindowEnabled(m_status.Get()));
    EXPECT_NE(runner.ProcessId(), 0u);
    EXPECT_EQ(LogLinesWith(L" exit").size(), 1u);
    const std::vector<std::wstring> vecArgs = LogLinesWith(L" args ");
    ASSERT_EQ(vecArgs.size(), 1u);
    EXPECT_NE(vecArgs[0].find(L"\"/H\" \"" + std::to_wstring(static_cast<int>(reinterpret_cast<INT_PTR>(hRunner))) + L"\""),
              std::wstring::npos)
        << pmtest::ToUtf8(vecArgs[0]);
}

// The status window played by a modeless dialog of its own loop (template 111 of this program).
class COuterWindow : public pm::CModelessDialogBase {
public:
    COuterWindow() : CModelessDialogBase(TestResources(), pm::IDD_PROGRAM_RUNNER) {}
};
using COuter = CWatched<COuterWindow>;

TEST_F(UtilityTest, EndingTheStatusWindowEndsTheRunnerWhileTheProgramRunsOn) {
    CProgramFolder folder;
    ASSERT_TRUE(folder.IsReady());
    standin::CControlKey(kUtilityKey).WriteDword(L"ProgramMs", 30000);
    pm::UtilityCommand command;
    command.strProgram = folder.Program();
    command.strPrinterName = L"P";
    command.strDriverName = L"D";
    command.strPortName = L"O";
    command.strModelId = L"M";

    COuter outer;
    INT_PTR nRunnerResult = 0;
    DWORD dwProcessId = 0;
    outer.onInit = [&](COuter& o) {
        CRunner runner(EnglishResources(), command);
        // Once the program runs, the status window is told to close (as another process would).
        std::function<void(CRunner&)> fnPoll = [&](CRunner& r) {
            if (r.ProcessId() == 0) {
                ::Sleep(5);
                r.RunLater(fnPoll);
                return;
            }
            dwProcessId = r.ProcessId();
            ::PostMessageW(o.Hwnd(), WM_CLOSE, 0, 0);
        };
        runner.onInit = [&](CRunner& r) { r.RunLater(fnPoll); };
        nRunnerResult = runner.Run(o.Hwnd());
    };
    EXPECT_EQ(outer.DoModal(nullptr), IDCANCEL);
    ASSERT_NE(dwProcessId, 0u);
    pm::CScopedKernelHandle hProcess(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, dwProcessId));
    ASSERT_TRUE(hProcess.IsValid());
    EXPECT_EQ(::WaitForSingleObject(hProcess.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "both loops ended while the program ran";
    EXPECT_EQ(nRunnerResult, IDCANCEL);
    EXPECT_FALSE(QuitPending()) << "the quit was taken by the outer loop";
    // The program ends now; its worker then finds no runner to tell, and nothing arrives for
    // the runner's window after it went (it would be dispatched here).
    ::TerminateProcess(hProcess.Get(), 3);
    EXPECT_EQ(::WaitForSingleObject(hProcess.Get(), pmtest::kWaitMs), WAIT_OBJECT_0);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(LogLinesWith(L" exit").empty());
}

}  // namespace
}  // namespace waittest

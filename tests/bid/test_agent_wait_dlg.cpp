// The agent wait dialog (template 111 of the sample resource library) switching the agent through
// the setup program stand-in and the agent control stand-in: it closes on either answer, when
// the switch could not start, or when no answer comes in time; it cannot be closed otherwise;
// without its template the switch runs at once.
#include "window/agent_wait_dlg.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "core/decoding/printer_status.h"
#include "shared/win_util.h"
#include "tests/bid/bid_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_dialog.h"
#include "window/window_messages.h"

namespace {

using namespace bidtest;
using CAgentWait = pmtest::CWatched<pm::CWaitDlg>;

HINSTANCE SampleResources() {
    static pm::CScopedModule s_module = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\VKS700RE.DLL");
    return s_module.Get();
}

// Whether a setup program stand-in still runs.
bool SetupProgramRuns() {
    pm::CScopedKernelHandle hSnapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!hSnapshot.IsValid()) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL b = ::Process32FirstW(hSnapshot.Get(), &entry); b; b = ::Process32NextW(hSnapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"bxapiset.exe") == 0) return true;
    }
    return false;
}

// What the dialog showed while it waited.
struct Seen {
    HWND hDlg = nullptr;
    std::wstring strCaption;
    std::wstring strText;
    bool bCloseGreyed = false;
    bool bMoveGreyed = false;
    bool bMinimizeBox = true;
    bool bStillRunning = false;  // after Escape, SC_CLOSE and Alt+F4
};

class AgentWaitTest : public BidTest {
protected:
    void SetUp() override {
        BidTest::SetUp();
        m_pSaved = std::make_unique<CSavedMachineString>(pm::kBxApiInfoKey, L"InstallDir");
        ASSERT_TRUE(InstallDir().CopyFromBin(L"bxapiset.exe"));
    }
    void TearDown() override {
        InstallDir().Remove(L"bxapiset.exe");
        m_pSaved.reset();
        BidTest::TearDown();
    }
    void UseSetupProgram(bool bInstalled) {
        UseInstallInfo({});
        if (bInstalled) {
            ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, pm::kBxApiInfoKey, L"InstallDir", InstallDir().Path()));
        } else {
            DeleteValue(HKEY_LOCAL_MACHINE, pm::kBxApiInfoKey, L"InstallDir");
        }
    }
    // Runs the dialog and looks at it while it waits.
    int Run(pm::CAgentControl& agent, int nMode, const pm::AgentWaitTimings& timings, Seen& seen, CAgentWait*& pOut) {
        m_pDialog = std::make_unique<CAgentWait>(SampleResources(), agent, timings);
        CAgentWait& dlg = *m_pDialog;
        dlg.onInit = [&seen](CAgentWait& d) {
            HWND h = d.Hwnd();
            seen.hDlg = h;
            wchar_t sz[256] = {};
            ::GetWindowTextW(h, sz, 256);
            seen.strCaption = sz;
            ::GetDlgItemTextW(h, pm::IDC_AGENT_WAIT_TEXT, sz, 256);
            seen.strText = sz;
            HMENU hMenu = ::GetSystemMenu(h, FALSE);
            seen.bCloseGreyed = (::GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
            seen.bMoveGreyed = (::GetMenuState(hMenu, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED) != 0;
            seen.bMinimizeBox = (::GetWindowLongPtrW(h, GWL_STYLE) & WS_MINIMIZEBOX) != 0;
            ::SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            ::SendMessageW(h, WM_COMMAND, IDCANCEL, 0);
            ::PostMessageW(h, WM_KEYDOWN, VK_ESCAPE, 0);
            ::PostMessageW(h, WM_SYSKEYDOWN, VK_F4, 1 << 29);
            d.RunLater([&seen](CAgentWait& d1) { d1.RunLater([&seen](CAgentWait& d2) { seen.bStillRunning = ::IsWindow(d2.Hwnd()) != FALSE; }); });
        };
        pOut = &dlg;
        return dlg.DoModal(nullptr, nMode);
    }

    std::unique_ptr<CSavedMachineString> m_pSaved;
    std::unique_ptr<CAgentWait> m_pDialog;
};

TEST_F(AgentWaitTest, ClosesOnTheAnswerOrAfterItsTime) {
    struct Case {
        const char* pszWhat;
        bool bAgent;          // the agent control library is bound
        bool bSetup;          // else: the setup program is installed
        DWORD dwDelayMs;      // how long the stand-in takes to answer
        UINT uAnswerMs;       // how long the dialog waits
        int nMode;
        int nResult;
        pm::AgentWaitEnd eEnd;
    };
    const Case cases[] = {
        {"setup program, on", false, true, 0, 10000, 1, 1, pm::AgentWaitEnd::SetupAnswer},
        {"setup program, off", false, true, 0, 10000, 0, 1, pm::AgentWaitEnd::SetupAnswer},
        {"setup program too slow", false, true, 2500, 300, 1, 1, pm::AgentWaitEnd::TimedOut},
        {"no setup program", false, false, 0, 10000, 1, 0, pm::AgentWaitEnd::NotStarted},
        {"agent library, on", true, false, 0, 10000, 1, 1, pm::AgentWaitEnd::AgentAnswer},
        {"agent library, off", true, false, 0, 10000, 0, 1, pm::AgentWaitEnd::AgentAnswer},
        {"agent library too slow", true, false, 2000, 300, 1, 1, pm::AgentWaitEnd::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ClearAgent();
        DeleteKeyAndEmptyParents(HKEY_CURRENT_USER, kSetupKey, L"Software");
        if (c.bAgent) {
            UseInstallInfo({{"SAgentType", "1"}, {"SAgentControlDll", "\"VKSAGENT.DLL\""}});
            SetAgent(L"Delay", c.dwDelayMs);
        } else {
            UseSetupProgram(c.bSetup);
            SetDword(HKEY_CURRENT_USER, kSetupKey, L"Delay", c.dwDelayMs);
        }
        pm::CAgentControl agent;
        ASSERT_EQ(agent.Bind(kDriver, kPrinter), c.bAgent);
        pm::AgentWaitTimings timings;
        timings.uAnswerMs = c.uAnswerMs;
        Seen seen;
        CAgentWait* pDlg = nullptr;
        EXPECT_EQ(Run(agent, c.nMode, timings, seen, pDlg), c.nResult);
        EXPECT_EQ(pDlg->EndReason(), c.eEnd);
        EXPECT_EQ(seen.strCaption, pm::LoadResourceText(SampleResources(), pm::IDS_AGENT_WAIT_CAPTION));
        EXPECT_EQ(seen.strText, pm::LoadResourceText(SampleResources(), pm::IDS_AGENT_WAIT_TEXT));
        EXPECT_TRUE(seen.bCloseGreyed);
        EXPECT_TRUE(seen.bMoveGreyed);
        EXPECT_FALSE(seen.bMinimizeBox);
        EXPECT_TRUE(seen.bStillRunning) << "Escape, the close command and Alt+F4 do not close it";
        if (!c.bAgent && c.bSetup) {
            ASSERT_TRUE(pmtest::WaitUntil([] { return SetupRuns() == 1 && !SetupProgramRuns(); }, 20000));
            DWORD dwWindow = 0;
            EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kSetupKey, L"Window", dwWindow));
            EXPECT_EQ(dwWindow, static_cast<DWORD>(reinterpret_cast<uintptr_t>(seen.hDlg))) << "the dialog is answered";
            std::wstring strAgt;
            EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, kSetupKey, L"Agt", strAgt));
            EXPECT_EQ(strAgt, c.nMode == 1 ? L"On" : L"Off");
            // A slow answer comes after the dialog has gone and finds no window.
            ASSERT_TRUE(pmtest::WaitUntil([] { return !SetupProgramRuns(); }, 20000));
            DWORD dwPosted = 2;
            EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kSetupKey, L"Posted", dwPosted));
            EXPECT_EQ(dwPosted, c.eEnd == pm::AgentWaitEnd::TimedOut ? 0u : 1u);
        }
        if (c.bAgent) {
            EXPECT_NE(AgentCalls().find(c.nMode == 1 ? L"InstallSAgent" : L"UninstallSAgent"), std::wstring::npos);
        }
        m_pDialog.reset();
        agent.Unbind();
    }
}

TEST_F(AgentWaitTest, WithoutItsTemplateTheSwitchRunsAtOnce) {
    UseSetupProgram(true);
    pm::CAgentControl agent;
    ASSERT_FALSE(agent.Bind(kDriver, kPrinter));
    // This program's resources have no dialog 111.
    pm::CWaitDlg dlg(::GetModuleHandleW(nullptr), agent);
    EXPECT_EQ(dlg.DoModal(nullptr, 1), 1);
    EXPECT_EQ(dlg.EndReason(), pm::AgentWaitEnd::NoDialog);
    ASSERT_TRUE(pmtest::WaitUntil([] { return SetupRuns() == 1 && !SetupProgramRuns(); }));
    DWORD dwWindow = 1;
    EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kSetupKey, L"Window", dwWindow));
    EXPECT_EQ(dwWindow, 0u) << "no window to answer";
    UseSetupProgram(false);
    pm::CWaitDlg dlgNone(::GetModuleHandleW(nullptr), agent);
    EXPECT_EQ(dlgNone.DoModal(nullptr, 1), 0);
}

}  // namespace

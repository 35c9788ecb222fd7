// CAgentControl and SetSAgentEx against the agent control stand-in (VKSAGENT.DLL) and the setup
// program stand-in (bxapiset.exe): binding, the requests run at once and on a worker, the
// worker's end when its owner goes, and the setup program's command line.
#include "core/bid/agent_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/bid/bid_fixture.h"
#include "tests/support/test_support.h"
#include "window/window_messages.h"

namespace {

using namespace bidtest;

constexpr UINT kTestMsg = WM_APP + 7;
using pmtest::kWaitMs;

// What the stand-in logs for a call with the test driver.
std::wstring Call(const wchar_t* pszEntry, const wchar_t* pszFlag = nullptr) {
    // Call(L"StartSAgent", L"1") gives "StartSAgent PM Bid Test Driver 1" and a line end. Each
    // line ends with '\n', so the expected log of several calls is the plain sum of their lines in
    // call order.
    std::wstring strLine = std::wstring(pszEntry) + L" " + kDriver;
    if (pszFlag) strLine += std::wstring(L" ") + pszFlag;
    return strLine + L"\n";
}

class AgentControlTest : public BidTest {
protected:
    // String values of the install information stand in quotes and numbers do not. The name goes
    // in unchanged, so a relative or full path can be passed too.
    void UseAgent(const char* pszDll) {
        UseInstallInfo({{"SAgentType", "1"}, {"SAgentControlDll", std::string("\"") + pszDll + "\""}});
    }
    // The agent control stand-in is loaded in this process.
    static bool AgentLoaded() { return ::GetModuleHandleW(L"VKSAGENT.DLL") != nullptr; }
};

// An agent that could not be bound answers -1 to each request and leaves no trace: no output
// written, no message posted, no library call logged, no library left loaded.
TEST_F(AgentControlTest, UnboundAgentAnswersMinusOne) {
    struct Case {
        const char* pszWhat;
        Values values;
    };
    const Case cases[] = {
        {"no SAgentType", {{"SAgentControlDll", "\"VKSAGENT.DLL\""}}},
        {"SAgentType 0", {{"SAgentType", "0"}, {"SAgentControlDll", "\"VKSAGENT.DLL\""}}},
        {"SAgentType 2", {{"SAgentType", "2"}, {"SAgentControlDll", "\"VKSAGENT.DLL\""}}},
        {"no library name", {{"SAgentType", "1"}}},
        {"missing library", {{"SAgentType", "1"}, {"SAgentControlDll", "\"PMBIDNONE.DLL\""}}},
        {"library lacking CheckSAgent", {{"SAgentType", "1"}, {"SAgentControlDll", "\"VKSAGENTPART.DLL\""}}},
    };
    // One window serves all the cases, so a message posted in any of them would still be pending
    // at the end.
    CMessageSink sink;
    for (const Case& c : cases) {
        UseInstallInfo(c.values);
        pm::CAgentControl agent;
        EXPECT_FALSE(agent.Bind(kDriver, kPrinter)) << c.pszWhat;
        EXPECT_FALSE(agent.IsBound()) << c.pszWhat;
        // The 7 is a marker. Check must not touch its output when there is no library, so it has
        // to be 7 still after the call.
        int nState = 7;
        EXPECT_EQ(agent.Install(), -1) << c.pszWhat;
        EXPECT_EQ(agent.Start(1), -1) << c.pszWhat;
        EXPECT_EQ(agent.Check(&nState), -1) << c.pszWhat;
        EXPECT_EQ(nState, 7) << c.pszWhat;
        EXPECT_EQ(agent.Uninstall(), -1) << c.pszWhat;
        EXPECT_EQ(agent.Control(pm::SAGENT_REQUEST_RUN, nullptr, 0), -1) << c.pszWhat;
        // With a window the answer must also be -1 and not 0, since 0 would promise a message that
        // never comes.
        EXPECT_EQ(agent.Control(pm::SAGENT_REQUEST_RUN, sink.Handle(), kTestMsg), -1) << c.pszWhat;
    }
    // A worker started by mistake would post a little later, so it gets 100 ms before the list is
    // looked at.
    sink.Pump(100);
    EXPECT_TRUE(sink.Pending().empty());
    // Most cases name a complete library and differ only in the type, so the empty log shows that
    // the type alone keeps it from being called.
    EXPECT_EQ(AgentCalls(), L"");
    EXPECT_EQ(::GetModuleHandleW(L"VKSAGENTPART.DLL"), nullptr) << "an incomplete library is released";
}

TEST_F(AgentControlTest, BindFindsTheLibraryInTheInstallDirectoryNotTheCurrentOne) {
    // A bare name that lies only in the install directory is found there.
    ASSERT_TRUE(InstallDir().CopyFromBin(L"VKSAGENT.DLL", L"PMBIDAGT.DLL"));
    // The copy has a name of its own, so a VKSAGENT.DLL lying elsewhere cannot satisfy the load.
    UseAgent("PMBIDAGT.DLL");
    {
        // The inner block ends the agent's life before the next check, which expects the library
        // to be released by the destructor.
        pm::CAgentControl agent;
        EXPECT_TRUE(agent.Bind(kDriver, kPrinter));
        // Asking by full path proves which file was loaded, where the bare name would match a
        // module from any folder.
        EXPECT_NE(::GetModuleHandleW((InstallDir().Path() + L"\\PMBIDAGT.DLL").c_str()), nullptr);
    }
    EXPECT_EQ(::GetModuleHandleW(L"PMBIDAGT.DLL"), nullptr);
    // Windows does not delete a DLL that is still loaded, so this has to come after the agent is
    // gone.
    InstallDir().Remove(L"PMBIDAGT.DLL");

    // One that lies only in the current directory is not loaded from there.
    CPrivateDir cwd(L"pm bid cwd");
    // The subfolder allows two probes with one file: the bare name while the subfolder is current,
    // and "cwd\PMBIDCWD.DLL" while its parent is.
    ASSERT_TRUE(::CreateDirectoryW((cwd.Path() + L"\\cwd").c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW((pmtest::BinDir() + L"\\VKSAGENT.DLL").c_str(), (cwd.Path() + L"\\cwd\\PMBIDCWD.DLL").c_str(),
                            FALSE));
    // The current directory belongs to the whole process. It is put back before the folder is
    // removed, because Windows does not remove a directory that is some process's current one.
    wchar_t szOld[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, szOld);
    ASSERT_TRUE(::SetCurrentDirectoryW((cwd.Path() + L"\\cwd").c_str()));
    UseAgent("PMBIDCWD.DLL");
    {
        pm::CAgentControl agent;
        EXPECT_FALSE(agent.Bind(kDriver, kPrinter)) << "bare name";
    }
    // From here the relative path would lead to the existing copy if it were resolved against the
    // current directory, so a failed Bind shows that it is not.
    ASSERT_TRUE(::SetCurrentDirectoryW(cwd.Path().c_str()));
    UseAgent("cwd\\PMBIDCWD.DLL");
    {
        pm::CAgentControl agent;
        EXPECT_FALSE(agent.Bind(kDriver, kPrinter)) << "relative path";
    }
    ::SetCurrentDirectoryW(szOld);
    EXPECT_EQ(::GetModuleHandleW(L"PMBIDCWD.DLL"), nullptr);

    // A full path is loaded as it stands.
    UseAgent(pmtest::ToUtf8(pmtest::BinDir() + L"\\VKSAGENT.DLL").c_str());
    {
        pm::CAgentControl agent;
        EXPECT_TRUE(agent.Bind(kDriver, kPrinter)) << "full path";
    }
    ::DeleteFileW((cwd.Path() + L"\\cwd\\PMBIDCWD.DLL").c_str());
    ::RemoveDirectoryW((cwd.Path() + L"\\cwd").c_str());
}

TEST_F(AgentControlTest, CallsPassTheDriverNameAndTheLibraryResult) {
    UseAgent("VKSAGENT.DLL");
    pm::CAgentControl agent;
    ASSERT_TRUE(agent.Bind(kDriver, kPrinter));
    EXPECT_TRUE(AgentLoaded());

    int nState = 0;
    EXPECT_EQ(agent.Check(&nState), 0);
    EXPECT_EQ(nState, pm::SAGENT_STATE_NOT_INSTALLED);
    EXPECT_EQ(agent.Install(), 0);
    EXPECT_EQ(AgentState(), pm::SAGENT_STATE_STOPPED);
    EXPECT_EQ(agent.Start(1), 0);
    EXPECT_EQ(agent.Check(&nState), 0);
    EXPECT_EQ(nState, pm::SAGENT_STATE_RUNNING);
    EXPECT_EQ(agent.Uninstall(), 0);
    EXPECT_EQ(AgentState(), -1);
    EXPECT_EQ(AgentCalls(), Call(L"CheckSAgent") + Call(L"InstallSAgent") + Call(L"StartSAgent", L"1") +
                                Call(L"CheckSAgent") + Call(L"UninstallSAgent"));

    SetAgent(L"InstallResult", static_cast<DWORD>(-12));
    EXPECT_EQ(agent.Install(), -12);
    SetAgent(L"Fault", 2);
    EXPECT_EQ(agent.Install(), -12) << "a fault the library handles itself stays inside it";
    SetAgent(L"Fault", 1);
    EXPECT_EQ(agent.Install(), pm::SAGENT_FAULT) << "a fault escaping from the library is caught";
    EXPECT_EQ(agent.Check(&nState), pm::SAGENT_FAULT);

    agent.Unbind();
    EXPECT_FALSE(agent.IsBound());
    EXPECT_FALSE(AgentLoaded());
    EXPECT_EQ(agent.Install(), -1);
}

// The requests, run at once (Control returns 1) and on a worker that posts (message, type,
// result) to the window (Control returns 0).
TEST_F(AgentControlTest, ControlRequests) {
    struct Case {
        const char* pszWhat;
        int nType;
        int nStateBefore;        // -1: not installed
        const wchar_t* pszControl;  // a result control set to dwControl, or null
        DWORD dwControl;
        std::wstring strCalls;
        int nResult;             // what the worker posts
        int nStateAfter;
    };
    // A run request installs first, even when the agent already runs, then checks, and starts only
    // an agent that is not running. From stopped with a failing start, install and check pass,
    // start gives -6, and -6 is posted while the state stays 0. When the check itself fails,
    // nothing is started and 0 is posted, not -9.
    const Case cases[] = {
        {"install", 1, -1, nullptr, 0, Call(L"InstallSAgent"), 0, 0},
        {"install fails", 1, -1, L"InstallResult", static_cast<DWORD>(-4), Call(L"InstallSAgent"), -4, -1},
        {"run from not installed", 2, -1, nullptr, 0,
         Call(L"InstallSAgent") + Call(L"CheckSAgent") + Call(L"StartSAgent", L"1"), 0, 1},
        {"run from stopped, start fails", 2, 0, L"StartResult", static_cast<DWORD>(-6),
         Call(L"InstallSAgent") + Call(L"CheckSAgent") + Call(L"StartSAgent", L"1"), -6, 0},
        {"run when running", 2, 1, nullptr, 0, Call(L"InstallSAgent") + Call(L"CheckSAgent"), 0, 1},
        {"run when check fails", 2, 0, L"CheckResult", static_cast<DWORD>(-9),
         Call(L"InstallSAgent") + Call(L"CheckSAgent"), 0, 0},
        {"uninstall", 3, 1, nullptr, 0, Call(L"UninstallSAgent"), 0, -1},
        {"unknown type", 9, 1, nullptr, 0, L"", -1, 1},
    };
    UseAgent("VKSAGENT.DLL");
    CMessageSink sink;
    for (bool bAsync : {false, true}) {
        for (const Case& c : cases) {
            const std::string strWhat = std::string(c.pszWhat) + (bAsync ? " (worker)" : " (at once)");
            // This drops the state, the controls and the log of the previous case, so it has to
            // come before the new controls are set.
            ClearAgent();
            if (c.nStateBefore >= 0) SetAgent(L"State", static_cast<DWORD>(c.nStateBefore));
            if (c.pszControl) SetAgent(c.pszControl, c.dwControl);
            pm::CAgentControl agent;
            ASSERT_TRUE(agent.Bind(kDriver, kPrinter));
            if (bAsync) {
                ASSERT_EQ(agent.Control(c.nType, sink.Handle(), kTestMsg), 0) << strWhat;
                CMessageSink::Message msg = {};
                // The agent must live until the message is taken, since one that goes earlier
                // suppresses the post. Once the message is here the worker's calls are done, and
                // the log and state below can be read.
                ASSERT_TRUE(sink.WaitFor(kTestMsg, kWaitMs, &msg)) << strWhat;
                EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.nType)) << strWhat;
                // The cast brings LPARAM, 64 bits wide in a 64-bit build, back to int, so that
                // negative results such as -4 compare equal.
                EXPECT_EQ(static_cast<int>(msg.lParam), c.nResult) << strWhat;
            } else {
                // The 1 says only that the request was run. It is the same for a failed install
                // and an unknown type, so here the outcome shows only in the log and the state.
                EXPECT_EQ(agent.Control(c.nType, nullptr, 0), 1) << strWhat;
            }
            EXPECT_EQ(AgentCalls(), c.strCalls) << strWhat;
            EXPECT_EQ(AgentState(), c.nStateAfter) << strWhat;
        }
    }
    // Each worker may post once; a second message for a request would turn up here.
    sink.Pump(50);
    EXPECT_TRUE(sink.Pending().empty());
}

TEST_F(AgentControlTest, AWorkerWaitsForThePreviousOne) {
    constexpr DWORD kDelayMs = 2000;  // far longer than a busy machine takes to start a worker
    UseAgent("VKSAGENT.DLL");
    SetAgent(L"Delay", kDelayMs);
    CMessageSink sink;
    pm::CAgentControl agent;
    ASSERT_TRUE(agent.Bind(kDriver, kPrinter));
    const ULONGLONG ullStart = ::GetTickCount64();
    ASSERT_EQ(agent.Control(pm::SAGENT_REQUEST_INSTALL, sink.Handle(), kTestMsg), 0);
    MSG msg = {};
    EXPECT_FALSE(::PeekMessageW(&msg, sink.Handle(), kTestMsg, kTestMsg, PM_NOREMOVE))
        << "the first request does not block: its worker is still in the library";
    ASSERT_EQ(agent.Control(pm::SAGENT_REQUEST_UNINSTALL, sink.Handle(), kTestMsg + 1), 0);
    EXPECT_GE(::GetTickCount64() - ullStart, kDelayMs - 10) << "the second request waited for the first worker";

    CMessageSink::Message first = {}, second = {};
    ASSERT_TRUE(sink.WaitFor(kTestMsg, kWaitMs, &first));
    ASSERT_TRUE(sink.WaitFor(kTestMsg + 1, kWaitMs, &second));
    EXPECT_EQ(first.wParam, 1u);
    EXPECT_EQ(second.wParam, 3u);
    EXPECT_EQ(AgentCalls(), Call(L"InstallSAgent") + Call(L"UninstallSAgent"));
}

// The owner goes while its worker is inside the library: the destructor waits for the worker,
// which then posts nothing, and only then releases the library.
TEST_F(AgentControlTest, DestructionWhileAWorkerRunsIsSafe) {
    UseAgent("VKSAGENT.DLL");
    SetAgent(L"Delay", 600);
    for (bool bUnbind : {false, true}) {
        auto pSink = std::make_unique<CMessageSink>();
        const HWND hWnd = pSink->Handle();
        auto pAgent = std::make_unique<pm::CAgentControl>();
        ASSERT_TRUE(pAgent->Bind(kDriver, kPrinter));
        const ULONGLONG ullStart = ::GetTickCount64();
        ASSERT_EQ(pAgent->Control(pm::SAGENT_REQUEST_RUN, hWnd, pm::WM_AGENTRESULT), 0);
        // The worker is inside InstallSAgent now, for 600 ms.
        ASSERT_TRUE(pmtest::WaitUntil([] { return AgentCalls() == Call(L"InstallSAgent"); }));
        if (bUnbind) {
            pAgent->Unbind();
        } else {
            pAgent.reset();
        }
        EXPECT_GE(::GetTickCount64() - ullStart, 590u) << "the worker was waited for";
        EXPECT_FALSE(AgentLoaded()) << "the library is released after the worker ended";
        EXPECT_EQ(AgentCalls(), Call(L"InstallSAgent") + Call(L"CheckSAgent") + Call(L"StartSAgent", L"1"))
            << "the request ran to its end";
        pSink->Pump(200);
        EXPECT_TRUE(pSink->Pending().empty()) << "no result is posted once the owner is gone";
        pAgent.reset();
        pSink.reset();
        ClearAgent();
        SetAgent(L"Delay", 600);
    }
}

TEST_F(AgentControlTest, SetSAgentExThroughTheAgentLibrary) {
    struct Case {
        int nMode;
        int nType;
    };
    // Mode 1 becomes a run request and 0 an uninstall; other values, here 5 and -1, become an
    // install.
    const Case cases[] = {{1, 2}, {0, 3}, {5, 1}, {-1, 1}};
    UseAgent("VKSAGENT.DLL");
    CMessageSink sink;
    for (const Case& c : cases) {
        pm::CAgentControl agent;
        ASSERT_TRUE(agent.Bind(kDriver, kPrinter));
        // The return value has the opposite sense to Control's: 1 means that a message will
        // follow, 0 that none will.
        EXPECT_EQ(pm::SetSAgentEx(agent, c.nMode, sink.Handle()), 1) << "mode " << c.nMode;
        CMessageSink::Message msg = {};
        ASSERT_TRUE(sink.WaitFor(pm::WM_AGENTRESULT, kWaitMs, &msg)) << "mode " << c.nMode;
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.nType)) << "mode " << c.nMode;
        EXPECT_EQ(msg.lParam, 0) << "mode " << c.nMode;
    }
    // Without a window the request runs at once and no message will come.
    ClearAgent();
    pm::CAgentControl agent;
    ASSERT_TRUE(agent.Bind(kDriver, kPrinter));
    EXPECT_EQ(pm::SetSAgentEx(agent, 1, nullptr), 0);
    EXPECT_EQ(AgentState(), pm::SAGENT_STATE_RUNNING);
    EXPECT_EQ(DWORD{0}, SetupRuns()) << "the setup program is not started";
}

TEST_F(AgentControlTest, SetupCommandLineQuotesTheProgram) {
    // The window and the message are written in lower-case hexadecimal without a prefix: 1034 is 4
    // * 256 + 10, hence 40a. The two blanks before /Agt belong to the expected text.
    EXPECT_EQ(pm::SetupCommandLine(L"C:\\Program Files\\VOREK\\bxapiset.exe", reinterpret_cast<HWND>(0x1234), 1034, 1),
              L"\"C:\\Program Files\\VOREK\\bxapiset.exe\" /Act=Ch /BXP=A:NC /Ret=WM:1234;40a  /Agt=On");
    // A path without a space is quoted as well, and mode 0 turns /Agt to Off.
    EXPECT_EQ(pm::SetupCommandLine(L"D:\\bx\\bxapiset.exe", reinterpret_cast<HWND>(0xABCDE), 1034, 0),
              L"\"D:\\bx\\bxapiset.exe\" /Act=Ch /BXP=A:NC /Ret=WM:abcde;40a  /Agt=Off");
}

TEST_F(AgentControlTest, SetSAgentExWithoutTheAgentLibrary) {
    // Without agent entries Bind fails, and an unbound agent is what sends SetSAgentEx to the
    // setup program.
    UseInstallInfo({});
    // The test overwrites this machine-wide value. The destructor puts it back even when an ASSERT
    // leaves the test early.
    CSavedMachineString saved(pm::kBxApiInfoKey, L"InstallDir");
    CMessageSink sink;
    pm::CAgentControl agent;
    ASSERT_FALSE(agent.Bind(kDriver, kPrinter));

    // No directory: nothing to start.
    DeleteValue(HKEY_LOCAL_MACHINE, pm::kBxApiInfoKey, L"InstallDir");
    EXPECT_EQ(pm::SetSAgentEx(agent, 1, sink.Handle()), 0);
    EXPECT_EQ(pm::SetSAgentEx(agent, 0, sink.Handle()), 0);
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, pm::kBxApiInfoKey, L"InstallDir", L""));
    EXPECT_EQ(pm::SetSAgentEx(agent, 1, sink.Handle()), 0);
    // A directory without the program.
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, pm::kBxApiInfoKey, L"InstallDir", InstallDir().Path()));
    EXPECT_EQ(pm::SetSAgentEx(agent, 1, sink.Handle()), 0);

    // The program in a directory whose name holds a space, with and without a trailing '\'.
    ASSERT_TRUE(InstallDir().CopyFromBin(L"bxapiset.exe"));
    // Both spellings of the directory must lead to this one path, so a doubled '\' would be
    // noticed.
    const std::wstring strProgram = InstallDir().Path() + L"\\bxapiset.exe";
    struct Case {
        std::wstring strDir;
        int nMode;
        DWORD dwResult;
        const wchar_t* pszAgt;
    };
    const Case cases[] = {
        {InstallDir().Path(), 1, 0, L"On"},
        {InstallDir().Path() + L"\\", 0, 5, L"Off"},
    };
    for (const Case& c : cases) {
        // The records of the previous run go first, so that what is read below was written by this
        // run. The result control lies under the same key and therefore has to be set afterwards.
        DeleteKeyAndEmptyParents(HKEY_CURRENT_USER, kSetupKey, L"Software");
        SetDword(HKEY_CURRENT_USER, kSetupKey, L"Result", c.dwResult);
        ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, pm::kBxApiInfoKey, L"InstallDir", c.strDir));
        EXPECT_EQ(pm::SetSAgentEx(agent, c.nMode, sink.Handle()), 1) << "mode " << c.nMode;
        CMessageSink::Message msg = {};
        ASSERT_TRUE(sink.WaitFor(pm::WM_SETUPRESULT, kWaitMs, &msg)) << "mode " << c.nMode;
        // wParam repeats the requested mode, and lParam carries the program's result, 5 in the
        // second case.
        EXPECT_EQ(msg.wParam, c.nMode == 1 ? 1u : 0u);
        EXPECT_EQ(static_cast<DWORD>(msg.lParam), c.dwResult);

        std::wstring strValue;
        EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, kSetupKey, L"Program", strValue));
        EXPECT_EQ(strValue, strProgram) << "the program path reached the program whole";
        EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, kSetupKey, L"CommandLine", strValue));
        EXPECT_EQ(strValue, pm::SetupCommandLine(strProgram, sink.Handle(), pm::WM_SETUPRESULT, c.nMode));
        DWORD dwValue = 0;
        EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kSetupKey, L"ArgCount", dwValue));
        // The five are the program path, /Act, /BXP, /Ret and /Agt. An unquoted path would be
        // split at its space and raise the count.
        EXPECT_EQ(dwValue, 5u);
        EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, kSetupKey, L"Act", strValue));
        EXPECT_EQ(strValue, L"Ch");
        EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, kSetupKey, L"BXP", strValue));
        EXPECT_EQ(strValue, L"A:NC");
        EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, kSetupKey, L"Agt", strValue));
        EXPECT_EQ(strValue, c.pszAgt);
        EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kSetupKey, L"Window", dwValue));
        // Window handles have only 32 significant bits, also in a 64-bit process, so the DWORD
        // holds the whole handle.
        EXPECT_EQ(dwValue, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(sink.Handle())));
        EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kSetupKey, L"Message", dwValue));
        EXPECT_EQ(dwValue, pm::WM_SETUPRESULT);
    }

    // Other modes start nothing.
    DeleteKeyAndEmptyParents(HKEY_CURRENT_USER, kSetupKey, L"Software");
    // Here 2 does nothing, whereas through the agent library modes other than 0 and 1 ask for an
    // install.
    EXPECT_EQ(pm::SetSAgentEx(agent, 2, sink.Handle()), 0);
    // A setup program started by mistake is a separate process and needs this time to leave its
    // record.
    sink.Pump(300);
    EXPECT_EQ(SetupRuns(), 0u);
    EXPECT_TRUE(sink.Pending().empty());
}

}  // namespace

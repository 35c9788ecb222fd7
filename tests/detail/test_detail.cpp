// The status window at work: PrStartView's window against the simulated printer and the job
// progress meter's stand-in, with the workers at a fast pace. What the window does is read from
// the window itself (its texts, buttons, system menu, visibility), from the stand-ins (commands
// sent, jobs cancelled, programs started) and from the trace where only the trace can tell.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "core/decoding/printer_status.h"
#include "outside/progress/pgsim_control.h"
#include "outside/sample/sample_package.h"
#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "outside/simprinter/reply_builder.h"
#include "settings/com_status.h"
#include "shared/win_util.h"
#include "tests/detail/detail_test_util.h"
#include "tests/progress/progress_test_util.h"
#include "window/job_block.h"
#include "shared/command_line.h"
#include "shared/param_file.h"
#include "shared/reg_key.h"
#include "window/status_window_ids.h"
#include "window/window_messages.h"

namespace {

using detailtest::CDetailPrinter;
using detailtest::CViewRun;
using pmtest::kPromptMs;
using pmtest::kWaitMs;
using pmtest::WaitUntil;

// Sent with WM_SYSCOMMAND to bring up the version dialog.
constexpr UINT IDM_VERSION = 912;

// Gives each test its own printer, the fast timings and a recording shell. gtest builds a new
// fixture object for each test, so only the printer counter carries over from one test to the
// next.
class DetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted up before use, so the names run "PM Detail 1", "PM Detail 2" and so on, and
        // settings or windows of one test are not found by the next.
        static int s_nPrinter = 0;
        m_timings = detailtest::FastTimings();
        // Receives the address of a member, so TearDown passes null before the fixture object goes
        // away.
        pm::SetDetailTimingsForTests(&m_timings);
        m_pPrinter = std::make_unique<CDetailPrinter>(L"PM Detail " + std::to_wstring(++s_nPrinter));
        // A failure here skips the test body, but TearDown still runs; m_pPrinter is already set
        // by then, as RecordOnlyName needs.
        ASSERT_TRUE(m_pPrinter->IsReady());
        // Expected texts are read from this library by number, so the tests do not depend on their
        // wording.
        m_resource = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\VKS700RE.DLL");
        // The value carries the printer's name, so it belongs to this test's printer.
        // TwoHostProgramsForOnePrinterShareOneWindow deletes it before starting QRUN2.EXE itself.
        standin::CControlKey(L"Software\\VorekStandIn\\QRUN2").WriteDword(RecordOnlyName().c_str(), 1);
    }
    void TearDown() override {
        // Has to come before the reset, because RecordOnlyName reads the name from m_pPrinter.
        standin::CControlKey(L"Software\\VorekStandIn\\QRUN2").DeleteValue(RecordOnlyName().c_str());
        m_pPrinter.reset();
        pm::SetDetailTimingsForTests(nullptr);
    }
    std::wstring RecordOnlyName() const { return L"RecordOnly:" + m_pPrinter->Name(); }
    std::wstring Text(UINT nId) const { return pm::LoadResourceText(m_resource.Get(), nId); }
    // Waits until the status message of the window reads the string nId.
    bool WaitMessage(HWND hWnd, UINT nId) {
        // Polls because the window sets its text on its own thread. The whole text has to match,
        // and a timeout gives false.
        return WaitUntil([&] { return detailtest::ControlText(hWnd, pm::IDC_STATUS_MESSAGE) == Text(nId); });
    }
    CDetailPrinter& Printer() { return *m_pPrinter; }

    pm::DetailTimings m_timings;
    std::unique_ptr<CDetailPrinter> m_pPrinter;
    pm::CScopedModule m_resource;
    // As a member it is in place before SetUp and outlives every CViewRun local to a test body.
    detailtest::CRecordingShell m_shell;
};

// String numbers in the resource library, turned into text by Text().
constexpr UINT IDS_READY = 3504;
constexpr UINT IDS_INK_OUT = 3524;
constexpr UINT IDS_PAPER_JAM = 3510;
constexpr UINT IDS_SEARCHING = 3527;

TEST_F(DetailTest, ADetailWindowOfAReadyPrinterShowsItsStatusUntilClosed) {
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(WaitMessage(hWnd, IDS_READY)) << detailtest::ControlText(hWnd, pm::IDC_STATUS_MESSAGE);
    EXPECT_TRUE(::IsWindowVisible(hWnd));
    // The caption is the title string, " : " and the printer's name; the two-host test finds its
    // window by the same text.
    EXPECT_EQ(detailtest::WindowText(hWnd), Text(1100) + L" : " + Printer().Name());
    EXPECT_EQ(detailtest::ControlText(hWnd, IDOK), Text(1600));
    EXPECT_TRUE(detailtest::IsCloseEnabled(hWnd));
    // It stays: a detail window the user opened is not closed by a ready printer.
    ::SendMessageW(hWnd, pm::WM_RESULT_BXSTATUS, 1, 0);
    // SendMessage returns only after the window has handled the result, so this looks at a
    // processed message and not at a queued one.
    EXPECT_FALSE(run.HasEnded());
    ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.WaitEnded(kPromptMs));
    EXPECT_EQ(run.Result(), 0);
}

// The window follows the printer through a sequence of states; the condition table decides.
TEST_F(DetailTest, TheWindowFollowsThePrinter) {
    struct Step {
        sim::PrinterState state;
        // Zero can serve as the mark because the message numbers used in the table are all above
        // it.
        UINT nMessage;  // 0: the window closes by itself
    };
    const struct {
        const char* pszName;
        int nRequest;
        std::vector<Step> steps;
    } cases[] = {
        {"the driver's pop-up on a ready printer closes", pm::VIEWREQ_POPUP, {{detailtest::ReadyState(), 0}}},
        {"the pop-up shows the empty cartridge and closes once it is replaced",
         pm::VIEWREQ_POPUP,
         {{detailtest::InkOutState(), IDS_INK_OUT}, {detailtest::ReadyState(), 0}}},
        {"a detail window stays when the printer is ready again",
         pm::VIEWREQ_DETAIL,
         {{detailtest::InkOutState(), IDS_INK_OUT}, {detailtest::ReadyState(), IDS_READY}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The first state is set before the window starts, so the window never sees the state left
        // by the previous case. The loop then sets it once more, which changes nothing.
        ASSERT_TRUE(Printer().SetState(c.steps.front().state));
        CViewRun run(c.nRequest, Printer().Name());
        HWND hWnd = run.WaitWindow();
        // A pop-up on a ready printer may be gone before its window is seen, so a null handle is
        // accepted if the thread has ended.
        ASSERT_TRUE(hWnd != nullptr || run.HasEnded());
        for (const Step& step : c.steps) {
            ASSERT_TRUE(Printer().SetState(step.state));
            if (step.nMessage == 0) {
                EXPECT_TRUE(run.WaitEnded()) << "the window closes by itself";
                EXPECT_EQ(run.Result(), 0);
                // A closed window cannot follow further states, so a closing step has to be the
                // last one of its case.
                break;
            }
            EXPECT_TRUE(WaitMessage(hWnd, step.nMessage)) << detailtest::ControlText(hWnd, pm::IDC_STATUS_MESSAGE);
            EXPECT_FALSE(run.HasEnded());
        }
    }
}

TEST_F(DetailTest, ASecondRequestForThePrinterGoesToItsOpenWindow) {
    CViewRun first(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = first.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(WaitMessage(hWnd, IDS_READY));
    // Starts once the first window is up, so the lines it catches come from the later requests.
    pmtest::CTraceCapture trace;
    // Neither kind of request may open a second window: the call returns 0 while the first window
    // keeps its handle.
    for (int nRequest : {pm::VIEWREQ_POPUP, pm::VIEWREQ_DETAIL}) {
        SCOPED_TRACE(nRequest);
        CViewRun second(nRequest, Printer().Name());
        ASSERT_TRUE(second.WaitEnded(kWaitMs)) << "the second call returns at once";
        EXPECT_EQ(second.Result(), 0) << "the request reached the open window";
        EXPECT_EQ(first.Window(), hWnd);
    }
    EXPECT_TRUE(trace.Has(L"Dialog has already opened."));
    // A progress request hands its job block over.
    CViewRun progress(pm::VIEWREQ_PROGRESS, Printer().Name(), pm::BuildJobBlock(77, 1, {}));
    ASSERT_TRUE(progress.WaitEnded(kWaitMs));
    // Polled, since the line need not be in the trace at the moment the sending call returns.
    EXPECT_TRUE(WaitUntil([&] { return trace.Has(L"Request dialog : 3"); }));
    EXPECT_FALSE(first.HasEnded());
}

TEST_F(DetailTest, JobBlocksFromOtherProcessesAreCheckedBeforeUse) {
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    pmtest::CTraceCapture trace;
    std::vector<uint8_t> vecClaimsMore = pm::BuildJobBlock(9, 1, {});
    // Read in little-endian order these two bytes alone claim 0xFFFF = 65535 bytes, while the
    // cbData sent below still gives the true length.
    vecClaimsMore[0] = 0xFF;  // a size field far beyond what is sent
    vecClaimsMore[1] = 0xFF;
    // The three trace texts differ, so a line left by an earlier case cannot satisfy a later one,
    // although all cases share one capture.
    const struct {
        const char* pszName;
        std::vector<uint8_t> vecBlock;
        const wchar_t* pszTrace;
    } cases[] = {
        {"too short", {1, 2, 3, 4, 5, 6}, L"Error : not a job block"},
        {"a pop-up request: no action", pm::BuildJobBlock(9, 1, {1, 8}), L"Request dialog : 1"},
        {"a size beyond the bytes sent is bounded", vecClaimsMore, L"Request dialog : 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        COPYDATASTRUCT data = {0, static_cast<DWORD>(c.vecBlock.size()), const_cast<uint8_t*>(c.vecBlock.data())};
        DWORD_PTR dwResult = 0;
        // WM_COPYDATA has to be sent, as its data is valid only during the call. The timeout turns
        // a stuck window into a failed test instead of an endless wait.
        ASSERT_NE(::SendMessageTimeoutW(hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kWaitMs,
                                        &dwResult),
                  0);
        EXPECT_TRUE(trace.Has(c.pszTrace));
        // Whatever the block holds, refusing or accepting it leaves the window open.
        EXPECT_FALSE(run.HasEnded());
    }
}

// Covers the whole way of a reset: an action is offered and blocks closing, the command goes out
// and the button is disabled, then the missing answer releases both again.
TEST_F(DetailTest, AResetThatIsNeverAnsweredGivesTheButtonsAndClosingBack) {
    ASSERT_TRUE(Printer().SetState(detailtest::PaperJamState()));
    // The printer takes the command but never answers it.
    sim::CommandReply silent = {};
    // Matches commands by their first two bytes, "rs", which is how vecReset below begins.
    silent.prefixLength = 2;
    silent.prefix[0] = 'r';
    silent.prefix[1] = 's';
    silent.silent = 1;
    silent.times = -1;
    silent.step = -1;
    // Set before the window starts, so no reset can be answered before the rule is in place.
    ASSERT_TRUE(Printer().Sim().AddCommandReply(Printer().NameA().c_str(), silent));
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(WaitMessage(hWnd, IDS_PAPER_JAM));
    // Waited for separately, because the button's text need not change together with the message.
    ASSERT_TRUE(WaitUntil([&] { return detailtest::ControlText(hWnd, IDOK) == Text(1606); }));
    EXPECT_FALSE(detailtest::IsCloseEnabled(hWnd)) << "an action is offered: the window cannot be closed";
    ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(run.HasEnded());

    ::SendMessageW(hWnd, WM_COMMAND, IDOK, 0);
    // The command was sent synchronously, so the button is already disabled here and a second
    // press cannot send a second reset.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hWnd, IDOK)));
    const std::vector<uint8_t> vecReset = {'r', 's', 0x01, 0x00, 0x01};
    EXPECT_TRUE(WaitUntil([&] { return Printer().Sim().LastSent(Printer().NameA().c_str()) == vecReset; }));
    // No answer: after the grace the buttons come back and the window can be closed.
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(::GetDlgItem(hWnd, IDOK)) != FALSE; }));
    // The paper jam is still set, so closing comes back because the 1500 ms grace from FastTimings
    // has run out and not because the printer recovered.
    EXPECT_TRUE(WaitUntil([&] { return detailtest::IsCloseEnabled(hWnd); }));
    ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.WaitEnded(kPromptMs));
}

// Each case blocks one library call for good and then closes the window, which must not wait for
// the blocked call.
TEST_F(DetailTest, AWindowClosesPromptlyWhateverTheLibraryDoes) {
    const struct {
        const char* pszName;
        sim::Entry entry;
    } cases[] = {
        {"status read hangs", sim::Entry::GetStatus},
        {"command receive hangs", sim::Entry::Receive},
        {"channel list hangs", sim::Entry::GetAvailableChannel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Set before the window starts, so its first call of this kind already hangs. The window
        // itself still has to appear.
        Printer().Sim().SetFault(c.entry, sim::MakeFault(sim::FaultKind::Hang));
        pmtest::CTraceCapture trace;
        CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
        HWND hWnd = run.WaitWindow();
        ASSERT_NE(hWnd, nullptr);
        // The call the thread is in hangs (wait for it to get there).
        ASSERT_TRUE(WaitUntil([&] { return Printer().Sim().CallCount(c.entry) > 0; }));
        // Taken only after the hang is reached, so the time measured is that of closing alone.
        const uint64_t nStart = pmtest::NowMs();
        ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(run.WaitEnded(kPromptMs));
        // On failure the last 6000 characters of the trace are shown: a trace of 8000 is printed
        // from position 2000, a shorter one in full.
        EXPECT_LT(pmtest::NowMs() - nStart, static_cast<uint64_t>(kPromptMs)) << pmtest::ToUtf8(trace.Text().substr(trace.Text().size() > 6000 ? trace.Text().size() - 6000 : 0));
        // Leaves the next case with its own fault only. If an assertion ends the test earlier, the
        // printer's destructor clears the fault.
        Printer().Sim().ClearFaults();
    }
}

TEST_F(DetailTest, TheWatchdogRefreshesThroughTheWindowsOwnThread) {
    // Nothing comes from the printer: the watchdog's period passes without a feed.
    Printer().Sim().SetFault(sim::Entry::GetStatus, sim::MakeFault(sim::FaultKind::Hang));
    pmtest::CTraceCapture trace;
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    // The watchdog's period is 45 x 20 = 900 ms at the test pace, so 20000 ms leaves a wide margin
    // on a slow machine.
    ASSERT_TRUE(WaitUntil([&] { return trace.Has(L"CDetail::Emergency"); }, 20000));
    // With no status read finished, the refresh has only the searching text to show.
    EXPECT_TRUE(WaitMessage(hWnd, IDS_SEARCHING));
    EXPECT_FALSE(run.HasEnded()) << "the emergency refresh never closes the window";
    ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.WaitEnded(kPromptMs));
    Printer().Sim().ClearFaults();
}

TEST_F(DetailTest, ClosingTheWindowEndsADialogRunningInsideIt) {
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    ::PostMessageW(hWnd, WM_SYSCOMMAND, IDM_VERSION, 0);
    // The command above is posted because a sent one would not return until the modal dialog had
    // ended.
    HWND hVersion = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (hVersion = run.OwnedDialog()) != nullptr; }));
    // A modal dialog disables its owner. A posted WM_CLOSE still arrives, as disabling only stops
    // mouse and keyboard input.
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowEnabled(hWnd); })) << "the version dialog runs modally";
    ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.WaitEnded(kPromptMs));
    // The inner dialog must be destroyed too, and the call returns 0 just as after a plain close.
    EXPECT_FALSE(::IsWindow(hVersion));
    EXPECT_EQ(run.Result(), 0);
}

TEST_F(DetailTest, ThePrintQueueLinkHandsTheHostItsSwitches) {
    // Removes records of earlier runs, so a match below comes from this test.
    pmtest::DeleteStandinRecords(L"host.log");
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    ::PostMessageW(hWnd, WM_COMMAND, pm::IDC_ACTION_QUEUE_LINK, 0);
    // Each switch carries the length of its text: "PM Detail 1" has 11 characters and gives /P11,
    // "VK-S700" has 7 and gives /M7. Quotes and line ends are expected in escaped form, as a
    // backslash followed by the quote or an n. The window's handle is written in decimal.
    const std::wstring strSwitches = L"/P" + std::to_wstring(Printer().Name().size()) + L" \\\"" + Printer().Name() +
                                     L"\\\"\\n/D" + std::to_wstring(std::wstring(sample::kDriverName).size()) + L" \\\"" +
                                     sample::kDriverName + L"\\\"\\n/M7 \\\"VK-S700\\\"\\n/HWND \\\"" +
                                     std::to_wstring(reinterpret_cast<UINT_PTR>(hWnd)) + L"\\\"\\n/SPL";
    EXPECT_TRUE(WaitUntil([&] {
        // The log is read anew on each poll, and both parts have to stand in the same line.
        for (const std::wstring& strLine : pmtest::StandinRecords(L"host.log")) {
            if (strLine.find(L"parameter-file ") != std::wstring::npos && strLine.find(strSwitches) != std::wstring::npos) {
                return true;
            }
        }
        return false;
    })) << pmtest::ToUtf8(strSwitches);
}

TEST_F(DetailTest, ThePopupPlaysTheSoundOfANotifiedStatusOnce) {
    // The driver prints (its monitor map exists) and has stored the status that made it start the
    // pop-up, as its status read does.
    detailtest::CSoundRecorder sounds;
    // The simulated printer itself stays ready, so the ink-out message awaited below comes from
    // this stored reply.
    std::vector<uint8_t> vecReply = sim::BuildStatusReply(detailtest::InkOutState());
    ASSERT_TRUE(pm::StoreStatusReply(Printer().Name(), L"FILE:", vecReply.data(), static_cast<DWORD>(vecReply.size()),
                                     sim::kStatusChannelId));
    // A named mapping without a file behind it exists while a handle is open. Declared before the
    // run, this one outlives the window.
    pm::CScopedKernelHandle map(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                                     (L"Q_HLXS_" + Printer().Name()).c_str()));
    ASSERT_TRUE(map.IsValid());
    CViewRun run(pm::VIEWREQ_POPUP, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(WaitMessage(hWnd, IDS_INK_OUT));
    // Further reads of the same status play nothing more.
    for (int i = 0; i < 3; ++i) ::SendMessageW(hWnd, pm::WM_RESULT_BXSTATUS, 1, 0);
    // Comparing whole lists checks the number and the count together. The three sent messages have
    // been handled by now, so a repeated sound would show.
    EXPECT_EQ(sounds.Played(), std::vector<int>{16008});
}

TEST_F(DetailTest, APrinterWithMonitoringSwitchedOffGetsNoWindow) {
    HANDLE hPrinter = nullptr;
    // Writing printer data needs administrative access, which a handle opened with default rights
    // may lack.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    // A copy, because OpenPrinterW takes a non-const name.
    std::wstring strName = Printer().Name();
    ASSERT_TRUE(::OpenPrinterW(strName.data(), &hPrinter, &defaults));
    // The value 1 switches monitoring off.
    DWORD dwOff = 1;
    ASSERT_EQ(::SetPrinterDataW(hPrinter, const_cast<wchar_t*>(L"HLXSetting"), REG_DWORD,
                                reinterpret_cast<BYTE*>(&dwOff), sizeof(dwOff)),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::ClosePrinter(hPrinter);
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    ASSERT_TRUE(run.WaitEnded(kWaitMs));
    // 1 reports that no window was shown, unlike the 0 of a closed window or of a request handed
    // to an open one.
    EXPECT_EQ(run.Result(), 1);
    EXPECT_EQ(run.Window(), nullptr);
}

TEST_F(DetailTest, ALowCartridgeStartsTheInkOrderProgramWithItsUrgency) {
    pmtest::DeleteStandinRecords(L"inkorder.log");
    // The printer stays ready: the low ink is a warning and a level, not an error.
    sim::PrinterState low = detailtest::ReadyState();
    low.warningCount = 1;
    low.warnings[0] = 0x13;  // yellow low
    low.inks[3].remaining = 15;
    ASSERT_TRUE(Printer().SetState(low));
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    const std::wstring strOrder = L"order keyword=\"AUTO20\" printer=" + standin::Quoted(Printer().Name());
    // Polled because the started program writes its record in its own time.
    EXPECT_TRUE(WaitUntil([&] { return pmtest::StandinRecordsHave(L"inkorder.log", strOrder); }))
        << pmtest::ToUtf8(strOrder);
    EXPECT_TRUE(detailtest::IsControlShownAndEnabled(hWnd, pm::IDC_ACTION_BUY_BTN)) << "ordering is offered";
}

// A job prints, the meter follows it, the user stops it.
TEST_F(DetailTest, TheProgressFormFollowsAJobAndItsStopButtonCancelsIt) {
    pmtest::CSpoolJob spool(Printer().Name(), L"Quarterly report");
    // Zero would mean that no spool job was made. The same id then goes into the meter's job and
    // the job block, which is how the window finds its job.
    ASSERT_NE(spool.Id(), 0u);
    pgsim::CJobControl jobs;
    pgsim::SimJob job = pgsim::MakeJob(Printer().Name().c_str(), spool.Id(), L"Quarterly report");
    pgsim::AddStep(job, 0, pgsim::MakeView(2, 5, 40, 100, 90));
    // The job is at the meter and the printer prints before the window starts, so the window finds
    // both at its first look.
    ASSERT_NE(jobs.PutJob(job), 0u);
    ASSERT_TRUE(Printer().SetState(detailtest::PrintingState()));

    CViewRun run(pm::VIEWREQ_PROGRESS, Printer().Name(), pm::BuildJobBlock(spool.Id(), 1, {}));
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    // The job on display: the progress form, with the printer and its port in the caption.
    ASSERT_TRUE(WaitUntil([&] { return detailtest::WindowText(hWnd) == Printer().Name() + L" - FILE:"; }))
        << pmtest::ToUtf8(detailtest::WindowText(hWnd));
    // WaitWindow also returns a window that is not visible yet, so being shown is waited for on
    // its own.
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(hWnd) != FALSE; }));
    EXPECT_TRUE(WaitUntil([&] { return detailtest::ControlText(hWnd, pm::IDC_PROGRESS_DOCUMENT) == L"Quarterly report"; }));
    ASSERT_TRUE(WaitUntil([&] { return detailtest::IsControlShownAndEnabled(hWnd, pm::IDC_PRNSTOP_BTN); }));
    ::SendMessageW(hWnd, WM_COMMAND, pm::IDC_PRNSTOP_BTN, 0);
    // The reason is checked along with the deletion, which tells a stop by the user from a job
    // that went away for another cause.
    EXPECT_TRUE(WaitUntil([&] {
        const pgsim::JobSnapshot snapshot = jobs.Snapshot(spool.Id());
        return snapshot.bDeleted && snapshot.dwDeleteReason == pm::VKM_DELREASON_USER;
    }));
    jobs.RemoveJob(spool.Id());
}

// The job asks for its sheets to be turned over: the window hides behind the dialog and comes
// back once the user continues; the wait is cleared at the meter.
TEST_F(DetailTest, ADoubleSidedWaitRunsItsDialogInPlaceOfTheWindow) {
    pmtest::CSpoolJob spool(Printer().Name(), L"Both sides");
    ASSERT_NE(spool.Id(), 0u);
    pgsim::CJobControl jobs;
    pgsim::SimJob job = pgsim::MakeJob(Printer().Name().c_str(), spool.Id(), L"Both sides");
    // This step carries no wait and the next one does, so the wait comes up while the job is under
    // way.
    pgsim::AddStep(job, 300, pgsim::MakeView(1, 2, 20, 100, 60));
    pgsim::AddStep(job, 0, pgsim::MakeView(2, 2, 60, 100, 30), pm::VKM_WAIT_MANUALDUPLEX2);
    ASSERT_NE(jobs.PutJob(job), 0u);
    ASSERT_TRUE(Printer().SetState(detailtest::PrintingState()));
    CViewRun run(pm::VIEWREQ_PROGRESS, Printer().Name(), pm::BuildJobBlock(spool.Id(), 1, {}));
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    HWND hDialog = nullptr;
    // Waits until the dialog is visible and not merely created, since the status window is
    // expected to be hidden from then on.
    ASSERT_TRUE(WaitUntil([&] { return (hDialog = run.OwnedDialog()) != nullptr && ::IsWindowVisible(hDialog); }));
    EXPECT_FALSE(::IsWindowVisible(hWnd)) << "the status window hides while the dialog asks";
    ::PostMessageW(hDialog, WM_COMMAND, 309, 0);  // continue
    // Only the duplex bit is tested, so other wait flags do not matter.
    EXPECT_TRUE(WaitUntil([&] { return (jobs.Snapshot(spool.Id()).dwWaitFlags & pm::VKM_WAIT_MANUALDUPLEX2) == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(hWnd) != FALSE; })) << "the window comes back";
    // The dialog has to be destroyed, not just hidden, once the status window is back.
    EXPECT_FALSE(::IsWindow(hDialog));
    jobs.RemoveJob(spool.Id());
}

// The trouble-shooting button of a paper jam runs its action (the utility's paper-jam window or the
// guide, as the utility stand-in offers it now: the actions themselves are pm_waitdlg_tests'),
// during which no status result is taken; afterwards the window reads the status again.
TEST_F(DetailTest, TheTroubleShootingButtonRunsTheActionAndReadsTheStatusAgain) {
    ASSERT_TRUE(Printer().SetState(detailtest::PaperJamState()));
    pmtest::CTraceCapture trace;
    CViewRun run(pm::VIEWREQ_DETAIL, Printer().Name());
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return detailtest::IsControlShownAndEnabled(hWnd, pm::IDC_TROUBLE_SHOOT_BTN); }));
    ::PostMessageW(hWnd, WM_COMMAND, pm::IDC_TROUBLE_SHOOT_BTN, 0);
    // The trace line shows that the posted command has reached the window, and its position is
    // used below.
    ASSERT_TRUE(WaitUntil([&] { return trace.Has(L"IDC_TROUBLE_SHOOT_BTN"); }));
    // A guide waits for its reader: close it.
    HWND hGuide = nullptr;
    // The guide is optional: if no dialog comes within 2 seconds the test goes on. OtherDialog is
    // used because a guide may have no owner.
    if (WaitUntil([&] { return (hGuide = run.OtherDialog()) != nullptr; }, 2000)) {
        EXPECT_FALSE(detailtest::ControlText(hGuide, 231).empty()) << "the guide's first page";
        ::PostMessageW(hGuide, WM_CLOSE, 0, 0);
    }
    // Searching from the button's line on keeps status reads made before the press from counting.
    const size_t nAt = trace.Text().find(L"IDC_TROUBLE_SHOOT_BTN");
    EXPECT_TRUE(WaitUntil([&] {
        const std::wstring strText = trace.Text();
        return strText.find(L"CallReason = 4, iStatusResult = 1", nAt) != std::wstring::npos;
    })) << "the window reads the status again after the action";
}

// The driver's pop-up keeps its place: the window stores where it is, a stored place outside the
// screen is replaced by the default one (and stored in its stead).
TEST_F(DetailTest, ThePopupRemembersWhereItWas) {
    pm::RegKey target;
    ASSERT_TRUE(target.Open(HKEY_CURRENT_USER, Printer().TargetKey(), false, KEY_ALL_ACCESS));
    // An error keeps the pop-up open; on a ready printer it would close by itself before its place
    // could be read.
    ASSERT_TRUE(Printer().SetState(detailtest::InkOutState()));
    const struct {
        const char* pszName;
        DWORD dwX, dwY;
        bool bKept;
    } cases[] = {
        {"a stored place on the screen", 40, 50, true},
        {"a place beyond the screen", 100000, 60, false},
        {"nothing stored", 0x70000000, 0x70000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Overwrites the 120 and 130 that the window of the previous case stored.
        target.WriteDword(L"PopupPOSX", c.dwX);
        target.WriteDword(L"PopupPOSY", c.dwY);
        // Destroyed at the end of each pass, which waits for the window's thread, so the old
        // window is finished before the next case writes its values.
        CViewRun run(pm::VIEWREQ_POPUP, Printer().Name());
        HWND hWnd = run.WaitWindow();
        ASSERT_NE(hWnd, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(hWnd) != FALSE; }));
        RECT rc = {};
        ::GetWindowRect(hWnd, &rc);
        if (c.bKept) {
            EXPECT_EQ(rc.left, static_cast<LONG>(c.dwX));
            EXPECT_EQ(rc.top, static_cast<LONG>(c.dwY));
        } else {
            // Both x values not kept, 100000 and 0x70000000, lie beyond the screen, so an x inside
            // it shows that the default place was taken.
            EXPECT_GE(rc.left, 0);
            EXPECT_LT(rc.left, ::GetSystemMetrics(SM_CXSCREEN));
        }
        // Holds for all cases: a kept place is stored unchanged, a replaced one by the x really
        // used.
        EXPECT_EQ(target.ReadDword(L"PopupPOSX", 0), static_cast<DWORD>(rc.left)) << "the place used is stored";
        // The user moves it: the new place is stored.
        ::SetWindowPos(hWnd, nullptr, 120, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // 120 and 130 differ from each place in the table, so a match can only come from the move.
        EXPECT_TRUE(WaitUntil([&] { return target.ReadDword(L"PopupPOSX", 0) == 120 && target.ReadDword(L"PopupPOSY", 0) == 130; }));
        ::PostMessageW(hWnd, WM_COMMAND, IDOK, 0);
    }
}

// Buttons whose effect is seen outside the window: the buy button asks and opens the shop, the
// service call button shows the message the driver left, the pause button pauses the job.
TEST_F(DetailTest, TheButtonsReachTheShopTheDriversMessageAndTheJob) {
    pm::RegKey data;
    ASSERT_TRUE(data.Open(HKEY_CURRENT_USER, L"Software\\VOREK\\HLX3\\HLXData", true));
    // The message is stored under the printer's name, where the service call button looks it up.
    ASSERT_TRUE(data.WriteString(Printer().Name().c_str(), L"Call the service: error 0x5100"));
    pmtest::CSpoolJob spool(Printer().Name(), L"Pausing");
    pgsim::CJobControl jobs;
    pgsim::SimJob job = pgsim::MakeJob(Printer().Name().c_str(), spool.Id(), L"Pausing");
    pgsim::AddStep(job, 0, pgsim::MakeView(1, 3, 20, 100, 60));
    ASSERT_NE(jobs.PutJob(job), 0u);
    ASSERT_TRUE(Printer().SetState(detailtest::PrintingState()));
    CViewRun run(pm::VIEWREQ_PROGRESS, Printer().Name(), pm::BuildJobBlock(spool.Id(), 1, {}));
    HWND hWnd = run.WaitWindow();
    ASSERT_NE(hWnd, nullptr);
    // The pause button becomes usable once the job is on display, so this also waits for the
    // progress form.
    ASSERT_TRUE(WaitUntil([&] { return detailtest::IsControlShownAndEnabled(hWnd, pm::IDC_PRNPAUSE_BTN); }));

    ::SendMessageW(hWnd, WM_COMMAND, pm::IDC_PROGRESS_BUY_BTN, 0);
    // No polling is needed: the click was sent, so the shell has recorded the target when
    // SendMessage returns.
    ASSERT_FALSE(m_shell.Opened().empty());
    // rfind with position 0 matches only at the start, so this checks the beginning of the address
    // and leaves the rest open.
    EXPECT_EQ(m_shell.Opened().back().rfind(L"https://", 0), 0u) << pmtest::ToUtf8(m_shell.Opened().back());
    ::SendMessageW(hWnd, WM_COMMAND, 91, 0);
    ASSERT_FALSE(m_shell.Boxes().empty());
    // The recording shell joins caption and text with ": ", so the first part is the caption and
    // the rest the driver's message.
    EXPECT_EQ(m_shell.Boxes().back(), L"Service Call Error!: Call the service: error 0x5100");
    ::SendMessageW(hWnd, WM_COMMAND, pm::IDC_PRNPAUSE_BTN, 0);
    // Polled at the meter, where the pause takes effect, and not read from the button.
    EXPECT_TRUE(WaitUntil([&] { return jobs.Snapshot(spool.Id()).bPaused; }));
    data.DeleteValue(Printer().Name().c_str());
    jobs.RemoveJob(spool.Id());
}

// Two host processes for one printer: the second hands its request to the first one's window and
// ends; the first one's window stays.
TEST_F(DetailTest, TwoHostProgramsForOnePrinterShareOneWindow) {
    // Undoes the setting made in SetUp, because here the host program has to run for real.
    standin::CControlKey(L"Software\\VorekStandIn\\QRUN2").DeleteValue(RecordOnlyName().c_str());
    // Writes the printer's switches to a parameter file and starts the host with /FU and that
    // file. It returns nothing because ASSERT_TRUE needs a void function.
    auto StartHost = [&](pmtest::CChildProcess& host, const wchar_t* pszExtra) {
        std::wstring strText;
        ASSERT_TRUE(pm::FormatHostSwitches(Printer().Name(), L"FILE:", sample::kModelId, false, strText));
        strText += pszExtra;
        std::wstring strFile;
        ASSERT_TRUE(pm::WriteParamFileText(strText, true, strFile));
        ASSERT_TRUE(host.Start(pmtest::QuoteArg(pmtest::BinDir() + L"\\QRUN2.EXE") + L" /FU " + pmtest::QuoteArg(strFile)));
    };
    pmtest::CChildProcess first, second;
    StartHost(first, L"");
    HWND hFirst = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        // The window belongs to another process, so it is found by dialog class and caption. The
        // printer's unique name keeps other windows from matching.
        return (hFirst = ::FindWindowW(L"#32770", (Text(1100) + L" : " + Printer().Name()).c_str())) != nullptr;
    }, 30000));
    // Started only after the first window is found, so there is an open window to take the
    // request. Its file has one switch more, /A.
    StartHost(second, L"/A\n");
    ASSERT_TRUE(second.WaitForExit(30000));
    EXPECT_EQ(second.ExitCode(), 0u) << "the request reached the open window";
    // Checked after the second process has ended, so handing over the request has not closed the
    // first window.
    EXPECT_TRUE(::IsWindow(hFirst));
    ::PostMessageW(hFirst, WM_CLOSE, 0, 0);
    ASSERT_TRUE(first.WaitForExit(30000));
    EXPECT_EQ(first.ExitCode(), 0u);
}

}  // namespace

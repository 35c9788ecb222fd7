// The meter following simulated jobs through the interface library (direct mode): messages to
// the window, wait flags, pending commands and the life of the meter thread.
#include <gtest/gtest.h>

#include "tests/progress/meter_fixture.h"
#include "window/progress_interface.h"

namespace pmtest {
namespace {

using namespace pm;

// Runs a meter against simulated jobs and compares what the window received, what the meter set
// through the interface and what the simulator holds of the job. The usual path is a CSpoolJob for
// an id the spooler knows, a simulated job under the same id in m_control, then MakeMeter,
// AddPMJob and pumping until the meter is idle. The window belongs to the test's thread, so
// notices are recorded and waits answered only while the test pumps. Table-driven tests share one
// fixture, so each case resets the simulator and the window first and drops its meter last.
class MeterDirect : public MeterTest {};

TEST_F(MeterDirect, FollowsAScriptedJobToItsEnd) {
    CSpoolJob spool(kMeterPrinter, L"Quarterly report");
    ASSERT_NE(spool.Id(), 0u);
    ASSERT_NE(m_control.PutJob(pgsim::ScriptedJob(kMeterPrinter, spool.Id(), L"Quarterly report", 150)), 0u);
    CProgressMeter& meter = MakeMeter();
    // The 7 is the caller's own value; it has to come back unchanged as dwParam in the job's
    // records.
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 7), 1);
    ASSERT_TRUE(PumpUntilIdle(15000)) << SequenceText(m_window.Sequence());

    // Printing, the double-sided wait, printing, the ink-set wait, printing, the paper wait, the end.
    EXPECT_EQ(SequenceText(m_window.Sequence()), "STATUS WAIT STATUS WAIT STATUS WAIT STATUS");
    // Both lists must match in order: each reason the window clears leads to exactly one item set
    // with the same value, so a lost or repeated acknowledgement shows up here.
    EXPECT_EQ(m_window.ClearedReasons(), (std::vector<DWORD>{0x4, 0x8, 0x2000}));
    EXPECT_EQ(SetValues(m_control, VKM_JOBINFO_WAITREASON), (std::vector<uint32_t>{0x4, 0x8, 0x2000}));
    for (const CNoticeWindow::Notice& notice : m_window.Notices()) EXPECT_EQ(notice.lParam, static_cast<LPARAM>(spool.Id()));

    // The record as the window saw it: progress only moves on, and reaches the last sheet.
    DWORD dwLastPosition = 0, dwMaxSheet = 0;
    // Points into the window's notice list, which stays valid because nothing is pumped, and so
    // nothing appended, after the loop.
    const PMJobRecord* pLast = nullptr;
    for (const CNoticeWindow::Notice& notice : m_window.Notices()) {
        // Only status notices whose GetJobStatus call returned 1 carry a filled record; the others
        // would break the check that progress never falls.
        if (notice.uMessage != WM_PROGRESSIF_STATUS || notice.nRecordValid != 1) continue;
        EXPECT_GE(notice.record.adwProgress[0], dwLastPosition);
        dwLastPosition = notice.record.adwProgress[0];
        dwMaxSheet = std::max(dwMaxSheet, notice.record.adwSheets[0]);
        pLast = &notice.record;
    }
    // Has to be fatal, since the checks below read through the pointer.
    ASSERT_NE(pLast, nullptr);
    EXPECT_EQ(dwMaxSheet, 4u);
    EXPECT_EQ(pLast->dwJobId, spool.Id());
    EXPECT_EQ(pLast->dwParam, 7u);
    EXPECT_STREQ(pLast->szDocument, L"Quarterly report");
    EXPECT_STREQ(pLast->szPaperSource, L"Rear Tray");
    EXPECT_STREQ(pLast->szMediaType, L"Plain Paper");
    EXPECT_STREQ(pLast->szPaperSize, L"A4");
    EXPECT_EQ(pLast->awPaperProperty[0], 9);
    EXPECT_EQ(pLast->adwSheets[1], 4u);
    EXPECT_EQ(pLast->adwProgress[1], 100u);
    EXPECT_EQ(pLast->dwRemainTimeValid, 1u);
    EXPECT_EQ(pLast->dwHostInfoRead, 1u);
    EXPECT_EQ(pLast->abHostInfo[0], 32);
    EXPECT_EQ(pLast->abHostInfo[1], 0x5A);

    // The ink-set data is still available from the meter after the job has ended and its thread is
    // done.
    BYTE abInkSet[VKM_INKSET_SIZE] = {};
    meter.CopyInkSetData(abInkSet);
    EXPECT_EQ(abInkSet[0], 2);
    EXPECT_EQ(abInkSet[2], 0x31);
    EXPECT_EQ(abInkSet[4], 0x32);

    // Started and ended once; the meter closed, the library freed.
    const pgsim::JobSnapshot snapshot = m_control.Snapshot(spool.Id());
    EXPECT_TRUE(snapshot.bEnded);
    EXPECT_EQ(snapshot.dwStartProgressCount, 1u);
    EXPECT_EQ(snapshot.dwEndProgressCount, 1u);
    EXPECT_EQ(m_control.OpenMeterCount(), 0u);
    EXPECT_EQ(m_control.LastOpen().level, VKMA_LEVEL_CONFIGURED);  // named by the driver's data file
    EXPECT_EQ(::GetModuleHandleW(L"qpgi10.dll"), nullptr);
    PMJobRecord record = {};
    EXPECT_EQ(meter.GetJobStatus(record), 0);  // nothing followed now
}

TEST_F(MeterDirect, WaitFlagRules) {
    struct Case {
        const char* pszName;
        DWORD dwFlags;
        DWORD dwMask;
        bool bInkSetReadable;
        std::vector<uint32_t> vecSent;      // item 203 sets, in order
        std::vector<DWORD> vecReasons;      // reasons the window took
        const char* pszSequence;
    };
    const Case aCases[] = {
        {"0x2 is cleared at once and never reaches the window", 0x2, VKM_WAIT_AUTOCLEAR_STATUSWINDOW, true, {0x2}, {}, "STATUS"},
        {"0x4 reaches the window", 0x4, VKM_WAIT_AUTOCLEAR_STATUSWINDOW, true, {0x4}, {0x4}, "WAIT STATUS"},
        {"the acknowledgement bit is sent back first", 0x80000004, VKM_WAIT_AUTOCLEAR_STATUSWINDOW, true,
         {0x80000000, 0x4}, {0x4}, "WAIT STATUS"},
        {"masked bits go at once, the others to the window", 0x2010, VKM_WAIT_AUTOCLEAR_STATUSWINDOW, true,
         {0x10, 0x2000}, {0x2000}, "JOBINIT WAIT STATUS"},
        {"a difference of exactly 0x20 is not sent", 0x24, 0, true, {0x4}, {0x20, 0x4}, "WAIT STATUS"},
        {"unreadable ink-set data ends the ink-set wait", 0x8, VKM_WAIT_AUTOCLEAR_STATUSWINDOW, false, {0x8}, {}, "STATUS"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        m_control.Reset();
        m_window.Clear();
        CSpoolJob spool(kMeterPrinter);
        pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"wait");
        pgsim::AddStep(job, 0, pgsim::MakeView(1, 1, 10, 100, 5), c.dwFlags);
        if (c.bInkSetReadable) {
            const uint16_t awInks[] = {0x41};
            pgsim::SetInkSet(job, awInks, 1);
        }
        m_control.PutJob(job);
        CProgressMeter& meter = MakeMeter(kMeterPrinter, nullptr, c.dwMask);
        ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
        // Until the waits are through and the job is read again, then the job ends.
        ASSERT_TRUE(m_window.PumpUntil(
            [&] {
                return SetValues(m_control, VKM_JOBINFO_WAITREASON).size() >= c.vecSent.size() &&
                       m_window.ClearedReasons().size() >= c.vecReasons.size() &&
                       m_window.Count(WM_PROGRESSIF_STATUS) > 0;
            }));
        m_control.FinishJob(spool.Id());
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_EQ(SetValues(m_control, VKM_JOBINFO_WAITREASON), c.vecSent);
        EXPECT_EQ(m_window.ClearedReasons(), c.vecReasons);
        EXPECT_EQ(SequenceText(m_window.Sequence()), c.pszSequence);
        m_pMeter.reset();
    }
}

// The command methods only leave a request that the meter thread takes up in a later round, so the
// results are checked after more pumping and not straight after the call.
TEST_F(MeterDirect, PendingCommands) {
    enum Command { Pause, Resume, Cancel };
    struct Case {
        const char* pszName;
        bool bPausedBefore;
        Command command;
        // Aims the command at an id the meter does not follow; it must neither be sent nor change
        // the followed job.
        bool bOtherJob;
        std::vector<uint32_t> vecCommands;  // item 201 sets
        std::vector<uint32_t> vecReasons;   // item 202 sets
        bool bPausedAfter;
    };
    const Case aCases[] = {
        {"pause of a running job", false, Pause, false, {VKM_COMMAND_PAUSE}, {}, true},
        {"pause of a paused job sends nothing", true, Pause, false, {}, {}, true},
        {"resume of a paused job", true, Resume, false, {VKM_COMMAND_RESUME}, {}, false},
        {"resume of a running job sends nothing", false, Resume, false, {}, {}, false},
        {"a command for another job is dropped", false, Pause, true, {}, {}, false},
        {"cancel sends the reason, then delete", false, Cancel, false, {VKM_COMMAND_DELETE}, {VKM_DELREASON_USER}, false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        m_control.Reset();
        m_window.Clear();
        CSpoolJob spool(kMeterPrinter);
        pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"commands");
        pgsim::AddStep(job, 0, pgsim::MakeView(1, 3, 30, 100, 20));
        m_control.PutJob(job);
        CProgressMeter& meter = MakeMeter();
        ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
        ASSERT_TRUE(PumpStatuses(1));
        // Paused in the simulator directly, so no command is logged. The meter learns of it only
        // from its next read, and must do so before it can tell that a pause is needless or a
        // resume is due.
        if (c.bPausedBefore) m_control.SetPaused(spool.Id(), true);
        // From here the log holds only what the command under test causes.
        m_control.ClearSetLog();

        const DWORD dwTarget = c.bOtherJob ? spool.Id() + 1000 : spool.Id();
        switch (c.command) {
            case Pause: meter.PauseJob(dwTarget); break;
            case Resume: meter.ResumeJob(dwTarget); break;
            case Cancel: meter.CancelJob(dwTarget, VKM_DELREASON_USER); break;
        }
        // A cancelled job ends, so further status messages cannot be counted on; the end of the
        // work is awaited instead.
        if (c.command == Cancel) {
            ASSERT_TRUE(PumpUntilIdle());
            EXPECT_TRUE(m_control.Snapshot(spool.Id()).bEnded);
            EXPECT_EQ(m_control.Snapshot(spool.Id()).dwDeleteReason, VKM_DELREASON_USER);
        } else {
            ASSERT_TRUE(PumpStatuses(3));  // the command is taken in the round after the next read
            EXPECT_EQ(m_control.Snapshot(spool.Id()).bPaused, c.bPausedAfter);
        }
        EXPECT_EQ(SetValues(m_control, VKM_JOBINFO_COMMAND), c.vecCommands);
        EXPECT_EQ(SetValues(m_control, VKM_JOBINFO_DELREASON), c.vecReasons);
        // Ends the jobs that were paused, resumed or left alone; a cancelled one has already ended
        // by now.
        m_control.FinishJob(spool.Id());
        ASSERT_TRUE(PumpUntilIdle());
        m_pMeter.reset();
    }
}

// Unlike the default answer, this window cancels the job and never clears the reason, so the wait
// is left through the delete command.
TEST_F(MeterDirect, JobFoundWaitingForPaperIsAnnouncedAndCancelled) {
    CSpoolJob spool(kMeterPrinter, L"Photo");
    m_control.PutJob(pgsim::PaperWaitJob(kMeterPrinter, spool.Id(), L"Photo"));
    CProgressMeter& meter = MakeMeter();
    // The status window cancels a job that waits for paper when the user says so.
    m_window.OnWait = [&](CNoticeWindow& window) {
        DWORD dwReason = 0;
        if (window.Meter()->GetWaitReason(dwReason) && dwReason == VKM_WAIT_REMAINPAPER) {
            // GetWaitingJobId names the job the current wait belongs to, so the handler needs no
            // id from the message.
            window.Meter()->CancelJob(window.Meter()->GetWaitingJobId(), VKM_DELREASON_PAPERWAIT);
        }
    };
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 5), 1);
    ASSERT_TRUE(PumpUntilIdle());

    EXPECT_EQ(SequenceText(m_window.Sequence()), "JOBINIT WAIT STATUS");
    // The sequence above puts JOBINIT first, so the front notice is the one whose record was
    // copied from the message itself.
    const CNoticeWindow::Notice& init = m_window.Notices().front();
    EXPECT_EQ(init.record.dwJobId, spool.Id());
    EXPECT_EQ(init.record.dwParam, 5u);
    EXPECT_EQ(SetValues(m_control, VKM_JOBINFO_DELREASON), (std::vector<uint32_t>{VKM_DELREASON_PAPERWAIT}));
    EXPECT_EQ(SetValues(m_control, VKM_JOBINFO_COMMAND), (std::vector<uint32_t>{VKM_COMMAND_DELETE}));
    EXPECT_TRUE(m_control.Snapshot(spool.Id()).bEnded);
    // Never followed past its wait.
    EXPECT_EQ(m_control.Snapshot(spool.Id()).dwStartProgressCount, 0u);
}

TEST_F(MeterDirect, DocumentNameIsCutTo63Characters) {
    CSpoolJob spool(kMeterPrinter);
    const std::wstring strLong(64, L'D');
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), strLong.c_str());
    pgsim::AddStep(job, 0, pgsim::MakeView(1, 1, 50, 100, 1));
    m_control.PutJob(job);
    CProgressMeter& meter = MakeMeter();
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
    // The job ends once the window has seen its record.
    ASSERT_TRUE(m_window.PumpUntil([&] {
        for (const CNoticeWindow::Notice& notice : m_window.Notices()) {
            if (notice.nRecordValid == 1) return true;
        }
        return false;
    }));
    m_control.FinishJob(spool.Id());
    ASSERT_TRUE(PumpUntilIdle());
    size_t nRecords = 0;
    for (const CNoticeWindow::Notice& notice : m_window.Notices()) {
        if (notice.nRecordValid != 1) continue;
        ++nRecords;
        EXPECT_EQ(std::wstring(notice.record.szDocument), strLong.substr(0, 63));
    }
    EXPECT_GT(nRecords, 0u);
}

TEST_F(MeterDirect, AddingAJobTwiceAddsItOnce) {
    CSpoolJob spool(kMeterPrinter);
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"twice");
    // The step has to outlast both AddPMJob calls: the second is refused only while the first
    // entry is still in the array.
    pgsim::AddStep(job, 300, pgsim::MakeView(1, 1, 50, 100, 1));
    m_control.PutJob(job);
    CProgressMeter& meter = MakeMeter();
    EXPECT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
    EXPECT_EQ(meter.AddPMJob(spool.Id(), 0), 0);
    EXPECT_EQ(meter.GetJobCount(), 1);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_control.Snapshot(spool.Id()).dwStartProgressCount, 1u);
    EXPECT_EQ(m_control.OpenCount(), 1u);
}

// AddPMJob accepts an id without asking the spooler; the check comes later, on the meter thread.
// That is why both adds return 1 even though the first job is unknown.
TEST_F(MeterDirect, SpoolerDecidesWhichJobsRemain) {
    // A job the spooler does not know is dropped before the interface is asked about it.
    const DWORD dwUnknownJob = 0x7FFF0001;
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, dwUnknownJob, L"not spooled");
    pgsim::AddStep(job, 100, pgsim::MakeView(1, 1, 50, 100, 1));
    m_control.PutJob(job);
    CProgressMeter& meter = MakeMeter();
    ASSERT_EQ(meter.AddPMJob(dwUnknownJob, 0), 1);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_control.OpenCount(), 0u);
    EXPECT_EQ(m_window.Notices().size(), 0u);

    // A job that leaves the spooler while the meter cannot open it is dropped as well.
    m_control.Reset();
    CSpoolJob spool(kMeterPrinter);
    ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);  // no simulated job: every open fails
    // About four rounds of 50 ms: failed opens alone must neither drop the job nor end the thread.
    m_window.PumpFor(200);
    EXPECT_EQ(meter.GetJobCount(), 1);
    EXPECT_TRUE(meter.IsThreadRunning());
    // The only thing that changes is the spooler's answer, so the meter going idle shows that this
    // check removed the job.
    spool.End();
    ASSERT_TRUE(PumpUntilIdle());
}

TEST_F(MeterDirect, ThreadEndsWithTheLastJobAndALaterJobStartsANewOne) {
    CProgressMeter& meter = MakeMeter();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CSpoolJob spool(kMeterPrinter);
        pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"one of two");
        pgsim::AddStep(job, 1000, pgsim::MakeView(1, 1, 50, 100, 1));  // long enough to be seen running
        m_control.PutJob(job);
        ASSERT_EQ(meter.AddPMJob(spool.Id(), 0), 1);
        EXPECT_TRUE(meter.IsThreadRunning());
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(m_control.Snapshot(spool.Id()).bEnded);
        EXPECT_EQ(m_control.Snapshot(spool.Id()).dwEndProgressCount, 1u);
    }
}

TEST_F(MeterDirect, LoadFailureDropsTheOldestJob) {
    // The meter thread is held before it loads the interface, so that two jobs are waiting.
    auto pSpooler = std::make_shared<CTestSpooler>();
    pSpooler->Hold();
    CSpoolJob first(kMeterPrinter), second(kMeterPrinter);
    pSpooler->SetDataType(first.Id(), L"RAW");
    CProgressMeter& meter = MakeMeter(ServerPrinterName(kMeterPrinter), pSpooler);
    m_control.SetFault(pgsim::Op::Load, pgsim::OpFault{0, 0, -1, 0, 0});
    ASSERT_EQ(meter.AddPMJob(first.Id(), 0), 1);
    ASSERT_TRUE(pSpooler->WaitUntilAsked(kWaitMs));
    ASSERT_EQ(meter.AddPMJob(second.Id(), 0), 1);
    pSpooler->Release();
    ASSERT_TRUE(m_window.PumpUntil([&] { return !meter.IsThreadRunning(); }));
    EXPECT_EQ(meter.GetJobCount(), 1);
    EXPECT_EQ(meter.GetJobIdByIndex(0), second.Id());
    EXPECT_GE(m_control.CallCount(pgsim::Op::Load), 1u);

    // With the library loading again, a new job starts a thread that follows both.
    m_control.ClearFaults();
    CSpoolJob third(kMeterPrinter);
    for (DWORD dwJobId : {second.Id(), third.Id()}) {
        pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, dwJobId, L"after");
        pgsim::AddStep(job, 400, pgsim::MakeView(1, 1, 50, 100, 1));  // long enough to be caught
        m_control.PutJob(job);
    }
    ASSERT_EQ(meter.AddPMJob(third.Id(), 0), 1);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(m_control.Snapshot(second.Id()).dwStartProgressCount, 1u);
    EXPECT_EQ(m_control.Snapshot(third.Id()).dwStartProgressCount, 1u);
}

TEST_F(MeterDirect, InterfaceFaultsGiveZeroOnlyWhenTheyEscapeTheLibrary) {
    CSpoolJob spool(kMeterPrinter);
    pgsim::SimJob job = pgsim::MakeJob(kMeterPrinter, spool.Id(), L"faults");
    pgsim::AddStep(job, 0, pgsim::MakeView(1, 2, 10, 100, 9));
    const DWORD dwMeterJob = m_control.PutJob(job);
    CDirectProgressInterface direct;
    ASSERT_NE(direct.Load(L"qpgi10.dll", kMeterPrinter), 0u);
    ASSERT_NE(direct.Open(kMeterPrinter, kMeterPort, 1, spool.Id()), 0u);
    const struct {
        const char* pszName;
        pgsim::OpFault fault;
        bool bAnswered;  // the library's own answer comes back; else 0, the failure result
    } cases[] = {
        {"no fault", pgsim::OpFault{}, true},
        {"a fault the library handles itself", pgsim::OpFault{0, 0, 0, 0, 1}, true},
        {"a fault escaping from the library", pgsim::OpFault{0, 0, 0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (pgsim::Op op : {pgsim::Op::Test, pgsim::Op::GetCurrentJob, pgsim::Op::GetJobInfo}) {
            m_control.SetFault(op, c.fault);
        }
        EXPECT_EQ(direct.Test(), c.bAnswered ? 1u : 0u);
        EXPECT_EQ(direct.GetCurrentJob(), c.bAnswered ? dwMeterJob : 0u);
        DWORD dwJobId = 0, dwReturned = 0;
        EXPECT_EQ(direct.GetJobInfo(dwMeterJob, VKM_JOBINFO_WINJOBID, &dwJobId, sizeof(dwJobId), &dwReturned),
                  c.bAnswered ? 1u : 0u);
        EXPECT_EQ(dwJobId, c.bAnswered ? spool.Id() : 0u);
        m_control.ClearFaults();
    }
    // The process goes on and the library still answers.
    EXPECT_EQ(direct.Test(), 1u);
    EXPECT_EQ(direct.Close(), 1u);
    EXPECT_EQ(direct.Free(), 1u);
}

// The array goes from a, b, c to a, c when b is removed, then to c and to empty as the oldest is
// deleted twice. An index past the end gives 0, and removing or deleting what is not there reports
// failure.
TEST_F(MeterDirect, JobArrayOperations) {
    CSpoolJob a(kMeterPrinter), b(kMeterPrinter), c(kMeterPrinter);
    CProgressMeter& meter = MakeMeter();  // no simulated jobs: the meter only retries its opens
    for (DWORD dwJobId : {a.Id(), b.Id(), c.Id()}) ASSERT_EQ(meter.AddPMJob(dwJobId, 0), 1);
    EXPECT_EQ(meter.GetJobCount(), 3);
    EXPECT_EQ(meter.GetJobIdByIndex(1), b.Id());
    EXPECT_EQ(meter.GetJobIdByIndex(3), 0u);
    EXPECT_TRUE(meter.RemoveJobById(b.Id()));
    EXPECT_FALSE(meter.RemoveJobById(b.Id()));
    EXPECT_EQ(meter.DeleteOldestJob(), 1);
    EXPECT_EQ(meter.GetJobIdByIndex(0), c.Id());
    EXPECT_EQ(meter.DeleteOldestJob(), 1);
    EXPECT_EQ(meter.DeleteOldestJob(), 0);
    // The three jobs are still in the spooler here; the empty array alone lets the meter come to
    // rest.
    ASSERT_TRUE(PumpUntilIdle());
}

}  // namespace
}  // namespace pmtest

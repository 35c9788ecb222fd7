// The ink-set dialog against a progress meter following a simulated job that waits for an ink
// set, and the simulated printer reporting its cartridges: it stays hidden when the cartridges
// match and ends on every path without an answer; with other cartridges it names the ink set the
// printer holds and stops the job (the cancel reason as the job sees it) or resumes it.
#include <gtest/gtest.h>

#include "core/decoding/status_info.h"
#include "tests/waitdlg/waitdlg_fixture.h"
#include "window/job_wait_dlg.h"
#include "window/progress_defs.h"
#include "window/window_messages.h"

namespace waittest {
namespace {

using CInkSet = CWatched<pm::CInkSetDlg>;

const pm::StatusThreadTimings kFast{20, 20};

// The basic cartridges, and the photo set in slots 4 to 7 (counted from 0).
const std::vector<uint8_t> kPrinterBasic = {0x0B, 0x03, 0x04, 0x05};
// Against kJobSecondBasic the first four slots agree and slots 4 to 7 all differ (0x01 for 0x0B,
// 0x06 for 0x03 and so on). This is the pairing that makes the dialog ask.
const std::vector<uint8_t> kPrinterPhoto = {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x0A};
// The job's list has 16-bit entries and the printer's 8-bit ones, so the two are compared by
// value, slot by slot, not as raw memory.
const std::vector<uint16_t> kJobBasic = {0x0B, 0x03, 0x04, 0x05};
const std::vector<uint16_t> kJobSecondBasic = {0x0B, 0x03, 0x04, 0x05, 0x0B, 0x03, 0x04, 0x05};

class InkSetTest : public WaitTest {
protected:
    pm::CStatusInfo m_decoder;  // no profile: the default ink colour count, no trouble-shooting
};

// Apart from the first three rows, which vary the cartridges, each row uses the photo printer and
// the second basic job, a pairing that would bring the dialog up. Its staying hidden is thus due
// to the one thing the row changes. Every row ends with 1, the same result as resuming.
TEST_F(InkSetTest, EndsWithoutShowingWhenThereIsNothingToAsk) {
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> vecPrinter;
        std::vector<uint16_t> vecJob;
        DWORD dwJobWait;     // 0: the meter follows no job
        DWORD dwReason;      // handed to the dialog
        const wchar_t* pszName;
        sim::Fault fault;    // on BXGetStatus
        bool bInitialised;   // the dialog was made
    };
    const sim::Fault kNone = {};
    const Case cases[] = {
        {"the cartridges match", kPrinterBasic, kJobBasic, pm::VKM_WAIT_INKSET, pm::VKM_WAIT_INKSET, kPrinter, kNone, true},
        {"the printer reports fewer slots than the job asks for", kPrinterBasic, kJobSecondBasic, pm::VKM_WAIT_INKSET,
         pm::VKM_WAIT_INKSET, kPrinter, kNone, true},
        {"no name for the set the printer holds", {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x07}, kJobSecondBasic,
         pm::VKM_WAIT_INKSET, pm::VKM_WAIT_INKSET, kPrinter, kNone, true},
        {"no reply", kPrinterPhoto, kJobSecondBasic, pm::VKM_WAIT_INKSET, pm::VKM_WAIT_INKSET, kPrinter,
         sim::Answer(-10), true},
        {"an empty reply", kPrinterPhoto, kJobSecondBasic, pm::VKM_WAIT_INKSET, pm::VKM_WAIT_INKSET, kPrinter,
         sim::Answer(0), true},
        {"a reply that does not decode", kPrinterPhoto, kJobSecondBasic, pm::VKM_WAIT_INKSET, pm::VKM_WAIT_INKSET,
         kPrinter, sim::MakeFault(sim::FaultKind::Malformed, 4), true},
        {"another wait reason", kPrinterPhoto, kJobSecondBasic, pm::VKM_WAIT_INKSET, pm::VKM_WAIT_MANUALDUPLEX2,
         kPrinter, kNone, true},
        {"the meter waits for nothing", kPrinterPhoto, kJobSecondBasic, 0, pm::VKM_WAIT_INKSET, kPrinter, kNone, true},
        {"a printer the library does not know", kPrinterPhoto, kJobSecondBasic, pm::VKM_WAIT_INKSET,
         pm::VKM_WAIT_INKSET, L"PM Unknown Printer", kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        PutTestPrinter(c.vecPrinter);
        // A fault set by the previous row would otherwise still be in force; it is cleared before
        // this row's own is set.
        m_sim.ClearFaults();
        if (c.fault.kind != sim::FaultKind::None) m_sim.SetFault(sim::Entry::GetStatus, c.fault);
        // Any id but 0 will do for the row without a job: 0 would end at the argument check,
        // before the dialog is made, and the row expects it to be made.
        DWORD dwJobId = 91;
        if (c.dwJobWait != 0) {
            dwJobId = StartWaitingJob(c.dwJobWait, c.vecJob);
            ASSERT_NE(dwJobId, 0u);
        } else {
            MakeIdleMeter();
        }
        // Counted after the job and the meter are set up, so a channel they may hold is part of
        // the baseline and only one left behind by the dialog shows.
        const uint32_t nOpenBefore = m_sim.OpenChannelCount();
        CInkSet dlg(EnglishResources(), m_decoder, 1, kFast);
        // Here a meter that waits for nothing gives 1 too, whereas the double-sided dialog answers
        // 2 in that case.
        EXPECT_EQ(dlg.DoModal(c.dwReason, m_pMeter.get(), 1, c.pszName, dwJobId), 1);
        // False only for the unknown printer, where the dialog gives up before its window is made;
        // the other rows get as far as initialising and end from there.
        EXPECT_EQ(dlg.bInitialised, c.bInitialised);
        EXPECT_FALSE(dlg.bEverShown);
        EXPECT_FALSE(dlg.HasStatusChannel()) << "the status channel is deleted";
        EXPECT_EQ(m_sim.OpenChannelCount(), nOpenBefore) << "and closed";
        EXPECT_EQ(m_pMeter->GetNotificationWindow(), m_status.Get());
        if (c.dwJobWait != 0) {
            // Ending without a question must not count as a cancel: the job has to survive even
            // when the printer gave no usable reply.
            EXPECT_FALSE(m_jobs.Snapshot(dwJobId).bDeleted);
        }
        m_pMeter.reset();
        m_pSpool.reset();
    }
}

// One dialog object serves three calls, which works because each returns at the argument check
// before a window is made.
TEST_F(InkSetTest, MissingArgumentsEndAtOnce) {
    pm::CProgressMeter& meter = MakeIdleMeter();
    // Has to exist before the first DoModal, because the count below expects one trace line for
    // each of the three calls.
    pmtest::CTraceCapture trace;
    CInkSet dlg(EnglishResources(), m_decoder, 1, kFast);
    EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_INKSET, nullptr, 1, kPrinter, 5), 1);
    EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_INKSET, &meter, 1, nullptr, 5), 1);
    EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_INKSET, &meter, 1, kPrinter, 0), 1);
    EXPECT_FALSE(dlg.bInitialised);
    EXPECT_EQ(trace.Count(L"parameter error: return IDOK"), 3u);
    EXPECT_TRUE(trace.Has(L"dwWaitType = 8"));
}

// What the dialog showed once it asked.
struct Asked {
    std::wstring strHeld;
    std::wstring strAdvice;
    // Starting values of the flags checked against a fixed result are the opposite of that result:
    // the owner counts as enabled and Stop as unfocused until the callback has looked.
    bool bResumeShown = false;
    bool bStopFocused = false;
    bool bOwnerEnabled = true;
    HWND hNotified = nullptr;
    HWND hDlg = nullptr;
};

// The language number decides about Resume: with 1 the button is shown and ends the dialog with 1,
// with 0 it is hidden and a click on it has no effect. Stop ends with 2 and has the job deleted.
TEST_F(InkSetTest, OtherCartridgesAreNamedAndTheJobStoppedOrResumed) {
    struct Case {
        const char* pszWhat;
        HINSTANCE hResource;
        int nLanguage;
        int idButton;
        // 0 means that the button does not end the dialog; DoModal itself is not expected to
        // return 0.
        INT_PTR nResult;
        bool bDeleted;
    };
    const Case cases[] = {
        {"stop", EnglishResources(), 0, pm::IDC_INKSET_STOP, 2, true},
        {"stop, German", GermanResources(), 0, pm::IDC_INKSET_STOP, 2, true},
        {"resume where the model allows it", EnglishResources(), 1, pm::IDC_INKSET_RESUME, 1, false},
        {"resume where it does not", EnglishResources(), 0, pm::IDC_INKSET_RESUME, 0, false},
    };
    PutTestPrinter(kPrinterPhoto);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A new job for each row, as Stop deletes the one it was used on.
        const DWORD dwJobId = StartWaitingJob(pm::VKM_WAIT_INKSET, kJobSecondBasic);
        ASSERT_NE(dwJobId, 0u);
        CInkSet dlg(c.hResource, m_decoder, c.nLanguage, kFast);
        Asked asked;
        bool bEndedByButton = false;
        dlg.onShown = [&](CInkSet& d) {
            asked.strHeld = ItemText(d.Hwnd(), pm::IDC_INKSET_HELD);
            asked.strAdvice = ItemText(d.Hwnd(), pm::IDC_INKSET_ADVICE);
            asked.bResumeShown = IsShownItem(d.Hwnd(), pm::IDC_INKSET_RESUME);
            asked.bStopFocused = ::GetFocus() == ::GetDlgItem(d.Hwnd(), pm::IDC_INKSET_STOP);
            asked.bOwnerEnabled = ::IsWindowEnabled(m_status.Get()) != FALSE;
            asked.hNotified = m_pMeter->GetNotificationWindow();
            asked.hDlg = d.Hwnd();
            Click(d.Hwnd(), c.idButton);
            // Read at once after the click, so that the IDCANCEL sent next is not mistaken for the
            // button's work.
            bEndedByButton = !d.IsRunning();
            if (d.IsRunning()) Click(d.Hwnd(), IDCANCEL);  // a button that does nothing: Escape then
        };
        const INT_PTR nResult = dlg.DoModal(pm::VKM_WAIT_INKSET, m_pMeter.get(), 1, kPrinter, dwJobId);
        ASSERT_TRUE(dlg.bEverShown);
        EXPECT_EQ(bEndedByButton, c.nResult != 0);
        // In the last row the button has no effect (0), IDCANCEL ends the dialog and DoModal
        // returns 2. That is the result of Stop as well, so only the job's bDeleted, false in that
        // row, tells the two apart.
        EXPECT_EQ(nResult, c.nResult != 0 ? c.nResult : 2);
        const std::wstring strName = pm::LoadResourceText(c.hResource, 30590);  // the photo ink set
        ASSERT_FALSE(strName.empty());
        // The expected text comes from the dialog's own formatter and would still match if that
        // returned the template unformatted. The next check, which looks for the set's name in the
        // text, rules this out.
        EXPECT_EQ(asked.strHeld, pm::CInkSetDlg::HeldInkSetText(pm::LoadResourceText(c.hResource, 30588), strName));
        EXPECT_NE(asked.strHeld.find(strName), std::wstring::npos);
        EXPECT_EQ(asked.strAdvice, pm::LoadResourceText(c.hResource, 30589));
        EXPECT_EQ(asked.bResumeShown, c.nLanguage != 0);
        EXPECT_TRUE(asked.bStopFocused);
        EXPECT_FALSE(asked.bOwnerEnabled);
        EXPECT_EQ(asked.hNotified, asked.hDlg) << "the meter notified the dialog while it ran";
        EXPECT_EQ(m_pMeter->GetNotificationWindow(), m_status.Get());
        // The meter carries the cancel out in its next round.
        if (c.bDeleted) {
            // The meter must still be alive here, since it is what deletes the job; hence it is
            // reset only at the end of the row.
            EXPECT_TRUE(PumpUntil([&] { return m_jobs.Snapshot(dwJobId).bDeleted; }));
        }
        const pgsim::JobSnapshot snapshot = m_jobs.Snapshot(dwJobId);
        EXPECT_EQ(snapshot.bDeleted, c.bDeleted);
        if (c.bDeleted) {
            EXPECT_EQ(snapshot.dwDeleteReason, pm::INKSET_CANCEL_REASON);
        }
        m_pMeter.reset();
        m_pSpool.reset();
    }
}

// A template is formatted only if its single argument is a plain %s; %% may stand beside it and
// becomes %. Anything else comes back unchanged, "100%%" aside: a %d, %n or second %s would make a
// printf-style call use an argument that was not passed or has the wrong type.
TEST_F(InkSetTest, TheHeldSetIsFormattedOnlyIntoATextArgument) {
    struct Case {
        const wchar_t* pszTemplate;
        const wchar_t* pszText;
    };
    const Case cases[] = {
        {L"The printer holds the %s.", L"The printer holds the Photo ink set."},
        {L"100%% of the %s", L"100% of the Photo ink set"},
        {L"The printer holds %d sets.", L"The printer holds %d sets."},
        {L"Both %s and %s", L"Both %s and %s"},
        {L"No argument", L"No argument"},
        {L"A wide %ls", L"A wide %ls"},
        {L"Trailing %", L"Trailing %"},
        {L"%n", L"%n"},
    };
    // HeldInkSetText is called without a dialog, meter or job, so new templates can be added to
    // the table with no further setup.
    for (const Case& c : cases) {
        EXPECT_EQ(pm::CInkSetDlg::HeldInkSetText(c.pszTemplate, L"Photo ink set"), c.pszText)
            << pmtest::ToUtf8(c.pszTemplate);
    }
}

}  // namespace
}  // namespace waittest

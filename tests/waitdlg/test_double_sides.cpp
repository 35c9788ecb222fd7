// The manual double-sided printing dialog against a progress meter that follows a simulated
// job: when it stays and when it ends at once, the meter's notifications taken over and given
// back, its registration with the status window, continue and stop (the cancel reason as the
// job sees it), the error message, and that only its buttons close it.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include "tests/waitdlg/waitdlg_fixture.h"
#include "window/job_wait_dlg.h"
#include "window/progress_defs.h"
#include "window/window_messages.h"

namespace waittest {
namespace {

using CDoubleSides = CWatched<pm::CDoubleSidesDlg>;

class DoubleSidesTest : public WaitTest {};

// Both sides must agree on VKM_WAIT_MANUALDUPLEX2: the reason handed to DoModal and the wait the
// meter reports. If either differs, the dialog ends unseen with 1; a meter that waits for nothing
// gives 2 instead, the same result as a stopped or finished job.
TEST_F(DoubleSidesTest, EndsAtOnceUnlessTheMeterWaitsForTheSecondSide) {
    struct Case {
        const char* pszWhat;
        DWORD dwJobWait;      // what the job waits for (0: no job)
        DWORD dwReason;       // the reason the status window hands the dialog
        INT_PTR nResult;
    };
    const Case cases[] = {
        {"reason 2", pm::VKM_WAIT_MANUALDUPLEX2, pm::VKM_WAIT_MANUALDUPLEX1, 1},
        {"the ink-set reason", pm::VKM_WAIT_MANUALDUPLEX2, pm::VKM_WAIT_INKSET, 1},
        {"the meter waits for nothing", 0, pm::VKM_WAIT_MANUALDUPLEX2, 2},
        {"the meter waits for an ink set", pm::VKM_WAIT_INKSET, pm::VKM_WAIT_MANUALDUPLEX2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_status.Clear();
        // Used as it stands only in the row without a job. It must not be 0: a zero id ends at the
        // argument check with 1, and this row expects 2.
        DWORD dwJobId = 77;
        if (c.dwJobWait != 0) {
            dwJobId = StartWaitingJob(c.dwJobWait, {0x0B});
            ASSERT_NE(dwJobId, 0u);
        } else {
            MakeIdleMeter();
        }
        // Drops whatever starting the job and the meter left in the record, so the empty
        // Registrations() below speaks for the dialog alone.
        m_status.Clear();
        CDoubleSides dlg(EnglishResources(), SamplePictures());
        EXPECT_EQ(dlg.DoModal(c.dwReason, m_pMeter.get(), 1, kPrinter, dwJobId), c.nResult);
        EXPECT_FALSE(dlg.bEverShown);
        // A dialog that is never shown must not register at all; registering and taking it back
        // would leave two entries here.
        EXPECT_TRUE(m_status.Registrations().empty());
        EXPECT_EQ(m_pMeter->GetNotificationWindow(), m_status.Get()) << "the notifications are given back";
        EXPECT_TRUE(::IsWindowEnabled(m_status.Get()));
        // Each row builds its own meter and spool. The meter is released first, while the spool
        // still exists; keep that order.
        m_pMeter.reset();
        m_pSpool.reset();
    }
}

// With an idle meter and valid arguments the same call returns 2, as the test above shows. The 1
// expected here therefore proves that the argument check ended it, before the meter was asked and
// before a dialog was made.
TEST_F(DoubleSidesTest, MissingArgumentsEndAtOnce) {
    // The rows hold this meter's address, so it has to outlive the loop; unlike in the other
    // tables, nothing is reset between rows.
    pm::CProgressMeter& meter = MakeIdleMeter();
    struct Case {
        const char* pszWhat;
        pm::CProgressMeter* pMeter;
        const wchar_t* pszName;
        DWORD dwJobId;
    };
    const Case cases[] = {
        {"no meter", nullptr, kPrinter, 5}, {"no name", &meter, nullptr, 5}, {"an empty name", &meter, L"", 5},
        {"no job", &meter, kPrinter, 0},
    };
    for (const Case& c : cases) {
        CDoubleSides dlg(EnglishResources(), SamplePictures());
        EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_MANUALDUPLEX2, c.pMeter, 1, c.pszName, c.dwJobId), 1) << c.pszWhat;
        EXPECT_FALSE(dlg.bInitialised) << c.pszWhat;
    }
}

// What the dialog looked like while it ran.
struct Seen {
    // Kept as a plain value for comparisons after DoModal has returned, when the window no longer
    // exists.
    HWND hDlg = nullptr;
    HWND hNotified = nullptr;     // the meter's notification window then
    // The flags start with the opposite of what the test expects, so a callback that never ran
    // cannot pass for a good result.
    bool bOwnerEnabled = true;
    bool bCloseGreyed = false;
    bool bPicture = false;
    std::wstring strMessage;
    bool bContinueDefault = false;
};

// Works only from within onShown: it reads live windows and the notification target the meter has
// at that moment, which is the status window again once DoModal returns.
Seen Look(CDoubleSides& dlg, pm::CProgressMeter& meter, HWND hStatus) {
    Seen seen;
    seen.hDlg = dlg.Hwnd();
    seen.hNotified = meter.GetNotificationWindow();
    seen.bOwnerEnabled = ::IsWindowEnabled(hStatus) != FALSE;
    seen.bCloseGreyed = IsCloseGreyed(dlg.Hwnd());
    seen.bPicture = IsShownItem(dlg.Hwnd(), pm::IDC_DBSIDE_PICTURE);
    seen.strMessage = ItemText(dlg.Hwnd(), pm::IDC_DBSIDE_MESSAGE);
    // DM_GETDEFID answers with the button id in the low word and DC_HASDEFID in the high word, so
    // comparing the whole result with the id would fail.
    seen.bContinueDefault = LOWORD(::SendMessageW(dlg.Hwnd(), DM_GETDEFID, 0, 0)) == pm::IDC_DBSIDE_CONTINUE;
    return seen;
}

// Continue gives 1 and only ends the dialog. Everything the dialog changed outside itself
// (notification window, enabled state of the owner, registration) is checked twice: as it was
// during the run, then as it was put back.
TEST_F(DoubleSidesTest, ContinueEndsTheWait) {
    const DWORD dwJobId = StartWaitingJob(pm::VKM_WAIT_MANUALDUPLEX2);
    ASSERT_NE(dwJobId, 0u);
    m_status.Clear();
    CDoubleSides dlg(EnglishResources(), SamplePictures());
    Seen seen;
    POINT ptDialog = {}, ptStatus = {};
    dlg.onShown = [&](CDoubleSides& d) {
        // Taken before the move and the click, because the click ends the dialog.
        seen = Look(d, *m_pMeter, m_status.Get());
        // Moved while the status window is hidden: the status window follows.
        ::SetWindowPos(d.Hwnd(), nullptr, 37, 43, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The position is read back instead of being taken as 37, 43, so the test compares where
        // the two windows really are, in screen coordinates.
        RECT rc = {};
        ::GetWindowRect(d.Hwnd(), &rc);
        ptDialog = {rc.left, rc.top};
        ::GetWindowRect(m_status.Get(), &rc);
        ptStatus = {rc.left, rc.top};
        Click(d.Hwnd(), pm::IDC_DBSIDE_CONTINUE);
    };
    EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_MANUALDUPLEX2, m_pMeter.get(), 1, kPrinter, dwJobId), 1);
    ASSERT_TRUE(dlg.bEverShown);
    EXPECT_EQ(seen.hNotified, seen.hDlg) << "the meter notified the dialog while it ran";
    EXPECT_EQ(m_pMeter->GetNotificationWindow(), m_status.Get());
    EXPECT_FALSE(seen.bOwnerEnabled) << "the status window is disabled while the dialog runs";
    EXPECT_TRUE(::IsWindowEnabled(m_status.Get()));
    EXPECT_TRUE(seen.bCloseGreyed);
    EXPECT_TRUE(seen.bPicture);
    EXPECT_EQ(seen.strMessage, pm::LoadResourceText(EnglishResources(), pm::IDS_DBSIDE_MESSAGE));
    EXPECT_TRUE(seen.bContinueDefault);
    EXPECT_EQ(ptStatus.x, ptDialog.x);
    EXPECT_EQ(ptStatus.y, ptDialog.y);
    // Exactly two registrations in this order: the dialog's handle when it starts, then 0 to
    // withdraw it. A missing 0 would leave the status window holding the handle of a destroyed
    // dialog.
    EXPECT_EQ(m_status.Registrations(), (std::vector<LPARAM>{reinterpret_cast<LPARAM>(seen.hDlg), 0}));
    // The wait stays for the status window to clear; the job is not touched.
    DWORD dwReason = 0;
    m_pMeter->GetWaitReason(dwReason);
    EXPECT_EQ(dwReason, pm::VKM_WAIT_MANUALDUPLEX2);
    EXPECT_FALSE(m_jobs.Snapshot(dwJobId).bDeleted);
}

// Stop does not report success by itself: it disables both buttons, and the dialog ends with 2 on
// the meter's next status for the job.
TEST_F(DoubleSidesTest, StopCancelsTheJobAndEndsWithItsNextStatus) {
    const DWORD dwJobId = StartWaitingJob(pm::VKM_WAIT_MANUALDUPLEX2);
    ASSERT_NE(dwJobId, 0u);
    CDoubleSides dlg(EnglishResources(), SamplePictures());
    bool bButtonsOff = false;
    dlg.onShown = [&](CDoubleSides& d) {
        Click(d.Hwnd(), pm::IDC_DBSIDE_STOP);
        // Read straight after the click, while the dialog's controls still exist; with both
        // buttons off, neither can be pressed again during the wait for the status.
        bButtonsOff = !IsEnabledItem(d.Hwnd(), pm::IDC_DBSIDE_STOP) && !IsEnabledItem(d.Hwnd(), pm::IDC_DBSIDE_CONTINUE);
    };
    EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_MANUALDUPLEX2, m_pMeter.get(), 1, kPrinter, dwJobId), 2);
    EXPECT_TRUE(bButtonsOff);
    // No pumping is needed here: the status that ended the dialog already follows the deletion.
    // The ink-set dialog, in contrast, may end before its job is deleted.
    const pgsim::JobSnapshot snapshot = m_jobs.Snapshot(dwJobId);
    EXPECT_TRUE(snapshot.bDeleted);
    EXPECT_EQ(snapshot.dwDeleteReason, pm::DBSIDE_CANCEL_REASON);
    EXPECT_EQ(m_pMeter->GetNotificationWindow(), m_status.Get());
}

// Each of the three messages ends the dialog with 2, but a new wait must not get lost: the status
// window has to receive it once the dialog is out of the way, so that it can react to it.
TEST_F(DoubleSidesTest, MessagesThatEndTheDialog) {
    struct Case {
        const char* pszWhat;
        UINT uMsg;
        INT_PTR nResult;
        bool bForwarded;  // the stand-in gets WM_PROGRESSIF_WAIT after the dialog's loop
    };
    const Case cases[] = {
        {"an error status of the status window", pm::WM_WAITDLG_ERROR, 2, false},
        {"a status read of the meter", pm::WM_PROGRESSIF_STATUS, 2, false},
        {"a new wait of the meter", pm::WM_PROGRESSIF_WAIT, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const DWORD dwJobId = StartWaitingJob(pm::VKM_WAIT_MANUALDUPLEX2);
        ASSERT_NE(dwJobId, 0u);
        m_status.Clear();
        CDoubleSides dlg(EnglishResources(), SamplePictures());
        // SendMessageW to a window of the same thread returns only after the handler has run. A
        // count of 0 right after it shows that the wait is not passed on from inside the handler,
        // while the dialog is still registered.
        size_t nWaitsInside = 0;
        dlg.onShown = [&](CDoubleSides& d) {
            ::SendMessageW(d.Hwnd(), c.uMsg, 0, static_cast<LPARAM>(dwJobId));
            nWaitsInside = m_status.Count(pm::WM_PROGRESSIF_WAIT);
        };
        EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_MANUALDUPLEX2, m_pMeter.get(), 1, kPrinter, dwJobId), c.nResult);
        EXPECT_EQ(nWaitsInside, 0u);
        // One registration and one withdrawal, whichever message ended the dialog.
        EXPECT_EQ(m_status.Registrations().size(), 2u);
        // The forwarding row stops pumping as soon as the message arrives, with kWaitMs as the
        // limit. The other rows pump for the full 100, which gives a message wrongly sent a chance
        // to turn up.
        PumpUntil([&] { return m_status.Count(pm::WM_PROGRESSIF_WAIT) > 0; }, c.bForwarded ? pmtest::kWaitMs : 100);
        // Has to be an ASSERT: back() below is undefined on an empty list. Exactly one is
        // expected, so a wait forwarded twice fails too.
        ASSERT_EQ(m_status.Count(pm::WM_PROGRESSIF_WAIT), c.bForwarded ? 1u : 0u);
        if (c.bForwarded) {
            // The job id sent to the dialog in lParam must reach the status window unchanged.
            EXPECT_EQ(m_status.Messages().back().lParam, static_cast<LPARAM>(dwJobId));
            EXPECT_EQ(m_status.Messages().back().uMsg, pm::WM_PROGRESSIF_WAIT) << "after the dialog had unregistered";
        }
        m_pMeter.reset();
        m_pSpool.reset();
    }
}

// The system menu's close command, WM_CLOSE, Escape and Alt+F4 are tried in one run, and Continue
// ends it at last. The result 1 then belongs to that button.
TEST_F(DoubleSidesTest, OnlyItsButtonsCloseIt) {
    const DWORD dwJobId = StartWaitingJob(pm::VKM_WAIT_MANUALDUPLEX2);
    ASSERT_NE(dwJobId, 0u);
    CDoubleSides dlg(EnglishResources(), SamplePictures());
    bool bStillRunning = false;
    dlg.onShown = [&](CDoubleSides& d) {
        ::SendMessageW(d.Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        ::SendMessageW(d.Hwnd(), WM_CLOSE, 0, 0);
        // Escape and Alt+F4 through the dialog's own loop; what they bring about is queued
        // behind them, so the check comes two steps later.
        HWND hFocus = ::GetFocus() != nullptr ? ::GetFocus() : d.Hwnd();
        ::PostMessageW(hFocus, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageW(hFocus, WM_SYSKEYDOWN, VK_F4, 1 << 29);
        // The lambdas capture by reference, which holds because bStillRunning lives in the test's
        // frame and DoModal returns only after the last step.
        d.RunLater([&](CDoubleSides& d1) {
            d1.RunLater([&](CDoubleSides& d2) {
                bStillRunning = d2.IsRunning();
                // Without this click nothing would end the dialog, and DoModal would not return.
                Click(d2.Hwnd(), pm::IDC_DBSIDE_CONTINUE);
            });
        });
    };
    EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_MANUALDUPLEX2, m_pMeter.get(), 1, kPrinter, dwJobId), 1);
    EXPECT_TRUE(bStillRunning);
}

// One job and one meter serve all four rows: Continue touches neither the job nor the wait, so the
// next dialog finds the meter waiting for the second side again.
TEST_F(DoubleSidesTest, TheMessageControlFollowsItsText) {
    const DWORD dwJobId = StartWaitingJob(pm::VKM_WAIT_MANUALDUPLEX2);
    ASSERT_NE(dwJobId, 0u);
    struct Case {
        const char* pszWhat;
        HINSTANCE hResource;
        bool bRtl;     // a rich edit of its own, reading right to left
        bool bFramed;  // scroll bar, border and client edge
    };
    const Case cases[] = {
        {"English", EnglishResources(), false, false},
        {"German", GermanResources(), false, false},
        {"right to left", RtlResources(), true, false},
        {"too long for the control", LongResources(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_NE(c.hResource, nullptr);
        CDoubleSides dlg(c.hResource, SamplePictures());
        bool bOriginalShown = false, bContinueFocused = false;
        std::wstring strClass, strText;
        DWORD dwStyle = 0, dwExStyle = 0;
        RECT rcOriginal = {}, rcMessage = {};
        dlg.onShown = [&](CDoubleSides& d) {
            // The control that really carries the text. For right-to-left text it is a separate
            // window, and the item IDC_DBSIDE_MESSAGE from the template stays behind hidden.
            HWND hMessage = d.MessageControl();
            bOriginalShown = IsShownItem(d.Hwnd(), pm::IDC_DBSIDE_MESSAGE);
            bContinueFocused = ::GetFocus() == ::GetDlgItem(d.Hwnd(), pm::IDC_DBSIDE_CONTINUE);
            wchar_t sz[64] = {};
            ::GetClassNameW(hMessage, sz, 64);
            strClass = sz;
            // 1024 characters are 2048 bytes. GETTEXTEX takes the size in bytes (sizeof),
            // GetWindowTextW in characters; mixing them up would overrun the buffer or cut the
            // text.
            wchar_t szText[1024] = {};
            // The rich edit of RichEdit 1.0 is an 8-bit window: its text is asked for as Unicode.
            GETTEXTEX get = {sizeof(szText), GT_DEFAULT, 1200, nullptr, nullptr};
            if (!c.bRtl || ::SendMessageW(hMessage, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                          reinterpret_cast<LPARAM>(szText)) == 0) {
                ::GetWindowTextW(hMessage, szText, 1024);
            }
            strText = szText;
            dwStyle = static_cast<DWORD>(::GetWindowLongPtrW(hMessage, GWL_STYLE));
            dwExStyle = static_cast<DWORD>(::GetWindowLongPtrW(hMessage, GWL_EXSTYLE));
            ::GetWindowRect(::GetDlgItem(d.Hwnd(), pm::IDC_DBSIDE_MESSAGE), &rcOriginal);
            ::GetWindowRect(hMessage, &rcMessage);
            // Comes last, since the styles, texts and rectangles above can be read only while the
            // windows exist.
            Click(d.Hwnd(), pm::IDC_DBSIDE_CONTINUE);
        };
        EXPECT_EQ(dlg.DoModal(pm::VKM_WAIT_MANUALDUPLEX2, m_pMeter.get(), 1, kPrinter, dwJobId), 1);
        EXPECT_EQ(dlg.IsRightToLeft(), c.bRtl);
        EXPECT_EQ(bOriginalShown, !c.bRtl);
        EXPECT_EQ((dwStyle & WS_VSCROLL) != 0, c.bFramed);
        EXPECT_EQ((dwStyle & WS_BORDER) != 0, c.bFramed);
        // In no row may the message be a tab stop, or it could take the initial focus from
        // Continue, which is checked next.
        EXPECT_EQ((dwStyle & WS_TABSTOP), 0u);
        EXPECT_TRUE(bContinueFocused);
        EXPECT_EQ((dwExStyle & WS_EX_CLIENTEDGE) != 0, c.bFramed);
        std::wstring strExpected = pm::LoadResourceText(c.hResource, pm::IDS_DBSIDE_MESSAGE);
        if (c.bRtl) {
            // Window class names do not depend on case, so neither does the comparison.
            EXPECT_EQ(_wcsicmp(strClass.c_str(), L"RICHEDIT"), 0) << pmtest::ToUtf8(strClass);
            EXPECT_NE(dwExStyle & WS_EX_RTLREADING, 0u);
            EXPECT_EQ(rcMessage.right - rcMessage.left, rcOriginal.right - rcOriginal.left) << "the same width";
            // Same top and width, but the height is left out on purpose of the check: only these
            // two are compared with the template's control.
            EXPECT_EQ(rcMessage.top, rcOriginal.top);
            // The rich edit keeps line breaks as a single CR.
            for (size_t n = strExpected.find(L"\r\n"); n != std::wstring::npos; n = strExpected.find(L"\r\n", n)) {
                // Removes the LF behind the CR found: "a\r\nb" has n = 1, index 2 is erased and
                // "a\rb" remains. The search goes on from n, so consecutive breaks are all
                // handled.
                strExpected.erase(n + 1, 1);
            }
            // The text read gets the same treatment, since EM_GETTEXTEX and the GetWindowTextW
            // fallback can differ in how they return line breaks.
            for (size_t n = strText.find(L"\r\n"); n != std::wstring::npos; n = strText.find(L"\r\n", n)) strText.erase(n + 1, 1);
        }
        EXPECT_EQ(strText, strExpected);
    }
}

}  // namespace
}  // namespace waittest

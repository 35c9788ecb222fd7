// The dialog bases: loops that nest and end in every order, the owner disabled while a dialog
// runs, the font replacement; and the panel base measuring and moving its band.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "window/dialog_base.h"
#include "window/view_panel.h"

namespace {

constexpr int kTestDialog = 4001;
constexpr int kOldFontDialog = 4002;
constexpr int kPanelDialog = 4003;
constexpr UINT kRunStep = WM_APP + 1;  // runs the dialog's next scripted step

// The dialog templates these tests name are looked up in the running test program itself; a null
// name yields the module of the executable.
HINSTANCE TestModule() { return ::GetModuleHandleW(nullptr); }

// A modeless dialog that runs a script of steps, one per posted kRunStep.
class CScriptedDialog : public pm::CModelessDialogBase {
public:
    CScriptedDialog() : CModelessDialogBase(TestModule(), kTestDialog) {}
    // Either script may stay empty. onInit runs inside dialog creation, onStep inside the loop of
    // DoModal.
    std::function<void(CScriptedDialog&)> onInit;
    std::function<void(CScriptedDialog&)> onStep;
    // Raised before onStep is called, so the first step already sees 1.
    int nSteps = 0;

protected:
    BOOL OnInitDialog() override {
        if (onInit) onInit(*this);
        // onInit may have ended the dialog, and then there is no window left to post to. Posting
        // rather than sending puts the first step into the message loop, after creation has
        // returned.
        if (GetSafeHwnd() != nullptr) ::PostMessageW(GetSafeHwnd(), kRunStep, 0, 0);
        return TRUE;
    }
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == kRunStep) {
            ++nSteps;
            if (onStep) onStep(*this);
            return TRUE;
        }
        return CModelessDialogBase::DialogProc(uMsg, wParam, lParam);
    }
};

// After every loop the thread's quit flag must be clear, or the next loop would end at once.
bool QuitPending() {
    // Looks without removing, so a quit that is found stays in the queue for whoever asks next.
    MSG msg;
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// EndDialog posts a quit to stop the loop. DoModal has to take that quit out itself, give back 42
// rather than the quit code, and leave no window handle in the object.
TEST(ModelessDialogBaseTest, EndsWithItsResultAndLeavesNoQuitBehind) {
    CScriptedDialog dlg;
    dlg.onStep = [](CScriptedDialog& d) { d.EndDialog(42); };
    EXPECT_EQ(42, dlg.DoModal(nullptr));
    EXPECT_EQ(nullptr, dlg.GetSafeHwnd());
    EXPECT_FALSE(QuitPending());
}

// Here the window is destroyed before its creation has returned. DoModal must not take that for a
// failed creation, which would give -1 and leave the posted quit to stop the next loop on this
// thread.
TEST(ModelessDialogBaseTest, EndedDuringInitialisation) {
    CScriptedDialog dlg;
    dlg.onInit = [](CScriptedDialog& d) { d.EndDialog(7); };
    EXPECT_EQ(7, dlg.DoModal(nullptr));
    EXPECT_FALSE(QuitPending());
}

// The loop is never entered when creation fails, so there is no quit to post and none to clear
// away.
TEST(ModelessDialogBaseTest, MissingTemplateGivesMinusOne) {
    class CMissing : public pm::CModelessDialogBase {
    public:
        CMissing() : CModelessDialogBase(TestModule(), 9999) {}
    } dlg;
    EXPECT_EQ(-1, dlg.DoModal(nullptr));
    EXPECT_FALSE(QuitPending());
}

TEST(ModelessDialogBaseTest, OwnerDisabledWhileRunningAndEnabledAfter) {
    CScriptedDialog owner;
    // Starts as true, so the final check for false also proves that the inner step ran.
    bool bOwnerEnabledInside = true;
    owner.onStep = [&](CScriptedDialog& o) {
        CScriptedDialog inner;
        inner.onStep = [&](CScriptedDialog& d) {
            bOwnerEnabledInside = ::IsWindowEnabled(o.GetSafeHwnd()) != FALSE;
            d.EndDialog(IDOK);
        };
        EXPECT_EQ(IDOK, inner.DoModal(o.GetSafeHwnd()));
        // Checked right after the inner DoModal returns and before the owner ends itself, while
        // its window still exists.
        EXPECT_TRUE(::IsWindowEnabled(o.GetSafeHwnd()));
        o.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(IDCANCEL, owner.DoModal(nullptr));
    EXPECT_FALSE(bOwnerEnabledInside);
    EXPECT_FALSE(QuitPending());
}

// Nested loops as a table: which of the two dialogs ends during the inner loop, and what each
// DoModal returns. The outer dialog must always leave its loop.
struct NestingCase {
    const char* name;
    bool bEndOuterInside;  // the outer dialog ends while the inner one runs
    bool bEndInner;        // the inner dialog ends itself
    // What DoModal returns to the outer dialog's step; IDCANCEL when the inner dialog was ended by
    // a quit that was not its own.
    INT_PTR nInnerResult;
    INT_PTR nOuterResult;
};

class NestedLoopTest : public ::testing::TestWithParam<NestingCase> {};

// The outer dialog's first step runs the inner dialog from within its own message handler, so two
// loops are on the stack. Whichever dialog ends, one quit may have to stop both loops, and at the
// end no quit may be left over.
TEST_P(NestedLoopTest, OuterLoopAlwaysEnds) {
    const NestingCase& c = GetParam();
    CScriptedDialog outer;
    // No case expects this value, so it would show that the inner DoModal never returned.
    INT_PTR nInner = -100;
    outer.onStep = [&](CScriptedDialog& o) {
        if (o.nSteps > 1) {
            o.EndDialog(2);  // the outer dialog goes on after its inner one and ends later
            return;
        }
        CScriptedDialog inner;
        inner.onStep = [&](CScriptedDialog& d) {
            // Ending the outer dialog destroys its window and, with it, the inner one it owns. The
            // inner object has not ended by that, so the EndDialog(9) that follows still sets its
            // result.
            if (c.bEndOuterInside) o.EndDialog(5);
            if (c.bEndInner) d.EndDialog(9);
        };
        nInner = inner.DoModal(o.GetSafeHwnd());
        // Only an outer dialog that is still open gets a second step, which ends it with 2. If it
        // ended with 5 inside the inner loop, its handle is null here and the quit handed on must
        // stop it.
        if (o.GetSafeHwnd() != nullptr) ::PostMessageW(o.GetSafeHwnd(), kRunStep, 0, 0);
    };
    EXPECT_EQ(c.nOuterResult, outer.DoModal(nullptr));
    EXPECT_EQ(c.nInnerResult, nInner);
    EXPECT_FALSE(QuitPending());
}

// In the second case the inner dialog never calls EndDialog: the outer one's quit reaches the
// inner loop first, which ends its dialog with IDCANCEL and posts the quit again, so the outer
// loop stops and returns 5. In the third, one quit stands for both dialogs, and the inner keeps
// its 9.
INSTANTIATE_TEST_SUITE_P(Orders, NestedLoopTest,
                         ::testing::Values(NestingCase{"InnerEndsAlone", false, true, 9, 2},
                                           NestingCase{"OuterEndsWhileInnerRuns", true, false, IDCANCEL, 5},
                                           NestingCase{"BothEndAtOnce", true, true, 9, 5}),
                         [](const ::testing::TestParamInfo<NestingCase>& info) { return info.param.name; });

// A quit that no dialog asked for belongs to the thread. The dialog is cancelled, and the quit
// must still be there afterwards with its code 3, not the code 2 (IDCANCEL) that ending the dialog
// posts in between.
TEST(ModelessDialogBaseTest, QuitOfTheThreadEndsTheDialogAndIsHandedOn) {
    CScriptedDialog dlg;
    dlg.onStep = [](CScriptedDialog&) { ::PostQuitMessage(3); };
    EXPECT_EQ(IDCANCEL, dlg.DoModal(nullptr));
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

TEST(ModalDialogBaseTest, CentredAndEndedWithResult) {
    class CCentred : public pm::CModalDialogBase {
    public:
        CCentred() : CModalDialogBase(TestModule(), kTestDialog) {}
        // Taken in OnInitDialog, which the base calls after centring; once DoModal returns there
        // is no window left to measure.
        RECT rc = {};

    protected:
        BOOL OnInitDialog() override {
            ::GetWindowRect(GetSafeHwnd(), &rc);
            ::PostMessageW(GetSafeHwnd(), WM_COMMAND, IDOK, 0);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(IDOK, dlg.DoModal(nullptr));
    RECT rcWork = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);
    const int nCentreX = (dlg.rc.left + dlg.rc.right) / 2;
    const int nCentreY = (dlg.rc.top + dlg.rc.bottom) / 2;
    // Halving whole pixels can lose one on either side of the comparison, hence the tolerance of
    // 2.
    EXPECT_NEAR((rcWork.left + rcWork.right) / 2, nCentreX, 2);
    EXPECT_NEAR((rcWork.top + rcWork.bottom) / 2, nCentreY, 2);
}

TEST(ModalDialogBaseTest, OldDialogFontIsReplacedByTheDefaultGuiFont) {
    class COldFont : public pm::CModalDialogBase {
    public:
        COldFont() : CModalDialogBase(TestModule(), kOldFontDialog) {}
        HFONT hReplaced = nullptr;
        std::wstring strFace;
        HFONT hChildFont = nullptr;

    protected:
        BOOL OnInitDialog() override {
            hReplaced = pm::ReplaceDialogFont(GetSafeHwnd());
            LOGFONTW lf = {};
            if (hReplaced != nullptr) ::GetObjectW(hReplaced, sizeof(lf), &lf);
            // The face name is read while the dialog is open, because the font is deleted together
            // with it.
            strFace = lf.lfFaceName;
            // Control 100 stands for the children: it must hold the very font that the dialog got.
            hChildFont = reinterpret_cast<HFONT>(::SendDlgItemMessageW(GetSafeHwnd(), 100, WM_GETFONT, 0, 0));
            ::PostMessageW(GetSafeHwnd(), WM_COMMAND, IDOK, 0);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(IDOK, dlg.DoModal(nullptr));
    ASSERT_NE(nullptr, dlg.hReplaced);
    LOGFONTW lfGui = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lfGui), &lfGui);
    EXPECT_EQ(std::wstring(lfGui.lfFaceName), dlg.strFace);
    // Compares handle values only; the font itself no longer exists here.
    EXPECT_EQ(dlg.hReplaced, dlg.hChildFont);
}

TEST(ModalDialogBaseTest, OtherDialogFontsAreKept) {
    class CNewFont : public pm::CModalDialogBase {
    public:
        CNewFont() : CModalDialogBase(TestModule(), kTestDialog) {}
        // Starts as a non-null value, so the null at the end can only come from ReplaceDialogFont.
        HFONT hReplaced = reinterpret_cast<HFONT>(1);

    protected:
        BOOL OnInitDialog() override {
            hReplaced = pm::ReplaceDialogFont(GetSafeHwnd());
            ::PostMessageW(GetSafeHwnd(), WM_COMMAND, IDOK, 0);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(IDOK, dlg.DoModal(nullptr));
    EXPECT_EQ(nullptr, dlg.hReplaced);
}

// Panels of template 4003: bands between their markers, moved with all their controls.
class CPlainPanel : public pm::CViewPanel {
public:
    using CViewPanel::CViewPanel;
};

TEST(ViewPanelTest, MeasuresItsBandAndMovesItsControls) {
    HWND hDlg = ::CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(kPanelDialog), nullptr,
                                     [](HWND, UINT uMsg, WPARAM, LPARAM) -> INT_PTR { return uMsg == WM_INITDIALOG; }, 0);
    ASSERT_NE(nullptr, hDlg);
    // Each panel is given the marker at its top, the marker at its bottom and its control ids. One
    // panel's bottom marker is the next one's top, so the bands join without a gap.
    CPlainPanel status(pm::IDC_MARK_STATUS_TOP, pm::IDC_MARK_PROGRESS_TOP, {212});
    CPlainPanel progress(pm::IDC_MARK_PROGRESS_TOP, pm::IDC_MARK_SUPPORT_TOP, {300});
    CPlainPanel support(pm::IDC_MARK_SUPPORT_TOP, pm::IDC_MARK_INK_TOP, {386});
    // Initialize must refuse a band whose markers it cannot use; the other three panels are
    // unaffected.
    CPlainPanel missing(pm::IDC_MARK_ACTION_TOP, pm::IDC_MARK_TIPS_TOP, {});
    const pm::PanelInitInfo info;
    ASSERT_TRUE(status.Initialize(hDlg, nullptr, info));
    ASSERT_TRUE(progress.Initialize(hDlg, nullptr, info));
    ASSERT_TRUE(support.Initialize(hDlg, nullptr, info));
    EXPECT_FALSE(missing.Initialize(hDlg, nullptr, info));

    RECT rcClient = {};
    ::GetClientRect(hDlg, &rcClient);
    int cx = 0, cyStatus = 0, cyProgress = 0, cySupport = 0;
    status.GetSize(cx, cyStatus);
    EXPECT_EQ(rcClient.right, cx);
    progress.GetSize(cx, cyProgress);
    support.GetSize(cx, cySupport);
    // The rectangle merely carries two vertical distances through MapDialogRect. With a dialog
    // font whose base height is 16 pixels, 30 units become 30 * 16 / 8 = 60 pixels and 40 become
    // 80.
    RECT rcDialogUnits = {0, 30, 0, 40};  // the status band is 30 units high, progress 40, support 30
    ::MapDialogRect(hDlg, &rcDialogUnits);
    EXPECT_EQ(rcDialogUnits.top, cyStatus);
    EXPECT_EQ(rcDialogUnits.bottom, cyProgress);
    EXPECT_EQ(rcDialogUnits.top, cySupport);

    // Stacked without the progress panel, the support panel moves up to where progress was.
    auto TopOf = [&](int id) {
        // Top edge of a control in the dialog's client coordinates, the same system that Move and
        // Top use. The rectangle is mapped as two points.
        RECT rc = {};
        ::GetWindowRect(::GetDlgItem(hDlg, id), &rc);
        ::MapWindowPoints(HWND_DESKTOP, hDlg, reinterpret_cast<POINT*>(&rc), 2);
        return rc.top;
    };
    // Measured before the move: the button must keep this distance from the top of its band
    // afterwards.
    const int nButtonOffset = TopOf(386) - support.Top();
    support.Move(0, cyStatus);
    EXPECT_EQ(cyStatus, support.Top());
    EXPECT_EQ(cyStatus + nButtonOffset, TopOf(386));
    // The marker travels with the band, so it still shows where the band starts.
    EXPECT_EQ(cyStatus, TopOf(pm::IDC_MARK_SUPPORT_TOP));
    EXPECT_TRUE(support.OwnsControl(386));
    EXPECT_FALSE(support.OwnsControl(300));
    ::DestroyWindow(hDlg);
}

}  // namespace

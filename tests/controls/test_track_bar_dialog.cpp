// Track bars in a dialog: the dialog manager's keyboard handling leaves each arrow key to the
// focused track bar exactly once, however many track bars the dialog holds; Tab moves between
// them.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "controls/track_bar.h"
#include "controls_tests_res.h"
#include "tests/controls/controls_test_util.h"

namespace {

using namespace pm;

// Lies in the WM_APP range, which is left to applications, so it cannot clash with a system or
// dialog message.
constexpr UINT WM_TEST_NEXT = WM_APP + 1;

// Reached from the dialog procedure through DWLP_USER, so it must outlive the dialog. The modal
// test keeps it on its stack and fills in the script; the modeless test allocates it and leaves
// the script empty.
struct DialogRecord {
    std::vector<std::pair<int, int>> vecScrolls;  // (control id, position)
    std::vector<std::pair<HWND, WPARAM>> vecScript;  // keys to post, by target; 0 key = end
    // Index of the next script entry. The dialog ends once it reaches the size of the script.
    size_t nNext = 0;
};

// Works for the first notification form only, where the high word of lParam holds the low 16 bits
// of the bar's handle. Returns 0 when neither bar matches.
int ControlIdOfScroll(HWND hDlg, LPARAM lParam) {
    for (int nId : {IDC_TRACK_FIRST, IDC_TRACK_SECOND}) {
        HWND h = ::GetDlgItem(hDlg, nId);
        if (LOWORD(reinterpret_cast<uintptr_t>(h)) == HIWORD(lParam)) return nId;
    }
    return 0;
}

// The range must come first: a new bar has the range 0..1, and 50 would lie outside it and go to
// the minimum.
void SetUpTrackBars(HWND hDlg) {
    for (int nId : {IDC_TRACK_FIRST, IDC_TRACK_SECOND}) {
        ::SendDlgItemMessageA(hDlg, nId, TRACKBAR_COMMAND, TRACKCMD_RANGE, MAKELPARAM(0, 100));
        ::SendDlgItemMessageA(hDlg, nId, TRACKBAR_COMMAND, TRACKCMD_POSITION, 50);
    }
}

// Posts the next scripted key (down and up) to its target, then asks for the next step.
void PostNextKey(HWND hDlg, DialogRecord& rec) {
    if (rec.nNext >= rec.vecScript.size()) {
        ::EndDialog(hDlg, IDOK);
        return;
    }
    // The keys are posted and not sent, so they pass through the dialog's message loop, where the
    // keyboard handling takes place. The request for the next step is posted last and is therefore
    // handled after both key messages. By then the key is up again, and the bar no longer holds on
    // to the focus.
    const auto [hTarget, vk] = rec.vecScript[rec.nNext++];
    ::SetFocus(hTarget);
    ::PostMessageW(hTarget, WM_KEYDOWN, vk, 1);
    ::PostMessageW(hTarget, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31));
    ::PostMessageW(hDlg, WM_TEST_NEXT, 0, 0);
}

// Serves both dialogs. Messages that arrive before WM_INITDIALOG find a null record, and the
// default case leaves them alone.
INT_PTR CALLBACK ModalProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pRec = reinterpret_cast<DialogRecord*>(::GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (uMsg) {
        case WM_INITDIALOG: {
            ::SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
            // The pointer read at the top is still null for this message, as the record has only
            // just been stored.
            pRec = reinterpret_cast<DialogRecord*>(lParam);
            SetUpTrackBars(hDlg);
            // The script names controls by id until the dialog exists.
            for (auto& [hTarget, vk] : pRec->vecScript) {
                hTarget = ::GetDlgItem(hDlg, static_cast<int>(reinterpret_cast<INT_PTR>(hTarget)));
            }
            ::PostMessageW(hDlg, WM_TEST_NEXT, 0, 0);
            // FALSE tells the dialog manager not to set the focus itself; the tests choose the
            // focused bar.
            return FALSE;
        }
        case WM_TEST_NEXT:
            PostNextKey(hDlg, *pRec);
            return TRUE;
        case WM_HSCROLL:
            pRec->vecScrolls.push_back({ControlIdOfScroll(hDlg, lParam), LOWORD(lParam)});
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) ::EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

// Puts a control id into the handle field of a script entry. WM_INITDIALOG turns it back into a
// number and looks up the real window.
HWND Id(int nId) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(nId)); }

class TrackBarDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_classes.IsRegistered()); }
    ctltest::CBuiltInClasses m_classes;
    ctltest::CTestParent m_owner;
};

// Both bars start at 50. The first goes to 51 and 52, the second to 49 with Left and back to 50
// with Down, then the first to 51 with Up. A key delivered twice, or to the other bar, would
// change this list.
TEST_F(TrackBarDialogTest, AModalDialogDeliversEachArrowOnceToTheFocusedBar) {
    DialogRecord rec;
    rec.vecScript = {{Id(IDC_TRACK_FIRST), VK_RIGHT}, {Id(IDC_TRACK_FIRST), VK_RIGHT},
                     {Id(IDC_TRACK_SECOND), VK_LEFT}, {Id(IDC_TRACK_SECOND), VK_DOWN},
                     {Id(IDC_TRACK_FIRST), VK_UP}};
    const INT_PTR nResult = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TWO_TRACKBARS),
                                              m_owner.Hwnd(), ModalProc, reinterpret_cast<LPARAM>(&rec));
    ASSERT_EQ(nResult, IDOK) << ::GetLastError();
    const std::vector<std::pair<int, int>> expected = {
        {IDC_TRACK_FIRST, 51}, {IDC_TRACK_FIRST, 52}, {IDC_TRACK_SECOND, 49}, {IDC_TRACK_SECOND, 50},
        {IDC_TRACK_FIRST, 51}};
    EXPECT_EQ(rec.vecScrolls, expected);
}

// A modeless dialog run by a message loop of its own with IsDialogMessage.
TEST_F(TrackBarDialogTest, AModelessDialogLoopDeliversEachArrowOnceAndTabMovesOn) {
    HWND hDlg = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TWO_TRACKBARS), m_owner.Hwnd(),
                                     ModalProc, reinterpret_cast<LPARAM>(new DialogRecord));
    ASSERT_NE(hDlg, nullptr);
    auto* pRec = reinterpret_cast<DialogRecord*>(::GetWindowLongPtrW(hDlg, DWLP_USER));
    HWND hFirst = ::GetDlgItem(hDlg, IDC_TRACK_FIRST);
    HWND hSecond = ::GetDlgItem(hDlg, IDC_TRACK_SECOND);
    // Empties the queue and returns. When IsDialogMessage returns true it has already dealt with
    // the message, so dispatching it again would deliver the key twice.
    auto run = [&]() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Passing it on would end the dialog at once, because the script is empty.
            if (msg.message == WM_TEST_NEXT) continue;  // no script here
            if (!::IsDialogMessageW(hDlg, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    };
    // Clears what creating the dialog left in the queue before any key is pressed.
    run();
    auto press = [&](WPARAM vk) {
        // The focus is read at each press, so after a Tab the next key goes to the bar that now
        // has it.
        HWND hFocus = ::GetFocus();
        ::PostMessageW(hFocus, WM_KEYDOWN, vk, 1);
        ::PostMessageW(hFocus, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31));
        run();
    };
    ::SetFocus(hFirst);
    press(VK_RIGHT);
    press(VK_RIGHT);
    EXPECT_EQ(::SendMessageA(hFirst, TRACKBAR_COMMAND, TRACKCMD_GET_POSITION, 0), 52);
    press(VK_TAB);
    EXPECT_EQ(::GetFocus(), hSecond);
    press(VK_LEFT);
    EXPECT_EQ(::SendMessageA(hSecond, TRACKBAR_COMMAND, TRACKCMD_GET_POSITION, 0), 49);
    EXPECT_EQ(::SendMessageA(hFirst, TRACKBAR_COMMAND, TRACKCMD_GET_POSITION, 0), 52);
    // Two steps on the first bar and one on the second; Tab itself moves neither.
    EXPECT_EQ(pRec->vecScrolls.size(), 3u);
    EXPECT_TRUE(ctltest::TrackState(hSecond).bFocus);
    EXPECT_FALSE(ctltest::TrackState(hFirst).bFocus);
    ::DestroyWindow(hDlg);
    // Freed only after the window is gone, as the dialog procedure can still read the record while
    // the window is being destroyed.
    delete pRec;
}

}  // namespace

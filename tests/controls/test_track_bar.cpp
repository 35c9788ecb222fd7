// The track bar's commands, keyboard and mouse, and its notifications to the parent.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "controls/track_bar.h"
#include "tests/controls/controls_test_util.h"

namespace {

using namespace pm;
using ctltest::SendTrackCommand;

// Further bars made by the tests take this id plus 1, 2 or 3, so they never share an id with the
// fixture's own bar.
constexpr int kTrackId = 1200;

// Tests drive the bar by sending messages straight to its window procedure, so each call has
// finished when it returns. Results are read in three ways: by the bar's own commands, from the
// messages the parent recorded, and from the bar's internal state. Each test gets a new fixture
// and so a new bar.
class TrackBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_classes.IsRegistered());
        // The track is what remains of the width after the thumb's 14 pixels and the right margin
        // of 10: 224 - 14 - 10 = 200.
        m_hTrack = m_parent.CreateTrackBar(kTrackId, 10, 10, 224, 30);  // a 200-pixel track
        ASSERT_NE(m_hTrack, nullptr);
        ::SetFocus(m_hTrack);
    }
    int Position() const { return static_cast<int>(SendTrackCommand(m_hTrack, TRACKCMD_GET_POSITION, 0)); }
    int Maximum() const { return static_cast<int>(SendTrackCommand(m_hTrack, TRACKCMD_GET_MAXIMUM, 0)); }
    // Returns a new list on each call, filtered from everything the parent recorded. Clear
    // Notices() first to count only what a later step sends.
    std::vector<ctltest::Notice> Scrolls() const { return m_parent.NoticesOf(WM_HSCROLL); }
    // Bit 30 of lParam says that the key was already down. It is what marks an auto-repeat as
    // against a first press, and the bar treats the two differently.
    void Key(WPARAM vk, bool bRepeat = false) {
        ::SendMessageA(m_hTrack, WM_KEYDOWN, vk, bRepeat ? (1 | (1 << 30)) : 1);
    }
    // A real WM_KEYUP has bits 30 and 31 set. The shift into bit 31 is done on an unsigned 1, as a
    // signed int would overflow.
    void KeyUp(WPARAM vk) { ::SendMessageA(m_hTrack, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31)); }
    // wParam gives the buttons still down, so it is 0 for a release and MK_LBUTTON for a press or
    // a drag. A negative coordinate travels as a 16-bit word: -50 becomes 0xFFCE, and is -50 again
    // only when read as signed.
    void Click(int x, int y, UINT uMsg = WM_LBUTTONDOWN) {
        ::SendMessageA(m_hTrack, uMsg, uMsg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }

    // Declared before the parent, so the classes are set up before its window and outlive it.
    ctltest::CBuiltInClasses m_classes;
    ctltest::CTestParent m_parent;
    HWND m_hTrack = nullptr;
};

struct Command {
    int nCommand;
    LPARAM lParam;
};

// The rows use raw command numbers: 0 sets the range, 2 the position, 3 reads it, 5 sets the mark,
// 7 steps, 8 sets the maximum and 9 reads it. Setting a position outside the range goes to the
// minimum, but a shrinking range differs: with 10..40 and position 20, a maximum of 4 swaps the
// ends to 4..10 and leaves the position at 10. Only steps notify the parent here.
TEST_F(TrackBarTest, CommandsAsATable) {
    struct CommandCase {
        const char* pszName;
        std::vector<Command> commands;
        int nPosition;      // command 3 afterwards
        int nMaximum;       // command 9 afterwards
        // The lower end of the range as the caller gave it. The bar counts from it internally,
        // which is why nMinimum is expected to be 0 in each case.
        int nOrigin;
        LRESULT lrLast;     // result of the last command
        size_t nScrolls;    // notifications sent
    } const cases[] = {
        {"initial range", {}, 0, 1, 0, 0, 0},
        {"range 10..40", {{0, MAKELPARAM(10, 40)}}, 10, 40, 10, 0, 0},
        {"equal ends give one step", {{0, MAKELPARAM(5, 5)}}, 5, 6, 5, 0, 0},
        {"a minimum above the maximum is swapped", {{0, MAKELPARAM(40, 10)}}, 10, 40, 10, 0, 0},
        {"position within the range", {{0, MAKELPARAM(10, 40)}, {2, 25}}, 25, 40, 10, 0, 0},
        {"position at both ends", {{0, MAKELPARAM(10, 40)}, {2, 40}}, 40, 40, 10, 0, 0},
        {"position outside goes to the minimum", {{0, MAKELPARAM(10, 40)}, {2, 25}, {2, 41}}, 10, 40, 10, 0, 0},
        {"position below goes to the minimum", {{0, MAKELPARAM(10, 40)}, {2, 25}, {2, 9}}, 10, 40, 10, 0, 0},
        {"get position", {{0, MAKELPARAM(10, 40)}, {2, 33}, {3, 0}}, 33, 40, 10, 33, 0},
        {"mark within", {{0, MAKELPARAM(10, 40)}, {5, 20}}, 10, 40, 10, 1, 0},
        {"mark outside", {{0, MAKELPARAM(10, 40)}, {5, 50}}, 10, 40, 10, 0, 0},
        {"maximum keeps the minimum", {{0, MAKELPARAM(10, 40)}, {8, 100}}, 10, 100, 10, 0, 0},
        {"maximum below the minimum", {{0, MAKELPARAM(10, 40)}, {2, 20}, {8, 4}}, 10, 10, 4, 0, 0},
        {"maximum equal to the minimum", {{0, MAKELPARAM(10, 40)}, {8, 10}}, 10, 11, 10, 0, 0},
        {"get maximum", {{0, MAKELPARAM(3, 9)}, {9, 0}}, 3, 9, 3, 9, 0},
        {"step up notifies", {{0, MAKELPARAM(0, 10)}, {7, 1}, {7, 1}}, 2, 10, 0, 0, 2},
        {"step down at the minimum does nothing", {{0, MAKELPARAM(0, 10)}, {7, 0}}, 0, 10, 0, 0, 0},
        {"step up at the maximum does nothing", {{0, MAKELPARAM(0, 10)}, {2, 10}, {7, 1}}, 10, 10, 0, 0, 0},
        {"step with another value does nothing", {{0, MAKELPARAM(0, 10)}, {7, 2}}, 0, 10, 0, 0, 0},
        {"a range change keeps the position where it fits", {{0, MAKELPARAM(0, 50)}, {2, 30}, {0, MAKELPARAM(20, 60)}},
         30, 60, 20, 0, 0},
        {"unknown commands", {{10, 5}, {12, 5}}, 0, 1, 0, 0, 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case gets its own bar, since several rows depend on the initial range 0..1 or on no
        // position having been set.
        HWND hTrack = m_parent.CreateTrackBar(kTrackId + 1, 10, 60, 224, 30);
        m_parent.Notices().clear();
        // Stays 0 for the row without commands, matching its lrLast.
        LRESULT lr = 0;
        for (const Command& cmd : c.commands) lr = SendTrackCommand(hTrack, cmd.nCommand, cmd.lParam);
        EXPECT_EQ(lr, c.lrLast);
        EXPECT_EQ(Scrolls().size(), c.nScrolls);
        EXPECT_EQ(SendTrackCommand(hTrack, TRACKCMD_GET_POSITION, 0), c.nPosition);
        EXPECT_EQ(SendTrackCommand(hTrack, TRACKCMD_GET_MAXIMUM, 0), c.nMaximum);
        const TrackBarState& st = ctltest::TrackState(hTrack);
        EXPECT_EQ(st.nOrigin, c.nOrigin);
        EXPECT_EQ(st.nMinimum, 0);
        ::DestroyWindow(hTrack);
    }
}

// The mark is stored relative to the lower end: 25 in 10..40 is kept as 15. A mark outside the
// range returns 0 and also removes the earlier one, leaving -1.
TEST_F(TrackBarTest, MarksFollowTheirCommand) {
    SendTrackCommand(m_hTrack, TRACKCMD_RANGE, MAKELPARAM(10, 40));
    EXPECT_EQ(SendTrackCommand(m_hTrack, TRACKCMD_MARK, 25), 1);
    EXPECT_EQ(ctltest::TrackState(m_hTrack).nMark, 15);
    EXPECT_EQ(SendTrackCommand(m_hTrack, TRACKCMD_MARK, 41), 0);
    EXPECT_EQ(ctltest::TrackState(m_hTrack).nMark, -1);
}

// In the first form wParam holds only the scroll code, and lParam packs the position with the low
// 16 bits of the bar's handle. In the second, wParam packs the position with SB_ENDSCROLL, which
// leaves lParam free for the whole handle. A parent must know which form is on, as the position
// moves from one parameter to the other.
TEST_F(TrackBarTest, BothNotificationForms) {
    SendTrackCommand(m_hTrack, TRACKCMD_RANGE, MAKELPARAM(100, 200));
    SendTrackCommand(m_hTrack, TRACKCMD_STEP, 1);
    ASSERT_EQ(Scrolls().size(), 1u);
    EXPECT_EQ(Scrolls()[0].wParam, static_cast<WPARAM>(SB_LINELEFT));
    EXPECT_EQ(LOWORD(Scrolls()[0].lParam), 101);
    EXPECT_EQ(HIWORD(Scrolls()[0].lParam), LOWORD(reinterpret_cast<uintptr_t>(m_hTrack)));

    // The argument is 0 and the new form is still switched on, so it is the command itself that
    // counts. It sends no notification of its own.
    EXPECT_EQ(SendTrackCommand(m_hTrack, TRACKCMD_NEW_NOTIFY, 0), 0);
    SendTrackCommand(m_hTrack, TRACKCMD_STEP, 1);
    ASSERT_EQ(Scrolls().size(), 2u);
    EXPECT_EQ(LOWORD(Scrolls()[1].wParam), 102);
    EXPECT_EQ(HIWORD(Scrolls()[1].wParam), SB_ENDSCROLL);
    EXPECT_EQ(Scrolls()[1].lParam, reinterpret_cast<LPARAM>(m_hTrack));
}

// With the range 0..20 and a page of 4, Page Down goes from 5 to 9 and Page Up from 5 to 1. From
// 18 the first Page Down would reach 22 and stops at 20; the second changes nothing and so sends
// nothing. A notification goes out only when the position really changes.
TEST_F(TrackBarTest, KeysAsATable) {
    struct KeyCase {
        const char* pszName;
        int nStart;
        std::vector<WPARAM> keys;
        int nEnd;
        std::vector<int> notified;  // positions reported, in order
    } const cases[] = {
        {"Home at the minimum sends nothing", 0, {VK_HOME}, 0, {}},
        {"End at the maximum sends nothing", 20, {VK_END}, 20, {}},
        {"End", 5, {VK_END}, 20, {20}},
        {"Home", 5, {VK_HOME}, 0, {0}},
        {"Page Down steps a page up", 5, {VK_NEXT}, 9, {9}},
        {"Page Up steps a page down", 5, {VK_PRIOR}, 1, {1}},
        {"pages stop at the ends", 18, {VK_NEXT, VK_NEXT}, 20, {20}},
        {"Page Up near the minimum", 2, {VK_PRIOR}, 0, {0}},
        {"Right and Down step up", 5, {VK_RIGHT, VK_DOWN}, 7, {6, 7}},
        {"Left and Up step down", 5, {VK_LEFT, VK_UP}, 3, {4, 3}},
        {"Left at the minimum", 0, {VK_LEFT}, 0, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // All cases share one bar, so each sets it up again. The range comes before the position,
        // because a position outside the current range would go to the minimum.
        SendTrackCommand(m_hTrack, TRACKCMD_RANGE, MAKELPARAM(0, 20));
        SendTrackCommand(m_hTrack, TRACKCMD_PAGE, 4);
        SendTrackCommand(m_hTrack, TRACKCMD_POSITION, c.nStart);
        m_parent.Notices().clear();
        for (WPARAM vk : c.keys) {
            Key(vk);
            // Without the release the bar would still be in a key state when the next key arrives,
            // and the idle check below would fail.
            KeyUp(vk);
        }
        EXPECT_EQ(Position(), c.nEnd);
        std::vector<int> notified;
        // Reads the position from lParam, which holds it only in the first notification form.
        for (const auto& n : Scrolls()) notified.push_back(LOWORD(n.lParam));
        EXPECT_EQ(notified, c.notified);
        EXPECT_EQ(ctltest::TrackState(m_hTrack).nKeyState, TRACKKEY_IDLE);
    }
}

// The first press steps at once; auto-repeated presses only change the key state, and from then on
// each timer tick makes one step. The ticks are sent by hand, so the expected positions do not
// depend on timing.
TEST_F(TrackBarTest, HeldArrowsRepeatThroughTheTimer) {
    SendTrackCommand(m_hTrack, TRACKCMD_RANGE, MAKELPARAM(0, 50));
    SendTrackCommand(m_hTrack, TRACKCMD_POSITION, 10);
    // A live reference to the bar's state: the later checks see each change without fetching it
    // again.
    const TrackBarState& st = ctltest::TrackState(m_hTrack);
    Key(VK_RIGHT);
    EXPECT_EQ(Position(), 11);
    EXPECT_EQ(st.nKeyState, TRACKKEY_PRESSED);
    Key(VK_RIGHT, true);  // the keyboard's auto-repeat: the timer takes over
    EXPECT_EQ(Position(), 11);
    EXPECT_EQ(st.nKeyState, TRACKKEY_REPEATING);
    Key(VK_RIGHT, true);
    EXPECT_EQ(Position(), 11);
    for (int i = 0; i < 3; ++i) ::SendMessageA(m_hTrack, WM_TIMER, kTrackRepeatTimer, 0);
    // Three ticks on top of the first step: 11 + 3 = 14.
    EXPECT_EQ(Position(), 14);
    Key(VK_LEFT, true);  // another arrow switches the repeated key
    EXPECT_EQ(st.nKeyState, TRACKKEY_SWITCHED);
    ::SendMessageA(m_hTrack, WM_TIMER, kTrackRepeatTimer, 0);
    // The tick follows the newly held key, so it steps down from 14 to 13.
    EXPECT_EQ(Position(), 13);
    // While a key is held the bar keeps the focus.
    HWND hOther = m_parent.CreateTrackBar(kTrackId + 2, 10, 60, 224, 30);
    ::SetFocus(hOther);
    EXPECT_EQ(::GetFocus(), m_hTrack);
    KeyUp(VK_RIGHT);  // not the repeated key any more
    EXPECT_EQ(st.nKeyState, TRACKKEY_SWITCHED);
    KeyUp(VK_LEFT);
    EXPECT_EQ(st.nKeyState, TRACKKEY_IDLE);
    // KillTimer fails when the window has no timer with that id, which shows that the release
    // already stopped it.
    EXPECT_FALSE(::KillTimer(m_hTrack, kTrackRepeatTimer)) << "the timer was stopped";
    ::SendMessageA(m_hTrack, WM_TIMER, kTrackRepeatTimer, 0);
    // A WM_TIMER can still be in the queue when its timer is killed, so a late tick must not move
    // the bar.
    EXPECT_EQ(Position(), 13);
    ::SetFocus(hOther);
    EXPECT_EQ(::GetFocus(), hOther);
    // One from the first press, three from the ticks to the right and one from the tick to the
    // left.
    EXPECT_EQ(Scrolls().size(), 5u);
}

// Here the real timer does the stepping. The range of 1000 leaves room, so the bar cannot reach 4
// and then stand still merely because it is at its maximum. The time left is compared as a signed
// difference, which stays right when the tick count wraps round to 0.
TEST_F(TrackBarTest, TheRepeatTimerRunsWhileTheKeyIsHeld) {
    SendTrackCommand(m_hTrack, TRACKCMD_RANGE, MAKELPARAM(0, 1000));
    Key(VK_RIGHT);
    Key(VK_RIGHT, true);
    // Wait (bounded) until the timer has stepped a few times.
    const DWORD dwEnd = ::GetTickCount() + 10000;
    while (Position() < 4 && static_cast<LONG>(dwEnd - ::GetTickCount()) > 0) ctltest::PumpMessages(20);
    EXPECT_GE(Position(), 4);
    KeyUp(VK_RIGHT);
    const int nStopped = Position();
    // Messages are pumped for a while after the release, so a timer still running would get its
    // chance to step.
    ctltest::PumpMessages(300);
    EXPECT_EQ(Position(), nStopped);
}

// Pressing beside the thumb moves one page towards the pointer; pressing on the thumb starts a
// drag that follows it. As one pixel is one step here, a drag to x gives the position x - 12, held
// within 0..200.
TEST_F(TrackBarTest, MouseSteps) {
    SendTrackCommand(m_hTrack, TRACKCMD_RANGE, MAKELPARAM(0, 200));  // one pixel per step
    SendTrackCommand(m_hTrack, TRACKCMD_PAGE, 25);
    SendTrackCommand(m_hTrack, TRACKCMD_POSITION, 100);
    const TrackBarState& st = ctltest::TrackState(m_hTrack);
    EXPECT_EQ(st.nThumbX, 12 + 100);
    ::SetFocus(m_parent.Hwnd());
    Click(200, 10);  // right of the thumb
    EXPECT_EQ(Position(), 125);
    EXPECT_EQ(::GetFocus(), m_hTrack) << "pressing takes the focus";
    Click(200, 10, WM_LBUTTONUP);
    Click(20, 10);  // left of it
    EXPECT_EQ(Position(), 100);
    Click(20, 10, WM_LBUTTONUP);
    EXPECT_EQ(st.bCapture, 0);

    // Dragging the thumb.
    m_parent.Notices().clear();
    // At position 100 the thumb is at 112, so this press lands on it and takes the capture instead
    // of stepping a page.
    Click(st.nThumbX, 8);
    EXPECT_EQ(st.bCapture, 1);
    EXPECT_EQ(::GetCapture(), m_hTrack);
    Click(12 + 150, 8, WM_MOUSEMOVE);
    EXPECT_EQ(Position(), 150);
    Click(500, 8, WM_MOUSEMOVE);
    EXPECT_EQ(Position(), 200);
    Click(-50, 8, WM_MOUSEMOVE);
    EXPECT_EQ(Position(), 0);
    Click(-50, 8, WM_LBUTTONUP);
    EXPECT_EQ(st.bCapture, 0);
    EXPECT_EQ(::GetCapture(), nullptr);
    ::SendMessageA(m_hTrack, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 8));
    EXPECT_EQ(Position(), 0) << "moving without a drag";
    // The three drag moves gave 150, 200 and 0. The press, the release and the move after it sent
    // nothing.
    EXPECT_EQ(Scrolls().size(), 3u);
}

TEST_F(TrackBarTest, AThousandPositionsOnAHundredPixelsMoveEveryTen) {
    HWND hTrack = m_parent.CreateTrackBar(kTrackId + 3, 10, 60, 124, 30);  // 124 - 14 - 10 = 100
    SendTrackCommand(hTrack, TRACKCMD_RANGE, MAKELPARAM(0, 1000));
    const TrackBarState& st = ctltest::TrackState(hTrack);
    EXPECT_EQ(st.nTrackWidth, 100);
    SendTrackCommand(hTrack, TRACKCMD_POSITION, 0);
    // Measured at position 0, so the checks below compare distances along the track and not
    // absolute pixels.
    const int x0 = st.nThumbX;
    for (int p : {0, 1, 5, 9, 10, 11, 19, 20, 500, 995, 999, 1000}) {
        SendTrackCommand(hTrack, TRACKCMD_POSITION, p);
        EXPECT_EQ(st.nThumbX - x0, p / 10) << p;
    }
    // Dragging lands on the first position of a pixel, and on the maximum at the end.
    EXPECT_EQ(st.layout.PositionAt(x0 + 37), 370);
    EXPECT_EQ(st.layout.PositionAt(x0 + 100), 1000);
    ::DestroyWindow(hTrack);
}

// 100 pixels over 3 steps give 33 each and 1 left over, which goes to the last step: 12, 45, 78,
// then 112 and not 111. Going back, a pixel takes the nearest position: the middle between 12 and
// 45 is 28.5, so 28 gives 0 and 29 gives 1. At 95, exactly between 78 and 112, the higher one
// wins. Pixels beyond either end give that end.
TEST(TrackLayoutTest, NarrowRangesSpreadTheRemainderAndRoundToTheNearest) {
    const TrackMetrics big = TrackMetricsFor(30);
    const TrackLayout layout = MakeTrackLayout(124, big, 3);  // 100 pixels, 3 steps
    EXPECT_FALSE(layout.bWide);
    EXPECT_EQ(layout.nPixelsPerStep, 33);
    EXPECT_EQ(layout.nRemainder, 1);
    const std::vector<int> expected = {12, 45, 78, 112};
    for (int p = 0; p <= 3; ++p) EXPECT_EQ(layout.PixelOf(p), expected[p]) << p;
    struct NearCase {
        int x;
        int nPosition;
    } const nearest[] = {{0, 0}, {12, 0}, {28, 0}, {29, 1}, {45, 1}, {61, 1}, {62, 2}, {95, 3}, {500, 3}};
    for (const NearCase& c : nearest) EXPECT_EQ(layout.PositionAt(c.x), c.nPosition) << c.x;
}

// The measures change between the heights 22 and 23.
TEST(TrackLayoutTest, MetricsFollowTheHeight) {
    const TrackMetrics big = TrackMetricsFor(23);
    EXPECT_EQ(big.nThumbWidth, 14);
    EXPECT_EQ(big.nRightMargin, 10);
    EXPECT_EQ(big.nThumbOffset, 12);
    const TrackMetrics small = TrackMetricsFor(22);
    EXPECT_EQ(small.nThumbInset, 2);
    EXPECT_EQ(small.nThumbWidth, 8);
    EXPECT_EQ(small.nRightMargin, 6);
    EXPECT_EQ(small.nThumbOffset, 7);
    // A track too narrow for its thumb keeps every position on the left.
    const TrackLayout tiny = MakeTrackLayout(10, small, 50);
    // 10 - 8 - 6 would be -4, so the width is held at 0 and even position 50 sits at the thumb
    // offset of 7.
    EXPECT_EQ(tiny.nTrackWidth, 0);
    EXPECT_EQ(tiny.PixelOf(50), 7);
}

}  // namespace

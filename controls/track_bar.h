// The track bar, window class "VKTrackBarLIB": a horizontal slider keeping an integer position
// within a range, reporting every change made by the user (or by TRACKCMD_STEP) to its parent
// with WM_HSCROLL. Driven by the mouse, the keyboard (arrow keys repeat through timer 99) and
// one configuration message, TRACKBAR_COMMAND (wParam the command, lParam its value).
//
// Ranges are kept relative to an origin (the minimum), so the stored minimum is 0. A range whose
// minimum lies above its maximum is taken with the two swapped; equal ends give the range
// minimum .. minimum + 1. Positions in commands and notifications include the origin.
//
// In a dialog the arrow keys reach the focused track bar through one message-filter hook per
// thread (shared by all track bars of the thread), which hands the key to the control and ends
// its processing there, so that each key arrives exactly once whatever the number of track bars.
#pragma once
#include <windows.h>

namespace pm {

constexpr UINT TRACKBAR_COMMAND = WM_USER;
constexpr UINT_PTR kTrackRepeatTimer = 99;
constexpr UINT kTrackRepeatMs = 100;

enum TrackBarCommand : int {
    TRACKCMD_RANGE = 0,        // minimum = low word, maximum = high word
    TRACKCMD_PAGE = 1,
    TRACKCMD_POSITION = 2,     // within the range, else the minimum; no notification
    TRACKCMD_GET_POSITION = 3,
    TRACKCMD_TICKS = 4,
    TRACKCMD_MARK = 5,         // result 1 when within the range, else 0 (no mark)
    TRACKCMD_TICK_FREQUENCY = 6,
    TRACKCMD_STEP = 7,         // 0 one step down, 1 one step up; notifies
    TRACKCMD_MAXIMUM = 8,
    TRACKCMD_GET_MAXIMUM = 9,
    TRACKCMD_NEW_NOTIFY = 11,  // WM_HSCROLL: wParam = MAKEWPARAM(position, SB_ENDSCROLL), lParam = window
};

// Keyboard auto-repeat state.
enum TrackKeyState : int { TRACKKEY_IDLE = 0, TRACKKEY_PRESSED = 1, TRACKKEY_REPEATING = 2, TRACKKEY_SWITCHED = 3 };

// Size metrics chosen by the client height.
struct TrackMetrics {
    int nThumbInset;          // thumb top
    int nChannelInsetTop;
    int nChannelInsetBottom;
    int nThumbWidth;
    int nRightMargin;
    int nThumbOffset;         // x of position 0's thumb centre
};
TrackMetrics TrackMetricsFor(int nClientHeight);

// Where the positions lie: each step of a narrow range takes track width / range pixels with
// the remainder spread evenly; in a wide range n positions share a pixel.
struct TrackLayout {
    int nTrackWidth = 0;
    int nRange = 1;            // maximum - minimum, at least 1
    int nPixelsPerStep = 0;    // narrow ranges
    int nRemainder = 0;        // narrow ranges: pixels spread over the steps
    bool bWide = false;
    int nShare = 1;            // wide ranges: positions per pixel
    int nOrigin = 0;           // x of position 0 (left margin plus thumb offset)

    int PixelOf(int nPosition) const;
    // The position whose pixel is nearest to x; on a tie between two pixels the higher one; of
    // positions sharing a pixel the lowest. Limited to 0..range.
    int PositionAt(int x) const;
};
TrackLayout MakeTrackLayout(int nClientWidth, const TrackMetrics& metrics, int nRange);

// The state record: allocated zeroed in movable global memory at creation, locked for the
// window's life, its address in the window's first pointer-sized extra slot.
struct TrackBarState {
    int nThumbX;
    int nChannelY;
    int nMaximum;              // relative to the origin
    int nMinimum;              // always 0
    int nPage;
    int bTicks;
    int bFocus;
    int bCapture;
    int nMark;                 // relative; -1 none
    int nTickFrequency;
    int nOrigin;
    int bKeyHeld;
    HHOOK hHook;
    int nTrackWidth;
    int nPixelsPerStep;
    TrackMetrics metrics;
    int bEnabled;
    int nPosition;             // relative
    int nPreviousPosition;
    int nKeyState;             // TrackKeyState
    int nKey;
    int nRepeatKey;
    TrackLayout layout;
    int bNewNotify;
    HGLOBAL hMemory;
};

LRESULT CALLBACK TrackBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The state of a track bar window; null for any other window.
const TrackBarState* GetTrackBarState(HWND hwnd);

}  // namespace pm

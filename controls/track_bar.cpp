/*
 * Runs the track bar window: keys, mouse, commands and the messages to its parent. All state sits
 * in a record attached at WM_CREATE and freed at WM_DESTROY. Positions are held relative to the
 * origin, from 0 to nMaximum; the origin is taken off or added where values enter or leave. User
 * input ends in MoveTo, which limits the position, repaints and then notifies the parent, while a
 * position set by command is not reported. Layout must run after each change of size or range,
 * because it holds the mapping between positions and pixels.
 */
#include "controls/track_bar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "controls/control_classes.h"
#include "controls/gdi_draw.h"
#include "controls/state_record.h"
#include "controls/track_bar_paint.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

enum class Direction { Down, Up };

// The message-filter hook of this thread, shared by its track bars.
struct ThreadHook {
    // One hook serves all track bars of a thread; nUsers counts the windows that hold it, and the
    // last one removes it.
    HHOOK hHook;
    int nUsers;
};
// A window is created and destroyed on the same thread, so acquiring and releasing meet the same
// counter.
thread_local ThreadHook t_hook = {nullptr, 0};

bool IsArrowKey(WPARAM vk) { return vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN; }

// Checked before a window's extra slot is read as a state record, since another class may keep
// something else there.
bool IsTrackBarWindow(HWND hwnd) {
    char szClass[32] = {};
    return ::GetClassNameA(hwnd, szClass, sizeof(szClass)) != 0 && std::strcmp(szClass, kTrackBarClassName) == 0;
}

// A dialog is about to handle an arrow key: the focused track bar gets it instead, once.
LRESULT CALLBACK TrackFilterHook(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == MSGF_DIALOGBOX) {
        const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
        // lParam is passed on unchanged below, so OnKeyDown still sees the auto-repeat bit. Key
        // releases are not taken here and arrive by the normal route.
        if (pMsg != nullptr && pMsg->message == WM_KEYDOWN && IsArrowKey(pMsg->wParam)) {
            HWND hFocus = ::GetFocus();
            if (hFocus != nullptr && IsTrackBarWindow(hFocus)) {
                ::SendMessageA(hFocus, WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
                // A non-zero result tells the dialog that the message is dealt with, so it neither
                // moves the focus nor dispatches the key a second time.
                return TRUE;
            }
        }
    }
    return ::CallNextHookEx(t_hook.hHook, nCode, wParam, lParam);
}

HHOOK AcquireFilterHook() {
    if (t_hook.nUsers == 0) {
        t_hook.hHook = ::SetWindowsHookExA(WH_MSGFILTER, TrackFilterHook, nullptr, ::GetCurrentThreadId());
        // On failure the count stays at 0 and null is returned: the window works without the hook,
        // and the next track bar tries again.
        if (t_hook.hHook == nullptr) {
            CTraceScope trace(L"CTrackBar::AcquireFilterHook");
            trace.Write(L"SetWindowsHookEx failed : %lu\n", ::GetLastError());
            return nullptr;
        }
    }
    ++t_hook.nUsers;
    return t_hook.hHook;
}

void ReleaseFilterHook() {
    if (t_hook.nUsers == 0) return;
    if (--t_hook.nUsers == 0) {
        ::UnhookWindowsHookEx(t_hook.hHook);
        t_hook.hHook = nullptr;
    }
}

TrackBarState* StateOf(HWND hwnd) { return StateRecordOf<TrackBarState>(hwnd); }

// The order matters: the metrics follow from the height, the layout needs the metrics, and the
// thumb's pixel needs the layout.
void Layout(HWND hwnd, TrackBarState& st) {
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    st.metrics = TrackMetricsFor(rc.bottom - rc.top);
    st.nChannelY = 10 - st.metrics.nChannelInsetTop;
    st.layout = MakeTrackLayout(rc.right - rc.left, st.metrics, st.nMaximum - st.nMinimum);
    st.nTrackWidth = st.layout.nTrackWidth;
    st.nPixelsPerStep = st.layout.nPixelsPerStep;
    st.nThumbX = st.layout.PixelOf(st.nPosition);
}

void Notify(HWND hwnd, const TrackBarState& st) {
    HWND hParent = ::GetParent(hwnd);
    if (hParent == nullptr) return;
    // The parent gets the value with the origin added, cut to 16 bits: position 5 with origin 10
    // is sent as 15.
    const WORD wValue = static_cast<WORD>(st.nPosition + st.nOrigin);
    // In the new form wParam has the value in its low word and the scroll code in its high word,
    // and lParam is the full window handle. The older form packs the value and the low 16 bits of
    // the handle into lParam.
    if (st.bNewNotify) {
        ::SendMessageA(hParent, WM_HSCROLL, MAKEWPARAM(wValue, SB_ENDSCROLL), reinterpret_cast<LPARAM>(hwnd));
    } else {
        const WORD wWindow = static_cast<WORD>(reinterpret_cast<uintptr_t>(hwnd));
        ::SendMessageA(hParent, WM_HSCROLL, SB_LINELEFT, MAKELPARAM(wValue, wWindow));
    }
}

// Repaints at once the strip the thumb left and the one it moved to.
void RepaintStrip(HWND hwnd, const TrackBarState& st, int xOld, int xNew) {
    // Half the thumb and one spare pixel. With a thumb 14 wide moving from 50 to 60, one rectangle
    // from 42 to 69 covers both places and the way between.
    const int nHalf = st.metrics.nThumbWidth / 2 + 1;
    RECT rcClient = {};
    ::GetClientRect(hwnd, &rcClient);
    RECT rc = {std::min(xOld, xNew) - nHalf, 0, std::max(xOld, xNew) + nHalf + 1, rcClient.bottom};
    ::InvalidateRect(hwnd, &rc, FALSE);
    ::UpdateWindow(hwnd);
}

// The common step behind keys, clicks, dragging and TRACKCMD_STEP.
void MoveTo(HWND hwnd, TrackBarState& st, int nPosition) {
    nPosition = std::clamp(nPosition, 0, st.nMaximum);
    // An unchanged position neither repaints nor notifies, so stepping on at either end is silent.
    if (nPosition == st.nPosition) return;
    // The old pixel is saved before it is overwritten, since the repaint needs both. The parent is
    // told last, when record and screen already show the new position, so it may query the bar
    // from its handler.
    const int xOld = st.nThumbX;
    st.nPreviousPosition = st.nPosition;
    st.nPosition = nPosition;
    st.nThumbX = st.layout.PixelOf(nPosition);
    RepaintStrip(hwnd, st, xOld, st.nThumbX);
    Notify(hwnd, st);
}

void LineStep(HWND hwnd, TrackBarState& st, Direction dir) {
    MoveTo(hwnd, st, dir == Direction::Down ? st.nPosition - 1 : st.nPosition + 1);
}

void PageStep(HWND hwnd, TrackBarState& st, Direction dir) {
    // TRACKCMD_PAGE stores its value unchecked, so the lower limit is applied here. The sum is
    // made in 64 bits because a large page could overflow an int; 95 plus 10 with a maximum of 100
    // ends at 100.
    const int nPage = std::max(1, st.nPage);
    const int64_t nTarget = static_cast<int64_t>(st.nPosition) + (dir == Direction::Down ? -nPage : nPage);
    MoveTo(hwnd, st, static_cast<int>(std::clamp<int64_t>(nTarget, 0, st.nMaximum)));
}

// Left and up both lower the value, right and down raise it.
Direction DirectionOf(WPARAM vk) { return (vk == VK_LEFT || vk == VK_UP) ? Direction::Down : Direction::Up; }

void StopRepeat(HWND hwnd, TrackBarState& st) {
    // Only these two states have the timer running. All key fields are cleared together, so the
    // next arrow press starts as a first one.
    if (st.nKeyState == TRACKKEY_REPEATING || st.nKeyState == TRACKKEY_SWITCHED) ::KillTimer(hwnd, kTrackRepeatTimer);
    st.nKeyState = TRACKKEY_IDLE;
    st.nKey = 0;
    st.nRepeatKey = 0;
    st.bKeyHeld = 0;
}

void OnArrowDown(HWND hwnd, TrackBarState& st, WPARAM vk, bool bRepeat) {
    // The first press steps once. The first auto-repeat of that key starts the timer, and from
    // then on further repeats are ignored, so the pace comes from the timer and not from the
    // keyboard settings.
    switch (st.nKeyState) {
        case TRACKKEY_IDLE:
            st.nKeyState = TRACKKEY_PRESSED;
            st.nKey = static_cast<int>(vk);
            LineStep(hwnd, st, DirectionOf(vk));
            break;
        case TRACKKEY_PRESSED:
            if (static_cast<int>(vk) == st.nKey && bRepeat) {
                // The key is held: the timer steps from now on.
                ::SetTimer(hwnd, kTrackRepeatTimer, kTrackRepeatMs, nullptr);
                st.nKeyState = TRACKKEY_REPEATING;
                st.nRepeatKey = static_cast<int>(vk);
            } else {
                st.nKey = static_cast<int>(vk);
                LineStep(hwnd, st, DirectionOf(vk));
            }
            break;
        case TRACKKEY_REPEATING:
        case TRACKKEY_SWITCHED:
            // Another arrow pressed during the repeat does not step by itself; it becomes the key
            // whose direction the next timer tick uses.
            if (static_cast<int>(vk) != st.nRepeatKey) {
                st.nRepeatKey = static_cast<int>(vk);
                st.nKeyState = TRACKKEY_SWITCHED;
            }
            break;
        default:
            break;
    }
    // WM_KILLFOCUS reads this to hold the focus while an arrow is down.
    st.bKeyHeld = st.nKeyState != TRACKKEY_IDLE;
}

void OnArrowUp(HWND hwnd, TrackBarState& st, WPARAM vk) {
    // Before the repeat has begun, releasing either arrow ends the press. During it only the key
    // now repeating counts: hold right, then press left, and releasing right changes nothing while
    // releasing left stops the timer.
    if (st.nKeyState == TRACKKEY_PRESSED) {
        StopRepeat(hwnd, st);
    } else if ((st.nKeyState == TRACKKEY_REPEATING || st.nKeyState == TRACKKEY_SWITCHED) &&
               static_cast<int>(vk) == st.nRepeatKey) {
        StopRepeat(hwnd, st);
    }
}

void OnKeyDown(HWND hwnd, TrackBarState& st, WPARAM vk, LPARAM lParam) {
    if (!st.bEnabled) return;
    switch (vk) {
        case VK_PRIOR:
            PageStep(hwnd, st, Direction::Down);
            break;
        case VK_NEXT:
            PageStep(hwnd, st, Direction::Up);
            break;
        case VK_HOME:
            MoveTo(hwnd, st, 0);
            break;
        case VK_END:
            MoveTo(hwnd, st, st.nMaximum);
            break;
        default:
            // Bit 30 of lParam is set when the key was already down, which marks an auto-repeat.
            if (IsArrowKey(vk)) OnArrowDown(hwnd, st, vk, (lParam & (1 << 30)) != 0);
            break;
    }
}

bool HitsThumb(const TrackBarState& st, int x, int y) {
    // nThumbX is the middle of the thumb, and its height is one and a half times its width: 14
    // wide gives 21 high. The edges count as hits.
    const int nHalf = st.metrics.nThumbWidth / 2;
    const int nTop = st.metrics.nThumbInset;
    const int nBottom = nTop + st.metrics.nThumbWidth + st.metrics.nThumbWidth / 2;
    return x >= st.nThumbX - nHalf && x <= st.nThumbX + nHalf && y >= nTop && y <= nBottom;
}

void OnLButtonDown(HWND hwnd, TrackBarState& st, int x, int y) {
    ::SetFocus(hwnd);
    if (!st.bEnabled) return;
    // Grabbing the thumb does not move it; the position changes with the first mouse move. A click
    // elsewhere moves one page towards the pointer.
    if (HitsThumb(st, x, y)) {
        ::SetCapture(hwnd);
        st.bCapture = 1;
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    PageStep(hwnd, st, x < st.nThumbX ? Direction::Down : Direction::Up);
}

void EndCapture(HWND hwnd, TrackBarState& st) {
    if (!st.bCapture) return;
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and that
    // handler would otherwise treat it as a capture lost to another window.
    st.bCapture = 0;
    if (::GetCapture() == hwnd) ::ReleaseCapture();
    ::InvalidateRect(hwnd, nullptr, FALSE);
}

// Ranges: the ends in either order; equal ends give one step.
void SetRange(HWND hwnd, TrackBarState& st, int nLow, int nHigh) {
    if (nLow > nHigh) std::swap(nLow, nHigh);
    if (nLow == nHigh) nHigh = nLow + 1;
    // Taken before the origin changes, so the value survives a new range: origin 10 and position 5
    // mean 15, which becomes position 15 in 0..100 and is limited to position 0 in 20..40. 64 bits
    // keep the sums from overflowing.
    const int64_t nAbsolute = static_cast<int64_t>(st.nPosition) + st.nOrigin;
    const int64_t nMarkAbsolute = static_cast<int64_t>(st.nMark) + st.nOrigin;
    st.nOrigin = nLow;
    st.nMinimum = 0;
    st.nMaximum = static_cast<int>(static_cast<int64_t>(nHigh) - nLow);
    st.nPosition = static_cast<int>(std::clamp<int64_t>(nAbsolute - nLow, 0, st.nMaximum));
    // -1 means no mark. Unlike the position, a mark that falls outside the new range is dropped
    // and not moved to an end.
    if (st.nMark != -1) {
        const int64_t nMark = nMarkAbsolute - nLow;
        st.nMark = (nMark >= 0 && nMark <= st.nMaximum) ? static_cast<int>(nMark) : -1;
    }
    Layout(hwnd, st);
    ::InvalidateRect(hwnd, nullptr, FALSE);
}

// The relative form of a position given with the origin; -1 outside the range.
int RelativePosition(const TrackBarState& st, LPARAM lParam) {
    // With origin 10 and maximum 20 the value 25 gives 15, while 35 gives 25, which is too large,
    // and so -1.
    const int64_t nRelative = static_cast<int64_t>(static_cast<int>(lParam)) - st.nOrigin;
    return (nRelative >= 0 && nRelative <= st.nMaximum) ? static_cast<int>(nRelative) : -1;
}

LRESULT OnCommand(HWND hwnd, TrackBarState& st, WPARAM wCommand, LPARAM lParam) {
    switch (wCommand) {
        case TRACKCMD_RANGE:
            // Both ends are unsigned 16-bit values here, 0 to 65535; TRACKCMD_MAXIMUM takes a full
            // int for the upper end.
            SetRange(hwnd, st, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case TRACKCMD_PAGE:
            st.nPage = static_cast<int>(lParam);
            return 0;
        case TRACKCMD_POSITION: {
            const int nRelative = RelativePosition(st, lParam);
            st.nPreviousPosition = st.nPosition;
            // A value outside the range goes to the start, not to the nearer end. The parent is
            // not notified, as it is for TRACKCMD_STEP.
            st.nPosition = nRelative >= 0 ? nRelative : 0;
            st.nThumbX = st.layout.PixelOf(st.nPosition);
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case TRACKCMD_GET_POSITION:
            return st.nPosition + st.nOrigin;
        case TRACKCMD_TICKS:
            st.bTicks = lParam != 0;
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case TRACKCMD_MARK: {
            st.nMark = RelativePosition(st, lParam);
            ::InvalidateRect(hwnd, nullptr, FALSE);
            // Tells the sender whether the mark was accepted; a value outside the range removes
            // the mark and gives 0.
            return st.nMark >= 0 ? 1 : 0;
        }
        case TRACKCMD_TICK_FREQUENCY:
            st.nTickFrequency = std::max(1, static_cast<int>(lParam));
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case TRACKCMD_STEP:
            if (lParam == 0) LineStep(hwnd, st, Direction::Down);
            if (lParam == 1) LineStep(hwnd, st, Direction::Up);
            return 0;
        case TRACKCMD_MAXIMUM:
            // A value below the origin is exchanged with it by SetRange: origin 10 and value 4
            // give the range 4 to 10.
            SetRange(hwnd, st, st.nOrigin, static_cast<int>(lParam));
            return 0;
        case TRACKCMD_GET_MAXIMUM:
            return st.nMaximum + st.nOrigin;
        case TRACKCMD_NEW_NOTIFY:
            st.bNewNotify = 1;
            return 0;
        default:
            return 0;
    }
}

LRESULT OnCreate(HWND hwnd) {
    TrackBarState* pState = AttachStateRecord<TrackBarState>(hwnd);
    // -1 from WM_CREATE makes the creation of the window fail, so no track bar exists without a
    // record.
    if (pState == nullptr) return -1;
    TrackBarState& st = *pState;
    // The record starts zeroed; a range of one step, a page of 1 and a tick frequency of 1 make it
    // usable before the owner sends a command.
    st.nMaximum = 1;
    st.nPage = 1;
    st.nTickFrequency = 1;
    st.bEnabled = ::IsWindowEnabled(hwnd) ? 1 : 0;
    Layout(hwnd, st);
    st.hHook = AcquireFilterHook();
    return 0;
}

void OnDestroy(HWND hwnd) {
    TrackBarState* pState = StateOf(hwnd);
    if (pState == nullptr) return;
    ::KillTimer(hwnd, kTrackRepeatTimer);
    // Must come before the record is detached, because the release sends WM_CAPTURECHANGED to this
    // window while it still needs its state.
    if (::GetCapture() == hwnd) ::ReleaseCapture();
    // Only a window that obtained the hook gives it back; otherwise the count would drop below the
    // real number of users.
    if (pState->hHook != nullptr) ReleaseFilterHook();
    // Last step: messages that follow find no record and go to the default procedure.
    DetachStateRecord(hwnd, pState);
}

}  // namespace

TrackMetrics TrackMetricsFor(int nClientHeight) {
    // There are two fixed sizes and nothing between them: the first set applies from 23 pixels of
    // height, the second up to 22.
    if (nClientHeight > 22) return TrackMetrics{0, 0, 0, 14, 10, 12};
    return TrackMetrics{2, 3, 4, 8, 6, 7};
}

int TrackLayout::PixelOf(int nPosition) const {
    // Out-of-range positions are drawn at the ends. The 64-bit type keeps the product below from
    // overflowing: track 100 and range 30 put position 7 at 700 / 30 = 23 pixels from the origin.
    const int64_t p = std::clamp(nPosition, 0, nRange);
    if (bWide) return nOrigin + static_cast<int>(p / nShare);
    return nOrigin + static_cast<int>(p * nTrackWidth / nRange);
}

int TrackLayout::PositionAt(int x) const {
    const int nLast = PixelOf(nRange);
    // Tested first, so the far end can be reached in wide mode too, where one pixel stands for
    // several positions.
    if (x >= nLast) return nRange;
    if (x <= nOrigin) return 0;
    // Gives the first of the positions that share the pixel: 25 pixels with a share of 10 mean
    // position 250.
    if (bWide) return std::min(nRange, (x - nOrigin) * nShare);
    // The first position at or right of x, then the nearer of it and the one before.
    int nLow = 0;
    int nHigh = nRange;
    while (nLow < nHigh) {
        // Halving works because PixelOf does not fall as the position rises; this form of the
        // middle cannot overflow.
        const int nMid = nLow + (nHigh - nLow) / 2;
        if (PixelOf(nMid) >= x) {
            nHigh = nMid;
        } else {
            nLow = nMid + 1;
        }
    }
    if (nLow == 0) return 0;
    // A tie goes to the higher position. With 10 pixels per step, 15 pixels from the origin gives
    // 2 and 14 gives 1.
    return (PixelOf(nLow) - x <= x - PixelOf(nLow - 1)) ? nLow : nLow - 1;
}

TrackLayout MakeTrackLayout(int nClientWidth, const TrackMetrics& metrics, int nRange) {
    TrackLayout layout;
    layout.nTrackWidth = std::max(0, nClientWidth - metrics.nThumbWidth - metrics.nRightMargin);
    // At least 1, because PixelOf divides by it.
    layout.nRange = std::max(1, nRange);
    layout.nOrigin = metrics.nThumbOffset;
    if (layout.nRange <= layout.nTrackWidth) {
        layout.nPixelsPerStep = layout.nTrackWidth / layout.nRange;
        layout.nRemainder = layout.nTrackWidth % layout.nRange;
    } else {
        // The smallest n with track width >= range / n.
        layout.bWide = true;
        // Range 1000 on 100 pixels gives 1000 / 101 + 1 = 10: 1000 / 10 = 100 just fits, while
        // 1000 / 9 = 111 would not. The + 1 in the divisor also covers a track width of 0.
        layout.nShare = layout.nRange / (layout.nTrackWidth + 1) + 1;
    }
    return layout;
}

const TrackBarState* GetTrackBarState(HWND hwnd) { return IsTrackBarWindow(hwnd) ? StateOf(hwnd) : nullptr; }

LRESULT CALLBACK TrackBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) return OnCreate(hwnd);
    TrackBarState* pState = StateOf(hwnd);
    // Some messages arrive before WM_CREATE and after WM_DESTROY, when there is no record.
    if (pState == nullptr) return ::DefWindowProcA(hwnd, uMsg, wParam, lParam);
    TrackBarState& st = *pState;
    switch (uMsg) {
        case WM_DESTROY:
            OnDestroy(hwnd);
            // st refers to freed memory from here on, so nothing may follow but the return.
            return 0;
        case WM_SIZE:
            Layout(hwnd, st);
            return 0;
        case WM_SETFOCUS:
            st.bFocus = 1;
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            // An arrow key is held: keep the focus until it is released.
            if (st.bKeyHeld && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
                ::SetFocus(hwnd);
                // bFocus stays set, since the focus has been taken back.
                return 0;
            }
            st.bFocus = 0;
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_ENABLE:
            st.bEnabled = wParam != 0 ? 1 : 0;
            if (!st.bEnabled) {
                // A disabled window gets no key release and no button release, so a running repeat
                // or drag must be ended here.
                StopRepeat(hwnd, st);
                EndCapture(hwnd, st);
            }
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_PAINT: {
            CPaintDc dc(hwnd);
            PaintTrackBar(hwnd, st, dc.Get());
            return 0;
        }
        case WM_PRINTCLIENT:
            // The caller supplies the device context, so no BeginPaint takes place.
            PaintTrackBar(hwnd, st, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            OnKeyDown(hwnd, st, wParam, lParam);
            return 0;
        case WM_KEYUP:
            if (IsArrowKey(wParam)) OnArrowUp(hwnd, st, wParam);
            return 0;
        case WM_TIMER:
            if (wParam == kTrackRepeatTimer) {
                // KillTimer leaves a WM_TIMER already in the queue, so a late tick can arrive
                // after the key was released; the state check drops it.
                if (st.nKeyState == TRACKKEY_REPEATING || st.nKeyState == TRACKKEY_SWITCHED) {
                    LineStep(hwnd, st, DirectionOf(static_cast<WPARAM>(st.nRepeatKey)));
                }
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            // Through short, because a coordinate can be negative, as it is when a drag leaves the
            // window on the left.
            OnLButtonDown(hwnd, st, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_MOUSEMOVE:
            if (st.bCapture && (wParam & MK_LBUTTON) != 0) {
                MoveTo(hwnd, st, st.layout.PositionAt(static_cast<short>(LOWORD(lParam))));
            }
            return 0;
        case WM_LBUTTONUP:
            EndCapture(hwnd, st);
            return 0;
        case WM_CAPTURECHANGED:
            // The capture went to another window: the drag ends without ReleaseCapture, as it is
            // no longer this window's to release.
            if (st.bCapture && reinterpret_cast<HWND>(lParam) != hwnd) {
                st.bCapture = 0;
                ::InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case TRACKBAR_COMMAND:
            return OnCommand(hwnd, st, wParam, lParam);
        default:
            break;
    }
    return ::DefWindowProcA(hwnd, uMsg, wParam, lParam);
}

}  // namespace pm

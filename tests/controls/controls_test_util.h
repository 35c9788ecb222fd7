// Shared pieces of the control tests: a parent window that records what its controls tell it,
// the built-in control classes held for one test, message pumping and pixel sampling.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "controls/ink_meter.h"
#include "controls/track_bar.h"

namespace ctltest {

// Runs this thread's messages until none is left, then for dwMs more.
void PumpMessages(DWORD dwMs = 0);

// What a control sent to its parent.
struct Notice {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

// A visible top-level window with a solid background that records the WM_COMMAND and
// WM_HSCROLL messages it receives and gives its background brush to its static-like children.
class CTestParent {
public:
    explicit CTestParent(COLORREF crBackground = RGB(240, 240, 240), int nWidth = 420, int nHeight = 260);
    ~CTestParent();
    CTestParent(const CTestParent&) = delete;
    CTestParent& operator=(const CTestParent&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    COLORREF Background() const { return m_crBackground; }
    std::vector<Notice>& Notices() { return m_vecNotices; }
    // Notices of one message only.
    std::vector<Notice> NoticesOf(UINT uMsg) const;

    // Child controls (client coordinates), shown.
    HWND CreateMeter(int nId, int x, int y, int nWidth, int nHeight);
    HWND CreateTrackBar(int nId, int x, int y, int nWidth, int nHeight);

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd = nullptr;
    HBRUSH m_hBrush = nullptr;
    COLORREF m_crBackground;
    std::vector<Notice> m_vecNotices;
};

// The built-in classes (the register pair of the static library) held for one scope.
class CBuiltInClasses {
public:
    CBuiltInClasses();
    ~CBuiltInClasses();
    CBuiltInClasses(const CBuiltInClasses&) = delete;
    CBuiltInClasses& operator=(const CBuiltInClasses&) = delete;
    bool IsRegistered() const { return m_bRegistered; }

private:
    bool m_bRegistered;
};

// Sends an ink meter update with a record built from (entry, value) pairs over zeros.
LRESULT SendInkUpdate(HWND hMeter, int nKind, std::initializer_list<std::pair<int, int>> entries);
LRESULT SendTrackCommand(HWND hTrack, int nCommand, LPARAM lParam);

// A copy of a meter's state (for comparisons across an update).
pm::InkMeterState MeterState(HWND hMeter);
const pm::TrackBarState& TrackState(HWND hTrack);

// What a window's client area shows on screen, captured once.
class CCapture {
public:
    explicit CCapture(HWND hwnd);
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    COLORREF At(int x, int y) const;
    template <class Pred>
    int Count(Pred pred) const {
        int n = 0;
        for (int y = 0; y < m_nHeight; ++y) {
            for (int x = 0; x < m_nWidth; ++x) {
                if (pred(At(x, y))) ++n;
            }
        }
        return n;
    }
    int CountColour(COLORREF cr) const {
        return Count([cr](COLORREF c) { return c == cr; });
    }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<COLORREF> m_vecPixels;
};

// Where screenshots go: PM_SCREENSHOT_DIR when set, else the bin folder.
std::wstring ScreenshotPath(const wchar_t* pszName);

}  // namespace ctltest

// CProgressBar: a static control that paints a progress bar over its own painting. State:
// minimum, maximum, position (limited to the maximum), direction, bar and background colours.
// At or below the minimum the whole client area is background; otherwise the bar covers
// ProgressBarFill pixels from the start edge.
#pragma once
#include <windows.h>

#include <cstdint>

namespace pm {

enum ProgressDirection : int {
    PROGRESS_LEFT_TO_RIGHT = 0,
    PROGRESS_TOP_TO_BOTTOM = 1,
    PROGRESS_RIGHT_TO_LEFT = 2,
    PROGRESS_BOTTOM_TO_TOP = 3,
};

// Pixels of a bar nLength long that show nPos between nMin and nMax: 0 at or below the
// minimum (and whenever the maximum is not above the minimum), else
// 1 + (pos - min) x (length - 1) / (max - min) with the position limited to the maximum,
// computed exactly without overflow for every value of the 64-bit range.
int ProgressBarFill(int64_t nMin, int64_t nMax, int64_t nPos, int nLength);

class CProgressBar {
public:
    CProgressBar() = default;
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    bool Attach(HWND hDlg, int idCtl);
    void Detach();

    // Each setter repaints when bRedraw is set.
    void SetRange(int64_t nMin, int64_t nMax, bool bRedraw = true);
    void SetPosition(int64_t nPos, bool bRedraw = true);
    void SetDirection(int nDirection, bool bRedraw = true);
    void SetColours(COLORREF crBar, COLORREF crBackground, bool bRedraw = true);

    int64_t Minimum() const { return m_nMin; }
    int64_t Maximum() const { return m_nMax; }
    int64_t Position() const { return m_nPos; }
    // Pixels the bar covers now.
    int FilledPixels() const;
    HWND Handle() const { return m_hWnd; }

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR uId,
                                         DWORD_PTR dwRef);
    void Paint(HDC hdc) const;
    void Redraw(bool bRedraw) const;

    HWND m_hWnd = nullptr;
    SIZE m_sizeClient = {0, 0};
    int64_t m_nMin = 0;
    int64_t m_nMax = 100;
    int64_t m_nPos = 0;
    int m_nDirection = PROGRESS_LEFT_TO_RIGHT;
    COLORREF m_crBar = ::GetSysColor(COLOR_WINDOWTEXT);
    COLORREF m_crBackground = ::GetSysColor(COLOR_WINDOW);
};

}  // namespace pm

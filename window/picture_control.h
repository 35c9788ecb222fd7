// CPictureCtrl: a static control taken over to draw device-independent bitmaps of the bitmap
// module (the model's picture library, or the resource module without one). The bitmap is
// drawn at the control's size, which is given for 96 DPI and grows with the screen's DPI so the
// picture keeps its place in the dialog. A list of bitmaps is shown in turn every 500 ms
// (timer 20); an overlay icon drawn over the bottom-right corner blinks on the same timer, and
// a pointer icon may be drawn steady over the top-right corner. Drawing is off-screen; on
// palette displays the bitmap's colour table is realised first.
#pragma once
#include <windows.h>

#include <map>
#include <vector>

#include "shared/win_util.h"

namespace pm {

constexpr UINT_PTR kPictureTimerId = 20;
constexpr UINT kPictureTimerMs = 500;

class CPictureCtrl {
public:
    CPictureCtrl() = default;
    ~CPictureCtrl();
    CPictureCtrl(const CPictureCtrl&) = delete;
    CPictureCtrl& operator=(const CPictureCtrl&) = delete;

    // Takes over control idCtl of hDlg. False when the control does not exist.
    bool Attach(HWND hDlg, int idCtl, HINSTANCE hModule);
    // Gives the control back (timer ended); also done by the destructor and WM_NCDESTROY.
    void Detach();
    // The picture's size in pixels at 96 DPI; the control is resized to it.
    void SetSize(int cx, int cy);
    // Bitmaps shown in turn (one: shown steady; none: an empty picture). The cycle restarts.
    void SetBitmaps(const std::vector<int>& vecIds);
    // The overlay badge (0: none), blinking when bBlink, and the steady pointer icon (0: none).
    // Changing the overlay restarts its blinking with the badge visible.
    void SetOverlay(int idBadge, bool bBlink, int idPointer);
    // Ends the timer (the window is about to close).
    void Stop();

    HWND Handle() const { return m_hWnd; }
    int CurrentBitmap() const;
    bool IsBadgeVisible() const { return m_idBadge != 0 && m_bBadgeOn; }
    bool IsTimerRunning() const { return m_bTimer; }
    // The pixel size the control has now.
    SIZE PixelSize() const { return m_sizePixels; }

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR uId,
                                         DWORD_PTR dwRef);
    void Paint(HDC hdc) const;
    void DrawBitmap(HDC hdc, int idBitmap) const;
    void OnTimer();
    void UpdateTimer();
    // The icon of idIcon, loaded on its first use and kept while the control lives: a status
    // window changes its badge with every status, and loading and destroying an icon each time
    // leaves memory behind on some platforms (seen under Wine). Null when it is missing.
    HICON OverlayIcon(int idIcon);

    HWND m_hWnd = nullptr;
    HINSTANCE m_hModule = nullptr;
    SIZE m_sizePixels = {0, 0};
    std::vector<int> m_vecBitmaps;
    size_t m_nCurrent = 0;
    int m_idBadge = 0;
    int m_idPointer = 0;
    bool m_bBlink = false;
    bool m_bBadgeOn = true;
    bool m_bTimer = false;
    HICON m_hBadge = nullptr;    // in m_mapIcons
    HICON m_hPointer = nullptr;  // in m_mapIcons
    std::map<int, CScopedIcon> m_mapIcons;
};

// Pixels for a length given at 96 DPI, on the screen.
int ScaleForScreen(int nPixels96);

}  // namespace pm

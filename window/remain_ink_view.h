// The remaining-ink gauge, window class "HLXRemainInkViewClass" (window text "CSectorGraph"):
// a semicircular gauge that a dialog puts in place of one of its controls. The ink order dialog
// creates it with value 0 and state 0 and leaves it so: a grey face with the needle at the left
// end.
#pragma once
#include <windows.h>

namespace pm {

constexpr wchar_t kRemainInkClassName[] = L"HLXRemainInkViewClass";
constexpr UINT IDI_GAUGE_WARNING = 15110;
constexpr UINT IDI_GAUGE_ERROR = 15111;

// Gauge states: the face colour, the icon and the fill.
enum RemainInkState : int {
    REMAIN_STATE_NONE = 0,      // grey face, no icon
    REMAIN_STATE_WARNING = 1,   // warning icon
    REMAIN_STATE_ERROR = 2,     // error icon
    REMAIN_STATE_UNKNOWN = 3,   // error icon, the fill hatched
};

// Drawing geometry of a gauge of a client size: centre, radii, and the angle of a value.
struct GaugeGeometry {
    int cx = 0;
    int cy = 0;
    int rx = 0;
    int ry = 0;
    static GaugeGeometry ForClient(int nWidth, int nHeight);
    // The angle of a value 0..100 in degrees: 100 gives 180, 0 gives -180, 1 gives -175.5,
    // others value x 3.6 - 180. Drawn at half of it (-90 left end, +90 right end).
    static double AngleOf(int nValue);
    // False when a value's angle is at most -176.4 (no filled sector).
    static bool HasSector(int nValue) { return AngleOf(nValue) > -176.4; }
    // The point at the drawing angle (degrees from straight up) and a fraction of the radii.
    POINT PointAt(double dDrawAngle, double dFraction) const;
};

class CRemainInkView {
public:
    CRemainInkView();
    ~CRemainInkView();
    CRemainInkView(const CRemainInkView&) = delete;
    CRemainInkView& operator=(const CRemainInkView&) = delete;

    // Creates the gauge over the placeholder control of the dialog, which is hidden. The icons
    // come from hResource. False when the placeholder is missing or the window cannot be made.
    bool Create(HWND hDlg, int idPlaceholder, HINSTANCE hResource);
    // Destroys the window and unregisters the class.
    void Destroy();

    void SetValue(int nValue, int nState, int nWarningThreshold);
    void SetMarker(bool bOn);
    HWND Hwnd() const { return m_hwnd; }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Paint(HDC hdc);
    void Measure();

    HWND m_hwnd = nullptr;
    HINSTANCE m_hResource = nullptr;
    bool m_bRegistered = false;
    // Painting and geometry updates are separate calls: the geometry is guarded.
    CRITICAL_SECTION m_cs;
    GaugeGeometry m_geometry;
    int m_nValue = 0;
    int m_nState = REMAIN_STATE_NONE;
    int m_nWarningThreshold = 0;
    bool m_bMarker = false;
};

}  // namespace pm

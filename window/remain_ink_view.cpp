/*
 * Draws a semicircular gauge in a child window laid over a dialog control. Create hands the
 * object's pointer through window creation to WndProc, which routes later messages back to the
 * object. Measure turns the client size into a GaugeGeometry on creation and on resizing, and
 * Paint works from a copy of it. SetValue and SetMarker store state and invalidate the window, so
 * the drawing follows with the next paint message and both may be called before Create.
 */
#include "window/remain_ink_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/control_classes.h"
#include "controls/gdi_draw.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr COLORREF kFaceNone = 0x999999;
constexpr COLORREF kFaceWarning = 0x80E0FF;
constexpr COLORREF kFaceError = 0x8080F0;
constexpr COLORREF kFaceUnknown = 0xC0C0C0;
constexpr COLORREF kValueGreen = 0x00FF00;
constexpr COLORREF kValueYellow = 0x00FFFF;
constexpr COLORREF kMarkerOrange = 0x0066FF;
constexpr COLORREF kNeedle = 0x333333;
constexpr int kHubRadius = 7;
constexpr int kMarkerRadius = 4;
constexpr double kPi = 3.14159265358979323846;

COLORREF FaceColour(int nState) {
    switch (nState) {
        case REMAIN_STATE_WARNING: return kFaceWarning;
        case REMAIN_STATE_ERROR: return kFaceError;
        case REMAIN_STATE_UNKNOWN: return kFaceUnknown;
        default: return kFaceNone;
    }
}

// The arc from one drawing angle to another, closed through the centre.
std::vector<POINT> Sector(const GaugeGeometry& g, double dFrom, double dTo) {
    // Rim points lie two degrees apart, and dTo is added separately so that the edge falls exactly
    // on the value: -90 to -87.75 gives -90, -88 and -87.75. Polygon itself closes the figure back
    // to the centre.
    std::vector<POINT> vec;
    vec.push_back(POINT{g.cx, g.cy});
    for (double d = dFrom; d < dTo; d += 2.0) vec.push_back(g.PointAt(d, 1.0));
    vec.push_back(g.PointAt(dTo, 1.0));
    return vec;
}

void FillPolygon(HDC hdc, const std::vector<POINT>& vec, HBRUSH hBrush, COLORREF crPen) {
    CScopedPen hPen(::CreatePen(PS_SOLID, 1, crPen));
    CSelectObject selectPen(hdc, hPen.IsValid() ? static_cast<HGDIOBJ>(hPen.Get()) : ::GetStockObject(BLACK_PEN));
    CSelectObject selectBrush(hdc, hBrush);
    ::Polygon(hdc, vec.data(), static_cast<int>(vec.size()));
}

// Ellipse leaves out the right and bottom edges of its box, hence the + 1: radius 7 covers 15
// pixels centred on pt.
void Disc(HDC hdc, POINT pt, int r, COLORREF cr) {
    CScopedBrush hBrush(::CreateSolidBrush(cr));
    CScopedPen hPen(::CreatePen(PS_SOLID, 1, cr));
    CSelectObject selectBrush(hdc, hBrush.Get());
    CSelectObject selectPen(hdc, hPen.Get());
    ::Ellipse(hdc, pt.x - r, pt.y - r, pt.x + r + 1, pt.y + r + 1);
}

}  // namespace

// Integer arithmetic throughout: a 200 x 100 client gives the centre (100, 88) and the radii 70
// and 80, so the arc peaks at y = 8.
GaugeGeometry GaugeGeometry::ForClient(int nWidth, int nHeight) {
    GaugeGeometry g;
    g.cx = nWidth / 2;
    g.cy = nHeight - nHeight / 8;
    g.rx = nWidth * 35 / 100;
    g.ry = nHeight * 80 / 100;
    return g;
}

// The value 1 is set apart because 1 x 3.6 - 180 is -176.4, which HasSector rejects; -175.5 lets
// it still show a thin sector, while 0 shows none.
double GaugeGeometry::AngleOf(int nValue) {
    if (nValue >= 100) return 180.0;
    if (nValue <= 0) return -180.0;
    if (nValue == 1) return -175.5;
    return nValue * 3.6 - 180.0;
}

// Zero degrees is straight up, so sine gives x and cosine gives y, subtracted because client y
// grows downwards. At fraction 1, -90 gives (cx - rx, cy).
POINT GaugeGeometry::PointAt(double dDrawAngle, double dFraction) const {
    const double dRad = dDrawAngle * kPi / 180.0;
    return POINT{cx + static_cast<LONG>(std::lround(rx * dFraction * std::sin(dRad))),
                 cy - static_cast<LONG>(std::lround(ry * dFraction * std::cos(dRad)))};
}

CRemainInkView::CRemainInkView() { ::InitializeCriticalSection(&m_cs); }

// The window has to go before the critical section, because its messages enter that section in
// Measure and Paint.
CRemainInkView::~CRemainInkView() {
    Destroy();
    ::DeleteCriticalSection(&m_cs);
}

bool CRemainInkView::Create(HWND hDlg, int idPlaceholder, HINSTANCE hResource) {
    CTraceScope trace(L"CRemainInkView::Create");
    HWND hPlaceholder = ::GetDlgItem(hDlg, idPlaceholder);
    if (hPlaceholder == nullptr) {
        trace.Write(L"no placeholder %d\n", idPlaceholder);
        return false;
    }
    // The class belongs to the module of this code (the dialog's own may be a resource library).
    const HINSTANCE hInstance = ControlModule();
    WNDCLASSW wc = {};
    // A class already registered for this module is reused; m_bRegistered then stays false, so the
    // object that registered the class is the one that unregisters it.
    if (!::GetClassInfoW(hInstance, kRemainInkClassName, &wc)) {
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WndProc;
        wc.hInstance = hInstance;
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kRemainInkClassName;
        if (!::RegisterClassW(&wc)) {
            trace.Write(L"RegisterClass failed : %lu\n", ::GetLastError());
            return false;
        }
        m_bRegistered = true;
    }
    RECT rc = {};
    ::GetWindowRect(hPlaceholder, &rc);
    ::MapWindowPoints(HWND_DESKTOP, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    ::ShowWindow(hPlaceholder, SW_HIDE);
    m_hResource = hResource;
    m_hwnd = ::CreateWindowExW(0, kRemainInkClassName, L"CSectorGraph", WS_CHILD, rc.left, rc.top, rc.right - rc.left,
                               rc.bottom - rc.top, hDlg, nullptr, hInstance, this);
    if (m_hwnd == nullptr) {
        trace.Write(L"CreateWindow failed : %lu\n", ::GetLastError());
        return false;
    }
    ::SetWindowPos(m_hwnd, hPlaceholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(m_hwnd, SW_SHOWNA);
    return true;
}

// The window goes first, since a class that still has a window cannot be unregistered. The cleared
// fields let the destructor call this again after an explicit call.
void CRemainInkView::Destroy() {
    const HINSTANCE hInstance = ControlModule();
    if (m_hwnd != nullptr) {
        ::DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }
    if (m_bRegistered) {
        m_bRegistered = false;
        if (!::UnregisterClassW(kRemainInkClassName, hInstance)) {
            CTraceScope trace(L"CRemainInkView::Destroy");
            trace.Write(L"UnregisterClass failed : %lu\n", ::GetLastError());
        }
    }
}

// The value is clamped, but the state is stored as given: one outside the enum gets the grey face
// and, not being REMAIN_STATE_NONE, the error icon.
void CRemainInkView::SetValue(int nValue, int nState, int nWarningThreshold) {
    m_nValue = std::clamp(nValue, 0, 100);
    m_nState = nState;
    m_nWarningThreshold = nWarningThreshold;
    if (m_hwnd != nullptr) ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CRemainInkView::SetMarker(bool bOn) {
    m_bMarker = bOn;
    if (m_hwnd != nullptr) ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CRemainInkView::Measure() {
    RECT rc = {};
    ::GetClientRect(m_hwnd, &rc);
    ::EnterCriticalSection(&m_cs);
    m_geometry = GaugeGeometry::ForClient(rc.right, rc.bottom);
    ::LeaveCriticalSection(&m_cs);
}

void CRemainInkView::Paint(HDC hdcTarget) {
    RECT rc = {};
    ::GetClientRect(m_hwnd, &rc);
    // The picture is composed off-screen and copied in one step to avoid flicker. Later shapes
    // cover earlier ones, so the hub hides the needle's foot and the marker comes last.
    COffscreen picture(hdcTarget, rc.right, rc.bottom);
    if (!picture.IsValid()) return;
    HDC hdc = picture.Dc();
    ::EnterCriticalSection(&m_cs);
    // Copying the geometry keeps the lock short and gives the whole picture one consistent set of
    // measures.
    const GaugeGeometry g = m_geometry;
    ::LeaveCriticalSection(&m_cs);

    FillSolid(hdc, rc, RGB(255, 255, 255));
    const COLORREF crOutline = ::GetSysColor(COLOR_BTNSHADOW);
    {
        CScopedBrush hFace(::CreateSolidBrush(FaceColour(m_nState)));
        FillPolygon(hdc, Sector(g, -90.0, 90.0), hFace.Get(), crOutline);
    }
    // AngleOf spans a full turn, and half of it fits the semicircle: 75 gives 90 and is drawn at
    // 45 degrees, while 50 points straight up.
    const double dAngle = GaugeGeometry::AngleOf(m_nValue) / 2.0;
    if (GaugeGeometry::HasSector(m_nValue)) {
        // The threshold itself counts as low: with 20, the value 20 is yellow and 21 is green.
        const COLORREF crValue = m_nValue <= m_nWarningThreshold ? kValueYellow : kValueGreen;
        CScopedBrush hValue(m_nState == REMAIN_STATE_UNKNOWN ? ::CreateHatchBrush(HS_BDIAGONAL, crValue)
                                                              : ::CreateSolidBrush(crValue));
        // In opaque mode a hatch brush paints its gaps in the background colour; transparent mode
        // lets the face show between the lines.
        const int nMode = ::SetBkMode(hdc, TRANSPARENT);
        FillPolygon(hdc, Sector(g, -90.0, dAngle), hValue.Get(), crOutline);
        ::SetBkMode(hdc, nMode);
    }
    {
        CScopedPen hNeedle(::CreatePen(PS_SOLID, 4, kNeedle));
        CSelectObject select(hdc, hNeedle.Get());
        const POINT ptTip = g.PointAt(dAngle, 0.85);
        ::MoveToEx(hdc, g.cx, g.cy, nullptr);
        ::LineTo(hdc, ptTip.x, ptTip.y);
    }
    Disc(hdc, POINT{g.cx, g.cy}, kHubRadius, kNeedle);
    if (m_nState != REMAIN_STATE_NONE && m_hResource != nullptr) {
        const UINT uIcon = m_nState == REMAIN_STATE_WARNING ? IDI_GAUGE_WARNING : IDI_GAUGE_ERROR;
        // Half the vertical radius, held to 16..32 pixels: a radius of 80 gives 32, one of 20
        // gives 16. The icon is loaded without LR_SHARED, so it must be destroyed after drawing.
        const int nSize = std::min(32, std::max(16, g.ry / 2));
        HICON hIcon = static_cast<HICON>(
            ::LoadImageW(m_hResource, MAKEINTRESOURCEW(uIcon), IMAGE_ICON, nSize, nSize, LR_DEFAULTCOLOR));
        if (hIcon != nullptr) {
            ::DrawIconEx(hdc, g.cx - nSize / 2, g.cy - g.ry / 2 - nSize / 2, hIcon, nSize, nSize, 0, nullptr, DI_NORMAL);
            ::DestroyIcon(hIcon);
        }
    }
    if (m_bMarker) Disc(hdc, g.PointAt(dAngle, 1.0), kMarkerRadius, kMarkerOrange);
    ::BitBlt(hdcTarget, 0, 0, rc.right, rc.bottom, hdc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK CRemainInkView::WndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE still goes on to DefWindowProcW, whose TRUE lets creation continue. Messages
    // that arrive while no pointer is stored get default handling.
    if (uMsg == WM_NCCREATE) {
        auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
    }
    auto* pThis = reinterpret_cast<CRemainInkView*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pThis != nullptr) {
        switch (uMsg) {
            case WM_CREATE:
                // Measure needs m_hwnd now, before CreateWindowExW has returned the handle to
                // Create.
                pThis->m_hwnd = hwnd;
                pThis->Measure();
                return 0;
            case WM_SIZE:
                pThis->Measure();
                return 0;
            case WM_ERASEBKGND:
                return 1;  // painted whole, off-screen
            case WM_PAINT: {
                CPaintDc dc(hwnd);
                pThis->Paint(dc.Get());
                return 0;
            }
            case WM_PRINTCLIENT:
                pThis->Paint(reinterpret_cast<HDC>(wParam));
                return 0;
            case WM_NCDESTROY:
                ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                // This also runs when the dialog destroys its children, so a later Destroy does
                // not use a dead handle.
                pThis->m_hwnd = nullptr;
                break;
            default:
                break;
        }
    }
    return ::DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

}  // namespace pm

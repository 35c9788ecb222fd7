/*
 * Hosts the controls in a real window on screen, drives them with messages and reads back their
 * notices, state and pixels. The parent's window procedure finds its object through the window's
 * user data and stores what the controls report. The control classes must be registered before a
 * child is created, either through CBuiltInClasses or by loading the library. Commands are sent
 * synchronously, whereas painting and posted messages need PumpMessages, which the creating and
 * capturing code calls itself.
 */
#include "tests/controls/controls_test_util.h"

#include "controls/control_classes.h"
#include "tests/support/test_support.h"

namespace ctltest {

namespace {

constexpr wchar_t kParentClass[] = L"PmControlTestParent";

}  // namespace

// The queue is drained at least once, even for 0 ms. The signed difference keeps the deadline
// right when the tick count wraps: an end of 5 seen from 0xFFFFFFFB is still 10 ms away. dwMs must
// stay below 2^31 for this.
void PumpMessages(DWORD dwMs) {
    const DWORD dwEnd = ::GetTickCount() + dwMs;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (static_cast<LONG>(dwEnd - ::GetTickCount()) <= 0) break;
        ::Sleep(10);
    }
}

CTestParent::CTestParent(COLORREF crBackground, int nWidth, int nHeight) : m_crBackground(crBackground) {
    // Made before the window, because the window procedure already paints with it while messages
    // are pumped below.
    m_hBrush = ::CreateSolidBrush(crBackground);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The class has no background brush: it is shared by all parents, and each fills its
    // background with its own colour in WM_ERASEBKGND.
    wc.lpszClassName = kParentClass;
    ::RegisterClassW(&wc);  // once per program; later calls fail harmlessly
    // A popup without a border has a client area of exactly nWidth by nHeight. The last argument
    // hands this object to WM_NCCREATE.
    m_hwnd = ::CreateWindowExW(0, kParentClass, L"Controls", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, 40, 40,
                               nWidth, nHeight, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    ::SetForegroundWindow(m_hwnd);
    PumpMessages();
}

CTestParent::~CTestParent() {
    // The window goes first, as it and its children may still use the brush. If it was destroyed
    // earlier, WM_NCDESTROY has already set m_hwnd to null.
    if (m_hwnd != nullptr) ::DestroyWindow(m_hwnd);
    if (m_hBrush != nullptr) ::DeleteObject(m_hBrush);
}

std::vector<Notice> CTestParent::NoticesOf(UINT uMsg) const {
    std::vector<Notice> vec;
    for (const Notice& n : m_vecNotices) {
        if (n.uMsg == uMsg) vec.push_back(n);
    }
    return vec;
}

HWND CTestParent::CreateMeter(int nId, int x, int y, int nWidth, int nHeight) {
    // The narrow call gives the control narrow-character creation data. For a child window the
    // menu argument carries the control id.
    HWND h = ::CreateWindowExA(0, pm::kInkMeterClassName, "", WS_CHILD | WS_VISIBLE, x, y, nWidth, nHeight, m_hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)), ::GetModuleHandleW(nullptr),
                               nullptr);
    PumpMessages();
    return h;
}

HWND CTestParent::CreateTrackBar(int nId, int x, int y, int nWidth, int nHeight) {
    HWND h = ::CreateWindowExA(0, pm::kTrackBarClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, nWidth,
                               nHeight, m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)),
                               ::GetModuleHandleW(nullptr), nullptr);
    PumpMessages();
    return h;
}

LRESULT CALLBACK CTestParent::WndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before this one find a null pointer and get default handling. This one
    // goes on to DefWindowProcW as well, whose result lets the creation continue.
    if (uMsg == WM_NCCREATE) {
        auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
    }
    auto* pThis = reinterpret_cast<CTestParent*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pThis != nullptr) {
        switch (uMsg) {
            case WM_COMMAND:
            case WM_HSCROLL:
                pThis->m_vecNotices.push_back(Notice{uMsg, wParam, lParam});
                return 0;
            case WM_ERASEBKGND: {
                RECT rc = {};
                ::GetClientRect(hwnd, &rc);
                ::FillRect(reinterpret_cast<HDC>(wParam), &rc, pThis->m_hBrush);
                return 1;
            }
            case WM_CTLCOLORSTATIC:
                // The brush stays owned by the parent; the child only paints with it.
                return reinterpret_cast<LRESULT>(pThis->m_hBrush);
            case WM_NCDESTROY:
                ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                pThis->m_hwnd = nullptr;
                break;
            default:
                break;
        }
    }
    return ::DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

CBuiltInClasses::CBuiltInClasses() : m_bRegistered(pm::RegisterControlClasses()) {}

CBuiltInClasses::~CBuiltInClasses() {
    // Registrations are counted, so releasing one that was not obtained could take the classes
    // from another holder.
    if (m_bRegistered) pm::UnregisterControlClasses();
}

LRESULT SendInkUpdate(HWND hMeter, int nKind, std::initializer_list<std::pair<int, int>> entries) {
    pm::InkMeterRecord record = {};
    // The entry number is used directly as an index and must lie within anEntry. If it occurs
    // twice, the later value wins.
    for (const auto& [nEntry, nValue] : entries) record.anEntry[nEntry] = nValue;
    return ::SendMessageA(hMeter, pm::INKMETER_UPDATE, static_cast<WPARAM>(nKind), reinterpret_cast<LPARAM>(&record));
}

LRESULT SendTrackCommand(HWND hTrack, int nCommand, LPARAM lParam) {
    return ::SendMessageA(hTrack, pm::TRACKBAR_COMMAND, static_cast<WPARAM>(nCommand), lParam);
}

pm::InkMeterState MeterState(HWND hMeter) {
    const pm::InkMeterState* p = pm::GetInkMeterState(hMeter);
    return p != nullptr ? *p : pm::InkMeterState{};
}

const pm::TrackBarState& TrackState(HWND hTrack) {
    // Static, so that the reference returned for a window without state stays valid. Otherwise the
    // caller gets the state itself and not a copy, unlike MeterState.
    static const pm::TrackBarState s_empty = {};
    const pm::TrackBarState* p = pm::GetTrackBarState(hTrack);
    return p != nullptr ? *p : s_empty;
}

// Copies from the window's own device context, so the window has to be visible and uncovered.
// Pending painting is finished first.
CCapture::CCapture(HWND hwnd) {
    ::UpdateWindow(hwnd);
    PumpMessages();
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    m_nWidth = rc.right;
    m_nHeight = rc.bottom;
    if (m_nWidth <= 0 || m_nHeight <= 0) return;
    HDC hdcWindow = ::GetDC(hwnd);
    HDC hdcMem = ::CreateCompatibleDC(hdcWindow);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = m_nWidth;
    // A negative height puts the top row first, and 32-bit pixels leave no padding between rows,
    // so pixel (x, y) is at y * width + x.
    bmi.bmiHeader.biHeight = -m_nHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(hdcWindow, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (hBitmap != nullptr) {
        HGDIOBJ hOld = ::SelectObject(hdcMem, hBitmap);
        ::BitBlt(hdcMem, 0, 0, m_nWidth, m_nHeight, hdcWindow, 0, 0, SRCCOPY);
        ::GdiFlush();
        // The bits are read directly, which is why the batched drawing had to be flushed before
        // this.
        const auto* pPixels = static_cast<const DWORD*>(pBits);
        m_vecPixels.resize(static_cast<size_t>(m_nWidth) * m_nHeight);
        for (size_t i = 0; i < m_vecPixels.size(); ++i) {
            const DWORD px = pPixels[i];  // 0x00RRGGBB
            // COLORREF keeps red in the lowest byte: the pixel 0x00112233 becomes 0x00332211.
            m_vecPixels[i] = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
        }
        ::SelectObject(hdcMem, hOld);
        ::DeleteObject(hBitmap);
    }
    ::DeleteDC(hdcMem);
    ::ReleaseDC(hwnd, hdcWindow);
}

COLORREF CCapture::At(int x, int y) const {
    // The empty check covers a failed bitmap creation, where the size is set but no pixels were
    // stored.
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || m_vecPixels.empty()) return CLR_INVALID;
    return m_vecPixels[static_cast<size_t>(y) * m_nWidth + x];
}

std::wstring ScreenshotPath(const wchar_t* pszName) {
    wchar_t sz[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"PM_SCREENSHOT_DIR", sz, MAX_PATH);
    // The call returns 0 for an unset variable and the size needed for one that does not fit; both
    // fall back to the bin folder.
    const std::wstring strDir = (n > 0 && n < MAX_PATH) ? std::wstring(sz) : pmtest::BinDir();
    return strDir + L"\\" + pszName;
}

}  // namespace ctltest

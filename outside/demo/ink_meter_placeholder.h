// A stand-in window class "VKInkMeterLIB" for programs that show the status window template
// before the ink meter control is built in: it draws an empty gauge frame. Registered only
// when no module of the process has registered the class.
#pragma once
#include <windows.h>

namespace demo {

inline LRESULT CALLBACK InkMeterPlaceholderProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hWnd, &ps);
        RECT rc = {};
        ::GetClientRect(hWnd, &rc);
        ::FillRect(hdc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::FrameRect(hdc, &rc, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

inline void EnsureInkMeterClass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    if (::GetClassInfoExW(nullptr, L"VKInkMeterLIB", &wc)) return;
    wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = InkMeterPlaceholderProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"VKInkMeterLIB";
    ::RegisterClassExW(&wc);
}

}  // namespace demo

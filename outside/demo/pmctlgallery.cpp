// The control gallery: every drawing of the ink meter (tanks, multi-colour cartridges, bars with
// symbols and percentage text, disabled) and two track bars, from pmctl64.dll (pmctl32.dll in
// the 32-bit build), in one window.
//   pmctlgallery [picture.bmp]
// With a file name the window is saved there as a 24-bit bitmap once drawn, and the program
// ends; without one it stays open until closed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/ink_meter.h"
#include "controls/track_bar.h"
#include "shared/win_util.h"

namespace {

constexpr wchar_t kWindowClass[] = L"PmControlGallery";

// The value 96 stands for unscaled. wmain replaces it with the screen's value before the first
// window is made, and windows already made would not follow a later change.
int g_nDpi = 96;
// One font serves all labels. WM_SETFONT does not hand over ownership, so wmain deletes it, and
// only after the window is gone.
HFONT g_hFont = nullptr;

// Layout numbers are written for 96 dpi and scaled here, rounded to the nearest pixel: 44 becomes
// 55 at 120 dpi.
int Px(int n) { return ::MulDiv(n, g_nDpi, 96); }

// A record starts with all entries zero, so an entry that is not named in a chain of Set calls is
// sent as 0. The index must lie within anEntry, as Set does not check it.
struct Record {
    pm::InkMeterRecord r = {};
    Record& Set(int nEntry, int nValue) {
        r.anEntry[nEntry] = nValue;
        return *this;
    }
};

// SendMessage returns only after the control has handled the message, so a temporary Record lives
// long enough. Posting the message would leave the control with a pointer to a record that is
// gone.
void Update(HWND hMeter, int nKind, const Record& rec = Record()) {
    ::SendMessageA(hMeter, pm::INKMETER_UPDATE, static_cast<WPARAM>(nKind), reinterpret_cast<LPARAM>(&rec.r));
}

// Callers pass unscaled coordinates. Scaling happens once, here, so a value that already went
// through Px would be scaled twice.
HWND Label(HWND hParent, const wchar_t* pszText, int x, int y, int w, int h, DWORD dwAlign = SS_CENTER) {
    HWND hLabel = ::CreateWindowExW(0, L"STATIC", pszText, WS_CHILD | WS_VISIBLE | dwAlign, Px(x), Px(y), Px(w), Px(h),
                                    hParent, nullptr, nullptr, nullptr);
    ::SendMessageW(hLabel, WM_SETFONT, reinterpret_cast<WPARAM>(g_hFont), FALSE);
    return hLabel;
}

// The caption is a separate label, 60 units wide and centred under the meter. For x 24 and w 44 it
// starts at 24 + 22 - 30 = 16 and ends at 76, with its middle at 46 like the meter's. A null
// caption makes no label.
HWND Meter(HWND hParent, int x, int y, int w, int h, const wchar_t* pszCaption) {
    HWND hMeter = ::CreateWindowExA(0, "VKInkMeterLIB", "", WS_CHILD | WS_VISIBLE, Px(x), Px(y), Px(w), Px(h), hParent,
                                    nullptr, nullptr, nullptr);
    if (pszCaption != nullptr) Label(hParent, pszCaption, x + w / 2 - 30, y + h + 3, 60, 28);
    return hMeter;
}

// Kinds 18 to 20 draw white outlines: they are meant for meters on a coloured background.
void DarkBackground(HWND hMeter) { Update(hMeter, pm::INKKIND_OPAQUE, Record().Set(0, RGB(44, 62, 92))); }

void Heading(HWND hParent, const wchar_t* pszText, int y) { Label(hParent, pszText, 12, y, 300, 16, SS_LEFT); }

// The row is laid out from left to right by advancing x: four tanks 62 apart bring it to 272, then
// the wider steps of the single meters put the last one at 462. It ends at 502, inside the client
// width of 570.
void BuildTanks(HWND hParent, int y) {
    Heading(hParent, L"Tanks", y);
    y += 20;
    struct Tank {
        int nKind;
        int nCode;
        int nLevel;
        const wchar_t* pszCaption;
    } const tanks[] = {
        {1, 1, 80, L"black"}, {2, 2, 0, L"warning"}, {3, 3, 0, L"error"}, {1, 11, 70, L"grey"},
    };
    int x = 24;
    for (const Tank& t : tanks) {
        HWND h = Meter(hParent, x, y, 44, 70, t.pszCaption);
        // The setup comes first and carries the tank's code in entry 0. The second update chooses
        // the drawing by its kind and carries the level in entry 1.
        Update(h, pm::INKKIND_TANK_SETUP, Record().Set(0, t.nCode));
        Update(h, t.nKind, Record().Set(1, t.nLevel));
        x += 62;
    }
    HWND hSymbol = Meter(hParent, x, y, 56, 70, L"symbol");
    DarkBackground(hSymbol);
    Update(hSymbol, pm::INKKIND_TANK_SETUP, Record().Set(0, 4));
    // Entry 1 holds the level and entry 68 the symbol, with entry 67 set to 1 beside it. The bars
    // fill the same three entries from their table.
    Update(hSymbol, pm::INKKIND_TANK_SYMBOL, Record().Set(1, 15).Set(67, 1).Set(68, pm::kInkSymbolWarning));
    x += 74;
    HWND hIndexed = Meter(hParent, x, y, 40, 70, L"indexed");
    Update(hIndexed, pm::INKKIND_INDEXED_SETUP, Record().Set(0, 3));
    // The level goes into the entry whose number was given in entry 0 of the setup: 3 here. The
    // two sized meters below follow the same pattern with 2 and 1.
    Update(hIndexed, pm::INKKIND_INDEXED_WARNING, Record().Set(3, 9));
    x += 58;
    HWND hSized = Meter(hParent, x, y, 40, 70, L"sized");
    Update(hSized, pm::INKKIND_SIZED_SETUP, Record().Set(0, 2).Set(65, 2).Set(66, 70).Set(67, 1).Set(68, -1));
    Update(hSized, pm::INKKIND_SIZED_WARNING, Record().Set(2, 12).Set(67, 1));
    x += 58;
    HWND hSizedError = Meter(hParent, x, y, 40, 70, L"sized error");
    DarkBackground(hSizedError);
    Update(hSizedError, pm::INKKIND_SIZED_SETUP, Record().Set(0, 1).Set(65, 1).Set(66, 70).Set(67, 1).Set(68, -1));
    Update(hSizedError, pm::INKKIND_SIZED_SYMBOL, Record().Set(1, 0).Set(67, 1).Set(68, pm::kInkSymbolError));
}

void BuildCartridges(HWND hParent, int y) {
    Heading(hParent, L"Multi-colour cartridges", y);
    y += 20;
    // The number of levels differs from one cartridge to the next, so they are kept in a vector
    // and not in fixed fields.
    struct Cartridge {
        int nCode;
        int nKind;
        std::vector<int> levels;  // levels 2..
        const wchar_t* pszCaption;
    } const cartridges[] = {
        {2, pm::INKKIND_MULTI_LEVEL, {60, 0, 0, 45}, L"two-tank"},
        {2, pm::INKKIND_MULTI_WARNING, {8, 0, 0, 30}, L"two-tank"},
        {4, pm::INKKIND_MULTI_LEVEL, {70, 55, 40}, L"three"},
        {5, pm::INKKIND_MULTI_LEVEL, {80, 65, 75, 90}, L"four-tank"},
        {7, pm::INKKIND_MULTI_LEVEL, {90, 80, 85, 70, 95, 60}, L"six"},
        {8, pm::INKKIND_MULTI_ERROR, {}, L"empty"},
    };
    int x = 24;
    for (const Cartridge& c : cartridges) {
        HWND h = Meter(hParent, x, y, 56, 70, c.pszCaption);
        Update(h, pm::INKKIND_MULTI_SETUP, Record().Set(0, c.nCode));
        // A fresh record for each cartridge keeps the levels of the one before from showing up in
        // entries this one does not fill.
        Record rec;
        // Levels begin at entry 2: {60, 0, 0, 45} puts 60 in entry 2 and 45 in entry 5. An empty
        // list sends a record of zeros.
        for (size_t i = 0; i < c.levels.size(); ++i) rec.Set(static_cast<int>(i) + 2, c.levels[i]);
        Update(h, c.nKind, rec);
        x += 74;
    }
    HWND hSymbol = Meter(hParent, x, y, 56, 70, L"with symbol");
    DarkBackground(hSymbol);
    Update(hSymbol, pm::INKKIND_MULTI_SETUP, Record().Set(0, 6));
    Update(hSymbol, pm::INKKIND_MULTI_SYMBOL,
           Record().Set(2, 50).Set(3, 40).Set(4, 3).Set(5, 60).Set(6, 50).Set(67, 1).Set(68, pm::kInkSymbolError));
}

void BuildBars(HWND hParent, int y) {
    Heading(hParent, L"Bars (the ink panel's gauges)", y);
    y += 20;
    // The row order matters at the end: the last bar is the one that gets disabled below, so a new
    // bar belongs before it.
    struct Bar {
        int nCode;
        int nKind;
        int nLevel;
        int nFlag;
        int nExtra;
        const wchar_t* pszCaption;
    } const bars[] = {
        {1, pm::INKKIND_BAR_LEVEL, 85, 0, 0, L"Black"},
        {2, pm::INKKIND_BAR_WARNING, 9, 1, 0, L"Cyan 9%"},
        {3, pm::INKKIND_BAR_SYMBOL, 5, 1, pm::kInkSymbolWarning, L"Magenta low"},
        {4, pm::INKKIND_BAR_SYMBOL, 0, 1, pm::kInkSymbolError, L"Yellow out"},
        {5, pm::INKKIND_BAR_LEVEL, 60, 0, 0, L"Lt. Cyan"},
        {6, pm::INKKIND_BAR_SYMBOL_NOTEXT, 40, 1, pm::kInkSymbolWarning, L"Lt. Magenta"},
        {8, pm::INKKIND_BAR_LEVEL, 100, 0, 0, L"Lt. Black"},
        {7, pm::INKKIND_BAR_LEVEL, 70, 0, 0, L"disabled"},
    };
    // Bars stand 62 apart because their captions are 60 wide, which leaves two units between
    // neighbouring texts.
    int x = 24;
    for (const Bar& b : bars) {
        HWND h = Meter(hParent, x, y, 26, 80, b.pszCaption);
        // The bar is filled with the window's own background colour, so no box shows around it.
        // Setup follows, and the level comes last.
        Update(h, pm::INKKIND_OPAQUE, Record().Set(0, static_cast<int>(::GetSysColor(COLOR_BTNFACE))));
        Update(h, pm::INKKIND_BAR_SETUP, Record().Set(0, b.nCode).Set(65, 1).Set(66, 100).Set(68, -1));
        Update(h, b.nKind, Record().Set(1, b.nLevel).Set(67, b.nFlag).Set(68, b.nExtra));
        x += 62;
    }
    // The last one, disabled: no levels until the next update.
    HWND hLast = ::GetWindow(::GetWindow(hParent, GW_CHILD), GW_HWNDLAST);
    // New children stand at the end of the sibling order. Walking backwards from the last one
    // therefore passes the caption of the last bar first and then reaches the bar itself.
    for (HWND h = hLast; h != nullptr; h = ::GetWindow(h, GW_HWNDPREV)) {
        char szClass[32] = {};
        ::GetClassNameA(h, szClass, sizeof(szClass));
        if (std::string(szClass) == "VKInkMeterLIB") {
            ::EnableWindow(h, FALSE);
            // Only the first match is disabled. Without the break the walk would go on and disable
            // every meter in the window.
            break;
        }
    }
}

// Both bars get their range first, so that the positions sent later fall inside it. MAKELPARAM
// puts the lower bound in the low word and the upper in the high word: 0 to 20 for the first bar,
// 1 to 5 for the second.
void BuildTrackBars(HWND hParent, int y) {
    Heading(hParent, L"Track bars", y);
    y += 20;
    Label(hParent, L"Density", 24, y + 6, 70, 16, SS_LEFT);
    HWND hBig = ::CreateWindowExA(0, "VKTrackBarLIB", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Px(100), Px(y),
                                  Px(300), Px(32), hParent, nullptr, nullptr, nullptr);
    ::SendMessageA(hBig, pm::TRACKBAR_COMMAND, pm::TRACKCMD_RANGE, MAKELPARAM(0, 20));
    ::SendMessageA(hBig, pm::TRACKBAR_COMMAND, pm::TRACKCMD_TICKS, 1);
    ::SendMessageA(hBig, pm::TRACKBAR_COMMAND, pm::TRACKCMD_TICK_FREQUENCY, 2);
    ::SendMessageA(hBig, pm::TRACKBAR_COMMAND, pm::TRACKCMD_MARK, 10);
    ::SendMessageA(hBig, pm::TRACKBAR_COMMAND, pm::TRACKCMD_POSITION, 13);
    Label(hParent, L"Drying time", 24, y + 44, 70, 16, SS_LEFT);
    HWND hSmall = ::CreateWindowExA(0, "VKTrackBarLIB", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Px(100), Px(y + 40),
                                    Px(300), Px(20), hParent, nullptr, nullptr, nullptr);
    ::SendMessageA(hSmall, pm::TRACKBAR_COMMAND, pm::TRACKCMD_RANGE, MAKELPARAM(1, 5));
    ::SendMessageA(hSmall, pm::TRACKBAR_COMMAND, pm::TRACKCMD_TICKS, 1);
    ::SendMessageA(hSmall, pm::TRACKBAR_COMMAND, pm::TRACKCMD_POSITION, 2);
    ::SetFocus(hBig);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        // Labels ask their parent for colours before they paint. The text background and the
        // returned brush must match, or the text would stand in a differently coloured strip. The
        // brush belongs to the system and must not be deleted.
        case WM_CTLCOLORSTATIC: {
            HDC hdc = reinterpret_cast<HDC>(wParam);
            ::SetBkColor(hdc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        // The quit message ends the loop in wmain when the user closes the window. Without it the
        // process would go on with no window.
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd, uMsg, wParam, lParam);
    }
}

// Keeps the windows alive for about dwMs milliseconds. The queue is emptied at least once, even
// for 0, and the short sleep keeps the wait from using a whole processor core.
void Pump(DWORD dwMs) {
    // The end may wrap past zero, which is why the loop tests a signed difference. With an end of
    // 0x10 and a tick count of 0xFFFFFFF0 the difference is 0x20, so 32 ms are still to go.
    const DWORD dwEnd = ::GetTickCount() + dwMs;
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    } while (static_cast<LONG>(dwEnd - ::GetTickCount()) > 0);
}

// The picture is taken from the screen, not from the window, so that the frame and all child
// controls are in it. The window must be visible and uncovered, since anything lying over it is
// copied too.
bool SaveWindow(HWND hwnd, const wchar_t* pszPath) {
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    const int cx = rc.right - rc.left;
    const int cy = rc.bottom - rc.top;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = cx;
    // A positive height means the rows run from bottom to top, which is also the usual order in a
    // bitmap file, so the pixels can be written as they are.
    bih.biHeight = cy;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    void* pBits = nullptr;
    // The bare header can stand in for a BITMAPINFO because a 24-bit bitmap has no colour table.
    // The bitmap owns the memory at pBits, so the file is written before it is deleted.
    HBITMAP hBitmap = ::CreateDIBSection(hScreen, reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS, &pBits, nullptr, 0);
    bool bOk = false;
    if (hBitmap != nullptr) {
        HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
        ::BitBlt(hMem, 0, 0, cx, cy, hScreen, rc.left, rc.top, SRCCOPY);
        ::GdiFlush();
        // GdiFlush above makes sure the copy has reached pBits before the bytes are read. Each row
        // is padded to a multiple of four: 570 pixels take 1710 bytes, and (1710 + 3) with the low
        // two bits cleared gives 1712.
        const DWORD cbImage = ((static_cast<DWORD>(cx) * 3 + 3) & ~3u) * static_cast<DWORD>(cy);
        BITMAPFILEHEADER bfh = {};
        bfh.bfType = 0x4D42;
        // The pixels follow directly after the two headers, 14 + 40 = 54 bytes into the file.
        bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
        bfh.bfSize = bfh.bfOffBits + cbImage;
        FILE* pFile = _wfopen(pszPath, L"wb");
        if (pFile != nullptr) {
            // The first failed write ends the chain and leaves bOk false. The file is closed
            // either way, and a partly written one stays on disk.
            bOk = fwrite(&bfh, sizeof(bfh), 1, pFile) == 1 && fwrite(&bih, sizeof(bih), 1, pFile) == 1 &&
                  fwrite(pBits, cbImage, 1, pFile) == 1;
            fclose(pFile);
        }
        ::SelectObject(hMem, hOld);
        ::DeleteObject(hBitmap);
    }
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return bOk;
}

}  // namespace

// The exit code is 0 when all went well, 1 when the control library does not load and 2 when the
// picture cannot be saved.
int wmain(int argc, wchar_t** argv) {
    ::SetProcessDPIAware();
    HDC hScreen = ::GetDC(nullptr);
    // The process is declared DPI-aware before this is read. Otherwise Windows would report 96 and
    // stretch the finished window.
    g_nDpi = ::GetDeviceCaps(hScreen, LOGPIXELSY);
    ::ReleaseDC(nullptr, hScreen);
    NONCLIENTMETRICSW ncm = {};
    ncm.cbSize = sizeof(ncm);
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
    g_hFont = ::CreateFontIndirectW(&ncm.lfMessageFont);

    // The controls come from the control library beside this program.
    wchar_t szPath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring strLibrary(szPath);
    // The part up to and including the last backslash is kept and the library name appended. The
    // name follows the build because a process can load only libraries of its own bitness.
    strLibrary = strLibrary.substr(0, strLibrary.find_last_of(L'\\') + 1) + (pm::IsBuild64() ? L"pmctl64.dll" : L"pmctl32.dll");
    // The meters and track bars are created by class name, so the library has to be loaded before
    // the Build functions run.
    HMODULE hLibrary = ::LoadLibraryW(strLibrary.c_str());
    if (hLibrary == nullptr) {
        std::fwprintf(stderr, L"cannot load %ls (%lu)\n", strLibrary.c_str(), ::GetLastError());
        return 1;
    }

    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kWindowClass;
    ::RegisterClassW(&wc);
    // This is the client area. AdjustWindowRect widens it by the frame, which can make left and
    // top negative, so the window size is taken from differences. The lowest track bar ends at 410
    // + 20 + 40 + 20 = 490, above the 505 given here.
    RECT rc = {0, 0, Px(570), Px(505)};
    ::AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = ::CreateWindowExW(0, kWindowClass, L"Ink meters and track bars", WS_OVERLAPPEDWINDOW, 0, 0,
                                  rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, wc.hInstance, nullptr);
    // The second argument is each section's top. Tanks start at 10, their meters reach from 30 to
    // 100 and the captions from 103 to 131, so the next section can begin at 140. A taller section
    // needs the ones below it moved.
    BuildTanks(hwnd, 10);
    BuildCartridges(hwnd, 140);
    BuildBars(hwnd, 270);
    BuildTrackBars(hwnd, 410);
    ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
    ::UpdateWindow(hwnd);

    int nResult = 0;
    if (argc > 1) {
        // Two seconds of message handling let the window and its controls paint. SaveWindow copies
        // the screen and would otherwise catch it half drawn.
        Pump(2000);
        nResult = SaveWindow(hwnd, argv[1]) ? 0 : 2;
        ::DestroyWindow(hwnd);
        // This also takes the quit message out of the queue. The windows must be gone before the
        // library is freed below, since the controls' window procedures lie in it.
        Pump(50);
    } else {
        MSG msg;
        // GetMessage returns 0 for the quit message and -1 for an error, and both end the loop.
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    ::FreeLibrary(hLibrary);
    ::DeleteObject(g_hFont);
    return nResult;
}

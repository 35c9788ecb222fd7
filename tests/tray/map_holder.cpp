// A window that registers itself in the shared printer map, as the status window and the
// preferences do, and holds its registration until it is closed:
//     pm_map_holder.exe KIND "PRINTER" "RESULT FILE"
// It writes "<result> <live window> <own window>" (decimal) to the result file once registered,
// keeps the map open while its window lives, and releases its registration when closed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "shared/printer_map.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const int nKind = _wtoi(argv[1]);
    const std::wstring strPrinter = argv[2];
    HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"pm_map_holder", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
    if (hWnd == nullptr) return 3;
    HWND hLive = nullptr;
    HANDLE hMap = nullptr;
    const int nResult = pm::MultiExecuteCheck(strPrinter, L"", nKind, hWnd, &hLive, &hMap);

    FILE* pFile = _wfopen(argv[3], L"w");
    if (pFile == nullptr) return 4;
    std::fprintf(pFile, "%d %u %u", nResult, static_cast<unsigned>(pm::MapValueOf(hLive)),
                 static_cast<unsigned>(pm::MapValueOf(hWnd)));
    std::fclose(pFile);

    // Until the window is closed (WM_CLOSE posted to it ends the loop).
    MSG msg = {};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_CLOSE || (msg.hwnd == hWnd && msg.message == WM_CLOSE)) break;
        ::DispatchMessageW(&msg);
    }
    pm::ReleaseMapPrinter(&hMap, strPrinter, L"", nKind);
    if (hMap != nullptr) ::CloseHandle(hMap);
    ::DestroyWindow(hWnd);
    return 0;
}

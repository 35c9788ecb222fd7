// Dialogs come from templates of the model's resource library and are drawn on a real display.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <set>
#include <string>

#include "resource.h"
#include "tests/support/test_support.h"

namespace {

// Sets the bar to 60 so that the test can read the same value back. Other messages are left to the
// default dialog handling.
INT_PTR CALLBACK SampleDialogProc(HWND hDlg, UINT uMsg, WPARAM, LPARAM) {
    if (uMsg == WM_INITDIALOG) {
        ::SendDlgItemMessageW(hDlg, IDC_SAMPLE_PROGRESS, PBM_SETPOS, 60, 0);
        return TRUE;
    }
    return FALSE;
}

// The colours the screen shows inside rc (every third pixel).
std::set<COLORREF> ScreenColours(const RECT& rc) {
    HDC hScreen = ::GetDC(nullptr);
    std::set<COLORREF> colours;
    for (LONG y = rc.top + 2; y < rc.bottom - 2; y += 3) {
        for (LONG x = rc.left + 2; x < rc.right - 2; x += 3) colours.insert(::GetPixel(hScreen, x, y));
    }
    ::ReleaseDC(nullptr, hScreen);
    return colours;
}

// Where screenshots go: PM_SCREENSHOT_DIR when set, else the bin folder.
std::wstring ScreenshotPath(const wchar_t* pszName) {
    wchar_t sz[MAX_PATH] = {};
    DWORD n = ::GetEnvironmentVariableW(L"PM_SCREENSHOT_DIR", sz, MAX_PATH);
    // The call returns 0 when the variable is not set and the size it needs when the buffer is too
    // short, so both cases fall back to the bin folder.
    std::wstring strDir = (n > 0 && n < MAX_PATH) ? std::wstring(sz) : pmtest::BinDir();
    return strDir + L"\\" + pszName;
}

TEST(ResourceDialogTest, TheSampleStatusDialogComesFromTheResourceLibraryAndIsDrawn) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ASSERT_TRUE(::InitCommonControlsEx(&icc));
    HMODULE hResources = ::LoadLibraryExW((pmtest::BinDir() + L"\\VKS700RE.DLL").c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hResources, nullptr);
    HWND hDlg = ::CreateDialogParamW(hResources, MAKEINTRESOURCEW(IDD_SAMPLE_STATUS), nullptr, SampleDialogProc, 0);
    ASSERT_NE(hDlg, nullptr) << ::GetLastError();
    ::ShowWindow(hDlg, SW_SHOW);
    ::SetForegroundWindow(hDlg);

    wchar_t szText[128] = {};
    ::GetWindowTextW(hDlg, szText, 128);
    EXPECT_STREQ(szText, L"VOREK VK-S700 - Printer Status");
    ::GetDlgItemTextW(hDlg, IDC_SAMPLE_MESSAGE, szText, 128);
    EXPECT_STREQ(szText, L"Ready");
    EXPECT_EQ(::SendDlgItemMessageW(hDlg, IDC_SAMPLE_PROGRESS, PBM_GETPOS, 0, 0), 60);
    EXPECT_TRUE(::IsWindowVisible(hDlg));

    RECT rc = {};
    ASSERT_TRUE(::GetWindowRect(hDlg, &rc));
    EXPECT_GT(rc.right - rc.left, 200);
    // What the screen shows there becomes a drawn dialog, not an empty area: several colours.
    EXPECT_TRUE(pmtest::WaitUntil([&] { return ScreenColours(rc).size() >= 3; }, pmtest::kWaitMs,
                                  pmtest::WaitPump::Messages));
    const std::wstring strShot = ScreenshotPath(L"sample_status_dialog.bmp");
    ASSERT_TRUE(pmtest::SaveScreenBitmap(rc, strShot));

    ::DestroyWindow(hDlg);
    ::FreeLibrary(hResources);
}

}  // namespace

// pmversiondemo: the version information dialog of the sample printer, as the status window's
// system menu opens it: prints what its rows say and saves a screenshot of it.
//   pmversiondemo SHOT.bmp [RESOURCE-LIBRARY]
// The resource library defaults to the one the model profile chooses for the user's language.
// Run in a prefix where the sample package is installed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "outside/demo/demo_identity.h"
#include "outside/demo/screen_shot.h"
#include "shared/model_profile.h"
#include "window/version_dlg.h"

namespace {

constexpr UINT_PTR kShotTimer = 1;
constexpr UINT kShotDelayMs = 800;  // the dialog is drawn by then

// The dialog, photographed and closed with OK once it has been drawn.
class CPhotographedVersionDlg : public pm::CVersionDlg {
public:
    CPhotographedVersionDlg(HINSTANCE hResource, pm::VersionSources sources, std::wstring strShot)
        : CVersionDlg(hResource, std::move(sources)), m_strShot(std::move(strShot)) {}
    bool m_bSaved = false;

protected:
    BOOL OnInitDialog() override {
        const BOOL bFocus = CVersionDlg::OnInitDialog();
        ::SetTimer(m_hWnd, kShotTimer, kShotDelayMs, nullptr);
        return bFocus;
    }
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg != WM_TIMER || wParam != kShotTimer) return CVersionDlg::DialogProc(uMsg, wParam, lParam);
        ::KillTimer(m_hWnd, kShotTimer);
        PrintRows();
        RECT rc = {};
        m_bSaved = ::GetWindowRect(m_hWnd, &rc) && demo::SaveScreenBitmap(rc, m_strShot);
        ::PostMessageW(::GetDlgItem(m_hWnd, IDOK), WM_KEYDOWN, VK_RETURN, 0);  // Enter presses OK
        return TRUE;
    }

private:
    void PrintRows() const {
        const struct {
            int nId;
            const char* pszRow;
        } rows[] = {{pm::IDC_VERSION_DRIVER, "printer driver"},       {pm::IDC_VERSION_HOST, "settings program"},
                    {pm::IDC_VERSION_CORE, "monitoring library"},     {pm::IDC_VERSION_LIBRARY, "communication library"},
                    {pm::IDC_VERSION_PROGRAM, "job progress service"}, {pm::IDC_VERSION_NOTICE_TEXT, "notice"}};
        for (const auto& row : rows) {
            HWND hControl = ::GetDlgItem(m_hWnd, row.nId);
            wchar_t szText[512] = {};
            if (hControl != nullptr) ::GetWindowTextW(hControl, szText, 512);
            const bool bShown = hControl != nullptr && (::GetWindowLongW(hControl, GWL_STYLE) & WS_VISIBLE) != 0;
            std::string strText;
            pm::WideToAnsi(szText, strText);
            std::printf("  %-22s %s\n", row.pszRow, bShown ? strText.c_str() : "(hidden)");
        }
        std::fflush(stdout);
    }

    std::wstring m_strShot;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pmversiondemo SHOT.bmp [RESOURCE-LIBRARY]\n");
        return 2;
    }
    demo::CSampleIdentity identity(L"LPT1:");
    if (!identity.IsReady()) {
        std::fprintf(stderr, "pmversiondemo: the sample printer is not installed\n");
        return 1;
    }
    const pm::CBaseInfo& info = pm::GetModuleState().baseInfo;
    pm::CScopedModule resource = pm::LoadResourceLibrary(argc > 2 ? std::wstring(argv[2]) : info.ResDllName());
    if (!resource.IsValid()) {
        std::fprintf(stderr, "pmversiondemo: the resource library cannot be loaded (%lu)\n", ::GetLastError());
        return 1;
    }
    // The monitoring library's row shows the installed pmcore.dll, as it does in the product.
    pm::VersionSources sources = pm::VersionSources::FromIdentity(info);
    pm::LocateMonitoringDll(info.DriverName(), info.ModelId(), info.PrinterName(), sources.strCoreModulePath);

    CPhotographedVersionDlg dlg(resource.Get(), sources, argv[1]);
    const INT_PTR nResult = dlg.DoModal(nullptr);
    std::printf("  result %s, screenshot %s\n", nResult == IDOK ? "IDOK" : "other", dlg.m_bSaved ? "saved" : "NOT saved");
    return nResult == IDOK && dlg.m_bSaved ? 0 : 1;
}

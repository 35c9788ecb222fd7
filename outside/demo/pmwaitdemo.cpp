// pmwaitdemo: the dialogs the status window opens while a job waits, and the trouble-shooting
// guide, of the sample printer, each saved as a screenshot (BMP) into the folder given:
//   TAG-waitdlg-1-double-sided     a job that waits for its sheets to be turned over (continued)
//   TAG-waitdlg-2-ink-set          a job prepared for other cartridges than the printer holds (stopped)
//   TAG-waitdlg-3-guide-ink-1      the ink cartridge guide, first and second page
//   TAG-waitdlg-4-guide-ink-2
//   TAG-waitdlg-5-guide-paper-jam  the paper jam guide, first page
//   TAG-waitdlg-6-agent-wait       the wait while the monitoring agent is switched
// The jobs are simulated (outside/progress), the printer's cartridges too (outside/simprinter).
// The language follows the user's default language (LANG=de_DE.UTF-8 under Wine gives the German
// resource library). scripts/demo turns the screenshots into PNG.
//
//   pmwaitdemo OUTPUT_FOLDER TAG
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bid/agent_control.h"
#include "core/decoding/status_info.h"
#include "core/frame/module_state.h"
#include "outside/demo/demo_identity.h"
#include "outside/demo/screen_shot.h"
#include "outside/progress/pgsim_control.h"
#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_types.h"
#include "window/agent_wait_dlg.h"
#include "window/job_wait_dlg.h"
#include "window/progress_defs.h"
#include "window/progress_meter.h"
#include "window/trouble_shoot.h"
#include "window/window_messages.h"

namespace {

constexpr UINT kShot = WM_APP + 1;

std::wstring g_strOut;
std::wstring g_strTag;
int g_nFailures = 0;

void Pump(DWORD dwMs) {
    const DWORD dwEnd = ::GetTickCount() + dwMs;
    while (static_cast<LONG>(dwEnd - ::GetTickCount()) > 0) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

void Shoot(HWND hWnd, const char* pszName) {
    Pump(700);  // painted, and the guide's pictures turned once
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    wchar_t szFile[160];
    swprintf(szFile, 160, L"%ls-waitdlg-%hs.bmp", g_strTag.c_str(), pszName);
    const bool bSaved = demo::SaveScreenBitmap(rc, g_strOut + L"\\" + szFile);
    wchar_t szCaption[256] = {};
    ::GetWindowTextW(hWnd, szCaption, 256);
    std::printf("%-22s %ldx%ld, caption \"%ls\"%s\n", pszName, rc.right - rc.left, rc.bottom - rc.top, szCaption,
                bSaved ? "" : " (screenshot failed)");
    std::fflush(stdout);
    if (!bSaved) ++g_nFailures;
}

void Click(HWND hDlg, int idButton) {
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(idButton, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, idButton)));
}

// A dialog that runs onShown once it is on the screen.
template <class TDialog>
class CShown : public TDialog {
public:
    using TDialog::TDialog;
    std::function<void(HWND)> onShown;

protected:
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_WINDOWPOSCHANGED && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) != 0 &&
            !m_bShown) {
            m_bShown = true;
            ::PostMessageW(this->GetSafeHwnd(), kShot, 0, 0);
        }
        if (uMsg == kShot) {
            if (onShown) onShown(this->GetSafeHwnd());
            return TRUE;
        }
        return TDialog::DialogProc(uMsg, wParam, lParam);
    }

private:
    bool m_bShown = false;
};

// The status window: hidden, the meter's notification window and the wait dialogs' owner.
class CStatusWindow {
public:
    CStatusWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PmWaitDemoStatus";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowExW(0, wc.lpszClassName, L"Status", WS_POPUP | WS_CAPTION, 0, 0, 300, 200, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    }
    ~CStatusWindow() { ::DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

// A document on the spooler of the printer the meter follows, kept until the object goes.
class CSpoolJob {
public:
    explicit CSpoolJob(const wchar_t* pszPrinter) {
        std::wstring strPrinter = pszPrinter;
        if (!::OpenPrinterW(strPrinter.data(), &m_hPrinter, nullptr)) {
            m_hPrinter = nullptr;
            return;
        }
        wchar_t szTemp[MAX_PATH] = {}, szFile[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        ::GetTempFileNameW(szTemp, L"pmw", 0, szFile);
        m_strOutput = szFile;
        DOC_INFO_1W info = {const_cast<wchar_t*>(L"Brochure.pdf"), m_strOutput.data(), const_cast<wchar_t*>(L"RAW")};
        m_dwJobId = ::StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<BYTE*>(&info));
    }
    ~CSpoolJob() {
        if (m_hPrinter == nullptr) return;
        if (m_dwJobId != 0) ::EndDocPrinter(m_hPrinter);
        ::ClosePrinter(m_hPrinter);
        ::DeleteFileW(m_strOutput.c_str());
    }
    DWORD Id() const { return m_dwJobId; }

private:
    HANDLE m_hPrinter = nullptr;
    DWORD m_dwJobId = 0;
    std::wstring m_strOutput;
};

// A job of the meter's printer that waits for dwWait, and a meter that follows it.
class CWaitingJob {
public:
    CWaitingJob(HWND hStatus, DWORD dwWait, const std::vector<uint16_t>& vecInkSet) : m_spool(sample::kNetworkPrinterName) {
        m_jobs.Reset();
        pgsim::SimJob job = pgsim::MakeJob(sample::kNetworkPrinterName, m_spool.Id(), L"Brochure.pdf");
        pgsim::AddStep(job, 0, pgsim::MakeView(1, 2, 50, 100, 30), dwWait);
        if (!vecInkSet.empty()) pgsim::SetInkSet(job, vecInkSet.data(), static_cast<uint16_t>(vecInkSet.size()));
        m_jobs.PutJob(job);
        m_meter.Initialize(sample::kNetworkPrinterName, sample::kNetworkPrinterPort);
        m_meter.SetNotification(pm::PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(hStatus));
        m_meter.SetNotification(pm::PM_NOTIFY_AUTOCLEAR_MASK, static_cast<LONG_PTR>(pm::VKM_WAIT_AUTOCLEAR_STATUSWINDOW));
        m_meter.AddPMJob(m_spool.Id(), 0);
        DWORD dwReason = 0;
        for (int i = 0; i < 500 && m_meter.GetWaitReason(dwReason) == 0; ++i) Pump(20);
        m_bWaiting = dwReason == dwWait;
    }
    ~CWaitingJob() { m_jobs.FinishJob(m_spool.Id()); }
    bool IsWaiting() const { return m_bWaiting; }
    pm::CProgressMeter& Meter() { return m_meter; }
    DWORD Id() const { return m_spool.Id(); }

private:
    pgsim::CJobControl m_jobs;
    CSpoolJob m_spool;
    pm::CProgressMeter m_meter;
    bool m_bWaiting = false;
};

void DoubleSided(HINSTANCE hResource, HINSTANCE hBitmaps, HWND hStatus) {
    CWaitingJob job(hStatus, pm::VKM_WAIT_MANUALDUPLEX2, {});
    if (!job.IsWaiting()) {
        std::printf("double-sided: the job does not wait\n");
        ++g_nFailures;
        return;
    }
    CShown<pm::CDoubleSidesDlg> dlg(hResource, hBitmaps);
    dlg.onShown = [](HWND h) {
        Shoot(h, "1-double-sided");
        Click(h, pm::IDC_DBSIDE_CONTINUE);
    };
    const INT_PTR nResult = dlg.DoModal(pm::VKM_WAIT_MANUALDUPLEX2, &job.Meter(), 1, sample::kNetworkPrinterName, job.Id());
    std::printf("double-sided: result %d\n", static_cast<int>(nResult));
}

void InkSet(HINSTANCE hResource, HWND hStatus) {
    // The printer holds the photo set in slots 4 to 7; the job was prepared for two basic sets.
    sim::CSimControl printers;
    sim::PrinterState state = sim::ReadyState();
    const uint8_t abCodes[] = {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x0A};
    state.inkCount = 8;
    for (uint8_t i = 0; i < 8; ++i) state.inks[i] = sim::InkSlot{abCodes[i], i, 70, 0};
    char szPrinter[128] = {};
    std::snprintf(szPrinter, sizeof(szPrinter), "%ls", sample::kPrinterName);
    sim::PrinterState before;
    const bool bHad = printers.GetState(szPrinter, before);
    printers.SetState(szPrinter, state);
    CWaitingJob job(hStatus, pm::VKM_WAIT_INKSET, {0x0B, 0x03, 0x04, 0x05, 0x0B, 0x03, 0x04, 0x05});
    if (!job.IsWaiting()) {
        std::printf("ink set: the job does not wait\n");
        ++g_nFailures;
    } else {
        pm::CStatusInfo decoder;
        decoder.SetProfile(pm::GetModuleState().baseInfo.ProfileName().c_str());
        decoder.SetTroubleShooting(false);
        CShown<pm::CInkSetDlg> dlg(hResource, decoder, pm::GetModuleState().model.nLanguage);
        dlg.onShown = [](HWND h) {
            Shoot(h, "2-ink-set");
            Click(h, pm::IDC_INKSET_STOP);
        };
        const INT_PTR nResult = dlg.DoModal(pm::VKM_WAIT_INKSET, &job.Meter(), 1, sample::kPrinterName, job.Id());
        std::printf("ink set: result %d%s\n", static_cast<int>(nResult), dlg.GetSafeHwnd() ? "" : "");
        if (nResult != pm::WAITDLG_RESULT_CANCELLED) ++g_nFailures;  // it asked and was stopped
    }
    if (bHad) printers.SetState(szPrinter, before);
}

void Guide(HINSTANCE hResource, HINSTANCE hBitmaps, int nNumber, std::vector<const char*> vecShots) {
    HRSRC hGuide = ::FindResourceW(hResource, MAKEINTRESOURCEW(pm::GUIDE_RESOURCE_BASE + nNumber), RT_RCDATA);
    CShown<pm::CGuideDlg> dlg(hResource, hBitmaps, hGuide);
    dlg.onShown = [&vecShots](HWND h) {
        for (size_t i = 0; i < vecShots.size(); ++i) {
            if (i > 0) Click(h, pm::IDC_GUIDE_NEXT);
            Shoot(h, vecShots[i]);
        }
        ::SendMessageW(h, WM_CLOSE, 0, 0);
    };
    dlg.DoModal();
}

void AgentWait(HINSTANCE hResource) {
    pm::CAgentControl agent;  // not bound: the setup program would be started
    pm::AgentWaitTimings timings;
    timings.uStartMs = 3000;   // time for the screenshot before the switch
    CShown<pm::CWaitDlg> dlg(hResource, agent, timings);
    dlg.onShown = [](HWND h) {
        Shoot(h, "6-agent-wait");
        ::SendMessageW(h, WM_CLOSE, 0, 0);
    };
    dlg.DoModal(nullptr, 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pmwaitdemo OUTPUT_FOLDER TAG\n");
        return 2;
    }
    g_strOut = argv[1];
    g_strTag = argv[2];
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);

    demo::CSampleIdentity identity(sample::kPrinterPort);
    if (!identity.IsReady()) {
        std::fprintf(stderr, "pmwaitdemo: the sample printer's identity is incomplete (is the sample package installed?)\n");
        return 1;
    }
    const pm::CBaseInfo& info = pm::GetModuleState().baseInfo;
    pm::CScopedModule bitmaps = pm::LoadResourceLibrary(info.BmpResName());
    HINSTANCE hResource = pm::GetModuleState().ResourceModule();
    HDC hScreen = ::GetDC(nullptr);
    std::printf("language %04x, resource library %ls, %d DPI\n", ::GetUserDefaultLangID(), info.ResDllName().c_str(),
                ::GetDeviceCaps(hScreen, LOGPIXELSY));
    ::ReleaseDC(nullptr, hScreen);

    CStatusWindow status;
    DoubleSided(hResource, bitmaps.Get(), status.Get());
    InkSet(hResource, status.Get());
    Guide(hResource, bitmaps.Get(), 1, {"3-guide-ink-1", "4-guide-ink-2"});
    Guide(hResource, bitmaps.Get(), 2, {"5-guide-paper-jam"});
    AgentWait(hResource);
    return g_nFailures == 0 ? 0 : 1;
}

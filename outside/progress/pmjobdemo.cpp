// pmjobdemo: the job progress meter following scripted jobs of the simulated printer, first
// through the interface library (direct mode), then through the remote service (remote mode).
//
// For each mode two jobs are spooled on the sample package's printer on "FILE:":
//   1. a brochure that prints, waits for the sheets to be turned over by hand (0x4), waits for an
//      ink set (0x8), prints on, waits because little paper is left (0x2000), and ends;
//   2. a photo that is found waiting for paper (WM_NOTIFYJOBINIT) and is cancelled.
// A message-only window stands in for the status window: it prints every message the meter sends
// with the job record, and answers the waits as a user would.
//
// Remote mode needs the stand-in service pmpgsrv.exe beside this program; the demo starts it and
// stops it again. A printer named after this computer is reached by local calls, which need the
// system's endpoint mapper; when that does not come up, the demo names the server "localhost" and
// goes over the named pipe instead. The sample package must be installed (pmsetup_sample).
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <memory>
#include <string>

#include "outside/progress/pgsim_control.h"
#include "outside/sample/sample_package.h"
#include "window/job_spooler.h"
#include "window/progress_defs.h"
#include "window/progress_meter.h"
#include "window/window_messages.h"

namespace {

using namespace pm;

constexpr UINT_PTR kAnswerTimer = 1;
constexpr UINT kAnswerDelayMs = 700;   // how long the "user" takes to answer a wait

// Wine's spooler keeps no data type for a job; the demo says which jobs were spooled as EMF.
class CDemoSpooler : public CJobSpooler {
public:
    std::wstring m_strEmfPrinter;
    std::wstring GetJobDataType(const std::wstring& strPrinterName, DWORD dwJobId) override {
        if (!m_strEmfPrinter.empty() && strPrinterName == m_strEmfPrinter) return L"NT EMF 1.008";
        return CJobSpooler::GetJobDataType(strPrinterName, dwJobId);
    }
};

// A document on the spooler that stays until End.
class CDemoSpoolJob {
public:
    CDemoSpoolJob(const wchar_t* pszPrinter, const wchar_t* pszDocument) {
        std::wstring strPrinter = pszPrinter;
        if (!OpenPrinterW(strPrinter.data(), &m_hPrinter, nullptr)) {
            m_hPrinter = nullptr;
            return;
        }
        wchar_t szTemp[MAX_PATH] = {}, szFile[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        GetTempFileNameW(szTemp, L"pmd", 0, szFile);
        m_strOutput = szFile;
        std::wstring strDocument = pszDocument;
        DOC_INFO_1W info = {strDocument.data(), m_strOutput.data(), const_cast<wchar_t*>(L"RAW")};
        m_dwJobId = StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<BYTE*>(&info));
    }
    ~CDemoSpoolJob() { End(); }
    DWORD Id() const { return m_dwJobId; }
    void End() {
        if (m_hPrinter != nullptr) {
            if (m_dwJobId != 0) EndDocPrinter(m_hPrinter);
            ClosePrinter(m_hPrinter);
            m_hPrinter = nullptr;
            DeleteFileW(m_strOutput.c_str());
        }
    }

private:
    HANDLE m_hPrinter = nullptr;
    DWORD m_dwJobId = 0;
    std::wstring m_strOutput;
};

const wchar_t* WaitText(DWORD dwReason) {
    switch (dwReason) {
        case VKM_WAIT_GENUINE: return L"genuine-cartridge check";
        case VKM_WAIT_MANUALDUPLEX1:
        case VKM_WAIT_MANUALDUPLEX2: return L"manual double-sided printing: turn the sheets over";
        case VKM_WAIT_INKSET: return L"replace the ink set";
        case VKM_WAIT_REMAINPAPER: return L"little paper left";
        default: return L"other wait";
    }
}

// The stand-in for the status window.
class CDemoWindow {
public:
    CDemoWindow() {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &CDemoWindow::WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PmJobDemoNotice";
        RegisterClassExW(&wc);
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CDemoWindow() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }

    void Follow(CProgressMeter* pMeter, bool bCancelPaperWait) {
        m_pMeter = pMeter;
        m_bCancelPaperWait = bCancelPaperWait;
        m_qwStart = GetTickCount64();
    }
    // Runs messages until the meter is idle; false on time-out.
    bool RunUntilIdle(DWORD dwTimeoutMs) {
        const ULONGLONG qwEnd = GetTickCount64() + dwTimeoutMs;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            if (m_pMeter->GetJobCount() == 0 && !m_pMeter->IsThreadRunning()) return true;
            if (GetTickCount64() >= qwEnd) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
        auto* pThis = reinterpret_cast<CDemoWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (pThis != nullptr && pThis->m_pMeter != nullptr) return pThis->Handle(uMessage, wParam, lParam);
        return DefWindowProcW(hWnd, uMessage, wParam, lParam);
    }

    void Stamp(const wchar_t* pszMessage, DWORD dwJobId) const {
        wprintf(L"  [%6.2f s] %-8ls job %-3u", static_cast<double>(GetTickCount64() - m_qwStart) / 1000.0, pszMessage,
                dwJobId);
    }
    static void PrintRecord(const PMJobRecord& record) {
        wprintf(L" \"%ls\"  sheet %u/%u  progress %u/%u", record.szDocument, record.adwSheets[0], record.adwSheets[1],
                record.adwProgress[0], record.adwProgress[1]);
        if (record.dwRemainTimeValid != 0) {
            wprintf(L"  remaining %u s", record.dwRemainTime);
        } else {
            wprintf(L"  remaining -");
        }
        if (record.dwJobStatus & VKM_JOBSTATUS_ENDING) wprintf(L"  (ending)");
        if (record.dwJobStatus & VKM_JOBSTATUS_PAUSED) wprintf(L"  (paused)");
    }

    LRESULT Handle(UINT uMessage, WPARAM wParam, LPARAM lParam) {
        switch (uMessage) {
            case WM_PROGRESSIF_STATUS: {
                PMJobRecord record = {};
                const int nValid = m_pMeter->GetJobStatus(record);
                Stamp(L"STATUS", static_cast<DWORD>(lParam));
                if (nValid) {
                    PrintRecord(record);
                } else {
                    wprintf(L" no longer followed");
                }
                wprintf(L"\n");
                return 0;
            }
            case WM_PROGRESSIF_WAIT: {
                DWORD dwReason = 0;
                m_pMeter->GetWaitReason(dwReason);
                Stamp(L"WAIT", static_cast<DWORD>(lParam));
                wprintf(L" reason 0x%08x: %ls\n", dwReason, WaitText(dwReason));
                SetTimer(m_hWnd, kAnswerTimer, kAnswerDelayMs, nullptr);
                return 0;
            }
            case WM_NOTIFYJOBINIT: {
                PMJobRecord record = {};
                m_pMeter->CopyJobRecord(record);
                Stamp(L"JOBINIT", record.dwJobId);
                wprintf(L" picked up waiting for paper (option %u)\n", record.dwParam);
                return 0;
            }
            case WM_TIMER:
                if (wParam == kAnswerTimer) Answer();
                return 0;
            default:
                return DefWindowProcW(m_hWnd, uMessage, wParam, lParam);
        }
    }

    // Answers the next wait as the user would.
    void Answer() {
        DWORD dwReason = 0;
        if (!m_pMeter->GetWaitReason(dwReason)) {
            KillTimer(m_hWnd, kAnswerTimer);
            return;
        }
        const DWORD dwJobId = m_pMeter->GetWaitingJobId();
        if (dwReason == VKM_WAIT_REMAINPAPER && m_bCancelPaperWait) {
            wprintf(L"             user: cancel job %u (reason 0x%06x)\n", dwJobId, VKM_DELREASON_PAPERWAIT);
            m_pMeter->CancelJob(dwJobId, VKM_DELREASON_PAPERWAIT);
            KillTimer(m_hWnd, kAnswerTimer);
            return;
        }
        if (dwReason == VKM_WAIT_INKSET) {
            BYTE abInkSet[VKM_INKSET_SIZE] = {};
            m_pMeter->CopyInkSetData(abInkSet);
            const WORD wCount = static_cast<WORD>(abInkSet[0] | (abInkSet[1] << 8));
            wprintf(L"             ink set of %u cartridge(s):", wCount);
            for (WORD i = 0; i < wCount && i < 31; ++i) {
                wprintf(L" 0x%04x", static_cast<unsigned>(abInkSet[2 + 2 * i] | (abInkSet[3 + 2 * i] << 8)));
            }
            wprintf(L"\n");
        }
        wprintf(L"             user: done with 0x%08x, continue\n", dwReason);
        m_pMeter->ClearWaitReason(dwReason);
    }

    HWND m_hWnd = nullptr;
    CProgressMeter* m_pMeter = nullptr;
    bool m_bCancelPaperWait = false;
    ULONGLONG m_qwStart = 0;
};

std::wstring ProgramFolder() {
    wchar_t szPath[MAX_PATH] = {};
    const DWORD dwLength = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring strPath(szPath, dwLength);
    return strPath.substr(0, strPath.rfind(L'\\'));
}

std::wstring ComputerName() {
    wchar_t szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD dwSize = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(szName, &dwSize);
    return szName;
}

// Follows the two jobs on strMeterPrinter (the name the meter is given); true when both ended.
bool RunMode(const wchar_t* pszTitle, const std::wstring& strMeterPrinter, bool bRemote, pgsim::CJobControl& control,
             CDemoWindow& window) {
    const wchar_t* pszPrinter = sample::kNetworkPrinterName;
    wprintf(L"\n== %ls: the meter watches \"%ls\"\n", pszTitle, strMeterPrinter.c_str());
    control.Reset();
    auto pSpooler = std::make_shared<CDemoSpooler>();
    if (bRemote) pSpooler->m_strEmfPrinter = strMeterPrinter;

    ProgressMeterTimings timings;
    timings.dwRoundMs = 500;
    CProgressMeter meter(pSpooler, timings);
    if (meter.Initialize(strMeterPrinter, sample::kNetworkPrinterPort) < 0) return false;
    DWORD dwLevel = 0;
    const std::wstring strInterface = meter.GetInterfaceName(&dwLevel);
    wprintf(L"   interface %ls (level %u)%ls\n", strInterface.c_str(), dwLevel,
            bRemote ? L"; jobs spooled as EMF for a print server" : L"");
    meter.SetNotification(PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(window.Get()));
    meter.SetNotification(PM_NOTIFY_AUTOCLEAR_MASK, static_cast<LONG_PTR>(VKM_WAIT_AUTOCLEAR_STATUSWINDOW));

    bool bOk = true;
    for (int nJob = 0; nJob < 2; ++nJob) {
        const bool bPaperWait = nJob == 1;
        const wchar_t* pszDocument = bPaperWait ? L"Holiday photo" : L"Spring brochure";
        CDemoSpoolJob spool(pszPrinter, pszDocument);
        if (spool.Id() == 0) {
            wprintf(L"   cannot spool a document on \"%ls\" (%u)\n", pszPrinter, GetLastError());
            return false;
        }
        control.PutJob(bPaperWait ? pgsim::PaperWaitJob(pszPrinter, spool.Id(), pszDocument)
                                  : pgsim::ScriptedJob(pszPrinter, spool.Id(), pszDocument, 1200));
        wprintf(L"\n   job %u \"%ls\": %ls\n", spool.Id(), pszDocument,
                bPaperWait ? L"found waiting for paper, then cancelled by the user"
                           : L"prints, double-sided wait, ink-set wait, prints, paper wait, ends");
        window.Follow(&meter, bPaperWait);
        meter.AddPMJob(spool.Id(), bPaperWait ? 2 : 1);
        if (!window.RunUntilIdle(60000)) {
            wprintf(L"   the job was not followed to its end in time\n");
            bOk = false;
        }
        const pgsim::JobSnapshot snapshot = control.Snapshot(spool.Id());
        wprintf(L"   the printer's view: %ls%ls, last command %u, delete reason 0x%x\n",
                snapshot.bEnded ? L"ended" : L"still there", snapshot.bDeleted ? L" (deleted)" : L"",
                snapshot.dwLastCommand, snapshot.dwDeleteReason);
        bOk = bOk && snapshot.bEnded;
    }
    meter.Destroy();
    window.Follow(nullptr, false);
    wprintf(L"   meters left open: %u; remote loads: %u\n", control.OpenMeterCount(), control.LoadCount());
    return bOk;
}

}  // namespace

int wmain() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    pgsim::CJobControl control;
    if (!control.IsOpen()) {
        wprintf(L"cannot open the simulated jobs\n");
        return 1;
    }
    HANDLE hPrinter = nullptr;
    std::wstring strPrinter = sample::kNetworkPrinterName;
    if (!OpenPrinterW(strPrinter.data(), &hPrinter, nullptr)) {
        wprintf(L"the printer \"%ls\" is missing: install the sample package first (pmsetup_sample)\n", strPrinter.c_str());
        return 1;
    }
    ClosePrinter(hPrinter);
    wprintf(L"Job progress meter demo (simulated jobs: %ls)\n", control.StateFilePath().c_str());

    CDemoWindow window;
    bool bOk = RunMode(L"direct mode (interface library qpgi10.dll)", strPrinter, false, control, window);

    pgsim::CServiceProcess service;
    std::wstring strError;
    wprintf(L"\n== starting the remote service pmpgsrv.exe\n");
    if (!service.Start(ProgramFolder(), L"", 20000, strError)) {
        wprintf(L"   %ls\n", strError.c_str());
        return 1;
    }
    std::wstring strServerPrinter = L"\\\\" + ComputerName() + L"\\" + strPrinter;
    const wchar_t* pszTitle = L"remote mode over local calls (ncalrpc)";
    const ULONGLONG qwStart = GetTickCount64();
    while (!control.IsServiceRegistered() && GetTickCount64() - qwStart < 8000) Sleep(50);
    if (!control.IsServiceRegistered()) {
        wprintf(L"   the endpoint mapper of this prefix did not come up; the server is named \"localhost\" instead\n");
        strServerPrinter = L"\\\\localhost\\" + strPrinter;
        pszTitle = L"remote mode over the named pipe (ncacn_np)";
    }
    bOk = RunMode(pszTitle, strServerPrinter, true, control, window) && bOk;
    service.Stop();
    wprintf(L"\n== the remote service has stopped\n%ls\n", bOk ? L"demo finished" : L"demo finished with errors");
    return bOk ? 0 : 1;
}

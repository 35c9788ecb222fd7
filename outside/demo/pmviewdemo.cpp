// pmviewdemo: opens the status window's template 102 of the sample printer through CDialogView
// and walks it through scripted statuses (decoded from the simulated printer's replies) and a
// scripted print job, in each of the four dialog types, with the support and tips views.
// Each step is saved as a screenshot (BMP) into the folder given; scripts/demo turns them into
// PNG. The language follows the user's default language (LANG=de_DE.UTF-8 under Wine gives
// the German resource library).
//
//   pmviewdemo OUTPUT_FOLDER TAG [--eight-inks]
//
// --eight-inks shows the ink view of a photo model of the series with eight cartridges (one
// low, one empty): the sample profile with its ink count raised to eight, in a copy of its own.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/decoding/progress_info.h"
#include "core/decoding/status_info.h"
#include "core/frame/module_state.h"
#include "outside/demo/demo_identity.h"
#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_types.h"
#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "window/dialog_base.h"
#include "window/dialog_view.h"
#include "window/status_window_ids.h"
#include "window/support_view.h"
#include "window/tip_view.h"
#include "consumables/ink_tables.h"

namespace {

// Drives the script: OnInitDialog posts the first one and RunStep posts the next after its
// screenshot. At most one is in the queue, so the message loop inside Pump cannot start a step
// within a step.
constexpr UINT kRunStep = WM_APP + 1;

// Writes the screen inside rc to a 24-bit BMP file.
bool SaveScreen(const RECT& rc, const std::wstring& strPath) {
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // An empty or inverted rectangle is refused before any GDI object exists, so this early return
    // has nothing to release.
    if (cx <= 0 || cy <= 0) return false;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    BITMAPINFO bmi = {};
    // A positive height makes the bitmap bottom-up, the row order BMP files use, so the pixels can
    // be written as they lie in memory.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(hScreen, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    ::BitBlt(hMem, 0, 0, cx, cy, hScreen, rc.left, rc.top, SRCCOPY);
    ::GdiFlush();
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, (15 + 3) / 4 = 4,
    // times 4 gives a stride of 16.
    const DWORD cbStride = ((cx * 3 + 3) / 4) * 4;
    const DWORD cbImage = cbStride * cy;
    // A 24-bit image has no colour table, so the pixels start right after the two headers, at 14 +
    // 40 = 54 bytes.
    BITMAPFILEHEADER file = {0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + cbImage), 0, 0,
                             sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    bool bOk = false;
    HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
        DWORD dw = 0;
        // The order is the file format: file header, info header, pixels. The first write that
        // fails skips the others and leaves bOk false.
        bOk = ::WriteFile(hFile, &file, sizeof(file), &dw, nullptr) &&
              ::WriteFile(hFile, &bmi.bmiHeader, sizeof(bmi.bmiHeader), &dw, nullptr) &&
              ::WriteFile(hFile, pBits, cbImage, &dw, nullptr);
        ::CloseHandle(hFile);
    }
    ::SelectObject(hMem, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return bOk;
}

// Keeps the window alive for dwMs while a step waits: paint and timer messages are dispatched
// here, because the dialog's own loop does not run until RunStep returns.
void Pump(DWORD dwMs) {
    const DWORD dwEnd = ::GetTickCount() + dwMs;
    // The signed difference survives the wrap of the tick count. Started at 0xFFFFFF00 with 1250
    // ms, dwEnd wraps to 0x3E2, yet the difference is still 1250; comparing the two values
    // directly would end the wait at once.
    while (static_cast<LONG>(dwEnd - ::GetTickCount()) > 0) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

// Builds the job record a step displays, with progress given as dwPercent out of 100 and the time
// left in seconds. Fields not set here stay zero, so a script that needs another job status sets
// it afterwards. Texts longer than the buffer are cut, terminator included.
pm::PMJobRecord MakeJob(const wchar_t* pszDocument, DWORD dwSheet, DWORD dwSheets, DWORD dwPercent, DWORD dwSeconds) {
    pm::PMJobRecord record = {};
    // The same number as the jobId that the scripts put into the printer's state, so the record
    // and the printer's reply speak of one job.
    record.dwJobId = 21;
    record.dwParam = 1;
    lstrcpynW(record.szDocument, pszDocument, pm::VKM_TEXT_CHARS);
    record.awPaperProperty[0] = 1;
    lstrcpynW(record.szMediaType, L"Plain paper", pm::VKM_TEXT_CHARS);
    lstrcpynW(record.szPaperSize, L"A4 210 x 297 mm", pm::VKM_TEXT_CHARS);
    record.adwSheets[0] = dwSheet;
    record.adwSheets[1] = dwSheets;
    record.adwProgress[0] = dwPercent;
    record.adwProgress[1] = 100;
    record.dwRemainTimeValid = 1;
    record.dwRemainTime = dwSeconds;
    return record;
}

// One picture of the demo. The script changes a fresh printer state and job record before the view
// sees them; pszName becomes part of the screenshot's file name, so it must be valid there. A null
// after means that nothing more is done to the view.
struct Step {
    const char* pszName;
    int nType;
    std::function<void(sim::PrinterState&, pm::PMJobRecord&, bool&)> script;  // bool: a job is on display
    std::function<void(pm::CDialogView&)> after;                               // extra view actions
};

// Hosts the view in the real dialog template and plays m_vecSteps one by one. The constructor
// fills the list, OnInitDialog prepares the view, and RunStep then does one step per message until
// the list is used up.
class CViewDemo : public pm::CModelessDialogBase {
public:
    CViewDemo(HINSTANCE hResource, HINSTANCE hBitmaps, std::wstring strOut, std::wstring strTag,
              std::wstring strProfile, bool bEightInks)
        : CModelessDialogBase(hResource, pm::IDD_STATUS_WINDOW), m_hBitmaps(hBitmaps), m_strOut(std::move(strOut)),
          m_strTag(std::move(strTag)), m_strProfile(std::move(strProfile)) {
        // The decoder reads the same profile that OnInitDialog gives the view. With eight inks
        // this is the changed copy, so both work from the same ink count.
        m_decoder.SetProfile(m_strProfile.c_str());
        // A stock brush belongs to the system, so it is never deleted here.
        m_hWhite = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        if (bEightInks) {
            BuildEightInkSteps();
        } else {
            BuildSteps();
        }
    }
    // Counts replies that do not decode and screenshots that are not saved; one step can add two.
    int Failures() const { return m_nFailures; }

protected:
    BOOL OnInitDialog() override {
        const pm::CBaseInfo& info = pm::GetModuleState().baseInfo;
        pm::PanelInitInfo init;
        init.strProfileName = m_strProfile;
        init.strModelId = info.ModelId();
        init.strPrinterName = info.PrinterName();
        init.strPortName = info.PortName();
        init.strDriverName = info.DriverName();
        init.strTargetKey = info.CurrentUserKey();
        init.hBitmapModule = m_hBitmaps;
        // Without a view no step is posted. The dialog ends with 2, which is not IDOK, so wmain
        // reports failure.
        if (!m_view.Initialize(m_hWnd, m_hResource, init)) {
            std::printf("the view did not initialise\n");
            EndDialog(2);
            return TRUE;
        }
        std::wstring strInstall;
        pm::LocateInstallPath(info.DriverName(), info.PrinterName(), strInstall);
        m_support = pm::FindSupportTarget(info.DriverName(), strInstall);
        std::printf("support target: %ls (kind %d)\n", m_support.strTarget.c_str(), m_support.nKind);
        m_view.SetSupportState(pm::IsHtmlAvailable(), !m_support.strTarget.empty());
        m_view.SetInkOrderAvailable(true);
        ::PostMessageW(m_hWnd, kRunStep, 0, 0);
        return TRUE;
    }

    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        switch (uMsg) {
            case kRunStep:
                RunStep();
                return TRUE;
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSTATIC:
                ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
                // For the colour messages a dialog procedure returns the brush handle itself as
                // its result, not TRUE; the background is then painted with it.
                return reinterpret_cast<INT_PTR>(m_hWhite);
            case WM_DRAWITEM:
                return m_view.DrawItem(static_cast<UINT>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            case WM_SIZE:
                m_view.OnSize(static_cast<UINT>(wParam));
                return TRUE;
            case WM_COMMAND:
                if (LOWORD(wParam) == pm::IDC_TIPS_BTN) m_view.SetDisplayTips(!m_view.IsDisplayTips());
                // Cancel is obeyed only while the view allows closing. It ends the dialog with
                // IDCANCEL, so a run cut short this way does not count as a success.
                if (LOWORD(wParam) == IDCANCEL && m_view.IsCloseAllowed()) EndDialog(IDCANCEL);
                return TRUE;
            default:
                return CModelessDialogBase::DialogProc(uMsg, wParam, lParam);
        }
    }

private:
    void BuildSteps();
    void BuildEightInkSteps();
    void RunStep();

    pm::CDialogView m_view;
    pm::CStatusInfo m_decoder;
    pm::SupportTarget m_support;
    HINSTANCE m_hBitmaps;
    std::wstring m_strOut;
    std::wstring m_strTag;
    std::wstring m_strProfile;
    HBRUSH m_hWhite;
    std::vector<Step> m_vecSteps;
    // Index of the next step to run; it moves on before the step is played.
    size_t m_nStep = 0;
    int m_nFailures = 0;
};

// The printer state and the job record start afresh in each step, but the view is one object for
// the whole run, so what a step does to the view lasts into the next ones.
void CViewDemo::BuildSteps() {
    auto Ready = [](sim::PrinterState&, pm::PMJobRecord&, bool&) {};
    m_vecSteps = {
        {"1-popup-ink-out", pm::HLX_DLGTYPE_POPUP,
         [](sim::PrinterState& s, pm::PMJobRecord& job, bool& bJob) {
             s.statusCode = sim::kStatusError;
             s.errorCode = 0x05;
             s.inks[2].remaining = 0;
             s.inks[3].remaining = 12;
             s.hasJob = true;
             s.jobId = 21;
             std::snprintf(s.jobName, sizeof(s.jobName), "%s", "Quarterly report 2026.pdf");
             // The record is used only because bJob is set below; without that flag RunStep leaves
             // the progress object empty. These figures mean sheet 3 of 12, 25 of 100 done and 300
             // seconds left.
             job = MakeJob(L"Quarterly report 2026.pdf", 3, 12, 25, 300);
             bJob = true;
         },
         nullptr},
        {"2-popup-paper-out", pm::HLX_DLGTYPE_POPUP,
         [](sim::PrinterState& s, pm::PMJobRecord&, bool&) {
             s.statusCode = sim::kStatusError;
             s.errorCode = 0x06;
         },
         nullptr},
        {"3-detail-ink-low", pm::HLX_DLGTYPE_DETAIL,
         [](sim::PrinterState& s, pm::PMJobRecord&, bool&) {
             s.warningCount = 1;
             s.warnings[0] = 0x13;
             s.inks[3].remaining = 4;
         },
         nullptr},
        {"4-detail-ready", pm::HLX_DLGTYPE_DETAIL, Ready, nullptr},
        {"5-progress-tips", pm::HLX_DLGTYPE_PROGRESS,
         [](sim::PrinterState& s, pm::PMJobRecord& job, bool& bJob) {
             s.statusCode = 0x03;
             s.hasJob = true;
             s.jobId = 21;
             s.warningCount = 1;
             s.warnings[0] = 0x13;
             s.inks[3].remaining = 4;
             job = MakeJob(L"Holiday photos, Lake Constance, summer 2026 (all 48 pictures).pdf", 2, 5, 40, 150);
             bJob = true;
         },
         nullptr},
        {"6-progress-paused-tips-hidden", pm::HLX_DLGTYPE_PROGRESS,
         [](sim::PrinterState& s, pm::PMJobRecord& job, bool& bJob) {
             s.statusCode = 0x03;
             s.hasJob = true;
             s.jobId = 21;
             job = MakeJob(L"Invoice 2026-118.pdf", 1, 2, 65, 40);
             // Must follow MakeJob, which returns a whole new record with a zero status and would
             // wipe out the pause.
             job.dwJobStatus = pm::VKM_JOBSTATUS_PAUSED;
             bJob = true;
         },
         [](pm::CDialogView& view) { view.SetDisplayTips(false); }},
        {"7-hidden-progress-shown-for-the-picture", pm::HLX_DLGTYPE_HIDEPROGRESS,
         [](sim::PrinterState& s, pm::PMJobRecord& job, bool& bJob) {
             s.statusCode = 0x03;
             job = MakeJob(L"Invoice 2026-118.pdf", 2, 2, 95, 8);
             bJob = true;
         },
         [](pm::CDialogView& view) {
             // The step before hid the tips on this same view, so they are switched on again here.
             view.SetDisplayTips(true);
             ::ShowWindow(view.Panel(pm::VIEW_STATUS).Dialog(), SW_SHOWNA);
         }},
    };
}

void CViewDemo::BuildEightInkSteps() {
    m_vecSteps = {
        {"8-detail-eight-inks", pm::HLX_DLGTYPE_DETAIL,
         [](sim::PrinterState& s, pm::PMJobRecord&, bool&) {
             // The codes come from the product's own default table; the buffer size is passed in
             // bytes, 16 for eight entries.
             uint16_t awCodes[8] = {};
             pm::GetDefaultInkCodes(awCodes, sizeof(awCodes));
             // Index 2 holds 4, the low cartridge, and index 4 holds 0, the empty one. The
             // warning's remark below counts slots from one, so its slot 3 is index 2.
             const uint8_t abLevels[8] = {85, 62, 4, 47, 0, 71, 33, 90};
             // Has to agree with the INKCOLORNUM that EightInkProfile writes, since the reply and
             // the profile are used together.
             s.inkCount = 8;
             for (int i = 0; i < 8; ++i) {
                 s.inks[i] = sim::InkSlot{static_cast<uint8_t>(awCodes[i]), static_cast<uint8_t>(i), abLevels[i], 0};
             }
             s.warningCount = 1;
             s.warnings[0] = 0x12;  // slot 3 low
         },
         nullptr},
    };
}

// A copy of the profile whose model section counts eight inks; empty when it cannot be made.
std::wstring EightInkProfile(const std::wstring& strProfile, const std::wstring& strModelId) {
    wchar_t szFolder[MAX_PATH] = {};
    if (::GetTempPathW(MAX_PATH, szFolder) == 0) return {};
    // GetTempPathW returns a path that ends in a backslash, so the name is appended directly.
    const std::wstring strCopy = std::wstring(szFolder) + L"VKS700-eight-inks.DAT";
    // FALSE lets the copy replace one left by an earlier run, so each run starts from the current
    // profile. The installed profile itself is not changed.
    if (!::CopyFileW(strProfile.c_str(), strCopy.c_str(), FALSE)) return {};
    if (!::WritePrivateProfileStringW(strModelId.c_str(), L"INKCOLORNUM", L"8", strCopy.c_str())) return {};
    return strCopy;
}

// Plays one step from script to screenshot: the scripted state becomes a raw reply, the decoder
// turns that into a status object, and the view shows it. The window thus displays what the
// decoding yields, not the scripted values directly.
void CViewDemo::RunStep() {
    if (m_nStep >= m_vecSteps.size()) {
        EndDialog(IDOK);
        return;
    }
    // The reference stays valid through the step because the list is not changed after the
    // constructor.
    const Step& step = m_vecSteps[m_nStep++];
    sim::PrinterState state = sim::ReadyState();
    pm::PMJobRecord job = {};
    bool bJob = false;
    step.script(state, job, bJob);
    std::vector<uint8_t> reply = sim::BuildStatusReply(state);
    std::unique_ptr<pm::CPrinterStatus> pStatus(
        m_decoder.CreateStatusObject(sim::kStatusChannelId, reply.data(), reply.size(), 0, 0, 0));
    pm::CProgressInfo progress;
    if (bJob) progress.SetProgressData(job);
    // A reply that does not decode is counted, but the step goes on with a null status and still
    // takes its picture.
    if (!pStatus) {
        std::printf("%s: the reply does not decode\n", step.pszName);
        ++m_nFailures;
    }
    // Status and progress are handed over on both sides of the type change: the view has them
    // while it switches and receives them again in its new type.
    m_view.SetViewStatus(pStatus.get(), &progress);
    m_view.ChangeDialogType(step.nType);
    m_view.SetViewStatus(pStatus.get(), &progress);
    if (!m_view.IsShownFlag()) m_view.ShowRequest(true);
    if (step.after) step.after(m_view);
    pm::CenterOnScreen(m_hWnd);  // the window grows and shrinks with its type
    m_view.ShowByType(0);
    // This type is shown by hand so that there is a window to photograph; SW_SHOWNA does so
    // without activating it.
    if (step.nType == pm::HLX_DLGTYPE_HIDEPROGRESS) ::ShowWindow(m_hWnd, SW_SHOWNA);
    Pump(1250);  // the blinking badge is on again after two half seconds
    // Measured only after the type change, the centring and the wait, so the rectangle fits the
    // window as it now stands.
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    wchar_t szName[128];
    // In this wide format %hs takes the narrow step name: tag "de" and the first step give
    // "de-1-popup-ink-out.bmp".
    swprintf(szName, 128, L"%ls-%hs.bmp", m_strTag.c_str(), step.pszName);
    const std::wstring strPath = m_strOut + L"\\" + szName;
    const bool bSaved = SaveScreen(rc, strPath);
    wchar_t szCaption[256] = {};
    ::GetWindowTextW(m_hWnd, szCaption, 256);
    std::printf("%-40s type %d, %ldx%ld, caption \"%ls\", buttons %d/%d%s\n", step.pszName, step.nType,
                rc.right - rc.left, rc.bottom - rc.top, szCaption, m_view.MainButtonType(), m_view.SubButtonType(),
                bSaved ? "" : " (screenshot failed)");
    if (!bSaved) ++m_nFailures;
    std::fflush(stdout);
    ::PostMessageW(m_hWnd, kRunStep, 0, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The third argument may only be the switch. Wrong usage returns 2, which keeps it apart from
    // a failed run, which returns 1.
    if (argc < 3 || (argc > 3 && std::wstring(argv[3]) != L"--eight-inks")) {
        std::fprintf(stderr, "usage: pmviewdemo OUTPUT_FOLDER TAG [--eight-inks]\n");
        return 2;
    }
    const bool bEightInks = argc > 3;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);

    // The support pages of the sample driver, as the driver's installer would register them.
    pm::RegKey support;
    if (support.Open(HKEY_LOCAL_MACHINE, std::wstring(L"software\\VOREK\\") + sample::kDriverName + L" TS_URL\\E", true)) {
        support.WriteString(L"TSupportURL", L"https://support.vorek.example/vk-s700");
    }

    // A browser that opens HTML pages, as a desktop has one (the prefix may have none).
    pm::RegKey html;
    // The second Open runs only if the key cannot be opened for reading, so an existing
    // registration of .htm is left as it is.
    if (!html.Open(HKEY_CLASSES_ROOT, L".htm", false, KEY_READ) && html.Open(HKEY_CLASSES_ROOT, L".htm", true)) {
        html.WriteString(L"", L"htmlfile");
    }

    // Checked before the module state is read below, and kept until wmain returns, so it outlives
    // the dialog.
    demo::CSampleIdentity identity(sample::kPrinterPort);
    if (!identity.IsReady()) {
        std::fprintf(stderr, "pmviewdemo: the sample printer's identity is incomplete (is the sample package installed?)\n");
        return 1;
    }
    const pm::CBaseInfo& info = pm::GetModuleState().baseInfo;
    // Declared before the dialog and therefore destroyed after it, so the picture library's handle
    // outlasts the view that uses it. A library that does not load is no error; the line printed
    // below says so.
    pm::CScopedModule bitmaps = pm::LoadResourceLibrary(info.BmpResName());
    HDC hScreen = ::GetDC(nullptr);
    std::printf("language %04x, resource library %ls, picture library %ls, %d DPI\n", ::GetUserDefaultLangID(),
                info.ResDllName().c_str(), bitmaps.IsValid() ? info.BmpResName().c_str() : L"(none: pictures from the resource library)",
                ::GetDeviceCaps(hScreen, LOGPIXELSY));
    ::ReleaseDC(nullptr, hScreen);
    std::wstring strProfile = info.ProfileName();
    if (bEightInks) {
        strProfile = EightInkProfile(info.ProfileName(), info.ModelId());
        if (strProfile.empty()) {
            std::fprintf(stderr, "pmviewdemo: cannot make the eight-ink profile\n");
            return 1;
        }
    }
    CViewDemo demo(pm::GetModuleState().ResourceModule(), bitmaps.Get(), argv[1], argv[2], strProfile, bEightInks);
    const INT_PTR nResult = demo.DoModal(nullptr);
    if (nResult != IDOK) std::printf("the window ended with %d\n", static_cast<int>(nResult));
    // Success needs both: the script ran to its end, which alone gives IDOK, and no step counted a
    // failure.
    return (nResult == IDOK && demo.Failures() == 0) ? 0 : 1;
}

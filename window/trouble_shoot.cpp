#include "window/trouble_shoot.h"

#include <process.h>

#include <mutex>
#include <vector>

#include "shared/fault_guard.h"
#include "shared/model_profile.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"
#include "shared/view_shell.h"
#include "window/support_view.h"

namespace pm {

namespace {

// The utility library's entry points (stdcall, wide texts; the results are not used).
using PFN_UtilityCall = int(WINAPI*)(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModelId);
using PFN_UtilityCallParam = int(WINAPI*)(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                                          LPCWSTR pszModelId, int nParam);

struct UtilityEntry {
    const char* pszEntry;
    const wchar_t* pszTrace;
};

const UtilityEntry* EntryOfKind(int nKind) {
    static const UtilityEntry entries[] = {
        {"UtInkReplacementW", L"TROUBLESHOOT_TYPE_UTILITY\n"},
        {"WndInkReplacementW", L"TROUBLESHOOT_TYPE_WINDOW\n"},
        {"UtSetupfromHlxW", L"TROUBLESHOOT_TYPE_SETUP\n"},
        {"WndMethodPaperJamW", L"TROUBLESHOOT_TYPE_PAPERJAM\n"},
        {"WndMaintenanceTankReplacementW", L"TROUBLESHOOT_TYPE_TANKWINDOW\n"},
    };
    if (nKind < TROUBLE_KIND_FIRST_UTILITY || nKind > TROUBLE_KIND_LAST_UTILITY) return nullptr;
    return &entries[nKind - TROUBLE_KIND_FIRST_UTILITY];
}

TroubleResult CallUtilityLibrary(const TroubleInfo& info, const TroublePrinter& printer,
                                 const std::wstring& strLibrary) {
    CTraceScope trace(L"CallUtilityLibrary");
    const UtilityEntry* pEntry = EntryOfKind(info.dwType);
    CScopedModule library = LoadOutsideLibrary(strLibrary);
    if (!library.IsValid()) {
        trace.Write(L"Error : LoadLibrary(%s) : %lu\n", strLibrary.c_str(), ::GetLastError());
        return TroubleResult::Failed;
    }
    trace.Write(pEntry->pszTrace);
    FARPROC pfn = ::GetProcAddress(library.Get(), pEntry->pszEntry);
    if (pfn == nullptr) {
        trace.Write(L"Error : GetProcAddress(%S)\n", pEntry->pszEntry);
        return TroubleResult::Failed;
    }
    if (info.dwType == TROUBLE_SETUP_UTILITY) trace.Write(L"GetProcAddress success\n");
    if (info.dwType == TROUBLE_MAINTENANCE_TANK) trace.Write(L"Success to GetProcAddress\n");
    const wchar_t* pszPrinter = printer.strPrinterName.c_str();
    const wchar_t* pszDriver = printer.strDriverName.c_str();
    const wchar_t* pszPort = printer.strPortName.c_str();
    const wchar_t* pszModel = printer.strModelId.c_str();
    bool bReturned = false;
    if (info.dwType == TROUBLE_INK_WINDOW) {
        auto pfnCall = reinterpret_cast<PFN_UtilityCallParam>(reinterpret_cast<void*>(pfn));
        const int nParam = info.nParam;
        bReturned = Guarded([&] { pfnCall(pszPrinter, pszDriver, pszPort, pszModel, nParam); });
    } else {
        auto pfnCall = reinterpret_cast<PFN_UtilityCall>(reinterpret_cast<void*>(pfn));
        if (info.dwType == TROUBLE_SETUP_UTILITY) {
            trace.Write(L"Enter : UtSetupfromHlx(%s, %s, %s, %s)\n", pszPrinter, pszDriver, pszPort, pszModel);
        }
        bReturned = Guarded([&] { pfnCall(pszPrinter, pszDriver, pszPort, pszModel); });
        if (info.dwType == TROUBLE_SETUP_UTILITY) trace.Write(L"Exit : UtSetupfromHlx()\n");
    }
    if (!bReturned) trace.Write(L"Exception Error : %S\n", pEntry->pszEntry);
    return TroubleResult::LibraryCalled;
}

TroubleResult OpenTroubleText(HWND hOwner, const TroubleInfo& info, const TroublePrinter& printer) {
    CTraceScope trace(L"OpenTroubleText");
    std::wstring strInstallFolder;
    LocateInstallPath(printer.strDriverName, printer.strPrinterName, strInstallFolder);
    const std::wstring strTarget = CheckSupportTarget(info.strText, strInstallFolder);
    if (strTarget.empty()) {
        trace.Write(L"trouble-shooting text refused\n");
        return TroubleResult::Refused;
    }
    const INT_PTR nResult = ViewShell().OpenTarget(hOwner, strTarget);
    if (nResult <= 32) trace.Write(L"ShellExecute failed : %d\n", static_cast<int>(nResult));
    return TroubleResult::Opened;
}

void SetButtonDefault(HWND hDlg, int idCtl, bool bDefault) {
    if (HWND hButton = ::GetDlgItem(hDlg, idCtl)) {
        ::SendMessageW(hButton, BM_SETSTYLE, bDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

void ShowControl(HWND hDlg, int idCtl, bool bShow, bool bEnable) {
    if (HWND hCtl = ::GetDlgItem(hDlg, idCtl)) {
        ::EnableWindow(hCtl, bEnable ? TRUE : FALSE);
        ::ShowWindow(hCtl, bShow ? SW_SHOW : SW_HIDE);
    }
}

}  // namespace

TroubleResult RunTroubleShooting(HWND hOwner, const TroubleInfo& info, const TroublePrinter& printer,
                                 const std::wstring& strUtilityPath, HINSTANCE hResource, HINSTANCE hBitmaps) {
    CTraceScope trace(L"RunTroubleShooting");
    trace.Write(L"dwType = %d\n", info.dwType);
    switch (info.dwType) {
    case TROUBLE_TEXT:
        return OpenTroubleText(hOwner, info, printer);
    case TROUBLE_GUIDE: {
        CGuideDlg guide(hResource, hBitmaps, info.hGuide);
        guide.DoModal();
        return TroubleResult::GuideShown;
    }
    default:
        break;
    }
    if (EntryOfKind(info.dwType) == nullptr) return TroubleResult::Nothing;
    if (!IsUtilityProgram(strUtilityPath)) return CallUtilityLibrary(info, printer, strUtilityPath);

    UtilityCommand command;
    command.strProgram = strUtilityPath;
    command.strPrinterName = printer.strPrinterName;
    command.strDriverName = printer.strDriverName;
    command.strPortName = printer.strPortName;
    command.strModelId = printer.strModelId;
    command.strSwitch = UtilitySwitchText(info.dwType);
    CProgramRunner runner(hResource, command);
    if (runner.Run(hOwner) == -1) {
        trace.Write(L"Error : no program runner\n");
        return TroubleResult::Failed;
    }
    return TroubleResult::ProgramRun;
}

// ---------------------------------------------------------------------------------------------
// CGuideDlg

CGuideDlg::CGuideDlg(HINSTANCE hResource, HINSTANCE hBitmaps, HRSRC hGuide)
    : CModalDialogBase(hResource, IDD_GUIDE), m_hBitmaps(hBitmaps != nullptr ? hBitmaps : hResource), m_hGuide(hGuide) {}

CGuideDlg::~CGuideDlg() { m_picture.Detach(); }

bool CGuideDlg::LoadGuide() {
    CTraceScope trace(L"CGuideDlg::LoadGuide");
    if (m_hGuide == nullptr || m_hResource == nullptr) {
        trace.Write(L"Error : no guide resource\n");
        return false;
    }
    const DWORD cbGuide = ::SizeofResource(m_hResource, m_hGuide);
    HGLOBAL hData = ::LoadResource(m_hResource, m_hGuide);
    const auto* pData = hData != nullptr ? static_cast<const uint8_t*>(::LockResource(hData)) : nullptr;
    if (pData == nullptr || !ParseGuideResource(pData, cbGuide, m_guide)) {
        trace.Write(L"Error : guide resource not readable (%lu bytes)\n", cbGuide);
        return false;
    }
    trace.Write(L"pages = %d\n", static_cast<int>(m_guide.vecPages.size()));
    return true;
}

BOOL CGuideDlg::OnInitDialog() {
    CTraceScope trace(L"CGuideDlg::OnInitDialog");
    if (!LoadGuide()) {
        EndDialog(IDOK);
        return FALSE;
    }
    std::wstring strTitle;
    if (!m_guide.strTitle.empty()) {
        const int nChars = ::MultiByteToWideChar(CP_ACP, 0, m_guide.strTitle.data(),
                                                 static_cast<int>(m_guide.strTitle.size()), nullptr, 0);
        if (nChars > 0) {
            strTitle.resize(static_cast<size_t>(nChars));
            ::MultiByteToWideChar(CP_ACP, 0, m_guide.strTitle.data(), static_cast<int>(m_guide.strTitle.size()),
                                  strTitle.data(), nChars);
        }
    }
    ::SetWindowTextW(m_hWnd, strTitle.c_str());
    if (m_picture.Attach(m_hWnd, IDC_GUIDE_PICTURE, m_hBitmaps)) {
        m_picture.SetSize(GUIDE_PICTURE_WIDTH, GUIDE_PICTURE_HEIGHT);
    }
    ShowPage(0);
    return FALSE;  // ShowPage has set the focus
}

void CGuideDlg::ShowPage(int nPage) {
    if (nPage < 0 || nPage >= static_cast<int>(m_guide.vecPages.size())) return;
    m_nPage = nPage;
    const GuidePage& page = m_guide.vecPages[static_cast<size_t>(nPage)];
    ::SetDlgItemTextW(m_hWnd, IDC_GUIDE_TEXT, LoadResourceText(m_hResource, page.wTextId).c_str());
    const std::vector<int> vecPictures = page.Pictures();
    m_picture.SetBitmaps(vecPictures);
    ShowControl(m_hWnd, IDC_GUIDE_PICTURE, !vecPictures.empty(), true);

    const GuideButtons buttons = GuideButtonsFor(page.wFlags);
    ShowControl(m_hWnd, IDC_GUIDE_CLOSE, buttons.bCloseShown, buttons.bCloseShown);
    ShowControl(m_hWnd, IDC_GUIDE_BACK, true, buttons.bBackEnabled);
    ShowControl(m_hWnd, IDC_GUIDE_NEXT, buttons.bNextShown, buttons.bNextEnabled);
    ShowControl(m_hWnd, IDC_GUIDE_OK, buttons.bOkShown, buttons.bOkShown);
    ::SendMessageW(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(buttons.nDefault), 0);
    for (int id : {IDC_GUIDE_BACK, IDC_GUIDE_NEXT, IDC_GUIDE_OK, IDC_GUIDE_CLOSE}) {
        SetButtonDefault(m_hWnd, id, id == buttons.nDefault);
    }
    if (HWND hFocus = buttons.nFocus != 0 ? ::GetDlgItem(m_hWnd, buttons.nFocus) : nullptr) {
        ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hFocus), TRUE);
    }
}

INT_PTR CGuideDlg::DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_GUIDE_BACK:
            ShowPage(m_nPage - 1);
            return TRUE;
        case IDC_GUIDE_NEXT:
            ShowPage(m_nPage + 1);
            return TRUE;
        case IDC_GUIDE_CLOSE:
            EndDialog(IDCANCEL);
            return TRUE;
        case IDC_GUIDE_OK: {
            // Enter sends IDOK when the default button is disabled: only a shown OK ends the guide.
            HWND hOk = ::GetDlgItem(m_hWnd, IDC_GUIDE_OK);
            if (hOk != nullptr && (::GetWindowLongPtrW(hOk, GWL_STYLE) & WS_VISIBLE) != 0 && ::IsWindowEnabled(hOk)) {
                EndDialog(IDOK);
            }
            return TRUE;
        }
        default:
            break;
        }
        break;
    case WM_CLOSE:
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        break;
    }
    return CModalDialogBase::DialogProc(uMsg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CProgramRunner

// What the runner and its worker share: the runner's window while it lives, and the process.
struct CProgramRunner::CLink {
    std::mutex lock;
    HWND hRunner = nullptr;
    DWORD dwProcessId = 0;
};

namespace {

struct RunnerStart {
    std::shared_ptr<CProgramRunner::CLink> pLink;
    std::wstring strProgram;
    std::wstring strCommandLine;
    HMODULE hModule = nullptr;
};

unsigned __stdcall RunnerMain(void* pParam) {
    auto* pStart = static_cast<RunnerStart*>(pParam);
    {
        CTraceScope trace(L"CProgramRunner::ThreadMain");
        std::vector<wchar_t> vecCommand(pStart->strCommandLine.begin(), pStart->strCommandLine.end());
        vecCommand.push_back(L'\0');
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        // The program is named as the application, so that no part of the command line is searched for.
        if (::CreateProcessW(pStart->strProgram.c_str(), vecCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process)) {
            CScopedKernelHandle hProcess(process.hProcess);
            CScopedKernelHandle hThread(process.hThread);
            {
                std::lock_guard<std::mutex> hold(pStart->pLink->lock);
                pStart->pLink->dwProcessId = process.dwProcessId;
            }
            trace.Write(L"WaitForSingleObject : process %lu\n", process.dwProcessId);
            ::WaitForSingleObject(hProcess.Get(), INFINITE);
            trace.Write(L"the program has ended\n");
        } else {
            trace.Write(L"Error : CreateProcess : %lu\n", ::GetLastError());
        }
        std::lock_guard<std::mutex> hold(pStart->pLink->lock);
        if (pStart->pLink->hRunner != nullptr) ::PostMessageW(pStart->pLink->hRunner, WM_CLOSE, 0, 0);
    }
    HMODULE hModule = pStart->hModule;
    delete pStart;
    if (hModule != nullptr) ::FreeLibraryAndExitThread(hModule, 0);
    return 0;
}

}  // namespace

CProgramRunner::CProgramRunner(HINSTANCE hResource, const UtilityCommand& command)
    : CModelessDialogBase(hResource, IDD_PROGRAM_RUNNER), m_command(command), m_pLink(std::make_shared<CLink>()) {}

CProgramRunner::~CProgramRunner() { Unlink(); }

DWORD CProgramRunner::ProcessId() const {
    std::lock_guard<std::mutex> hold(m_pLink->lock);
    return m_pLink->dwProcessId;
}

void CProgramRunner::Unlink() {
    std::lock_guard<std::mutex> hold(m_pLink->lock);
    m_pLink->hRunner = nullptr;
}

BOOL CProgramRunner::OnInitDialog() {
    CTraceScope trace(L"CProgramRunner::OnInitDialog");
    m_command.nWindow = static_cast<int>(reinterpret_cast<INT_PTR>(m_hWnd));
    std::wstring strCommandLine;
    const char* pszWhich = "";
    m_eFault = BuildUtilityCommandLine(m_command, strCommandLine, &pszWhich);
    if (m_eFault != CommandLineFault::None) {
        trace.Write(L"Error : the %S cannot be passed safely (%S) : not started\n", pszWhich,
                    CommandLineFaultName(m_eFault));
        EndDialog(IDOK);
        return FALSE;
    }
    trace.Write(L"CommandLine : %s\n", strCommandLine.c_str());

    // The worker keeps this module loaded until it has ended: the program may outlast the runner.
    HMODULE hModule = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunnerMain),
                              &hModule)) {
        hModule = nullptr;
    }
    if (hModule != nullptr && hModule == ::GetModuleHandleW(nullptr)) {
        ::FreeLibrary(hModule);  // the program itself is never unloaded
        hModule = nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(m_pLink->lock);
        m_pLink->hRunner = m_hWnd;
    }
    auto* pStart = new RunnerStart{m_pLink, m_command.strProgram, strCommandLine, hModule};
    const uintptr_t hThread = _beginthreadex(nullptr, 0, &RunnerMain, pStart, 0, nullptr);
    if (hThread == 0) {
        trace.Write(L"Error : no worker thread\n");
        if (hModule != nullptr) ::FreeLibrary(hModule);
        delete pStart;
        Unlink();
        EndDialog(IDOK);
        return FALSE;
    }
    ::CloseHandle(reinterpret_cast<HANDLE>(hThread));
    return FALSE;
}

INT_PTR CProgramRunner::DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_WINDOWPOSCHANGING: {
        auto* pPos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (pPos != nullptr && (pPos->flags & SWP_SHOWWINDOW) != 0) {
            pPos->flags = (pPos->flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
        }
        return FALSE;
    }
    case WM_CLOSE:
        Unlink();
        EndDialog(IDOK);
        return TRUE;
    case WM_DESTROY:
        Unlink();
        break;
    default:
        break;
    }
    return CModelessDialogBase::DialogProc(uMsg, wParam, lParam);
}

}  // namespace pm

#include "trayicon/tray_app.h"

#include <commctrl.h>

#include "shared/driver_helper.h"
#include "shared/param_file.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "shared/printer_map.h"
#include "trayicon/printer_identity.h"

namespace pm {
namespace {

constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

void LogIdentity(const CCommandRecord& record) {
    CLineLog::Write(L"m_szPrinterName", record.m_szPrinterName.c_str());
    CLineLog::Write(L"m_szDriverName", record.m_szDriverName.c_str());
    CLineLog::Write(L"m_szPortName", record.m_szPortName.c_str());
    CLineLog::Write(L"m_szModelID", record.m_szModelID.c_str());
    CLineLog::Write(L"m_IconFrom", record.m_IconFrom);
    CLineLog::Write(L"m_fRemove", record.m_fRemove);
    CLineLog::Write(L"m_fIconInstall", record.m_fIconInstall);
}

}  // namespace

CTrayIconApp::~CTrayIconApp() { ExitInstance(); }

BOOL CTrayIconApp::InitInstance(const std::wstring& strCommandText, HINSTANCE hInstance) {
    CLineLog::Write(L"CTrayIconApp::InitInstance");
    CLineLog::Write(L"CommandLine", strCommandText.c_str());
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    ParseCommandText(m_cmdInfo, strCommandText);
    CompleteDriverAndPort(m_cmdInfo);
    CompleteModelId(m_cmdInfo);

    const int nBind = BindDriverHelper(DRIVER_HELPER_BY_DRIVER, m_cmdInfo.m_szDriverName);
    CLineLog::Write(L"BindDriverHelper", nBind);
    if (nBind < 0) return FALSE;
    m_bBound = nBind > 0;

    if (!CompleteModelId(m_cmdInfo)) {
        CLineLog::Write(L"no model ID");
        return FALSE;
    }
    LogIdentity(m_cmdInfo);
    StartDelay();

    if (!m_cmdInfo.m_szPrinterName.empty() ? !CompleteDriverAndPort(m_cmdInfo) : m_cmdInfo.m_szPortName.empty()) {
        CLineLog::Write(L"the printer cannot be resolved");
        return FALSE;
    }

    m_pFrame = std::make_unique<CMainFrame>();
    if (!m_pFrame->CreateFrameWindow(hInstance)) return FALSE;
    if (!m_pFrame->SetIdentity(m_cmdInfo.m_szModelID, m_cmdInfo.m_szPrinterName, m_cmdInfo.m_szPortName,
                               m_cmdInfo.m_szDriverName)) {
        CLineLog::Write(L"an identity field is too long");
        return FALSE;
    }
    m_pFrame->SetFlags(m_cmdInfo.m_fRemove, m_cmdInfo.m_fIconInstall);

    const int nResult = m_pFrame->StartUp();
    CLineLog::Write(L"MainFrame.StartUp() : Result", nResult);
    if (nResult == STARTUP_UNREGISTER) {
        DeleteStartupReg(m_cmdInfo.m_szPrinterName, m_cmdInfo.m_szParamFile);
        DeleteParamFile(m_cmdInfo.m_szParamFile);
        m_pFrame->DisableIconReg();
        m_pFrame->DestroyWindow();
        return FALSE;
    }
    if (nResult == STARTUP_STOP) {
        m_pFrame->DestroyWindow();
        return FALSE;
    }
    ::ShowWindow(m_pFrame->Window(), SW_HIDE);
    ::UpdateWindow(m_pFrame->Window());
    return TRUE;
}

void CTrayIconApp::StartDelay() const {
    if (m_cmdInfo.m_IconFrom == ICONFROM_HKLM) {
        ::Sleep(2000);
        return;
    }
    ::Sleep(100);
    if (!m_cmdInfo.m_fRemove && ::FindWindowW(kTrayWindowClass, kTrayWindowTitle) != nullptr) ::Sleep(1500);
}

int CTrayIconApp::Run() {
    MSG msg = {};
    for (;;) {
        const BOOL bResult = ::GetMessageW(&msg, nullptr, 0, 0);
        if (bResult == 0 || bResult == -1) break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void CTrayIconApp::ExitInstance() {
    m_pFrame.reset();
    if (m_bBound) UnbindDriverHelper();
    m_bBound = false;
}

void CTrayIconApp::DeleteStartupReg(const std::wstring& strPrinterName, const std::wstring& strParamFile) {
    CLineLog::Write(L"CTrayIconApp::DeleteStartupReg");
    RegKey run;
    if (!run.Open(HKEY_CURRENT_USER, kRunKey, false, KEY_ALL_ACCESS)) return;
    if (!strPrinterName.empty()) {
        run.DeleteValue(strPrinterName.c_str());
        return;
    }
    if (strParamFile.empty()) return;
    for (DWORD dwIndex = 0;; ++dwIndex) {
        const std::wstring strName = run.EnumValue(dwIndex);
        if (strName.empty()) return;
        const std::wstring strData = run.ReadString(strName.c_str(), L"", 512);
        if (strData.empty()) return;
        if (strData.find(strParamFile) != std::wstring::npos) {
            run.DeleteValue(strName.c_str());
            return;
        }
    }
}

void CTrayIconApp::DelOldIconRegFile(HKEY hRoot, const std::wstring& strKeyPath, const std::wstring& strEntry) {
    CLineLog::Write(L"CTrayIconApp::DelOldIconRegFile");
    RegKey key;
    if (!key.Open(hRoot, strKeyPath, true, KEY_ALL_ACCESS)) return;
    const std::wstring strData = key.ReadString(strEntry.c_str(), L"", 260);
    const size_t nSwitch = strData.find(L"/F");
    if (nSwitch == std::wstring::npos) return;
    const size_t nOpen = strData.find(L'"', nSwitch);
    if (nOpen == std::wstring::npos) return;
    const size_t nClose = strData.find(L'"', nOpen + 1);
    if (nClose == std::wstring::npos) return;
    const std::wstring strFile = strData.substr(nOpen + 1, nClose - nOpen - 1);
    // Only a parameter file in the temporary folder is deleted, whatever the entry names.
    if (FileExists(strFile)) CLineLog::Write(L"delete parameter file", DeleteParamFile(strFile) ? 1 : 0);
}

}  // namespace pm

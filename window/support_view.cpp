#include "window/support_view.h"

#include "core/decoding/printer_status.h"
#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "window/status_window_ids.h"
#include "shared/view_shell.h"
#include "window/view_text.h"

namespace pm {

namespace {

// The first acceptable value: subkey "E" first, then every subkey in order.
std::wstring FindTargetValue(const std::wstring& strBaseKey, const wchar_t* pszValue,
                             const std::wstring& strInstallFolder, bool& bKeyOpened) {
    CTraceScope trace(L"FindSupportTarget");
    RegKey base;
    bKeyOpened = base.Open(HKEY_LOCAL_MACHINE, strBaseKey, false, KEY_READ);
    if (!bKeyOpened) return {};
    auto ValueOf = [&](const std::wstring& strSubkey) -> std::wstring {
        RegKey sub;
        if (!sub.Open(HKEY_LOCAL_MACHINE, strBaseKey + L"\\" + strSubkey, false, KEY_READ)) return {};
        const std::wstring strValue = sub.ReadString(pszValue);
        if (strValue.empty()) return {};
        std::wstring strChecked = CheckSupportTarget(strValue, strInstallFolder);
        if (strChecked.empty()) trace.Write(L"support target refused : %s\\%s\n", strSubkey.c_str(), pszValue);
        return strChecked;
    };
    std::wstring strTarget = ValueOf(L"E");
    for (DWORD i = 0; strTarget.empty(); ++i) {
        const std::wstring strSubkey = base.EnumSubkey(i);
        if (strSubkey.empty()) break;
        strTarget = ValueOf(strSubkey);
    }
    return strTarget;
}

}  // namespace

std::wstring CheckSupportTarget(const std::wstring& strTarget, const std::wstring& strInstallFolder) {
    if (IsWebAddress(strTarget)) return strTarget;
    std::wstring strDocument;
    if (!strInstallFolder.empty() && IsPackageDocument(strTarget, strInstallFolder, strDocument)) return strDocument;
    return {};
}

SupportTarget FindSupportTarget(const std::wstring& strDriverName, const std::wstring& strInstallFolder) {
    SupportTarget target;
    if (strDriverName.empty()) return target;
    bool bOpened = false;
    target.strTarget = FindTargetValue(L"software\\VOREK\\" + strDriverName + L" PSolver", L"KeyFile",
                                       strInstallFolder, bOpened);
    if (!target.strTarget.empty()) {
        target.nKind = SUPPORT_KIND_PROBLEM_SOLVER;
        return target;
    }
    target.strTarget = FindTargetValue(L"software\\VOREK\\" + strDriverName + L" TS_URL", L"TSupportURL",
                                       strInstallFolder, bOpened);
    if (!target.strTarget.empty()) target.nKind = SUPPORT_KIND_ADDRESS;
    return target;
}

bool IsHtmlAvailable() {
    RegKey key;
    return key.Open(HKEY_CLASSES_ROOT, L".HTM", false, KEY_READ);
}

CSupportView::CSupportView() : CViewPanel(IDC_MARK_SUPPORT_TOP, IDC_MARK_INK_TOP, {IDC_SUPPORT_BTN}) {}

bool CSupportView::Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) {
    CTraceScope trace(L"CSupportView::Initialize");
    if (!CViewPanel::Initialize(hDlg, hResource, info)) return false;
    m_strProfileName = info.strProfileName;
    m_strModelId = info.strModelId;
    LocateInstallPath(info.strDriverName, info.strPrinterName, m_strInstallFolder);
    ApplyControls();
    return true;
}

bool CSupportView::Enable(bool bEnable) {
    const bool bPrevious = CViewPanel::Enable(bEnable);
    ApplyControls();
    return bPrevious;
}

bool CSupportView::Show(bool bShow) {
    CTraceScope trace(L"CSupportView::ShowWindow");
    const bool bPrevious = CViewPanel::Show(bShow);
    ApplyControls();
    return bPrevious;
}

void CSupportView::GetSize(int& nWidth, int& nHeight) const {
    CViewPanel::GetSize(nWidth, nHeight);
    if (!m_bTarget) nHeight = 0;
}

void CSupportView::SetSupportState(bool bHtmlAvailable, bool bTargetPresent) {
    m_bHtml = bHtmlAvailable;
    m_bTarget = bTargetPresent;
    ApplyControls();
}

void CSupportView::ApplyControls() const {
    ShowControl(IDC_SUPPORT_BTN, m_bShown && m_bTarget);
    EnableControl(IDC_SUPPORT_BTN, m_bEnabled && m_bHtml);
}

void CSupportView::OnSupportButton(HWND hOwner, const SupportTarget& target) const {
    CTraceScope trace(L"CSupportView::OnSupportButton");
    const std::wstring strTarget = CheckSupportTarget(target.strTarget, m_strInstallFolder);
    if (strTarget.empty()) {
        trace.Write(L"no support target to open\n");
        return;
    }
    CViewShell& shell = ViewShell();
    const CModelProfile profile(m_strProfileName);
    if (target.nKind == SUPPORT_KIND_ADDRESS && profile.ReadInt(m_strModelId, L"SupportDialog", 0) == 1) {
        const int nAnswer = shell.MessageBox(hOwner, LoadResourceText(m_hResource, IDS_SUPPORT_QUESTION),
                                             LoadResourceText(m_hResource, IDS_SUPPORT_QUESTION_CAPTION),
                                             MB_ICONQUESTION | MB_YESNO);
        if (nAnswer != IDYES) return;
    }
    const INT_PTR nResult = shell.OpenTarget(hOwner, strTarget);
    if (nResult <= 32) {
        trace.Write(L"ShellExecute failed : %d\n", static_cast<int>(nResult));
        const std::wstring strText = LoadResourceText(m_hResource, IDS_SUPPORT_FAILED) +
                                     (target.nKind == SUPPORT_KIND_PROBLEM_SOLVER ? L" 3" : L" 4");
        shell.MessageBox(hOwner, strText, LoadResourceText(m_hResource, IDS_SUPPORT_FAILED_CAPTION), MB_OK);
    }
}

}  // namespace pm

// The extended items of the tray menu: built from the driver's "Menu" declarations, owner-drawn
// with their pictures (and the shield for the driver update), and run when chosen.
#include <windows.h>
#include <shellapi.h>

#include "shared/driver_helper.h"
#include "shared/install_info.h"
#include "shared/param_file.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "trayicon/main_frame.h"
#include "trayicon/printer_identity.h"

namespace pm {
namespace {

constexpr size_t kMaxItemTextChars = 259;
constexpr int kPictureMargin = 4;   // between the item's edge and its picture
constexpr int kTextGap = 10;        // between the picture's end (or the offset) and the text
constexpr int kNoPictureOffset = 20;

// The shell's small shield icon, looked up at run time (older systems lack the query).
HICON LoadSmallShield() {
    using PFN_STOCK_ICON = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);
    HMODULE hShell = ::GetModuleHandleW(L"shell32.dll");
    if (hShell == nullptr) return nullptr;
    FARPROC pfn = ::GetProcAddress(hShell, "SHGetStockIconInfo");
    if (pfn == nullptr) return nullptr;
    SHSTOCKICONINFO info = {};
    info.cbSize = sizeof(info);
    if (FAILED(reinterpret_cast<PFN_STOCK_ICON>(reinterpret_cast<void (*)()>(pfn))(SIID_SHIELD, SHGSI_ICON | SHGSI_SMALLICON, &info))) {
        return nullptr;
    }
    return info.hIcon;
}

// The font the menu bar and menus use.
HFONT CreateMenuFont() {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
    return ::CreateFontIndirectW(&metrics.lfMenuFont);
}

// A picture drawn with its background (the colour of its top-left pixel) left out, so that it
// sits on the highlight as well as on the menu colour.
void DrawPicture(HDC hdc, HBITMAP hBitmap, int x, int y, int cx, int cy) {
    HDC hMem = ::CreateCompatibleDC(hdc);
    if (hMem == nullptr) return;
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    const COLORREF crKey = ::GetPixel(hMem, 0, 0);
    if (crKey == CLR_INVALID || !::TransparentBlt(hdc, x, y, cx, cy, hMem, 0, 0, cx, cy, crKey)) {
        ::BitBlt(hdc, x, y, cx, cy, hMem, 0, 0, SRCCOPY);
    }
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
}

}  // namespace

std::wstring CMainFrame::ExMenuKey() const { return HlxDriverKey(m_strDriverName) + L"\\Menu"; }

std::wstring CMainFrame::ExMenuCommand(int nId) const {
    const std::wstring strName = std::to_wstring(nId);
    return m_strPrinterName.empty() ? GetDriverInstallInfoString(m_strDriverName, ExMenuKey(), strName)
                                    : GetInstallInfoString(m_strPrinterName, ExMenuKey(), strName);
}

CMainFrame::SExMenuItem* CMainFrame::FindExItem(UINT nId) {
    if (nId < static_cast<UINT>(kFirstExMenuId) || nId > static_cast<UINT>(kLastExMenuId)) return nullptr;
    SExMenuItem& item = m_aExItems[nId - kFirstExMenuId];
    return item.strText.empty() ? nullptr : &item;
}

BOOL CMainFrame::GetDepExeName(std::wstring& strName) const {
    const std::wstring strValue = GetInstallInfoString(m_strPrinterName, HlxDriverKey(m_strDriverName), L"DepExe");
    strName = UpperAscii(FileNameOf(strValue));
    return strValue.empty() ? FALSE : TRUE;
}

BOOL CMainFrame::IsInkOrderMenu(int nId, const std::wstring& strProgramName) const {
    std::wstring strValue;
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, ExMenuKey())) {
        strValue = key.ReadString(std::to_wstring(nId).c_str(), L"", 260);
    } else {
        strValue = ExMenuCommand(nId);
    }
    const std::wstring strUpper = UpperAscii(strValue);
    return !strProgramName.empty() && strUpper.find(strProgramName) != std::wstring::npos &&
           strUpper.find(L"MENU") != std::wstring::npos;
}

BOOL CMainFrame::IsEnableInkOrder() const {
    CDriverDataKey key;
    return key.Open(OrderingKeyPath(m_strDriverName)) ? TRUE : FALSE;
}

BOOL CMainFrame::GetDriverUpdateExeName(std::wstring& strName, std::wstring& strFolder) const {
    const std::wstring strValue =
        GetInstallInfoString(m_strPrinterName, HlxDriverKey(m_strDriverName), L"DriverUpdateName");
    strName = UpperAscii(FileNameOf(strValue));
    strFolder = FolderPartOf(strValue);
    return strValue.empty() ? FALSE : TRUE;
}

BOOL CMainFrame::IsDriverUpdateMenu(int nId, const std::wstring& strProgramName) const {
    if (strProgramName.empty()) return FALSE;
    return UpperAscii(ExMenuCommand(nId)).find(strProgramName) != std::wstring::npos ? TRUE : FALSE;
}

BOOL CMainFrame::AddExMenu(HMENU hPopup) {
    CLineLog::Write(L"CMainFrame::AddExMenu");
    ::AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);

    int nInkOrderId = 0;
    std::wstring strDepExe;
    if (GetDepExeName(strDepExe)) {
        for (int nId = kFirstExMenuId; nId <= kLastExMenuId; ++nId) {
            if (IsInkOrderMenu(nId, strDepExe)) {
                nInkOrderId = nId;
                break;
            }
        }
    }
    const bool bInkOrderShown = nInkOrderId != 0 && IsEnableInkOrder();
    CLineLog::Write(L"ink order item", nInkOrderId);
    CLineLog::Write(L"ink order shown", bInkOrderShown ? 1 : 0);

    std::wstring strUpdateName, strUpdateFolder;
    const bool bUpdate = GetDriverUpdateExeName(strUpdateName, strUpdateFolder) != FALSE;

    const std::wstring strSeparators = m_strPrinterName.empty()
                                           ? GetDriverInstallInfoString(m_strDriverName, ExMenuKey(), L"Separators")
                                           : GetInstallInfoString(m_strPrinterName, ExMenuKey(), L"Separators");
    const std::vector<int> vecSeparators = ParseSeparatorPositions(strSeparators);
    size_t nNextSeparator = 0;
    int nCount = 0;

    HMODULE hPictures = m_bOwnBitmapDll ? m_hBmpDll.Get() : m_hResDll.Get();
    for (int nId = kFirstExMenuId; nId <= kLastExMenuId; ++nId) {
        const std::wstring strCommand = ExMenuCommand(nId);
        if (strCommand.empty()) continue;
        const wchar_t* pszResource = nullptr;
        const int nLength = ::LoadStringW(m_hResDll.Get(), static_cast<UINT>(nId), reinterpret_cast<LPWSTR>(&pszResource), 0);
        if (nLength <= 0 || pszResource == nullptr) continue;
        if (static_cast<size_t>(nLength) > kMaxItemTextChars) {
            CLineLog::Write(L"Error : the item text does not fit", nId);
            return FALSE;
        }
        if (nId == nInkOrderId && !bInkOrderShown) continue;

        ++nCount;
        if (nNextSeparator < vecSeparators.size() && vecSeparators[nNextSeparator] == nCount) {
            ::AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);
            ++nNextSeparator;
        }
        SExMenuItem& item = m_aExItems[static_cast<size_t>(nId - kFirstExMenuId)];
        item.strText.assign(pszResource, static_cast<size_t>(nLength));
        if (item.hBitmap != nullptr) ::DeleteObject(item.hBitmap);
        item.hBitmap = static_cast<HBITMAP>(
            ::LoadImageW(hPictures, MAKEINTRESOURCEW(nId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        item.bShield = bUpdate && IsDriverUpdateMenu(nId, strUpdateName);
        ::AppendMenuW(hPopup, MF_OWNERDRAW, static_cast<UINT_PTR>(nId), reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(nId)));
        CLineLog::Write(item.strText.c_str(), nId);
    }
    return TRUE;
}

void CMainFrame::OnMeasureItem(MEASUREITEMSTRUCT* pMeasure) {
    if (pMeasure == nullptr || pMeasure->CtlType != ODT_MENU) return;
    const SExMenuItem* pItem = FindExItem(pMeasure->itemID);
    if (pItem == nullptr) return;
    int nOffset = kNoPictureOffset;
    int nPictureHeight = 0;
    BITMAP bitmap = {};
    if (pItem->hBitmap != nullptr && ::GetObjectW(pItem->hBitmap, sizeof(bitmap), &bitmap) != 0) {
        nOffset = bitmap.bmWidth + kPictureMargin;
        nPictureHeight = bitmap.bmHeight;
    }
    SIZE size = {};
    HDC hdc = ::GetDC(nullptr);
    HFONT hFont = CreateMenuFont();
    HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hdc, hFont) : nullptr;
    ::GetTextExtentPoint32W(hdc, pItem->strText.c_str(), static_cast<int>(pItem->strText.size()), &size);
    if (hOld != nullptr) ::SelectObject(hdc, hOld);
    if (hFont != nullptr) ::DeleteObject(hFont);
    ::ReleaseDC(nullptr, hdc);
    // Room for the picture, the gap, the text and a margin on its far side as wide as the check
    // mark's column (the system adds the check mark's width on its own).
    pMeasure->itemWidth = static_cast<UINT>(nOffset + kTextGap + size.cx);
    const int nMenuHeight = ::GetSystemMetrics(SM_CYMENU);
    pMeasure->itemHeight = static_cast<UINT>(nMenuHeight > nPictureHeight + 4 ? nMenuHeight : nPictureHeight + 4);
}

void CMainFrame::OnDrawItem(const DRAWITEMSTRUCT* pDraw) {
    if (pDraw == nullptr || pDraw->CtlType != ODT_MENU) return;
    const SExMenuItem* pItem = FindExItem(pDraw->itemID);
    if (pItem == nullptr) return;
    HDC hdc = pDraw->hDC;
    const RECT& rc = pDraw->rcItem;
    const bool bSelected = (pDraw->itemState & ODS_SELECTED) != 0;
    const COLORREF crBack = ::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_MENU);
    ::FillRect(hdc, &rc, ::GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_MENU));

    int nOffset = kNoPictureOffset;
    BITMAP bitmap = {};
    if (pItem->hBitmap != nullptr && ::GetObjectW(pItem->hBitmap, sizeof(bitmap), &bitmap) != 0) {
        const int x = m_nRtl ? rc.right - kPictureMargin - bitmap.bmWidth : rc.left + kPictureMargin;
        const int y = rc.top + ((rc.bottom - rc.top) - bitmap.bmHeight) / 2;
        DrawPicture(hdc, pItem->hBitmap, x, y, bitmap.bmWidth, bitmap.bmHeight);
        nOffset = bitmap.bmWidth + kPictureMargin;
        if (pItem->bShield) {
            if (HICON hShield = LoadSmallShield()) {
                ::DrawIconEx(hdc, x + 5, y + 5, hShield, bitmap.bmWidth - 4, bitmap.bmHeight - 4, 0, nullptr, DI_NORMAL);
                ::DestroyIcon(hShield);
            }
        }
    }

    const COLORREF crOldText = ::SetTextColor(hdc, ::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const COLORREF crOldBack = ::SetBkColor(hdc, crBack);
    RECT rcText = rc;
    UINT uFormat = DT_SINGLELINE | DT_VCENTER | DT_HIDEPREFIX;
    if (m_nRtl) {
        if (::SetTextAlign(hdc, TA_RIGHT | TA_RTLREADING) == GDI_ERROR) CLineLog::Write(L"GDI Error");
        rcText.right -= nOffset + kTextGap;
        uFormat |= DT_RIGHT | DT_RTLREADING;
    } else {
        rcText.left += nOffset + kTextGap;
        uFormat |= DT_LEFT;
    }
    ::DrawTextW(hdc, pItem->strText.c_str(), static_cast<int>(pItem->strText.size()), &rcText, uFormat);
    ::SetTextColor(hdc, crOldText);
    ::SetBkColor(hdc, crOldBack);
}

void CMainFrame::OnUniAux(UINT nId) {
    CLineLog::Write(L"CMainFrame::OnUniAux", static_cast<int>(nId));
    const std::wstring strCommand = ExMenuCommand(static_cast<int>(nId));
    if (strCommand.empty()) return;
    CLineLog::Write(L"Command", strCommand.c_str());

    if (nId >= static_cast<UINT>(kShellExMenuId)) {
        const ProgramAndParameters item = SplitShellItem(strCommand);
        ::ShellExecuteW(nullptr, L"open", item.strProgram.c_str(),
                        item.strParameters.empty() ? nullptr : item.strParameters.c_str(), nullptr, SW_SHOWNORMAL);
        return;
    }
    if (CUtyCall::IsUtyCallMenu(m_strDriverName, m_strPrinterName, m_strModelId, strCommand)) {
        m_utyCall.StartUtyCall(m_strPrinterName, strCommand);
        return;
    }
    std::wstring strUpdateName, strUpdateFolder;
    if (GetDriverUpdateExeName(strUpdateName, strUpdateFolder) &&
        UpperAscii(strCommand).find(strUpdateName) != std::wstring::npos) {
        CLineLog::Write(L"DriverUpdate(Unicode)");
        const ProgramAndParameters item = SplitDriverUpdateItem(strCommand, strUpdateFolder);
        ::ShellExecuteW(nullptr, L"open", item.strProgram.c_str(),
                        item.strParameters.empty() ? nullptr : item.strParameters.c_str(), nullptr, SW_SHOWNORMAL);
        return;
    }

    // Any other program: the printer's identity goes to it in a parameter file.
    std::wstring strDriver;
    GetSpoolerDriverAndPort(m_strPrinterName, strDriver, m_strPortName);
    const ProgramAndArguments item = SplitAtFirstBlank(strCommand);
    if (!item.bHasBlank) {
        StartExe(strCommand);
        return;
    }
    std::wstring strText, strFile;
    if (!FormatMenuProgramSwitches(item.strArguments, m_strPrinterName, m_strModelId, m_strDriverName, m_strPortName,
                                   strText) ||
        !WriteParamFileText(strText, true, strFile)) {
        CLineLog::Write(L"Error : no parameter file, nothing started");
        return;
    }
    // The program is quoted, so that a path with blanks stays one.
    if (!StartExe(L"\"" + item.strProgram + L"\" /FU \"" + strFile + L"\"")) DeleteParamFile(strFile);
}

}  // namespace pm

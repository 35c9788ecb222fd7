// pmbuydemo: ink ordering and the ink monitor of the sample printer, as the status window uses
// them: the buy page's question box (saved as a screenshot and answered OK, the address going to
// the prefix's web address handler), an order check that starts the ink order program, and an
// ink monitor pass that starts the ink monitor program; prints what the stand-ins recorded.
//   pmbuydemo SHOT.bmp
// Run in a prefix where the sample package is installed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "consumables/ink_monitor.h"
#include "consumables/ink_order.h"
#include "outside/demo/demo_identity.h"
#include "outside/demo/screen_shot.h"
#include "outside/standin_log.h"

namespace {

constexpr DWORD kWaitMs = 20000;

std::string Narrow(const std::wstring& strText) {
    std::string strOut;
    pm::WideToAnsi(strText, strOut);
    return strOut;
}

// The record lines of a stand-in that contain strText, once there are nLines (at most kWaitMs).
std::wstring WaitForRecord(const wchar_t* pszFile, const std::wstring& strText, int nLines = 1) {
    for (DWORD dwWaited = 0; dwWaited < kWaitMs; dwWaited += 100) {
        HANDLE hFile = ::CreateFileW(standin::LogPath(pszFile).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
        if (hFile != INVALID_HANDLE_VALUE) {
            std::string strBytes(::GetFileSize(hFile, nullptr), '\0');
            DWORD dwRead = 0;
            ::ReadFile(hFile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwRead, nullptr);
            ::CloseHandle(hFile);
            std::wstring strAll(strBytes.size(), L'\0');
            strAll.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, strBytes.data(), static_cast<int>(dwRead),
                                                                    strAll.data(), static_cast<int>(strAll.size()))));
            std::wstring strFound;
            int nFound = 0;
            size_t nStart = 0;
            for (size_t nEnd; (nEnd = strAll.find(L"\r\n", nStart)) != std::wstring::npos; nStart = nEnd + 2) {
                const std::wstring strLine = strAll.substr(nStart, nEnd - nStart);
                if (strLine.find(strText) == std::wstring::npos) continue;
                strFound += L"    " + strLine + L"\n";
                ++nFound;
            }
            if (nFound >= nLines) return strFound;
        }
        ::Sleep(100);
    }
    return L"    (nothing recorded)\n";
}

// Photographs the question box once it is drawn and answers it with OK.
void AnswerQuestion(const std::wstring& strCaption, const std::wstring& strShot, bool& bSaved) {
    for (DWORD dwWaited = 0; dwWaited < kWaitMs; dwWaited += 50) {
        HWND hBox = ::FindWindowW(L"#32770", strCaption.c_str());
        if (hBox != nullptr && ::IsWindowVisible(hBox)) {
            ::Sleep(500);
            RECT rc = {};
            bSaved = ::GetWindowRect(hBox, &rc) && demo::SaveScreenBitmap(rc, strShot);
            ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
            return;
        }
        ::Sleep(50);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pmbuydemo SHOT.bmp\n");
        return 2;
    }
    demo::CSampleIdentity identity(L"LPT1:");
    if (!identity.IsReady()) {
        std::fprintf(stderr, "pmbuydemo: the sample printer is not installed\n");
        return 1;
    }
    const pm::InkOrderPrinter printer = pm::CurrentInkOrderPrinter();
    for (const wchar_t* pszFile : {L"web.log", L"inkorder.log", L"inkmonitor.log"}) {
        ::DeleteFileW(standin::LogPath(pszFile).c_str());
    }

    std::printf("buy page: the question box, answered OK\n");
    bool bSaved = false;
    std::thread answer(AnswerQuestion, pm::LoadResourceText(printer.hResource, pm::IDS_BUYINK_CAPTION),
                       std::wstring(argv[1]), std::ref(bSaved));
    const bool bOpened = pm::OpenBuyNowURL(nullptr, L"");
    answer.join();
    std::printf("  screenshot %s, page %s\n%s", bSaved ? "saved" : "NOT saved", bOpened ? "opened" : "NOT opened",
                Narrow(WaitForRecord(L"web.log", L"open ")).c_str());

    std::printf("order check: four inks, the second at 15 %%, the order levels at 20 %%\n");
    pm::CInkOrder order(printer);
    order.InitLevels(printer.strCurrentUserKey);
    order.SetDisableState(printer.strCurrentUserKey, 0);
    pm::RawStatusRecord record;
    pm::SetStatusDefaults(record);
    record.bStatusCode = 0;
    record.bInkCount = 4;
    const uint8_t abRemain[] = {50, 15, 60, 70};
    const uint16_t awCodes[] = {0x0B, 0x03, 0x04, 0x05};
    for (int i = 0; i < 4; ++i) {
        record.abInkRemain[i] = abRemain[i];
        record.awInkCode[i] = awCodes[i];
    }
    const pm::InkOrderResult result = pm::PopupInkOrder(record, printer.strCurrentUserKey, printer);
    std::printf("  %s at level %lu\n%s", result.eCheck == pm::InkOrderCheck::Requested ? "requested" : "no request",
                result.dwLevel, Narrow(WaitForRecord(L"inkorder.log", L" order ")).c_str());

    std::printf("ink monitor: yellow out (ink-out error), magenta low (warning 0x12)\n");
    record.bErrorCode = 0x05;
    record.abInkRemain[0] = 0;
    const uint16_t awMonitorCodes[] = {0x05, 0x01, 0x04, 0x03};  // yellow, black, magenta, cyan
    for (int i = 0; i < 4; ++i) record.awInkCode[i] = awMonitorCodes[i];
    record.bWarningCount = 1;
    record.abWarning[0] = 0x12;
    const pm::InkMonitorPrinter monitorPrinter = {printer.strPrinterName, printer.strDriverName, printer.strPortName,
                                                  printer.strModelId};
    const int nAsked = pm::PopupInkMonitor(&record, monitorPrinter, printer.strCurrentUserKey, 4);
    std::printf("  %d pop-ups asked for\n%s", nAsked, Narrow(WaitForRecord(L"inkmonitor.log", L" popup ", nAsked)).c_str());
    return bSaved && bOpened ? 0 : 1;
}

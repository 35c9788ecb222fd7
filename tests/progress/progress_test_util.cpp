#include "tests/progress/progress_test_util.h"

#include <winspool.h>

#include <algorithm>

#include "window/window_messages.h"

namespace pmtest {

namespace {
constexpr UINT_PTR kAnswerTimer = 1;
// A wait reason therefore stands for about 100 ms before it is cleared.
constexpr UINT kAnswerPeriodMs = 100;
}  // namespace

pm::ProgressMeterTimings FastTimings() {
    pm::ProgressMeterTimings timings;
    timings.dwRoundMs = 50;
    timings.dwStatusMs = 10;
    // Long enough that a thread on a busy machine ends within them: a Destroy that does not end
    // the thread, or a notice the window never gets, shows as a thread still running.
    timings.dwDestroyWaitMs = 5000;
    timings.dwNoticeTimeoutMs = 20000;
    return timings;
}

// Builds the name as seen through the server: "Printer" on computer PC1 becomes "\\PC1\Printer".
std::wstring ServerPrinterName(const std::wstring& strPrinterName) {
    wchar_t szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD dwSize = MAX_COMPUTERNAME_LENGTH + 1;
    ::GetComputerNameW(szComputer, &dwSize);
    return L"\\\\" + std::wstring(szComputer) + L"\\" + strPrinterName;
}

// ---- CSpoolJob ----

CSpoolJob::CSpoolJob(const std::wstring& strPrinterName, const std::wstring& strDocument) {
    // A copy, because OpenPrinterW takes a pointer to non-const text.
    std::wstring strName = strPrinterName;
    if (!::OpenPrinterW(strName.data(), &m_hPrinter, nullptr)) {
        m_hPrinter = nullptr;
        return;
    }
    // GetTempFileNameW with 0 also creates the file, so End has to delete it.
    wchar_t szTemp[MAX_PATH] = {}, szFile[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    ::GetTempFileNameW(szTemp, L"pmj", 0, szFile);
    m_strOutput = szFile;
    std::wstring strDoc = strDocument;
    DOC_INFO_1W info = {strDoc.data(), m_strOutput.data(), const_cast<wchar_t*>(L"RAW")};
    m_dwJobId = ::StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<BYTE*>(&info));
    // The document is left open after its 4 bytes, so the job stays in the queue until End.
    if (m_dwJobId != 0) {
        DWORD dwWritten = 0;
        ::WritePrinter(m_hPrinter, const_cast<char*>("page"), 4, &dwWritten);
    }
}

CSpoolJob::~CSpoolJob() { End(); }

// May be called early and again by the destructor, as each part is reset once done. The document
// and the printer are closed before the output file is deleted.
void CSpoolJob::End() {
    if (m_hPrinter != nullptr) {
        if (m_dwJobId != 0) ::EndDocPrinter(m_hPrinter);
        ::ClosePrinter(m_hPrinter);
        m_hPrinter = nullptr;
    }
    if (!m_strOutput.empty()) {
        ::DeleteFileW(m_strOutput.c_str());
        m_strOutput.clear();
    }
}

// ---- CTestSpooler ----

CTestSpooler::CTestSpooler()
    : m_hGate(::CreateEventW(nullptr, TRUE, TRUE, nullptr)), m_hAsked(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CTestSpooler::~CTestSpooler() {
    ::CloseHandle(m_hGate);
    ::CloseHandle(m_hAsked);
}

// The asked event is reset too, so WaitUntilAsked reports only queries made after this call.
void CTestSpooler::Hold() {
    ::ResetEvent(m_hAsked);
    ::ResetEvent(m_hGate);
}

// The event is reset by hand only, so all later queries pass until the next Hold.
void CTestSpooler::Release() { ::SetEvent(m_hGate); }

bool CTestSpooler::WaitUntilAsked(DWORD dwTimeoutMs) { return ::WaitForSingleObject(m_hAsked, dwTimeoutMs) == WAIT_OBJECT_0; }

void CTestSpooler::SetDataType(DWORD dwJobId, const std::wstring& strDataType) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapDataTypes[dwJobId] = strDataType;
}

// Reports the query before it waits at the gate. After 10 s it goes on without Release, so a
// forgotten one cannot block the caller forever.
std::wstring CTestSpooler::GetJobDataType(const std::wstring& strPrinterName, DWORD dwJobId) {
    ::SetEvent(m_hAsked);
    ::WaitForSingleObject(m_hGate, 10000);
    {
        // Locked only after the wait, so SetDataType can still be called while a query is held.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapDataTypes.find(dwJobId);
        if (it != m_mapDataTypes.end()) return it->second;
    }
    return pm::CJobSpooler::GetJobDataType(strPrinterName, dwJobId);
}

// ---- CNoticeWindow ----

CNoticeWindow::CNoticeWindow() {
    static const wchar_t kClass[] = L"PmProgressTestNotice";
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CNoticeWindow::WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    ::RegisterClassExW(&wc);  // fails harmlessly when registered already
    // A message-only window: never visible and not reached by broadcasts.
    m_hWnd = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (m_hWnd != nullptr) ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CNoticeWindow::~CNoticeWindow() {
    // The pointer is cleared first, so the messages of the destruction go to DefWindowProcW and
    // not to this object.
    if (m_hWnd != nullptr) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

LRESULT CALLBACK CNoticeWindow::WindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CNoticeWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pThis != nullptr) return pThis->Handle(uMessage, wParam, lParam);
    return ::DefWindowProcW(hWnd, uMessage, wParam, lParam);
}

LRESULT CNoticeWindow::Handle(UINT uMessage, WPARAM wParam, LPARAM lParam) {
    switch (uMessage) {
        case pm::WM_PROGRESSIF_STATUS: {
            Notice notice = {uMessage, lParam, 0, {}};
            // Read at once, since the meter's record may have changed by the time the test looks
            // at it.
            if (m_pMeter != nullptr) notice.nRecordValid = m_pMeter->GetJobStatus(notice.record);
            m_vecNotices.push_back(notice);
            return 0;
        }
        case pm::WM_PROGRESSIF_WAIT:
            m_vecNotices.push_back(Notice{uMessage, lParam, 0, {}});
            // A handler replaces the automatic answer; it must clear the reason or call
            // StartAnswering itself if the wait is to end.
            if (OnWait) {
                OnWait(*this);
            } else {
                StartAnswering();
            }
            return 0;
        case pm::WM_NOTIFYJOBINIT: {
            Notice notice = {uMessage, lParam, -1, {}};
            if (m_pMeter != nullptr) m_pMeter->CopyJobRecord(notice.record);
            m_vecNotices.push_back(notice);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kAnswerTimer) {
                DWORD dwReason = 0;
                // One reason per tick; the first tick that finds none stops the timer.
                if (m_pMeter != nullptr && m_pMeter->GetWaitReason(dwReason)) {
                    m_vecCleared.push_back(dwReason);
                    m_pMeter->ClearWaitReason(dwReason);
                } else {
                    ::KillTimer(m_hWnd, kAnswerTimer);
                }
            }
            return 0;
        default:
            return ::DefWindowProcW(m_hWnd, uMessage, wParam, lParam);
    }
}

// Setting the same timer again restarts it and adds no second one.
void CNoticeWindow::StartAnswering() { ::SetTimer(m_hWnd, kAnswerTimer, kAnswerPeriodMs, nullptr); }

bool CNoticeWindow::PumpUntil(const std::function<bool()>& done, DWORD dwTimeoutMs) {
    return WaitUntil(done, dwTimeoutMs, WaitPump::Messages);
}

void CNoticeWindow::PumpFor(DWORD dwMs) { WaitUntil([] { return false; }, dwMs, WaitPump::Messages); }

// Joins neighbouring status notices, whose number depends on timing: STATUS STATUS WAIT WAIT
// STATUS becomes STATUS WAIT WAIT STATUS.
std::vector<UINT> CNoticeWindow::Sequence() const {
    std::vector<UINT> vecSequence;
    for (const Notice& notice : m_vecNotices) {
        if (notice.uMessage == pm::WM_PROGRESSIF_STATUS && !vecSequence.empty() &&
            vecSequence.back() == pm::WM_PROGRESSIF_STATUS) {
            continue;
        }
        vecSequence.push_back(notice.uMessage);
    }
    return vecSequence;
}

size_t CNoticeWindow::Count(UINT uMessage) const {
    size_t nCount = 0;
    for (const Notice& notice : m_vecNotices) nCount += notice.uMessage == uMessage ? 1 : 0;
    return nCount;
}

void CNoticeWindow::Clear() {
    m_vecNotices.clear();
    m_vecCleared.clear();
}

const wchar_t* MessageName(UINT uMessage) {
    switch (uMessage) {
        case pm::WM_PROGRESSIF_STATUS: return L"STATUS";
        case pm::WM_PROGRESSIF_WAIT: return L"WAIT";
        case pm::WM_NOTIFYJOBINIT: return L"JOBINIT";
        default: return L"?";
    }
}

std::string SequenceText(const std::vector<UINT>& vecSequence) {
    std::string strText;
    for (UINT uMessage : vecSequence) {
        if (!strText.empty()) strText += ' ';
        // The names are plain ASCII, so the narrowing keeps every character.
        for (const wchar_t* p = MessageName(uMessage); *p != L'\0'; ++p) strText += static_cast<char>(*p);
    }
    return strText;
}

// Keeps the order of the log and repeated values.
std::vector<uint32_t> SetValues(const pgsim::CJobControl& control, uint32_t dwItem) {
    std::vector<uint32_t> vecValues;
    for (const pgsim::SetRecord& record : control.SetLog()) {
        if (record.item == dwItem) vecValues.push_back(record.value);
    }
    return vecValues;
}

}  // namespace pmtest

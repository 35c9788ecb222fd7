/*
 * Runs the status window for tests and lets them watch it from outside. A test sets up a printer,
 * puts it into a state and starts pm::StartView on a second thread, whose dialogs are then found
 * by walking that thread's windows. The shell and sound recorders hook themselves in on
 * construction and out on destruction, so they have to outlive the run that reports to them. Their
 * lists are locked because the window's thread may write while the test's thread reads.
 */
#include "tests/detail/detail_test_util.h"

#include <atomic>

#include "outside/sample/sample_package.h"
#include "settings/target_entry.h"
#include "window/sound_player.h"

namespace detailtest {

// With the header's 45 units, the watchdog's period comes to 45 x 20 = 900 ms at this pace.
pm::DetailTimings FastTimings() {
    pm::DetailTimings timings;
    timings.status = {20, 20};
    timings.command = {20, 1000, 500};
    timings.dwCommandPassMs = 20;
    timings.dwWatchdogUnitMs = 20;
    timings.meter.dwRoundMs = 50;
    timings.meter.dwStatusMs = 10;
    timings.meter.dwDestroyWaitMs = 5000;
    timings.meter.dwNoticeTimeoutMs = 20000;
    timings.dwProgressTimerMs = 100;
    timings.dwEndWaitMs = 1000;
    // The test of an unanswered reset sits through this grace before its buttons return, so a
    // larger value makes that test longer.
    timings.dwCommandReplyGraceMs = 1500;
    return timings;
}

// ---- CDetailPrinter ----

CDetailPrinter::CDetailPrinter(const std::wstring& strName)
    : m_strName(strName), m_printer(strName, sample::kDriverName, L"FILE:") {
    // m_bReady stays false here, which the fixture's SetUp turns into a failure through IsReady.
    if (!m_printer.IsAdded()) return;
    const sim::PrinterConfig config = sim::SampleConfig(NameA().c_str(), "FILE:", false);
    // The settings entry with the model's defaults, as the printer's first window makes it.
    std::wstring strKey;
    int nNetwork = 0;
    // Called for the entry it makes; the key and the network flag it hands back are not used.
    pm::GetCurrentUserKey(m_strName, L"FILE:", sample::kModelId, &nNetwork, strKey, nullptr);
    // Ready means that the simulator took the printer and that the settings entry can be found
    // again by name.
    m_bReady = m_sim.PutPrinter(config, ReadyState()) && !TargetKey().empty();
}

// Faults go first, so that a call set to hang does not outlast the test. The members are still
// alive in this body, so the entry is looked up while m_printer exists.
CDetailPrinter::~CDetailPrinter() {
    m_sim.ClearFaults();
    m_sim.RemovePrinter(NameA().c_str());
    const std::wstring strKey = TargetKey();
    if (!strKey.empty()) pm::DeleteTargetPrnKey(strKey);
}

std::string CDetailPrinter::NameA() const { return pmtest::ToUtf8(m_strName); }

bool CDetailPrinter::SetState(const sim::PrinterState& state) { return m_sim.SetState(NameA().c_str(), state); }

// An empty string stands for every outcome other than TARGETKEY_FOUND; the constructor and
// destructor both test for it.
std::wstring CDetailPrinter::TargetKey() const {
    std::wstring strKey;
    if (pm::GetTargetPrnKey(m_strName, false, strKey) != pm::TARGETKEY_FOUND) return {};
    return strKey;
}

sim::PrinterState ReadyState() { return sim::ReadyState(); }

// nSlot indexes the ink array directly, so the caller has to pass an existing slot. The other inks
// keep their ready levels.
sim::PrinterState InkOutState(int nSlot) {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = sim::kStatusError;
    state.errorCode = 0x05;
    state.inks[nSlot].remaining = 0;
    return state;
}

sim::PrinterState PaperJamState() {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = sim::kStatusError;
    state.errorCode = 0x04;
    return state;
}

sim::PrinterState PrintingState() {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = 0x03;
    return state;
}

// ---- CViewRun ----

CViewRun::CViewRun(int nViewType, const std::wstring& strPrinterName, std::vector<uint8_t> vecJobBlock)
    : m_nViewType(nViewType), m_strPrinterName(strPrinterName), m_vecJobBlock(std::move(vecJobBlock)) {
    // Started in the body, once every member is initialised, because ThreadProc reads them through
    // this at once.
    m_hThread = ::CreateThread(nullptr, 0, ThreadProc, this, 0, &m_dwThreadId);
}

// Closing goes in stages: the main button, then WM_CLOSE, then WM_QUIT to the thread. Messages are
// posted, not sent, so a busy window thread cannot block the test here.
CViewRun::~CViewRun() {
    if (m_hThread == nullptr) return;
    if (!HasEnded()) {
        if (HWND hWnd = Window()) {
            // Closing may be refused while an action is offered: the main button ends it then.
            ::PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
            ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
        }
        if (!WaitEnded(pmtest::kWaitMs)) ::PostThreadMessageW(m_dwThreadId, WM_QUIT, 0, 0);
    }
    ::WaitForSingleObject(m_hThread, pmtest::kWaitMs);
    ::CloseHandle(m_hThread);
}

DWORD WINAPI CViewRun::ThreadProc(LPVOID pParam) {
    auto* pThis = static_cast<CViewRun*>(pParam);
    // An empty job block goes in as null with size 0. The result is written before the thread
    // ends, so it is final once HasEnded is true.
    pThis->m_nResult = pm::StartView(pThis->m_nViewType, pThis->m_strPrinterName.c_str(), sample::kDriverName, L"FILE:",
                                     sample::kModelId, nullptr, nullptr,
                                     pThis->m_vecJobBlock.empty() ? nullptr : pThis->m_vecJobBlock.data(),
                                     pThis->m_vecJobBlock.size());
    return 0;
}

// The cached handle is used for as long as it names a window. After that the search runs again and
// its outcome is stored, null included.
HWND CViewRun::Window() const {
    // The first unowned dialog of the thread is the status window; later ones (a guide has no
    // owner either) are not.
    if (m_hStatus != nullptr && ::IsWindow(m_hStatus)) return m_hStatus;
    struct Find {
        HWND hFound = nullptr;
    } find;
    ::EnumThreadWindows(
        m_dwThreadId,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            // Longer class names are cut to 15 characters, which cannot make them equal to the six
            // of "#32770".
            wchar_t szClass[16] = {};
            ::GetClassNameW(hWnd, szClass, 16);
            if (std::wstring(szClass) != L"#32770" || ::GetWindow(hWnd, GW_OWNER) != nullptr) return TRUE;
            reinterpret_cast<Find*>(lParam)->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    m_hStatus = find.hFound;
    return find.hFound;
}

// The status window is looked up first so that the callback can skip it. While there is none, the
// handle is null and any visible dialog of the thread matches.
HWND CViewRun::OtherDialog() const {
    struct Find {
        HWND hStatus;
        HWND hFound = nullptr;
    } find{Window()};
    ::EnumThreadWindows(
        m_dwThreadId,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* pFind = reinterpret_cast<Find*>(lParam);
            wchar_t szClass[16] = {};
            ::GetClassNameW(hWnd, szClass, 16);
            if (hWnd == pFind->hStatus || !::IsWindowVisible(hWnd) || std::wstring(szClass) != L"#32770") return TRUE;
            pFind->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

HWND CViewRun::OwnedDialog() const {
    struct Find {
        HWND hOwner;
        HWND hFound = nullptr;
    } find{Window()};
    // Without this check a null owner would match the first unowned window, since GetWindow
    // returns null for those.
    if (find.hOwner == nullptr) return nullptr;
    ::EnumThreadWindows(
        m_dwThreadId,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* pFind = reinterpret_cast<Find*>(lParam);
            if (::GetWindow(hWnd, GW_OWNER) != pFind->hOwner) return TRUE;
            pFind->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

// Also stops when the thread ends, so a run that shows no window does not use up the whole
// timeout. The window is looked up afresh for the return value.
HWND CViewRun::WaitWindow(DWORD dwTimeoutMs) {
    HWND hWnd = nullptr;
    pmtest::WaitUntil([&] { return (hWnd = Window()) != nullptr || HasEnded(); }, dwTimeoutMs);
    return Window();
}

// A zero timeout only polls; the thread handle is signalled once the thread has ended.
bool CViewRun::HasEnded() const { return ::WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0; }

bool CViewRun::WaitEnded(DWORD dwTimeoutMs) { return ::WaitForSingleObject(m_hThread, dwTimeoutMs) == WAIT_OBJECT_0; }

// ---- window state ----

std::wstring ControlText(HWND hWnd, int idCtl) {
    wchar_t sz[512] = {};
    ::GetDlgItemTextW(hWnd, idCtl, sz, 512);
    return sz;
}

std::wstring WindowText(HWND hWnd) {
    wchar_t sz[512] = {};
    ::GetWindowTextW(hWnd, sz, 512);
    return sz;
}

bool IsControlShownAndEnabled(HWND hWnd, int idCtl) {
    HWND hCtl = ::GetDlgItem(hWnd, idCtl);
    // Reads the control's own style bit because IsWindowVisible also needs visible parents. A
    // shown control in a hidden window therefore counts as shown.
    return hCtl != nullptr && (::GetWindowLongPtrW(hCtl, GWL_STYLE) & WS_VISIBLE) != 0 && ::IsWindowEnabled(hCtl);
}

bool IsCloseEnabled(HWND hWnd) {
    HMENU hMenu = ::GetSystemMenu(hWnd, FALSE);
    if (hMenu == nullptr) return false;
    const UINT uState = ::GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND);
    // GetMenuState gives -1 for a missing item, which counts as not enabled.
    return uState != static_cast<UINT>(-1) && (uState & (MF_GRAYED | MF_DISABLED)) == 0;
}

// ---- CRecordingShell ----

CRecordingShell::CRecordingShell() { pm::SetViewShell(this); }
CRecordingShell::~CRecordingShell() { pm::SetViewShell(nullptr); }

INT_PTR CRecordingShell::OpenTarget(HWND, const std::wstring& strTarget) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_vecOpened.push_back(strTarget);
    return 42;
}

// The prefix tells help calls from plain targets in the shared list: file "a.chm" with context 5
// is stored as "help:a.chm#5".
HWND CRecordingShell::OpenHtmlHelp(HWND, const std::wstring& strFile, int nContext) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_vecOpened.push_back(L"help:" + strFile + L"#" + std::to_wstring(nContext));
    return nullptr;
}

bool CRecordingShell::OpenWinHelp(HWND, const std::wstring& strFile, int nContext) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_vecOpened.push_back(L"winhelp:" + strFile + L"#" + std::to_wstring(nContext));
    return true;
}

// Returns without waiting for a user, so the window's thread runs on. Entries read "caption:
// text".
int CRecordingShell::MessageBox(HWND, const std::wstring& strText, const std::wstring& strCaption, UINT) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_vecBoxes.push_back(strCaption + L": " + strText);
    return IDOK;
}

// Hands out a copy made under the lock, so the caller can walk it while the window adds more.
std::vector<std::wstring> CRecordingShell::Opened() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_vecOpened;
}

std::vector<std::wstring> CRecordingShell::Boxes() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_vecBoxes;
}

// ---- CSoundRecorder ----

namespace {
// At file scope because the play hook is a plain function without an object; two recorders at once
// would share this list.
std::mutex g_soundLock;
std::vector<int> g_vecSounds;

BOOL RecordSound(HINSTANCE, int nId, bool bStop) {
    // Stop requests are accepted but not listed, so the list holds started sounds only.
    if (bStop) return TRUE;
    std::lock_guard<std::mutex> hold(g_soundLock);
    g_vecSounds.push_back(nId);
    return TRUE;
}
}  // namespace

// The list is emptied before the hook goes in, so nothing from an earlier recorder is left and no
// new sound is lost.
CSoundRecorder::CSoundRecorder() {
    {
        std::lock_guard<std::mutex> hold(g_soundLock);
        g_vecSounds.clear();
    }
    pm::CSoundPlayer::SetPlayHookForTests(&RecordSound);
}

CSoundRecorder::~CSoundRecorder() { pm::CSoundPlayer::SetPlayHookForTests(nullptr); }

std::vector<int> CSoundRecorder::Played() const {
    std::lock_guard<std::mutex> hold(g_soundLock);
    return g_vecSounds;
}

}  // namespace detailtest

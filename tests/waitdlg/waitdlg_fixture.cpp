/*
 * Sets the stage for wait dialog tests: an installed test printer, a simulated printer and job
 * behind it, a progress meter that follows the job, and a window that records what it is told.
 * SetUp brings the simulation to a known state; StartWaitingJob then puts a waiting job in,
 * attaches a meter and pumps messages until the recording window has seen WM_PROGRESSIF_WAIT.
 * TearDown lets go of hung calls before it destroys the meter and the spool job.
 */
#include "tests/waitdlg/waitdlg_fixture.h"

#include "core/binding/bx_api.h"
#include "outside/sample/sample_package.h"
#include "window/progress_defs.h"
#include "window/window_messages.h"

namespace waittest {

namespace {

constexpr wchar_t kStandInClass[] = L"PmWaitTestStatusWindow";

pm::BxPrinter TestPrinter() { return pm::BxPrinter{kPrinter, sample::kDriverName}; }

// Owned by the suite, not by a test: made in SetUpTestSuite, deleted in TearDownTestSuite.
pmtest::CTestPrinter* g_pPrinter = nullptr;

// The module keeps ownership, so callers must not free the handle. While the module is not valid,
// each call tries the load again.
HINSTANCE LoadOnce(pm::CScopedModule& module, const wchar_t* pszFile) {
    if (!module.IsValid()) module = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\" + pszFile);
    return module.Get();
}

pm::CScopedModule g_english, g_german, g_pictures, g_rtl, g_long;

}  // namespace

// ---- CStatusStandIn ----

CStatusStandIn::CStatusStandIn() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kStandInClass;
    ::RegisterClassW(&wc);
    // Passing this as the create parameter lets WindowProc find the object from WM_NCCREATE on.
    m_hWnd = ::CreateWindowExW(0, kStandInClass, L"Status window stand-in", WS_POPUP | WS_CAPTION, 10, 10, 200, 100,
                               nullptr, nullptr, wc.hInstance, this);
}

CStatusStandIn::~CStatusStandIn() {
    // Runs before the members are destroyed, so messages sent during destruction still find a live
    // m_vecMessages.
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

// Zero values are kept: a dialog that registers and then signs off gives its window followed by 0.
std::vector<LPARAM> CStatusStandIn::Registrations() const {
    std::vector<LPARAM> vecValues;
    for (const Message& m : m_vecMessages) {
        if (m.uMsg == pm::WM_SETWAITDLG) vecValues.push_back(m.lParam);
    }
    return vecValues;
}

size_t CStatusStandIn::Count(UINT uMsg) const {
    size_t n = 0;
    for (const Message& m : m_vecMessages) n += m.uMsg == uMsg ? 1 : 0;
    return n;
}

LRESULT CALLBACK CStatusStandIn::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE; those get default handling.
    auto* pThis = reinterpret_cast<CStatusStandIn*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pThis != nullptr && uMsg >= WM_USER && uMsg < WM_APP) {
        // Recorded before the callback runs, so onRegistered already finds its own message in the
        // list.
        pThis->m_vecMessages.push_back({uMsg, wParam, lParam});
        if (uMsg == pm::WM_SETWAITDLG && lParam != 0 && pThis->onRegistered) {
            pThis->onRegistered(reinterpret_cast<HWND>(lParam));
        }
        return 0;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// ---- helpers ----

void Click(HWND hDlg, int idButton) {
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(idButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, idButton)));
}

bool IsShownItem(HWND hDlg, int idCtl) {
    HWND h = ::GetDlgItem(hDlg, idCtl);
    // Reads the control's own style bit; IsWindowVisible would also report false whenever the
    // dialog itself is hidden.
    return h != nullptr && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsEnabledItem(HWND hDlg, int idCtl) {
    HWND h = ::GetDlgItem(hDlg, idCtl);
    return h != nullptr && ::IsWindowEnabled(h);
}

std::wstring ItemText(HWND hDlg, int idCtl) {
    // Zeroed, so a missing control gives an empty string; longer texts are cut at 1023 characters.
    wchar_t sz[1024] = {};
    ::GetDlgItemTextW(hDlg, idCtl, sz, 1024);
    return sz;
}

bool IsCloseGreyed(HWND hDlg) {
    HMENU hMenu = ::GetSystemMenu(hDlg, FALSE);
    // GetMenuState returns all bits set for a missing item, so a menu without a close item counts
    // as greyed too.
    return hMenu != nullptr && (::GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

bool QuitPending() {
    MSG msg;
    // PM_NOREMOVE leaves the quit message in the queue.
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

HINSTANCE EnglishResources() { return LoadOnce(g_english, L"VKS700RE.DLL"); }
HINSTANCE GermanResources() { return LoadOnce(g_german, L"VKS700RD.DLL"); }
HINSTANCE SamplePictures() { return LoadOnce(g_pictures, L"VKS700BM.DLL"); }
HINSTANCE RtlResources() { return LoadOnce(g_rtl, L"pm_waitdlg_rtl.dll"); }
HINSTANCE LongResources() { return LoadOnce(g_long, L"pm_waitdlg_long.dll"); }

// ---- WaitTest ----

void WaitTest::SetUpTestSuite() {
    g_pPrinter = new pmtest::CTestPrinter(kPrinter, sample::kDriverName, kPort);
    pm::SetBxPrinterSource(&TestPrinter);
}

void WaitTest::TearDownTestSuite() {
    pm::SetBxPrinterSource(nullptr);
    delete g_pPrinter;
    g_pPrinter = nullptr;
}

void WaitTest::SetUp() {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(g_pPrinter != nullptr && g_pPrinter->IsAdded());
    ASSERT_TRUE(m_status.Get() != nullptr);
    ASSERT_TRUE(m_jobs.IsOpen() && m_sim.IsOpen());
    m_jobs.Reset();
    m_jobs.LimitClockStep(10);
    m_sim.ClearFaults();
    PutTestPrinter({0x0B, 0x03, 0x04, 0x05});
    pm::CBxApiBase::Instance().ResetForTests();
}

void WaitTest::TearDown() {
    m_jobs.ReleaseHang();
    m_sim.ClearFaults();
    m_sim.ReleaseHang();
    // The meter goes before the spool job it follows.
    m_pMeter.reset();
    m_pSpool.reset();
    pm::CBxApiBase::Instance().ResetForTests();
    EXPECT_FALSE(QuitPending());
}

pm::CProgressMeter& WaitTest::MakeIdleMeter() {
    // The new meter is built before the assignment destroys the old one; callers that must not
    // have two at once reset m_pMeter first. The returned reference lasts until the meter is
    // replaced or reset.
    m_pMeter = std::make_unique<pm::CProgressMeter>(nullptr, pmtest::FastTimings());
    EXPECT_EQ(m_pMeter->Initialize(pmtest::kMeterPrinter, pmtest::kMeterPort), 1);
    m_pMeter->SetNotification(pm::PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(m_status.Get()));
    m_pMeter->SetNotification(pm::PM_NOTIFY_AUTOCLEAR_MASK, static_cast<LONG_PTR>(pm::VKM_WAIT_AUTOCLEAR_STATUSWINDOW));
    return *m_pMeter;
}

DWORD WaitTest::StartWaitingJob(DWORD dwFlags, const std::vector<uint16_t>& vecInkSet) {
    // A job of before would stay the printer's current one.
    m_pMeter.reset();
    m_pSpool.reset();
    m_jobs.Reset();
    m_jobs.LimitClockStep(10);
    // A wait message left from an earlier job would end the pumping below at once.
    m_status.Clear();
    m_pSpool = std::make_unique<pmtest::CSpoolJob>(pmtest::kMeterPrinter, L"wait test");
    const DWORD dwJobId = m_pSpool->Id();
    if (dwJobId == 0) return 0;
    pgsim::SimJob job = pgsim::MakeJob(pmtest::kMeterPrinter, dwJobId, L"wait test");
    // The wait comes with the first step, which lasts until the job is finished or deleted.
    pgsim::AddStep(job, 0, pgsim::MakeView(1, 2, 10, 100, 5), dwFlags);
    if (!vecInkSet.empty()) pgsim::SetInkSet(job, vecInkSet.data(), static_cast<uint16_t>(vecInkSet.size()));
    if (m_jobs.PutJob(job) == 0) return 0;
    pm::CProgressMeter& meter = MakeIdleMeter();
    if (meter.AddPMJob(dwJobId, 0) != 1) return 0;
    if (!PumpUntil([&] { return m_status.Count(pm::WM_PROGRESSIF_WAIT) > 0; })) return 0;
    return dwJobId;
}

void WaitTest::PutTestPrinter(const std::vector<uint8_t>& vecInkCodes) {
    sim::PrinterConfig config = sim::SampleConfig(kPrinterA, kPortA, false);
    sim::PrinterState state = sim::ReadyState();
    state.inkCount = static_cast<uint8_t>(vecInkCodes.size());
    // Slot i takes code i, so SetUp's list puts 0x0B in slot 0 and 0x05 in slot 3.
    for (size_t i = 0; i < vecInkCodes.size() && i < sim::kMaxInks; ++i) {
        state.inks[i] = sim::InkSlot{vecInkCodes[i], static_cast<uint8_t>(i), 60, 0};
    }
    ASSERT_TRUE(m_sim.PutPrinter(config, state));
}

bool WaitTest::PumpUntil(const std::function<bool()>& fnDone, DWORD dwTimeoutMs) {
    return pmtest::WaitUntil(fnDone, dwTimeoutMs, pmtest::WaitPump::Messages);
}

}  // namespace waittest

// What the wait dialog and trouble-shooting tests share: a window that plays the status window
// (the dialogs' owner and the meter's notification window), a progress meter following a
// simulated job that waits, a test printer the simulated printer answers for, the sample
// resource libraries.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/progress/pgsim_control.h"
#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_types.h"
#include "shared/win_util.h"
#include "tests/progress/progress_test_util.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_dialog.h"
#include "window/progress_meter.h"

namespace waittest {

using pmtest::CWatched;
using pmtest::kRunInit;
using pmtest::kRunLater;
using pmtest::kRunShown;

// A hidden top-level window in the status window's place: records what it is sent and posted,
// and calls onRegistered when a wait dialog registers (WM_SETWAITDLG with a window).
class CStatusStandIn {
public:
    struct Message {
        UINT uMsg;
        WPARAM wParam;
        LPARAM lParam;
    };
    CStatusStandIn();
    ~CStatusStandIn();
    CStatusStandIn(const CStatusStandIn&) = delete;
    CStatusStandIn& operator=(const CStatusStandIn&) = delete;

    HWND Get() const { return m_hWnd; }
    const std::vector<Message>& Messages() const { return m_vecMessages; }
    // The lParam values of WM_SETWAITDLG, in order.
    std::vector<LPARAM> Registrations() const;
    size_t Count(UINT uMsg) const;
    void Clear() { m_vecMessages.clear(); }
    std::function<void(HWND hDlg)> onRegistered;

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
    std::vector<Message> m_vecMessages;
};

inline constexpr wchar_t kPrinter[] = L"PM Wait Test Printer";
inline constexpr char kPrinterA[] = "PM Wait Test Printer";
inline constexpr wchar_t kPort[] = L"FILE:";
inline constexpr char kPortA[] = "FILE:";

// Clicks a button of a dialog (the notification its parent gets).
void Click(HWND hDlg, int idButton);
bool IsShownItem(HWND hDlg, int idCtl);
bool IsEnabledItem(HWND hDlg, int idCtl);
std::wstring ItemText(HWND hDlg, int idCtl);
// Whether the system menu's close item is greyed.
bool IsCloseGreyed(HWND hDlg);
// No quit message is left for the thread (a dialog loop that handed one on).
bool QuitPending();

// The sample resource libraries and the picture library, loaded once for the program.
HINSTANCE EnglishResources();
HINSTANCE GermanResources();
HINSTANCE SamplePictures();
HINSTANCE RtlResources();   // template 105 with a right-to-left message
HINSTANCE LongResources();  // template 105 with a message too long for its control
inline HINSTANCE TestResources() { return ::GetModuleHandleW(nullptr); }

// Base of the wait dialog tests: the simulated jobs reset, the test printer known to the
// simulated printer (ready, four cartridges), the stand-in as the meter's notification window.
class WaitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A meter that follows no job.
    pm::CProgressMeter& MakeIdleMeter();
    // A job that waits for dwFlags (with the ink-set codes given), and a meter that follows it;
    // returns once the stand-in was told of the wait (0 when that did not happen).
    DWORD StartWaitingJob(DWORD dwFlags, const std::vector<uint16_t>& vecInkSet = {});
    // The printer the simulated printer answers with: the cartridge codes of its slots.
    void PutTestPrinter(const std::vector<uint8_t>& vecInkCodes);
    // Pumps this thread's messages until fnDone (bounded).
    static bool PumpUntil(const std::function<bool()>& fnDone, DWORD dwTimeoutMs = pmtest::kWaitMs);

    CStatusStandIn m_status;
    pgsim::CJobControl m_jobs;
    sim::CSimControl m_sim;
    std::unique_ptr<pmtest::CSpoolJob> m_pSpool;
    std::unique_ptr<pm::CProgressMeter> m_pMeter;
};

}  // namespace waittest

// CWaitDlg: the dialog the monitoring preferences show while the bidirectional agent is switched
// on or off (template 111 of the resource library: caption string 1360, text 222 string 3003).
// Shortly after it opens it runs SetSAgentEx (core/bid/agent_control.h) with itself as the
// window to answer; it closes on the answer of the setup program (WM_SETUPRESULT, 1034) or of
// the agent control library (WM_AGENTRESULT, 1035), when the switch could not be started, or when
// no answer came in time (10 s). The user cannot close it. Without template 111 the switch runs at
// once, without a window.
#pragma once
#include <windows.h>

#include "core/bid/agent_control.h"
#include "window/dialog_base.h"

namespace pm {

constexpr int IDD_AGENT_WAIT = 111;
constexpr int IDC_AGENT_WAIT_TEXT = 222;
constexpr UINT IDS_AGENT_WAIT_CAPTION = 1360;
constexpr UINT IDS_AGENT_WAIT_TEXT = 3003;
constexpr UINT_PTR AGENT_WAIT_START_TIMER = 1;
constexpr UINT_PTR AGENT_WAIT_ANSWER_TIMER = 10;

// The dialog's pace; the defaults are the product's, tests wait less for the answer.
struct AgentWaitTimings {
    UINT uStartMs = 100;      // from opening to the switch
    UINT uAnswerMs = 10000;   // how long an answer is waited for
};

// How the wait ended.
enum class AgentWaitEnd {
    None,          // not run
    NoDialog,      // no template 111: the switch ran without a window
    NotStarted,    // the switch could not be started
    SetupAnswer,   // the setup program answered
    AgentAnswer,   // the agent control library answered
    TimedOut,      // no answer in time
    Closed,        // WM_CLOSE (or the thread's quit) before an answer
};

class CWaitDlg : public CModalDialogBase {
public:
    CWaitDlg(HINSTANCE hResource, CAgentControl& agent, const AgentWaitTimings& timings = AgentWaitTimings());

    // Switches the agent (nMode 1 on, 0 off) and returns SetSAgentEx's result: 1 when the switch
    // was started, else 0 (also when the dialog was closed before the switch ran). Returns after
    // the dialog closed. A template that cannot be made into a dialog counts as missing.
    int DoModal(HWND hOwner, int nMode);
    AgentWaitEnd EndReason() const { return m_eEnd; }

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnTimer(UINT_PTR uId);
    void Close(AgentWaitEnd eEnd);
    void KillTimers();

    CAgentControl& m_agent;
    AgentWaitTimings m_timings;
    int m_nMode = 0;
    int m_nResult = 0;
    bool m_bPending = false;
    AgentWaitEnd m_eEnd = AgentWaitEnd::None;
};

}  // namespace pm

/*
 * Runs the agent switch from inside a modal dialog and holds the dialog open until an answer or a
 * time limit. Two one-shot timers follow each other: the first starts the switch, the second
 * limits the wait for its answer. The endings seen by the dialog procedure and the timers go
 * through Close, which records the reason that EndReason reports after DoModal returns.
 */
#include "window/agent_wait_dlg.h"

#include "core/decoding/printer_status.h"
#include "shared/trace_log.h"
#include "window/window_messages.h"

namespace pm {

CWaitDlg::CWaitDlg(HINSTANCE hResource, CAgentControl& agent, const AgentWaitTimings& timings)
    : CModalDialogBase(hResource, IDD_AGENT_WAIT), m_agent(agent), m_timings(timings) {}

int CWaitDlg::DoModal(HWND hOwner, int nMode) {
    CTraceScope trace(L"CWaitDlg::DoModal");
    // State is reset on each run, so one object can be used for several switches.
    m_nMode = nMode;
    m_nResult = 0;
    m_bPending = false;
    m_eEnd = AgentWaitEnd::None;
    const bool bTemplate =
        m_hResource != nullptr && ::FindResourceW(m_hResource, MAKEINTRESOURCEW(IDD_AGENT_WAIT), RT_DIALOG) != nullptr;
    if (bTemplate && CModalDialogBase::DoModal(hOwner) != -1) {
        // Still None here means that the dialog ended without going through Close.
        if (m_eEnd == AgentWaitEnd::None) m_eEnd = AgentWaitEnd::Closed;
        return m_nResult;
    }
    trace.Write(L"no wait dialog : the switch runs at once\n");
    m_eEnd = AgentWaitEnd::NoDialog;
    m_nResult = SetSAgentEx(m_agent, nMode, nullptr);
    return m_nResult;
}

BOOL CWaitDlg::OnInitDialog() {
    CTraceScope trace(L"CWaitDlg::OnInitDialog");
    if (HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        ::EnableMenuItem(hMenu, SC_MOVE, MF_BYCOMMAND | MF_GRAYED);
    }
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~WS_MINIMIZEBOX);
    ::SetWindowTextW(m_hWnd, LoadResourceText(m_hResource, IDS_AGENT_WAIT_CAPTION).c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_AGENT_WAIT_TEXT, LoadResourceText(m_hResource, IDS_AGENT_WAIT_TEXT).c_str());
    // Set before the timer is created, because the direct OnTimer call below does nothing unless
    // the switch is pending.
    m_bPending = true;
    if (::SetTimer(m_hWnd, AGENT_WAIT_START_TIMER, m_timings.uStartMs, nullptr) == 0) {
        // Without a timer the switch runs now; the dialog then only waits for its answer.
        trace.Write(L"Error : SetTimer : %lu\n", ::GetLastError());
        OnTimer(AGENT_WAIT_START_TIMER);
    }
    return TRUE;
}

// Window timers repeat, so each is killed on its first tick. KillTimer leaves a WM_TIMER already
// in the queue, and clearing m_bPending keeps such a message from running the switch twice.
void CWaitDlg::OnTimer(UINT_PTR uId) {
    CTraceScope trace(L"CWaitDlg::OnTimer");
    ::KillTimer(m_hWnd, uId);
    if (uId == AGENT_WAIT_START_TIMER && m_bPending) {
        m_bPending = false;
        m_nResult = SetSAgentEx(m_agent, m_nMode, m_hWnd);
        if (m_nResult == 0) {
            trace.Write(L"the switch did not start\n");
            Close(AgentWaitEnd::NotStarted);
        } else if (::SetTimer(m_hWnd, AGENT_WAIT_ANSWER_TIMER, m_timings.uAnswerMs, nullptr) == 0) {
            trace.Write(L"Error : SetTimer : %lu\n", ::GetLastError());
            // With no timer the wait would have no limit, so it ends at once. m_nResult stays
            // nonzero, since the switch did start; only the end reason tells the difference.
            Close(AgentWaitEnd::TimedOut);
        }
    } else if (uId == AGENT_WAIT_ANSWER_TIMER) {
        trace.Write(L"no answer in time\n");
        Close(AgentWaitEnd::TimedOut);
    }
}

void CWaitDlg::Close(AgentWaitEnd eEnd) {
    // The first reason wins: an agent answer that arrives after a setup answer leaves SetupAnswer
    // in place.
    if (m_eEnd == AgentWaitEnd::None) m_eEnd = eEnd;
    KillTimers();
    EndDialog(IDOK);
}

void CWaitDlg::KillTimers() {
    if (m_hWnd == nullptr) return;
    ::KillTimer(m_hWnd, AGENT_WAIT_START_TIMER);
    ::KillTimer(m_hWnd, AGENT_WAIT_ANSWER_TIMER);
}

INT_PTR CWaitDlg::DialogProc(UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_SETUPRESULT: {
        CTraceScope trace(L"CWaitDlg::OnBXAPISetupMessage");
        Close(AgentWaitEnd::SetupAnswer);
        return TRUE;
    }
    case WM_AGENTRESULT: {
        CTraceScope trace(L"CWaitDlg::OnAgentControlMessage");
        Close(AgentWaitEnd::AgentAnswer);
        return TRUE;
    }
    case WM_CLOSE:
        Close(AgentWaitEnd::Closed);
        return TRUE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off: 0xF063
        // still counts as SC_CLOSE, 0xF060. Swallowing it here stops Alt+F4 from turning into a
        // WM_CLOSE, which would end the wait.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SetMessageResult(0);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        // Escape and Enter do not end the wait.
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) return TRUE;
        break;
    case WM_DESTROY:
        // Covers a window destroyed without a call to Close.
        KillTimers();
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace pm

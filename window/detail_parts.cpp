// The status window's calls into the dialogs and the ordering pieces it starts: the job wait
// dialogs, the genuine-cartridge check, the trouble-shooting actions, ink ordering and the ink
// monitor.
#include "shared/trace_log.h"
#include "window/detail.h"

namespace pm {

int CDetail::RunWaitDialog(DWORD dwReason, DWORD dwJobId) {
    CTraceScope trace(L"CDetail::RunWaitDialog");
    trace.Write(L"wait %#x for job %#x : no dialog\n", dwReason, dwJobId);
    return 1;
}

int CDetail::RunGenuineCheck(DWORD dwJobId) {
    CTraceScope trace(L"CDetail::RunGenuineCheck");
    trace.Write(L"job %#x : the genuine-cartridge check is not part of this library\n", dwJobId);
    return 0;
}

void CDetail::RunTroubleShooting(const TroubleInfo& info) {
    CTraceScope trace(L"CDetail::RunTroubleShooting");
    trace.Write(L"kind %d\n", info.dwType);
}

void CDetail::PopupInkOrder() {}
void CDetail::PopupInkMonitor() {}
void CDetail::OpenBuyPage() const {}
bool CDetail::IsInkOrderOffered() const { return false; }
void CDetail::ClearInkOrderDisabled() const {}

}  // namespace pm

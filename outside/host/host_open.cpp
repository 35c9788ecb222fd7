// The host's one job, kept apart from the command-line handling: this is where the host calls the
// monitoring library for the printer of the request (PrStartView for the status window,
// PrStartPreference for the preferences). Until it does, the request is recorded.
#include "outside/host/host_open.h"

#include "outside/standin_log.h"

namespace host {

int OpenRequestedWindow(const pm::CCommandRecord& request) {
    const bool bPreferences = request.Flag(pm::ESwitch::E);
    standin::AppendLogLine(L"host.log", std::wstring(L"QRUN2.EXE open ") + (bPreferences ? L"preferences" : L"status-window") +
                                            L" printer=" + standin::Quoted(request.m_szPrinterName) +
                                            L" port=" + standin::Quoted(request.m_szPortName) +
                                            L" model=" + standin::Quoted(request.m_szModelID));
    return 0;
}

}  // namespace host

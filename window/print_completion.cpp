#include "window/print_completion.h"

#include <memory>

#include "shared/trace_log.h"
#include "window/progress_defs.h"
#include "window/progress_meter.h"

namespace pm {

namespace {

// Every wait bit: a meter without a window clears each wait as soon as it is seen.
constexpr DWORD kClearEveryWait = 0xFFFFFFFF;

// Made on first use and never destroyed by a static destructor (see ReleaseCompletionMeter).
std::unique_ptr<CProgressMeter>& CompletionMeter() {
    static auto* s_ppMeter = new std::unique_ptr<CProgressMeter>;
    return *s_ppMeter;
}

}  // namespace

int WaitForPrintingCompletion(const std::wstring& strPrinterName, const std::wstring& strPortName, DWORD dwJobId) {
    CTraceScope trace(L"WaitForPrintingCompletion");
    trace.Write(L"PrinterName : %s, PortName : %s, JobId : %lu\n", strPrinterName.c_str(), strPortName.c_str(),
                dwJobId);
    std::unique_ptr<CProgressMeter>& pMeter = CompletionMeter();
    if (!pMeter) {
        auto pNew = std::make_unique<CProgressMeter>();
        if (pNew->Initialize(strPrinterName, strPortName) < 0) {
            trace.Write(L"Error : CProgressMeter::Initialize\n");
            return 0;
        }
        pNew->SetNotification(PM_NOTIFY_AUTOCLEAR_MASK, static_cast<LONG_PTR>(kClearEveryWait));
        // Stored only after Initialize succeeded; a failed meter is discarded and the next call
        // tries again. The auto-clear mask is set before any job is added.
        pMeter = std::move(pNew);
    }
    pMeter->AddPMJob(dwJobId, 0);
    return 1;
}

void ReleaseCompletionMeter() { CompletionMeter().reset(); }

}  // namespace pm

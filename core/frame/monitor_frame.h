// The driver-side monitoring frame: what a printer driver's monitor does while a job prints,
// behind the exports PrMonitoringStart, PrGetChannel, PrCheckModelID, PrGetStatus,
// PrGetTimerValue and PrMonitoringEnd. The frame keeps its state in the process's ModuleState
// (identity, monitor buffer, library pins, last real status number); a host calls it from one
// thread at a time.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/frame/module_state.h"
#include "shared/trace_log.h"

namespace pm {

class CFrameSession;
class CPrinterEntry;

class CMonitorFrame {
public:
    explicit CMonitorFrame(ModuleState& state) : m_state(state) {}

    // After the identity was stored with result nInfoResult: binds and pins the library and
    // makes the monitor buffer (an existing one stays). 0 success, 1 failure.
    int Attach(HWND hMonWnd, int nInfoResult);
    // Selects and opens the status channel. 0 success (*pdwChannel, may be null, receives it; a
    // channel an earlier call opened is closed), 1 failure (*pdwChannel 0, the buffer unchanged).
    int GetChannel(unsigned long* pdwChannel);
    // 1 when the connected printer's model is the identity's, 2 when it differs, 0 on failure or
    // a device ID without a model.
    int CheckModelID();
    // Reads and decodes one status; see the export PrGetStatus. The outputs may be null.
    int GetStatus(int iEnableGetStatusErr, int* pbPopup, int* pbSoundPlay, int* pbPrinting, int* pnRealStatusNo,
                  int* pnSimpleStatusNo);
    // The polling period in seconds, or -1. *pnNetwork (may be null) receives 1 for a network
    // connection, 0 for a local one.
    int GetTimerValue(unsigned long dwChannel, int* pnNetwork);
    // Removes one library pin, closes the status channel and deletes the monitor buffer. 1 when
    // the library binding is not usable (nothing is released then), else 0.
    int End();

private:
    enum class Outcome { Reply, Empty, Resource, Failed };

    bool IsReady(CTraceScope& trace) const;
    int AddressKind() const;
    const std::wstring& AddressName() const;
    // Step of GetStatus: the size query pair on the open channel; a reply goes to vecReply.
    Outcome ReadReply(CBxApi& api, std::vector<BYTE>& vecReply);
    // What PrGetStatus keeps for the identity now stored (made anew for another identity).
    CFrameSession& Session();
    // The pop-up and sound flags of a notify status number, from the printer's settings entry
    // (both 0 when it has none).
    static void DecidePopup(CFrameSession& session, int nNotifyStatusNo, int& bPopup, int& bSoundPlay);
    // "ComStatus" of the printer's settings entry (COMSTATUS_TAKEN when it has none or no value).
    static DWORD ReadComStatus(CPrinterEntry& entry);

    ModuleState& m_state;
};

// 1 when the device ID of the printer (address by name) names the model strModelId (letter case
// ignored); -1 when the binding is not usable, the name is empty, the device ID cannot be read,
// or the model differs.
int CheckModelID(const std::wstring& strPrinterName, const std::wstring& strModelId);

// String 1340 of the current resource module when it lies in 2..60, else 10.
int GetTimerNum();

// True when the driver's job information block says the job is printed to a file port;
// *pdwJobId (may be null) receives the job identifier of its last job entry (0 when none). The
// block is copied under the fault guard: a block that is not readable as far as its header
// claims is no block. A null block or a total size of 0 gives false.
bool IsPrintingPortFile(const void* pJobInfoBlock, DWORD* pdwJobId);

}  // namespace pm

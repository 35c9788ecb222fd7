/*
 * Runs a monitoring session against the bidirectional library: Attach pins the library and makes
 * the monitor buffer, GetChannel opens a status channel into that buffer, GetStatus polls and
 * decodes it, and End takes it all down. What must outlast one call lies in the ModuleState, so a
 * frame object can be made anew for each call. The methods that need the buffer and the identity
 * pass IsReady first and fail without them. When the printer cannot be read, GetStatus builds a
 * substitute status instead. The free functions at the end need no monitor buffer.
 */
#include "core/frame/monitor_frame.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

#include "core/binding/bx_api.h"
#include "core/binding/device_id.h"
#include "shared/fault_guard.h"
#include "core/frame/frame_session.h"
#include "core/frame/job_info_block.h"
#include "core/decoding/printer_status.h"
#include "core/decoding/status_info.h"
#include "core/decoding/status_tables.h"
#include "settings/com_status.h"
#include "settings/notify_settings.h"
#include "shared/install_info.h"
#include "shared/reg_key.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr UINT kTimerStringId = 1340;
constexpr int kDefaultTimerNum = 10;
constexpr int kNetworkTimerFactor = 3;
// Tested as a single bit, so the mode's other bits do not matter: 0x8002 counts as network, 0x0002
// as local.
constexpr unsigned short kModeNetwork = 0x8000;

// The leading decimal number of a text (after spaces), 0 when there is none.
int LeadingNumber(const std::wstring& strText) { return static_cast<int>(std::wcstol(strText.c_str(), nullptr, 10)); }

}  // namespace

// The methods behind this check dereference pMonitorBuffer without testing it again, so it has to
// stay their first step.
bool CMonitorFrame::IsReady(CTraceScope& trace) const {
    if (!m_state.pMonitorBuffer) {
        trace.Write(L"Error : no monitor buffer\n");
        return false;
    }
    if (m_state.baseInfo.IsEnablePrnInfo() < 0) {
        trace.Write(L"Error : IsEnablePrnInfo < 0\n");
        return false;
    }
    return true;
}

// AddressKind and AddressName must decide by the same test, as the library gets their results as a
// pair. Without a printer name, port "USB001" goes out as BX_ADDR_PORT with "USB001".
int CMonitorFrame::AddressKind() const {
    return m_state.baseInfo.PrinterName().empty() ? BX_ADDR_PORT : BX_ADDR_PRINTER;
}

const std::wstring& CMonitorFrame::AddressName() const {
    return m_state.baseInfo.PrinterName().empty() ? m_state.baseInfo.PortName() : m_state.baseInfo.PrinterName();
}

int CMonitorFrame::Attach(HWND hMonWnd, int nInfoResult) {
    CTraceScope trace(L"CMonitorFrame::Attach");
    // Dropped even if this start fails further down, so that the next status read takes profile
    // and settings entry afresh.
    m_state.pFrameSession.reset();
    // Owned by a local until it is stored, so the early returns below release the library use
    // again.
    auto pPin = std::make_unique<CBxApi>();
    if (!pPin->IsEnable()) {
        trace.Write(L"Error : BXAPI is disable\n");
        return 1;
    }
    if (nInfoResult < 0) {
        // No pin without an identity: a host whose start failed does not end the frame.
        trace.Write(L"Error : SetPrinterInformation : %d\n", nInfoResult);
        return 1;
    }
    // One pin for each successful start: after two starts the library stays loaded until both pins
    // are gone.
    m_state.vecLibraryPins.push_back(std::move(pPin));
    if (!m_state.pMonitorBuffer) {
        m_state.pMonitorBuffer = std::make_unique<MonitorBuffer>();
        m_state.pMonitorBuffer->hMonWnd = hMonWnd;
    } else {
        // The kept buffer goes on with its open channel and with the window of the start that made
        // it; this hMonWnd is not taken over.
        trace.Write(L"Monitor buffer kept\n");
    }
    return 0;
}

int CMonitorFrame::GetChannel(unsigned long* pdwChannel) {
    CTraceScope trace(L"CMonitorFrame::GetChannel");
    if (pdwChannel) *pdwChannel = 0;
    if (!IsReady(trace)) return 1;
    CBxApi api;
    if (!api.IsEnable()) {
        trace.Write(L"Error : BXAPI is disable\n");
        return 1;
    }
    CBxApiChannel channel(AddressKind(), AddressName().c_str());
    if (!channel.IsEnable()) {
        trace.Write(L"Error : channel is disable\n");
        return 1;
    }
    const unsigned long dwChannel = channel.SelectStatusChannel();
    if (dwChannel == 0) {
        trace.Write(L"Error : no status channel\n");
        return 1;
    }
    // Kept for GetTimerValue, which tells network from local connections by it.
    const unsigned short wMode = channel.GetSelectMode();
    const int hChannel = channel.OpenChannel();
    if (hChannel <= 0) {
        trace.Write(L"Error : BXOpenChannel : %d\n", hChannel);
        return 1;
    }
    // The new channel is already open at this point, so a failure above leaves the earlier one in
    // use. The handles are compared because the library may hand out the same number again, and
    // closing that would close the new channel.
    MonitorBuffer& buffer = *m_state.pMonitorBuffer;
    // The channel of an earlier call is replaced: it is closed, not left open.
    if (buffer.hChannel > 0 && buffer.hChannel != hChannel) {
        trace.Write(L"Closing the earlier handle : %d\n", buffer.hChannel);
        api.BXCloseChannel(buffer.hChannel);
    }
    buffer.dwChannel = dwChannel;
    buffer.wMode = wMode;
    buffer.hChannel = hChannel;
    trace.Write(L"Channel : %#lx, Mode : %#x, Handle : %d\n", dwChannel, static_cast<unsigned>(wMode), hChannel);
    if (pdwChannel) *pdwChannel = dwChannel;
    return 0;
}

int CMonitorFrame::CheckModelID() {
    CTraceScope trace(L"CMonitorFrame::CheckModelID");
    if (!IsReady(trace)) return 0;
    CBxApi api;
    if (!api.IsEnable()) {
        trace.Write(L"Error : BXAPI is disable\n");
        return 0;
    }
    const std::string strDeviceId = api.GetDeviceID(AddressKind(), AddressName().c_str());
    if (strDeviceId.empty() || api.LastError() < 0) {
        trace.Write(L"Error : GetDeviceID : %d\n", api.LastError());
        return 0;
    }
    // Extracted to tell a device ID without a model (0) from one with another model (2); the
    // comparison below works on the whole device ID.
    const std::string strModel = ModelOfDeviceId(strDeviceId);
    if (strModel.empty()) {
        trace.Write(L"Error : no model in the device ID\n");
        return 0;
    }
    std::string strOurModel;
    WideToAnsi(m_state.baseInfo.ModelId(), strOurModel);
    const bool bSame = DeviceIdModelIs(strDeviceId, strOurModel);
    trace.Write(L"Printer ModelID : %S, %s\n", strModel.c_str(), bSame ? L"same" : L"different");
    return bSame ? 1 : 2;
}

// Asks twice: a call without a buffer yields the size, normally with the result BX_SIZE_RETURNED,
// and a second call fetches the reply. vecReply holds exactly the reply's bytes when the outcome
// is Reply.
CMonitorFrame::Outcome CMonitorFrame::ReadReply(CBxApi& api, std::vector<BYTE>& vecReply) {
    CTraceScope trace(L"CMonitorFrame::ReadReply");
    const int hChannel = m_state.pMonitorBuffer->hChannel;
    // The outcome decides what GetStatus answers: Empty becomes 0, Resource becomes -1, and Failed
    // leads to a substitute status with result 1.
    auto classify = [&](int nResult, const wchar_t* pszCall) {
        trace.Write(L"%s : %d\n", pszCall, nResult);
        if (nResult == 0) return Outcome::Empty;
        if (nResult == BX_STATUS_NOT_READY) return Outcome::Resource;
        return Outcome::Failed;
    };
    unsigned long dwSize = 0;
    int nResult = api.BXGetStatus(hChannel, nullptr, &dwSize);
    if (nResult == 0 || (nResult < 0 && nResult != BX_SIZE_RETURNED)) return classify(nResult, L"BXGetStatus(1st)");
    if (dwSize > kMaxBxBufferSize) {
        trace.Write(L"Error : Size too large : %lu\n", dwSize);
        return Outcome::Resource;
    }
    // An allocation failure is caught here rather than left to the export, so that GetStatus still
    // writes its outputs.
    try {
        // The extra byte keeps the buffer non-empty for a size of 0; data() of an empty vector may
        // be null, which would turn the second call into another size query.
        vecReply.assign(static_cast<size_t>(dwSize) + 1, 0);
    } catch (...) {
        trace.Write(L"Error : Memory Alloc\n");
        return Outcome::Resource;
    }
    unsigned long dwRead = dwSize;
    nResult = api.BXGetStatus(hChannel, vecReply.data(), &dwRead);
    if (nResult <= 0) return classify(nResult, L"BXGetStatus(2nd)");
    // The call's result is the byte count, capped at the size asked for: with size 64, a result of
    // 40 leaves 40 bytes and a result of 80 leaves 64. dwRead is a separate variable so that
    // dwSize keeps the allocated size.
    vecReply.resize(std::min<size_t>(static_cast<size_t>(nResult), dwSize));
    trace.StatusDump(vecReply.data(), vecReply.size(), 1);
    return Outcome::Reply;
}

// The identity is compared on each call, because other exports can store a new one between two
// polls. The reference holds until the session is replaced or reset, so it must not be kept beyond
// the call.
CFrameSession& CMonitorFrame::Session() {
    if (!m_state.pFrameSession || !m_state.pFrameSession->IsFor(m_state.baseInfo)) {
        m_state.pFrameSession = std::make_unique<CFrameSession>(m_state.baseInfo);
    }
    return *m_state.pFrameSession;
}

// Whether the key could be read is not reported: both outputs are set from flags either way.
void CMonitorFrame::DecidePopup(CFrameSession& session, int nNotifyStatusNo, int& bPopup, int& bSoundPlay) {
    NotifyFlags flags;
    session.Entry().With(
        [&](RegKey& key) { return ReadNotifyFlags(key, session.NotifyKey(), nNotifyStatusNo, flags) == 0; });
    bPopup = static_cast<int>(flags.dwNotify);
    bSoundPlay = static_cast<int>(flags.dwSound);
}

// The starting value stands for an entry that could not be read. GetStatus looks for
// COMSTATUS_FOREIGN alone, so such an entry goes on to the offline test.
DWORD CMonitorFrame::ReadComStatus(CPrinterEntry& entry) {
    DWORD dwComStatus = COMSTATUS_TAKEN;
    entry.With([&](RegKey& key) { return TryReadComStatus(key, dwComStatus); });
    return dwComStatus;
}

int CMonitorFrame::GetStatus(int iEnableGetStatusErr, int* pbPopup, int* pbSoundPlay, int* pbPrinting,
                             int* pnRealStatusNo, int* pnSimpleStatusNo) {
    CTraceScope trace(L"CMonitorFrame::GetStatus");
    if (!IsReady(trace)) return 1;
    CBxApi api;
    if (!api.IsEnable()) {
        trace.Write(L"Error : BXAPI is disable\n");
        return 1;
    }
    const CBaseInfo& info = m_state.baseInfo;
    // The decoder and the settings entry are kept for the session; what a call stores and reads
    // under the entry it still stores and reads every time.
    CFrameSession& session = Session();
    CStatusInfo& statusInfo = session.Decoder();
    CPrinterEntry& entry = session.Entry();
    const auto writeComStatus = [&](DWORD dwComStatus) {
        entry.With([&](RegKey& key) { return WriteComStatus(key, dwComStatus); });
    };

    // The outputs are written once at the end; a null pointer is skipped.
    int bPopup = 0, bSoundPlay = 0, bPrinting = 0, nRealStatusNo = 0;
    // The one output that is also an input: if the printer answers without data, a caller that
    // passed 5 gets 5 back, while the other outputs become 0.
    int nSimpleStatusNo = pnSimpleStatusNo ? *pnSimpleStatusNo : 0;
    auto deliver = [&](int nResult) {
        if (pbPopup) *pbPopup = bPopup;
        if (pbSoundPlay) *pbSoundPlay = bSoundPlay;
        if (pbPrinting) *pbPrinting = bPrinting;
        if (pnRealStatusNo) *pnRealStatusNo = nRealStatusNo;
        if (pnSimpleStatusNo) *pnSimpleStatusNo = nSimpleStatusNo;
        return nResult;
    };

    const MonitorBuffer& buffer = *m_state.pMonitorBuffer;
    const bool bChannel = buffer.dwChannel != 0 && buffer.hChannel != 0;
    // Stays Failed when there is no channel, which leads to the substitute status below.
    Outcome outcome = Outcome::Failed;
    if (bChannel) {
        std::vector<BYTE> vecReply;
        outcome = ReadReply(api, vecReply);
        if (outcome == Outcome::Reply) {
            std::unique_ptr<CPrinterStatus> pStatus(
                statusInfo.CreateStatusObject(buffer.dwChannel, vecReply.data(), vecReply.size(), 0, 0, 0));
            if (!pStatus) {
                trace.Write(L"ERROR!! : NULL == pStatus\n");
                outcome = Outcome::Failed;
            } else if (pStatus->GetRealStatusNo() == STATUSNO_COMMUNICATION_ERROR ||
                       pStatus->GetRealStatusNo() == STATUSNO_UNKNOWN) {
                trace.Write(L"Communication error status : %d\n", pStatus->GetRealStatusNo());
                outcome = Outcome::Failed;
            } else {
                // Reached by accepted replies only, so a reply that decodes to a communication
                // error is never stored under the printer's entry.
                entry.With([&](RegKey& key) {
                    return StoreStatusReply(key, vecReply.data(), static_cast<DWORD>(vecReply.size()), buffer.dwChannel);
                });
                nRealStatusNo = pStatus->GetRealStatusNo();
                nSimpleStatusNo = pStatus->GetSimpleStatusNo();
                bPrinting = pStatus->GetPrintingState();
                const int nNotifyStatusNo = pStatus->GetNotifyStatusNo();
                trace.Write(L"RealStatusNo : %d, SimpleStatusNo : %d, NotifyStatusNo : %d, Printing : %d\n",
                            nRealStatusNo, nSimpleStatusNo, nNotifyStatusNo, bPrinting);
                // The pop-up and sound flags are still 0 here, so a repeated status of this kind
                // is delivered silently. The first one differs from the remembered number and goes
                // through DecidePopup.
                if (bPrinting == 1 && nSimpleStatusNo == 13 && nRealStatusNo == m_state.nLastRealStatusNo) {
                    trace.Write(L"Same status : no pop-up\n");
                    return deliver(1);
                }
                // A substitute status does not change this number, so a short outage between two
                // equal replies does not make the second one count as new.
                m_state.nLastRealStatusNo = nRealStatusNo;
                DecidePopup(session, nNotifyStatusNo, bPopup, bSoundPlay);
                trace.Write(L"Popup : %d, SoundPlay : %d\n", bPopup, bSoundPlay);
                return deliver(1);
            }
        }
    } else {
        trace.Write(L"No status channel : Channel %#lx, Handle %d\n", buffer.dwChannel, buffer.hChannel);
    }

    if (outcome == Outcome::Empty) return deliver(0);
    if (outcome == Outcome::Resource) return deliver(-1);

    // The printer cannot be read: a substitute status, so that the host always has one to show.
    int nSubstitute = STATUSNO_UNKNOWN;
    // With a channel, each case also records its communication status. For a printer that is not
    // offline, iEnableGetStatusErr 1 gives STATUSNO_COMMUNICATION_ERROR and
    // COMSTATUS_ERROR_REPORTED, while 0 leaves STATUSNO_UNKNOWN and records
    // COMSTATUS_ERROR_UNREPORTED.
    if (bChannel) {
        if (statusInfo.CheckPrinterOffline(info.PrinterName())) {
            nSubstitute = STATUSNO_OFFLINE;
            writeComStatus(COMSTATUS_OFFLINE);
        } else if (iEnableGetStatusErr > 0) {
            nSubstitute = STATUSNO_COMMUNICATION_ERROR;
            writeComStatus(COMSTATUS_ERROR_REPORTED);
        } else {
            writeComStatus(COMSTATUS_ERROR_UNREPORTED);
        }
    } else if (ReadComStatus(entry) == COMSTATUS_FOREIGN) {
        // Tested before the offline check and without writing, so the stored value survives this
        // poll.
        nSubstitute = STATUSNO_COMSTATE_FOREIGN;
    } else if (statusInfo.CheckPrinterOffline(info.PrinterName())) {
        nSubstitute = STATUSNO_OFFLINE;
        writeComStatus(COMSTATUS_OFFLINE);
    } else if (iEnableGetStatusErr > 0) {
        nSubstitute = STATUSNO_COMMUNICATION_ERROR;
    }
    trace.Write(L"Substitute status : %d\n", nSubstitute);
    // With no reply bytes, the status object is built from the substitute number. The real status
    // number and the printing flag stay 0 for the caller.
    std::unique_ptr<CPrinterStatus> pStatus(statusInfo.CreateStatusObject(buffer.dwChannel, nullptr, 0, nSubstitute, 0, 0));
    if (!pStatus) {
        trace.Write(L"PrGetStatus() : Error : status object == NULL\n");
        return deliver(-1);
    }
    nSimpleStatusNo = pStatus->GetSimpleStatusNo();
    // The notification settings are looked up by the simple number here, whereas a real reply uses
    // its notify number.
    DecidePopup(session, nSimpleStatusNo, bPopup, bSoundPlay);
    trace.Write(L"SimpleStatusNo : %d, Popup : %d, SoundPlay : %d\n", nSimpleStatusNo, bPopup, bSoundPlay);
    return deliver(1);
}

int CMonitorFrame::GetTimerValue(unsigned long dwChannel, int* pnNetwork) {
    CTraceScope trace(L"CMonitorFrame::GetTimerValue");
    if (!IsReady(trace)) return -1;
    const CBaseInfo& info = m_state.baseInfo;
    unsigned short wMode = m_state.pMonitorBuffer->wMode;
    bool bSelectedHere = false;  // the call itself selected the channel it was given
    // A mode of 0 means none was recorded by GetChannel, so the caller's channel is selected
    // briefly to learn it. The buffer is left unchanged, and a later call selects again.
    if (dwChannel != 0 && wMode == 0) {
        CBxApiChannel channel(BX_ADDR_PRINTER, info.PrinterName().c_str());
        if (!channel.IsEnable() || channel.SelectChannel(dwChannel, BX_MODE_STATUS) != 1) {
            trace.Write(L"Error : channel %#lx cannot be selected\n", dwChannel);
            return -1;
        }
        wMode = channel.GetSelectMode();
        bSelectedHere = true;
    }
    const bool bNetwork = (wMode & kModeNetwork) != 0;
    if (pnNetwork) *pnNetwork = bNetwork ? 1 : 0;

    const std::wstring strValue =
        GetInstallInfoString(info.PrinterName(), HlxDriverKey(info.DriverName()),
                             bNetwork ? L"NetworkMonitoringTimer" : L"LocalMonitoringTimer");
    trace.Write(L"Mode : %#x, Network : %d, Timer value : %s\n", static_cast<unsigned>(wMode), bNetwork ? 1 : 0,
                strValue.c_str());
    if (!strValue.empty()) {
        // "first,second": the first number is the period.
        const int nPeriod = LeadingNumber(strValue.substr(0, strValue.find(L',')));
        // "5,30" gives 5, and so does "5", because without a comma the whole text is taken. ",30"
        // or plain words give 0 and end in -1; the resource is not tried as a replacement.
        if (nPeriod <= 0) {
            trace.Write(L"Error : timer value %d\n", nPeriod);
            return -1;
        }
        return nPeriod;
    }

    const CScopedModule resource = LoadResourceLibrary(info.ResDllName());
    if (!resource.IsValid()) {
        trace.Write(L"Error : LoadLibrary(%s) : %lu\n", info.ResDllName().c_str(), ::GetLastError());
        return -1;
    }
    // With the text "10", a network channel selected by this call gives 30; after GetChannel, or
    // on a local connection, it is 10.
    int nPeriod = LeadingNumber(LoadResourceText(resource.Get(), kTimerStringId));
    // Only a network channel this call selected lengthens the resource's period; a host that
    // opened its channel first has the period as it stands.
    if (bSelectedHere && bNetwork) nPeriod *= kNetworkTimerFactor;
    trace.Write(L"Timer from resource : %d\n", nPeriod);
    return nPeriod;
}

int CMonitorFrame::End() {
    CTraceScope trace(L"CMonitorFrame::End");
    m_state.pFrameSession.reset();
    // This local use keeps the library available while the channel is closed and the pin dropped.
    CBxApi api;
    if (!api.IsEnable()) {
        trace.Write(L"Error : BXAPI is disable\n");
        return 1;
    }
    if (m_state.pMonitorBuffer && m_state.pMonitorBuffer->hChannel > 0) {
        api.BXCloseChannel(m_state.pMonitorBuffer->hChannel);
    }
    m_state.pMonitorBuffer.reset();
    // Takes back one start's pin. The test is needed because End may come without a start, and
    // pop_back on an empty vector is undefined.
    if (!m_state.vecLibraryPins.empty()) m_state.vecLibraryPins.pop_back();
    return 0;
}

// Works from the names it is given instead of the stored identity, and answers 1 for a match and
// -1 for a different model or a failure, unlike the member's 0, 1 and 2.
int CheckModelID(const std::wstring& strPrinterName, const std::wstring& strModelId) {
    CTraceScope trace(L"CheckModelID");
    CBxApi api;
    if (!api.IsEnable()) {
        trace.Write(L"Error : BXAPI is disable\n");
        return -1;
    }
    if (strPrinterName.empty()) {
        trace.Write(L"Error : no printer name\n");
        return -1;
    }
    const std::string strDeviceId = api.GetDeviceID(BX_ADDR_PRINTER, strPrinterName.c_str());
    if (api.LastError() < 0 || strDeviceId.empty()) {
        trace.Write(L"Error : GetDeviceID : %d\n", api.LastError());
        return -1;
    }
    std::string strModel;
    WideToAnsi(strModelId, strModel);
    if (!DeviceIdModelIs(strDeviceId, strModel)) {
        trace.Write(L"Error : model differs : %S\n", strDeviceId.c_str());
        return -1;
    }
    return 1;
}

// Values outside 2 to 60 fall back to 10: "60" is kept, while "1", "61" and a missing text give
// 10.
int GetTimerNum() {
    const int nTimer = LeadingNumber(LoadResourceText(GetModuleState().ResourceModule(), kTimerStringId));
    return (nTimer >= 2 && nTimer <= 60) ? nTimer : kDefaultTimerNum;
}

// The caller's memory is touched twice, both times under the fault guard: once for the claimed
// size, once to copy that many bytes. Everything else is read from the copy.
bool IsPrintingPortFile(const void* pJobInfoBlock, DWORD* pdwJobId) {
    CTraceScope trace(L"IsPrintingPortFile");
    if (pdwJobId) *pdwJobId = 0;
    if (pJobInfoBlock == nullptr) return false;
    const auto* pSource = static_cast<const uint8_t*>(pJobInfoBlock);
    uint32_t nTotal = 0;
    if (!Guarded([&] { nTotal = JobInfoBlockSize(pSource); })) {
        trace.Write(L"Error : job information block not readable\n");
        return false;
    }
    if (nTotal == 0) return false;
    // Checked before allocating: a smaller block cannot hold its header, and a huge claimed size
    // would be allocated and copied on the block's word alone.
    if (nTotal < kJobInfoHeaderSize || nTotal > kMaxJobInfoBlockSize) {
        trace.Write(L"Error : job information block size %u\n", nTotal);
        return false;
    }
    // Allocated outside the guarded call, because a caught fault abandons the guarded code without
    // running destructors; the lambdas must own nothing.
    std::vector<uint8_t> vecCopy(nTotal);
    if (!Guarded([&] { std::memcpy(vecCopy.data(), pSource, nTotal); })) {
        trace.Write(L"Error : job information block shorter than %u bytes\n", nTotal);
        return false;
    }
    const JobInfoBlockFacts facts = ReadJobInfoBlock(vecCopy.data(), vecCopy.size());
    trace.Write(L"Port file : %d, JobId : %u\n", facts.bPortFile ? 1 : 0, facts.dwJobId);
    // Reported even when the result is false, so a job identifier alone does not mean a file port.
    if (pdwJobId) *pdwJobId = facts.dwJobId;
    return facts.bPortFile;
}

}  // namespace pm

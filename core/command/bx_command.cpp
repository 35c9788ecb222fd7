#include "core/command/bx_command.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "core/binding/device_id.h"
#include "core/command/snmp_packet.h"
#include "shared/install_info.h"
#include "shared/trace_log.h"
#include "window/window_messages.h"

namespace pm {

namespace {

constexpr DWORD kMinPassMs = 10;
constexpr DWORD kCancelSliceMs = 100;  // while ending: a receive is cancelled again this often
constexpr size_t kMaxPacketSize = 128;  // a request's lengths are single bytes: 2 + 0x7F at most

}  // namespace

// ---------------------------------------------------------------------------------------------
// CBxApiEx

CBxApiEx::CBxApiEx(int nKind, const wchar_t* pszName, unsigned long dwChannel, const CommandTimings& timings)
    : CBxApiChannel(nKind, pszName, dwChannel, BX_MODE_COMMAND), m_timings(timings) {}

CBxApiEx::~CBxApiEx() { CloseCommandChannel(); }

// Does nothing on a closed channel, so DropChannel and the destructor can both call it. A pending
// receive is cancelled before the handle is closed.
void CBxApiEx::CloseCommandChannel() {
    if (!IsOpenChannel()) return;
    CTraceScope trace(L"CBxApiEx::CloseCommandChannel");
    ReceiveCancel();
    CloseChannel();
}

int CBxApiEx::CommonBXSend(const BYTE* pCommand, size_t nCount, std::vector<BYTE>& vecReply) {
    CTraceScope trace(L"CBxApiEx::CommonBXSend");
    vecReply.clear();
    // Stands until the library has been called, so a caller can tell a command that never went to
    // the library from one whose send failed.
    m_nLastSendResult = BX_CHANNEL_NOT_OPEN;
    if (!IsOpenChannel()) {
        trace.Write(L"Error : Channel is not open\n");
        return BX_CHANNEL_NOT_OPEN;
    }
    trace.Write(L"BXSend : before\n");
    const int nResult = Send(pCommand, static_cast<unsigned long>(nCount));
    trace.Write(L"BXSend : after\n");
    trace.Write(L"Result : %d\n", nResult);
    m_nLastSendResult = nResult;
    // A failed send has no reply to wait for: its code goes back and vecReply stays empty.
    if (nResult < 0) return nResult;
    return GetPrinterReply(vecReply);
}

int CBxApiEx::ReceivePair(DWORD dwTimeoutMs, std::vector<BYTE>& vecReply) {
    CTraceScope trace(L"CBxApiEx::ReceivePair");
    vecReply.clear();
    unsigned long dwSize = 0;
    int nResult = Receive(nullptr, &dwSize, dwTimeoutMs);
    trace.Write(L"iResult = %d, iSize = %d\n", nResult, static_cast<int>(dwSize));
    if (nResult == BX_RECEIVE_TIMEOUT) return 0;
    if (nResult < 0 && nResult != BX_SIZE_RETURNED) return nResult;
    if (dwSize > kMaxBxBufferSize) {
        trace.Write(L"Error : Size too large : %lu\n", dwSize);
        return BX_SIZE_RETURNED;
    }
    std::vector<BYTE> vecBuffer;
    try {
        vecBuffer.assign(static_cast<size_t>(dwSize) + 1, 0);
    } catch (const std::bad_alloc&) {
        trace.Write(L"Error : Memory Alloc\n");
        return BX_SIZE_RETURNED;
    }
    unsigned long dwRead = dwSize;
    nResult = Receive(vecBuffer.data(), &dwRead, dwTimeoutMs);
    trace.Write(L"iResult = %d, iSize = %d\n", nResult, static_cast<int>(dwRead));
    if (nResult == BX_RECEIVE_TIMEOUT) return 0;  // no reply in time, in either call
    if (nResult < 0) return nResult;
    // Never more than the buffer holds, whatever size the library answered.
    vecBuffer.resize(std::min<size_t>(dwRead, dwSize));
    vecReply = std::move(vecBuffer);
    return static_cast<int>(vecReply.size());
}

int CBxApiEx::GetPrinterReply(std::vector<BYTE>& vecReply) {
    CTraceScope trace(L"CBxApiEx::GetPrinterReply");
    return ReceivePair(m_timings.dwReplyTimeoutMs, vecReply);
}

int CBxApiEx::GetKlipReplacementReset() {
    CTraceScope trace(L"CBxApiEx::GetKlipReplacementReset");
    trace.Write(L"Not supported\n");
    return -1;
}

// ---------------------------------------------------------------------------------------------
// CBxApiEx2

CBxApiEx2::CBxApiEx2(int nKind, const wchar_t* pszName, unsigned long dwChannel, const CommandTimings& timings)
    : CBxApiEx(nKind, pszName, dwChannel, timings) {}

// Looks the value up on the first call and keeps it. The flag is set before the lookup, so a
// printer without a usable value is not looked up again. The default is stored first and replaced
// only by a value that converts to 8-bit text, is not empty and has at most kMaxSnmpCommunity
// bytes.
const std::string& CBxApiEx2::Community() {
    if (m_bCommunityRead) return m_strCommunity;
    CTraceScope trace(L"CBxApiEx2::Community");
    m_bCommunityRead = true;
    m_strCommunity = std::string(kDefaultSnmpCommunity);
    m_bCommunityConfigured = false;
    const BxPrinter printer = CurrentBxPrinter();
    if (printer.strPrinterName.empty() || printer.strDriverName.empty()) {
        trace.Write(L"SnmpCommunity : default (no printer)\n");
        return m_strCommunity;
    }
    const std::wstring strValue =
        GetInstallInfoString(printer.strPrinterName, HlxDriverKey(printer.strDriverName), L"SnmpCommunity");
    std::string strAnsi;
    if (strValue.empty()) {
        trace.Write(L"SnmpCommunity : default\n");
    } else if (!WideToAnsi(strValue, strAnsi) || strAnsi.empty() || strAnsi.size() > kMaxSnmpCommunity) {
        // The value itself is not written: it is a secret even when unusable.
        trace.Write(L"Error : SnmpCommunity unusable (%d characters) : default\n", static_cast<int>(strValue.size()));
    } else {
        m_strCommunity = std::move(strAnsi);
        m_bCommunityConfigured = true;
        trace.Write(L"SnmpCommunity : install information (%d bytes)\n", static_cast<int>(m_strCommunity.size()));
    }
    return m_strCommunity;
}

// Community() is called for its side effect: m_bCommunityConfigured has its final value only after
// the first read.
bool CBxApiEx2::HasConfiguredCommunity() {
    Community();
    return m_bCommunityConfigured;
}

size_t CBxApiEx2::MakeSnmpPacket(const BYTE* pSuffix, size_t nSuffix, BYTE* pOut, size_t nOutSize) {
    CTraceScope trace(L"CBxApiEx2::MakeSnmpPacket");
    const std::string& strCommunity = Community();
    const size_t nLength = pm::MakeSnmpPacket(pSuffix, nSuffix, strCommunity, pOut, nOutSize);
    trace.Write(L"packet length = %d\n", static_cast<int>(nLength));
    if (nLength == 0) {
        trace.Write(L"Error : packet does not fit (suffix %d bytes, buffer %d bytes)\n", static_cast<int>(nSuffix),
                    static_cast<int>(nOutSize));
        return 0;
    }
    // The trace gets a masked copy, while pOut keeps the real community because it is what gets
    // sent.
    if (CTraceLog::IsOn()) {
        const std::vector<uint8_t> vecMasked = MaskSnmpCommunity(pOut, nLength, strCommunity);
        trace.Dump(vecMasked.data(), vecMasked.size(), 1, L"Binary_Data:");
    }
    return nLength;
}

// Wraps the command and sends the packet. The reply and the send result are reset here as well as
// in CommonBXSend, which is not reached when the packet does not fit.
int CBxApiEx2::SendManagementCommand(const BYTE* pCommand, size_t nCount, std::vector<BYTE>& vecReply) {
    CTraceScope trace(L"CBxApiEx2::SendManagementCommand");
    vecReply.clear();
    m_nLastSendResult = BX_CHANNEL_NOT_OPEN;
    BYTE packet[kMaxPacketSize] = {};
    const size_t nLength = MakeSnmpPacket(pCommand, nCount, packet, sizeof(packet));
    // The send result still is BX_CHANNEL_NOT_OPEN here, so RunPass delivers the -1 and keeps the
    // channel.
    if (nLength == 0) return -1;  // nothing was sent: the command does not fit a packet
    // Set only around this one exchange: GetPrinterReply uses it to choose between unpacking an
    // SNMP answer and passing the bytes through.
    m_bManagementSent = true;
    const int nResult = CommonBXSend(packet, nLength, vecReply);
    m_bManagementSent = false;
    return nResult;
}

int CBxApiEx2::GetPrinterStatus(std::vector<BYTE>& vecReply) {
    CTraceScope trace(L"CBxApiEx2::GetPrinterStatus");
    const int nResult = SendManagementCommand(kSnmpStatusSuffix, sizeof(kSnmpStatusSuffix), vecReply);
    trace.Write(L"Result : %d\n", nResult);
    return nResult;
}

int CBxApiEx2::GetPrinterReply(std::vector<BYTE>& vecReply) {
    // A command sent as it is gets its reply as it is, also on the print server's channel.
    if (GetSelectChannel() != BX_CHANNEL_PRINT_SERVER || !m_bManagementSent) return CBxApiEx::GetPrinterReply(vecReply);

    CTraceScope trace(L"CBxApiEx2::GetPrinterReply");
    vecReply.clear();
    m_byErrorStatus = 0;  // none until a reply carries one
    std::vector<BYTE> vecPacket;
    const int nReceived = ReceivePair(m_timings.dwSnmpTimeoutMs, vecPacket);
    if (nReceived <= 0) return nReceived;
    trace.Write(L"< REAL DATA >\n");
    if (CTraceLog::IsOn()) {
        const std::vector<uint8_t> vecMasked = MaskSnmpCommunity(vecPacket.data(), vecPacket.size(), Community());
        trace.Dump(vecMasked.data(), vecMasked.size(), 1, L"Binary_Data:");
    }

    const SnmpReply reply = ParseSnmpReply(vecPacket.data(), vecPacket.size());
    if (reply.check == SnmpReplyCheck::Malformed) {
        trace.Write(L"Packet result error\n");
        return 0;
    }
    m_byErrorStatus = reply.nErrorStatus;
    if (reply.check == SnmpReplyCheck::ErrorStatus) {
        trace.Write(L"Packet error : error status = %d, error index = %d\n", reply.nErrorStatus, reply.nErrorIndex);
        return 0;
    }
    trace.Write(L"iObjectIDNum : %d\n", static_cast<int>(reply.nBindings));
    if (reply.check == SnmpReplyCheck::BindingCount) {
        trace.Write(L"Error : one binding expected\n");
        return 0;
    }
    if (reply.check == SnmpReplyCheck::NoObjectId) {
        trace.Write(L"Error : binding without object id\n");
        return 0;
    }
    trace.Write(L"< OBJECT ID >\n");
    trace.Write(L"< VALUE >\n");
    trace.Write(L"iObjectValueLen = %d\n", static_cast<int>(reply.nValueLength));
    size_t nOffset = 0;
    size_t nLength = 0;
    if (!SnmpReplyPayload(reply, nOffset, nLength)) return 0;
    vecReply.assign(vecPacket.begin() + static_cast<std::ptrdiff_t>(nOffset),
                    vecPacket.begin() + static_cast<std::ptrdiff_t>(nOffset + nLength));
    return static_cast<int>(vecReply.size());
}

int CBxApiEx2::GetKlipReplacementReset() {
    CTraceScope trace(L"CBxApiEx2::GetKlipReplacementReset");
    trace.Write(L"Not supported\n");
    return -1;
}

// Finds out whether the printer answers management commands, which SendRecord needs to know before
// it wraps one. Returns -1 without touching m_nPrintServerType when another channel is selected or
// the device ID's CMD: value is missing or lacks D4; otherwise stores and returns 1 or 0.
int CBxApiEx2::CheckPrintServer() {
    CTraceScope trace(L"CBxApiEx2::CheckPrintServer");
    if (GetSelectChannel() != BX_CHANNEL_PRINT_SERVER) {
        trace.Write(L"Error : not channel 0x00000004\n");
        return -1;
    }
    const std::string strDeviceId = GetDeviceID(GetKind(), GetName());
    const std::string strCommandSet = DeviceIdValue(strDeviceId, "CMD:");
    if (strCommandSet.empty()) {
        trace.Write(L"Error : no CMD: value\n");
        return -1;
    }
    if (strCommandSet.find("D4") == std::string::npos) {
        trace.Write(L"CMD: without D4\n");
        return -1;
    }
    std::vector<BYTE> vecReply;
    const int nResult = GetPrinterStatus(vecReply);
    // Any payload in the answer makes the type 1. A timeout, a refused answer and a failed send
    // all give 0.
    m_nPrintServerType = nResult > 0 ? 1 : 0;
    trace.Write(L"result : Print Server Type = %d\n", m_nPrintServerType);
    return m_nPrintServerType;
}

// ---------------------------------------------------------------------------------------------
// CBxCmdChnl

CBxCmdChnl::CBxCmdChnl(int nKind, const wchar_t* pszName, unsigned long dwChannel, const CommandTimings& timings)
    : CBxApiEx2(nKind, pszName, dwChannel, timings) {}

CBxCmdChnl::~CBxCmdChnl() {
    // Asks for the wait, because the worker uses the queues and the channel of this object.
    EndBlockingThread(1);
    // The worker is gone: the channel is closed by ~CBxApiEx.
}

// Without a channel list the candidates of an earlier start stay in use.
int CBxCmdChnl::StartBlockingThread(HWND hTarget, DWORD dwPassMs, PFN_BXCMD_RESULT pfnCallback, void* pUserData) {
    return StartBlockingThread(hTarget, nullptr, 0, dwPassMs, pfnCallback, pUserData);
}

// Returns 1 when the worker was started, 0 when one is already running or the start failed. The
// target, the callback and the pass time are written only after the join, when no earlier worker
// can still be reading them.
int CBxCmdChnl::StartBlockingThread(HWND hTarget, const unsigned long* pChannels, size_t nBytes, DWORD dwPassMs,
                                    PFN_BXCMD_RESULT pfnCallback, void* pUserData) {
    CTraceScope trace(L"CBxCmdChnl::StartBlockingThread");
    if (IsRunning()) {
        trace.Write(L"Thread is running\n");
        return 0;
    }
    // A thread ended without waiting may still be leaving. The queues are kept: commands queued
    // before the start are sent.
    JoinThread();
    // nBytes counts bytes, not channels: with 4 bytes each, 20 bytes give five candidates and 10
    // bytes give two, the rest being ignored. Less than one entry keeps the old list.
    if (pChannels != nullptr && nBytes >= sizeof(unsigned long)) {
        m_vecCandidates.assign(pChannels, pChannels + nBytes / sizeof(unsigned long));
    }
    m_hTarget = hTarget;
    m_pfnCallback = pfnCallback;
    m_pUserData = pUserData;
    // A pass time of 0 becomes 10 ms, so the worker does not spin on an empty queue.
    m_dwPassMs = std::max(dwPassMs, kMinPassMs);
    if (!m_worker.Start(&CBxCmdChnl::ThreadMain, this)) return 0;
    return 1;
}

// Stops the worker and empties both queues. With bWait 1 it joins the thread; any other value
// cancels the pending receive once and returns, leaving the join to the next start or the
// destructor. On the worker itself, for example from the callback, a join would wait for its own
// thread.
void CBxCmdChnl::EndBlockingThread(int bWait) {
    CTraceScope trace(L"CBxCmdChnl::EndBlockingThread");
    // Waits for a delivery in progress: none starts after this.
    m_worker.RequestStop();
    if (m_worker.HasThread()) {
        if (m_worker.IsCurrentThread()) {
            trace.Write(L"Called on the worker : not waiting\n");
        } else if (bWait == 1) {
            JoinThread();
        } else {
            CancelPendingReceive();
        }
    }
    {
        // QueueCommand does not look at the running flag, so commands added after this point stay
        // for the next start.
        std::lock_guard<std::mutex> hold(m_sendLock);
        m_sendQueue.clear();
    }
    {
        // AppendReply tests the running flag under this same lock: a late reply is either refused
        // there or already queued and removed here.
        std::lock_guard<std::mutex> hold(m_replyLock);
        m_replyQueue.clear();
    }
}

void CBxCmdChnl::JoinThread() {
    // A receive may have started just after a cancel: cancel again until the thread has left.
    // A library call that hangs is waited for.
    m_worker.Join([this] { CancelPendingReceive(); }, kCancelSliceMs);
}

// Runs on the stopping thread while the worker may be waiting in a receive, so it reads the
// separate copy of the handle. That copy is -1 when no channel is open.
void CBxCmdChnl::CancelPendingReceive() {
    const int hChannel = m_hOpenHandle.load();
    if (hChannel > 0) BXReceiveCancel(hChannel);
}

DWORD CBxCmdChnl::ThreadMain(void* pParam) { return static_cast<CBxCmdChnl*>(pParam)->BxBlockingThreadMain(); }

bool CBxCmdChnl::Pause(DWORD dwMs) { return m_worker.Pause(dwMs); }

// A window takes precedence; the callback is used only without one. The callback runs on the
// worker as part of the delivery, so a stop from another thread waits until it returns. A failed
// post is traced but does not change the result.
bool CBxCmdChnl::Deliver(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return m_worker.DeliverWhileRunning([&] {
        if (m_hTarget != nullptr) {
            if (!::PostMessageW(m_hTarget, uMsg, wParam, lParam)) {
                CTraceScope trace(L"CBxCmdChnl::Deliver");
                trace.Write(L"Error : PostMessage : %lu\n", ::GetLastError());
            }
        } else if (m_pfnCallback != nullptr) {
            m_pfnCallback(this, m_pUserData, uMsg, wParam, lParam);
        }
    });
}

// Copies the command, so the caller's buffer is free again on return. Returns 0 for an empty
// command or when memory runs out. bWrapForPrintServer is only a request: SendRecord decides once
// the channel is known.
int CBxCmdChnl::QueueCommand(const BYTE* pCommand, size_t nCount, bool bWrapForPrintServer) {
    CTraceScope trace(L"CBxCmdChnl::AddSendRequest");
    if (pCommand == nullptr || nCount == 0) {
        trace.Write(L"Error : no command\n");
        return 0;
    }
    BxCommandRecord record;
    try {
        record.vecCommand.assign(pCommand, pCommand + nCount);
        record.bWrapForPrintServer = bWrapForPrintServer;
        std::lock_guard<std::mutex> hold(m_sendLock);
        // Taken under the queue's lock, so ids follow the queue order and RemoveSendRequest can
        // recognise the record that was sent.
        record.dwId = m_dwNextId++;
        m_sendQueue.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        trace.Write(L"Error : Memory Alloc\n");
        return 0;
    }
    return 1;
}

int CBxCmdChnl::AddSendRequest(const BYTE* pCommand, size_t nCount) { return QueueCommand(pCommand, nCount, false); }
int CBxCmdChnl::AddPeRequest() { return QueueCommand(kBxCommandPe, sizeof(kBxCommandPe), false); }
int CBxCmdChnl::AddPjRequest() { return QueueCommand(kBxCommandPj, sizeof(kBxCommandPj), false); }
int CBxCmdChnl::AddRsRequest() { return QueueCommand(kBxCommandRs, sizeof(kBxCommandRs), false); }
int CBxCmdChnl::AddExRequest() { return QueueCommand(kBxCommandEx, sizeof(kBxCommandEx), true); }

// Copies the oldest reply and leaves it in the queue; the caller takes it out with RemoveReply. A
// failed copy also returns 0, and the reply is still there for another try.
int CBxCmdChnl::GetReply(BxCommandRecord& record) {
    std::lock_guard<std::mutex> hold(m_replyLock);
    if (m_replyQueue.empty()) return 0;
    try {
        record = m_replyQueue.front();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void CBxCmdChnl::RemoveReply() {
    std::lock_guard<std::mutex> hold(m_replyLock);
    if (!m_replyQueue.empty()) m_replyQueue.pop_front();
}

size_t CBxCmdChnl::SendQueueSize() const {
    std::lock_guard<std::mutex> hold(m_sendLock);
    return m_sendQueue.size();
}

size_t CBxCmdChnl::ReplyQueueSize() const {
    std::lock_guard<std::mutex> hold(m_replyLock);
    return m_replyQueue.size();
}

// Copies the front record instead of taking it, so the command is still queued if its send fails.
// The lock is released before the slow exchange with the printer, and callers can go on adding
// commands.
bool CBxCmdChnl::PeekSendRequest(BxCommandRecord& record) {
    std::lock_guard<std::mutex> hold(m_sendLock);
    if (m_sendQueue.empty()) return false;
    try {
        record = m_sendQueue.front();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CBxCmdChnl::RemoveSendRequest(unsigned long dwId) {
    // Only the record that was sent: the queue may have been emptied and refilled meanwhile.
    std::lock_guard<std::mutex> hold(m_sendLock);
    // If the record sent had id 7 and the queue was since cleared and refilled from id 8, nothing
    // is removed.
    if (!m_sendQueue.empty() && m_sendQueue.front().dwId == dwId) m_sendQueue.pop_front();
}

bool CBxCmdChnl::AppendReply(BxCommandRecord record) {
    std::lock_guard<std::mutex> hold(m_replyLock);
    // Not after EndBlockingThread cleared the flag: it empties the queue next.
    if (!IsRunning()) return false;
    try {
        m_replyQueue.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Goes through the candidates in list order and keeps the first that can be both selected and
// opened. A 0 ends the list: of {0x10000005, 0, 0x00000004} only the first is tried. A stop
// request ends the search too.
bool CBxCmdChnl::OpenCandidate() {
    CTraceScope trace(L"CBxCmdChnl::OpenCandidate");
    for (const unsigned long dwChannel : m_vecCandidates) {
        if (dwChannel == 0 || !IsRunning()) break;
        if (SelectChannel(dwChannel, BX_MODE_COMMAND) != 1) continue;
        const int hChannel = OpenChannel();
        if (hChannel > 0) {
            // Stored before CheckPrintServer, which already waits for an answer:
            // CancelPendingReceive needs the handle to interrupt it.
            m_hOpenHandle = hChannel;
            trace.Write(L"Channel : %#lx, handle : %d\n", dwChannel, hChannel);
            if (dwChannel == BX_CHANNEL_PRINT_SERVER && IsRunning()) CheckPrintServer();
            return true;
        }
    }
    trace.Write(L"Channel select error\n");
    return false;
}

void CBxCmdChnl::DropChannel() {
    // Withdrawn before the close, so a cancel that reads it from now on finds -1 and not a handle
    // being closed.
    m_hOpenHandle = -1;
    CloseCommandChannel();
}

// Wraps only when the record asks for it, the print server channel is selected and
// CheckPrintServer found type 1. Otherwise the bytes go out as they were queued.
int CBxCmdChnl::SendRecord(const BxCommandRecord& record, std::vector<BYTE>& vecReply) {
    const bool bWrap = record.bWrapForPrintServer && GetSelectChannel() == BX_CHANNEL_PRINT_SERVER &&
                       m_nPrintServerType == 1;
    if (bWrap) return SendManagementCommand(record.vecCommand.data(), record.vecCommand.size(), vecReply);
    return CommonBXSend(record.vecCommand.data(), record.vecCommand.size(), vecReply);
}

// Handles at most one command and leaves the channel open for the next pass. The reply is queued
// before the notification, so the receiver can fetch it with GetReply at once. The command is
// removed last, so a return before that does not take it out of the send queue.
void CBxCmdChnl::RunPass() {
    CTraceScope trace(L"CBxCmdChnl::RunPass");
    // Limits the retry below: a command that fails on a channel opened in this same pass is
    // reported, or it would hold up the queue with endless reopening.
    bool bFreshChannel = false;
    if (!IsOpenChannel()) {
        if (m_vecCandidates.empty()) {
            trace.Write(L"Channel selected table NULL\n");
            return;
        }
        if (!OpenCandidate()) return;
        bFreshChannel = true;
    }
    BxCommandRecord record;
    if (!PeekSendRequest(record)) return;
    trace.Write(L"send request is found !!\n");
    if (!IsRunning()) return;
    trace.Dump(record.vecCommand.data(), record.vecCommand.size(), 1, L"send command data:");

    std::vector<BYTE> vecReply;
    const int nResult = SendRecord(record, vecReply);
    const int nSendResult = LastSendResult();  // BX_CHANNEL_NOT_OPEN: the library was not called
    // Read before DropChannel, so the notification still carries the handle the command was sent
    // on.
    const int hChannel = GetChannelHandle();
    // A send result of -20 on a kept channel ends the pass, and the command is tried again on a
    // new one. On a fresh channel the same -20 falls through and is delivered. BX_FAULT is
    // delivered in both cases.
    if (nSendResult < 0 && nSendResult != BX_CHANNEL_NOT_OPEN && nSendResult != BX_FAULT && !bFreshChannel) {
        // The channel kept from an earlier pass has gone bad and the command did not go out:
        // it stays first in the queue and is sent once the channel is open again.
        trace.Write(L"Error : send failed (%d) : channel reopened on the next pass\n", nSendResult);
        DropChannel();
        return;
    }
    // A reply that was too large or could not be allocated, and a command that never reached the
    // library, leave the channel open. So does a result of 0, which is no failure of the channel.
    if (nResult < 0 && nResult != BX_SIZE_RETURNED && nSendResult != BX_CHANNEL_NOT_OPEN) {
        // The command went out (or cannot go out on a new channel either); its failure is
        // delivered, and the channel is opened anew on the next pass.
        trace.Write(L"Error : command failed (%d) : channel closed\n", nResult);
        DropChannel();
    }

    record.vecReply = std::move(vecReply);
    record.nResult = nResult;
    // Saved now because record is moved away on the next line.
    const unsigned long dwId = record.dwId;
    if (!AppendReply(std::move(record))) return;
    if (!IsRunning()) return;
    // The message carries only the handle and the result; the reply bytes wait in the reply queue.
    if (!Deliver(WM_BXSENDREV, static_cast<WPARAM>(hChannel), static_cast<LPARAM>(nResult))) return;
    RemoveSendRequest(dwId);
}

// Waits for the start delay, then runs passes with m_dwPassMs between them. A Pause that returns
// false ends the thread, even before the first pass. The channel is not closed on the way out, so
// a later start can go on using it.
DWORD CBxCmdChnl::BxBlockingThreadMain() {
    CTraceScope trace(L"CBxCmdChnl::BxBlockingThreadMain");
    if (Pause(m_timings.dwStartDelayMs)) {
        while (IsRunning()) {
            RunPass();
            if (!Pause(m_dwPassMs)) break;
        }
    }
    trace.Write(L"Exit CBxCmdChnl::BxBlockingThreadMain\n");
    return 0;
}

}  // namespace pm

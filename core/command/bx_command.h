// The command side of the bidirectional binding: short commands sent to the printer and the
// replies read back.
//
// CBxApiEx: a command channel (selected with mode mask 3) that sends one command and receives
//   its reply.
// CBxApiEx2: the same for a printer behind a print server, reached on channel 0x00000004 through
//   network management packets (core/snmp_packet.h) whose community is a shared secret.
// CBxCmdChnl: a worker thread that owns a command channel, takes queued commands one by one,
//   keeps each reply in a reply queue and reports it with WM_BXSENDREV to a window or a callback.
//
// Owners end the thread with EndBlockingThread before the target window goes: once it returned,
// nothing is posted or called back any more.
#pragma once
#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/binding/bx_api.h"
#include "core/threads/worker_thread.h"
#include "shared/win_util.h"

namespace pm {

// The channel a printer behind a print server is reached on.
constexpr unsigned long BX_CHANNEL_PRINT_SERVER = 0x00000004;
// Mode mask of a command channel: read and write.
constexpr unsigned short BX_MODE_COMMAND = 0x0003;
// CommonBXSend on a channel that is not open.
constexpr int BX_CHANNEL_NOT_OPEN = -16;

// The predefined commands.
inline constexpr BYTE kBxCommandPe[] = {0x70, 0x65, 0x01, 0x00, 0x01};
inline constexpr BYTE kBxCommandPj[] = {0x70, 0x6A, 0x01, 0x00, 0x01};
inline constexpr BYTE kBxCommandRs[] = {0x72, 0x73, 0x01, 0x00, 0x01};
inline constexpr BYTE kBxCommandEx[] = {0x65, 0x78, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00};

// The waits of the command side; tests shorten them, the rules stay the same.
struct CommandTimings {
    DWORD dwStartDelayMs = 500;     // before the thread's first pass
    DWORD dwReplyTimeoutMs = 5000;  // BXReceive of a command reply
    DWORD dwSnmpTimeoutMs = 2000;   // BXReceive of a management reply
};

// One queued command and, in the reply queue, what came back for it.
struct BxCommandRecord {
    std::vector<BYTE> vecCommand;
    std::vector<BYTE> vecReply;        // empty: no reply
    int nResult = 0;
    bool bWrapForPrintServer = false;  // sent in a management packet behind a print server ("ex")
    unsigned long dwId = 0;            // order of queuing, unique per channel object
};

class CBxApiEx : public CBxApiChannel {
public:
    // A command channel of the printer or port named; dwChannel (when not 0) is selected with
    // mode mask 3.
    CBxApiEx(int nKind, const wchar_t* pszName, unsigned long dwChannel,
             const CommandTimings& timings = CommandTimings());
    // Cancels a pending receive and closes the channel when it is open.
    ~CBxApiEx() override;
    CBxApiEx(const CBxApiEx&) = delete;
    CBxApiEx& operator=(const CBxApiEx&) = delete;

    // Sends the command and reads its reply into vecReply (emptied first). BX_CHANNEL_NOT_OPEN
    // when the channel is not open; a failing send's result; otherwise GetPrinterReply's.
    int CommonBXSend(const BYTE* pCommand, size_t nCount, std::vector<BYTE>& vecReply);
    // The reply to the command just sent: its byte count (the bytes in vecReply), 0 when none
    // came within the time-out, BX_SIZE_RETURNED when it cannot be held, else the library's
    // failure.
    virtual int GetPrinterReply(std::vector<BYTE>& vecReply);
    // Not offered by this channel: -1.
    virtual int GetKlipReplacementReset();

    // BXSend's result in the last send (BX_CHANNEL_NOT_OPEN when BXSend was not called).
    int LastSendResult() const { return m_nLastSendResult; }
    // Cancels a pending receive, then closes the channel; nothing when it is not open.
    void CloseCommandChannel();

protected:
    // The receive size pair: BXReceive without a buffer, then with size + 1 zeroed bytes, both
    // with dwTimeoutMs. -10 in either call gives 0 (no reply); other failures are returned;
    // BX_SIZE_RETURNED when the buffer cannot be had. Otherwise the reply's byte count.
    int ReceivePair(DWORD dwTimeoutMs, std::vector<BYTE>& vecReply);

    CommandTimings m_timings;
    int m_nLastSendResult = BX_CHANNEL_NOT_OPEN;
};

class CBxApiEx2 : public CBxApiEx {
public:
    // The management community is the value "SnmpCommunity" of the install information under
    // the current printer's driver key ("Software\VOREK\HLX3\Driver\" + driver name; the printer
    // is the process's identity record, CurrentBxPrinter()), read when the first packet is built.
    // When it is absent, empty, cannot be converted to 8 bits or is longer than
    // kMaxSnmpCommunity (83) bytes, the default "vantle" (kDefaultSnmpCommunity) is used. The
    // community is never written to the trace: packet dumps show its bytes as '*'.
    CBxApiEx2(int nKind, const wchar_t* pszName, unsigned long dwChannel,
              const CommandTimings& timings = CommandTimings());
    ~CBxApiEx2() override = default;

    // Builds the GetRequest for the object identifier suffix into pOut (zeroed) and returns its
    // length; 0 when it does not fit or a length would not fit one byte.
    size_t MakeSnmpPacket(const BYTE* pSuffix, size_t nSuffix, BYTE* pOut, size_t nOutSize);
    // Sends the management status query with CommonBXSend: the status reply's byte count, 0
    // when none came or the answer was refused, else a failure.
    int GetPrinterStatus(std::vector<BYTE>& vecReply);
    // Sends pCommand wrapped in a management packet (as its object identifier suffix); -1
    // without sending when the packet cannot be built (LastSendResult() is then
    // BX_CHANNEL_NOT_OPEN).
    int SendManagementCommand(const BYTE* pCommand, size_t nCount, std::vector<BYTE>& vecReply);
    // On channel 0x00000004, after a management packet was sent: the management reply path (one
    // binding, its value less its first byte; 0 for a refused answer), with the management
    // time-out. Otherwise as CBxApiEx.
    int GetPrinterReply(std::vector<BYTE>& vecReply) override;
    int GetKlipReplacementReset() override;

    // Only on channel 0x00000004 (else -1): when the device ID's "CMD:" value holds "D4", asks
    // the management status query and returns the print server type: 1 when it was answered
    // with a status, else 0. -1 (and the type unchanged) without such a value.
    int CheckPrintServer();
    int GetPrintServerType() const { return m_nPrintServerType; }
    BYTE GetErrorStatus() const { return m_byErrorStatus; }
    // True when the community came from the install information.
    bool HasConfiguredCommunity();

protected:
    const std::string& Community();

    int m_nPrintServerType = -1;  // -1 not known, 0 no, 1 yes
    BYTE m_byErrorStatus = 0;     // of the last management reply; 0 when it had none

private:
    bool m_bManagementSent = false;  // the request in flight is a management packet
    bool m_bCommunityRead = false;
    bool m_bCommunityConfigured = false;
    std::string m_strCommunity;
};

class CBxCmdChnl;
// Receives replies when no target window is set: (object, user data, WM_BXSENDREV, channel
// handle, result). Called on the worker thread; it must not wait for a thread that ends this
// object.
using PFN_BXCMD_RESULT = void (*)(CBxCmdChnl* pChannel, void* pUserData, UINT uMsg, WPARAM wParam, LPARAM lParam);

class CBxCmdChnl : public CBxApiEx2 {
public:
    CBxCmdChnl(int nKind, const wchar_t* pszName, unsigned long dwChannel = 0,
               const CommandTimings& timings = CommandTimings());
    // Ends the thread, waiting for it.
    ~CBxCmdChnl() override;

    // 0 when the thread runs. Otherwise waits for a previous thread to leave, takes the
    // candidate channels (pChannels: nBytes bytes of identifiers, tried in order, 0 ends the
    // list; they replace the list before; the first form keeps it), the target (window, or
    // callback and user data) and the pass period (at least 10 ms), starts the thread and
    // returns 1 (0 when it cannot be created). Queued commands stay queued.
    int StartBlockingThread(HWND hTarget, DWORD dwPassMs = 1000, PFN_BXCMD_RESULT pfnCallback = nullptr,
                            void* pUserData = nullptr);
    int StartBlockingThread(HWND hTarget, const unsigned long* pChannels, size_t nBytes, DWORD dwPassMs = 1000,
                            PFN_BXCMD_RESULT pfnCallback = nullptr, void* pUserData = nullptr);
    // Clears the running flag and cancels a pending receive; with bWait 1 waits for the thread
    // without time limit (a library call in progress finishes first); then empties both queues.
    // Once it returned nothing is delivered any more. Called from the callback it does not wait.
    void EndBlockingThread(int bWait);

    // Appends a command to the send queue: 1, or 0 when it is empty or cannot be held.
    int AddSendRequest(const BYTE* pCommand, size_t nCount);
    int AddPeRequest();
    int AddPjRequest();
    int AddRsRequest();
    // "ex", wrapped in a management packet when sent on channel 0x00000004 behind a print server.
    int AddExRequest();

    // Copies the first record of the reply queue: 1, or 0 when it is empty.
    int GetReply(BxCommandRecord& record);
    // Drops the first record of the reply queue.
    void RemoveReply();

    bool IsRunning() const { return m_worker.IsRunning(); }
    size_t SendQueueSize() const;
    size_t ReplyQueueSize() const;

protected:
    virtual DWORD BxBlockingThreadMain();

private:
    static DWORD ThreadMain(void* pParam);

    int QueueCommand(const BYTE* pCommand, size_t nCount, bool bWrapForPrintServer);
    // One pass of the thread.
    void RunPass();
    // Opens the first candidate that opens with a handle above 0; false when none does.
    bool OpenCandidate();
    // Sends the record the way its kind and the channel ask for.
    int SendRecord(const BxCommandRecord& record, std::vector<BYTE>& vecReply);
    // Closes the channel from the worker after it failed.
    void DropChannel();
    bool PeekSendRequest(BxCommandRecord& record);
    void RemoveSendRequest(unsigned long dwId);
    bool AppendReply(BxCommandRecord record);
    // Posts to the window or calls the callback unless the thread is being ended; false then.
    bool Deliver(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Waits dwMs or until the thread is ended; false when ended.
    bool Pause(DWORD dwMs);
    // Cancels the receive pending on the worker's channel, if any.
    void CancelPendingReceive();
    // Waits for the thread to leave (cancelling a receive it may be waiting in) and closes it.
    void JoinThread();

    mutable std::mutex m_sendLock;
    std::deque<BxCommandRecord> m_sendQueue;
    mutable std::mutex m_replyLock;
    std::deque<BxCommandRecord> m_replyQueue;
    unsigned long m_dwNextId = 1;  // under m_sendLock

    std::vector<unsigned long> m_vecCandidates;
    HWND m_hTarget = nullptr;
    PFN_BXCMD_RESULT m_pfnCallback = nullptr;
    void* m_pUserData = nullptr;
    DWORD m_dwPassMs = 1000;

    std::atomic<int> m_hOpenHandle{-1};  // the worker's open channel, for cancelling its receive
    CWorkerThread m_worker;
};

}  // namespace pm

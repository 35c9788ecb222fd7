// The shared state of one simulator instance and the Windows objects that carry it.
//
// Each instance (named by the environment variable PMSIM_INSTANCE, "default" when unset) has
//   - a file "<common application data>\PmSim\<instance>.state" mapped by every process under the
//     name "Local\PmSim_<instance>_State" (CSharedStateFile); being file-backed, the state outlives
//     the processes, so a script can set it with pmsim and a later program sees it;
//   - a mutex "Local\PmSim_<instance>_Lock" held only while the state is read or changed;
//   - a manual-reset event "Local\PmSim_<instance>_Hang", reset when a hang fault is set and set by
//     ReleaseHang; hung calls also watch the release counter in the state, so a release is not lost
//     when the event object was gone in between.
// Call counts are changed with interlocked operations outside the mutex.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "outside/simprinter/sim_types.h"

namespace sim {

constexpr char kSharedMagic[8] = {'P', 'M', 'S', 'I', 'M', 'S', 'T', '1'};
constexpr uint32_t kSharedVersion = 2;
constexpr size_t kEntrySlots = 16;   // room for entry points added later

struct SharedPrinter {
    uint32_t inUse;
    uint32_t generation;            // changes when the printer is replaced with another configuration or removed
    PrinterConfig config;
    PrinterState state;             // the state while no scenario runs
    uint32_t stepCount;             // 0: no scenario
    uint32_t loop;
    uint64_t scenarioStartMs;       // GetTickCount64 when the scenario was set
    ScenarioStep steps[kMaxSteps];
    uint32_t sendCount;             // BXSend calls on channels of this printer
    uint32_t lastSentLength;        // bytes of the last BXSend kept in lastSent (cut to its size)
    uint8_t lastSent[kMaxSentBytes];
    uint32_t historyCount;          // entries of history in use (the latest last)
    uint32_t historyLengths[kSendHistory];      // whole length of each send
    uint8_t history[kSendHistory][kMaxHistoryBytes];
    uint32_t replyCount;            // entries of replies in use
    CommandReply replies[kMaxCommandReplies];
    uint32_t hasDefaultReply;
    CommandReply defaultReply;
    ManagementSetting management;
    uint32_t managementQueries;     // management GetRequests received on channel 0x00000004
    uint32_t receiveCount;          // BXReceive calls on channels of this printer
    uint32_t lastReceiveTimeoutMs;  // the time-out the last of them was given
    uint8_t spare[1024];
};

struct SharedState {
    char magic[8];
    uint32_t version;
    uint32_t totalSize;
    uint32_t nextGeneration;
    uint32_t hangReleases;          // incremented by every ReleaseHang
    LONG callCounts[kEntrySlots];
    LONG uninitializedCalls;        // calls made while the calling process had no BXInitialize in force
    LONG openChannels;              // channels opened and not yet closed, all processes together
    Fault faults[kEntrySlots];
    uint32_t rawLength;
    uint8_t raw[kMaxRawBytes];
    SharedPrinter printers[kMaxPrinters];
    uint8_t spare[8192];
};

static_assert(std::is_trivially_copyable_v<SharedState>);
static_assert(sizeof(LONG) == 4);

// Owner of a kernel handle (null and INVALID_HANDLE_VALUE both mean none).
class CSimHandle {
public:
    CSimHandle() = default;
    explicit CSimHandle(HANDLE hHandle) : m_hHandle(hHandle) {}
    ~CSimHandle() { Reset(); }
    CSimHandle(const CSimHandle&) = delete;
    CSimHandle& operator=(const CSimHandle&) = delete;
    CSimHandle(CSimHandle&& other) noexcept : m_hHandle(other.Release()) {}
    CSimHandle& operator=(CSimHandle&& other) noexcept { if (this != &other) Reset(other.Release()); return *this; }

    HANDLE Get() const { return m_hHandle; }
    bool Valid() const { return m_hHandle != nullptr && m_hHandle != INVALID_HANDLE_VALUE; }
    HANDLE Release() { HANDLE hHandle = m_hHandle; m_hHandle = nullptr; return hHandle; }
    void Reset(HANDLE hHandle = nullptr)
    {
        if (Valid()) {
            CloseHandle(m_hHandle);
        }
        m_hHandle = hHandle;
    }

private:
    HANDLE m_hHandle = nullptr;
};

// Owner of a mapped view.
class CSimView {
public:
    CSimView() = default;
    ~CSimView() { Reset(); }
    CSimView(const CSimView&) = delete;
    CSimView& operator=(const CSimView&) = delete;

    void* Get() const { return m_pView; }
    void Reset(void* pView = nullptr)
    {
        if (m_pView != nullptr) {
            UnmapViewOfFile(m_pView);
        }
        m_pView = pView;
    }

private:
    void* m_pView = nullptr;
};

// A state record that every process of a simulator instance maps from one file of the
// simulator's folder ("<common application data>\PmSim\<file name>"), so that it outlives the
// processes, under one object name, with a named mutex held only while the record is read or
// changed. Used by the simulated printer and by the simulated print jobs.
class CSharedStateFile {
public:
    // Holds the mutex for the lifetime of the object. Locked() is false when the mutex could not
    // be had within 10 s.
    class CLock {
    public:
        explicit CLock(const CSharedStateFile& file);
        ~CLock();
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;
        bool Locked() const { return m_bLocked; }

    private:
        HANDLE m_hMutex;
        bool m_bLocked = false;
    };

    CSharedStateFile() = default;
    CSharedStateFile(const CSharedStateFile&) = delete;
    CSharedStateFile& operator=(const CSharedStateFile&) = delete;

    // Maps nSize bytes of the file strFileName under the name strObjectPrefix + "_State", with
    // the mutex strObjectPrefix + "_Lock". fnPrepare runs on the view under the mutex before the
    // record is handed out (to clear one of another layout), so that processes that start
    // together agree on one record. False when any step fails.
    bool Open(const std::wstring& strObjectPrefix, const std::wstring& strFileName, size_t nSize,
              void (*pfnPrepare)(void* pView));
    bool IsOpen() const { return m_view.Get() != nullptr; }
    void* View() const { return m_view.Get(); }
    const std::wstring& FilePath() const { return m_strFilePath; }

private:
    std::wstring m_strFilePath;
    CSimHandle m_hMutex;
    CSimHandle m_hFile;
    CSimHandle m_hMapping;
    CSimView m_view;
};

// Opens (creating when needed) the shared state of one instance.
class CSimShared {
public:
    // Holds the instance mutex for the lifetime of the object. Locked() is false when the mutex
    // could not be had within 10 s.
    class CLock : public CSharedStateFile::CLock {
    public:
        explicit CLock(const CSimShared& shared) : CSharedStateFile::CLock(shared.m_file) {}
    };

    CSimShared() = default;
    CSimShared(const CSimShared&) = delete;
    CSimShared& operator=(const CSimShared&) = delete;

    // `instance` null or empty: PMSIM_INSTANCE, else "default". Characters other than letters,
    // digits, '-', '_' and '.' become '_'; the name is cut to 64 characters.
    bool Open(const wchar_t* instance);
    bool IsOpen() const { return m_pState != nullptr; }
    SharedState* State() const { return m_pState; }
    HANDLE HangEvent() const { return m_hHang.Get(); }
    const std::wstring& Instance() const { return m_strInstance; }
    const std::wstring& FilePath() const { return m_file.FilePath(); }

    // Initialises a header-only state: no printers, no faults, counts 0.
    static void Clear(SharedState& state);

private:
    std::wstring m_strInstance;
    CSimHandle m_hHang;
    CSharedStateFile m_file;
    SharedState* m_pState = nullptr;
};

// The instance name PMSIM_INSTANCE selects ("default" when unset), cleaned as CSimShared::Open does.
std::wstring SimInstanceName(const wchar_t* instance);

// Index of the printer in use whose printer name (kind 1) or port name (kind 0) equals `name`,
// ASCII letters compared without case; -1 when there is none or the kind is neither.
int FindPrinter(const SharedState& state, int kind, const char* name);

// The state of a printer now, its scenario applied.
PrinterState CurrentState(const SharedPrinter& printer);

// The index of the scenario step active now; -1 when no scenario runs.
int CurrentStep(const SharedPrinter& printer);

}  // namespace sim

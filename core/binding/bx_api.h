// The process-wide binding to the bidirectional communication library BXAPI.DLL for its
// long-lived users (the monitoring frame, the status and command channel threads, the cartridge
// checks).
//
// CBxApiBase: the one per process. Loads the library on first use, keeps it while any handle
//   lives, caches the channel list (until the library is released) and the device ID (until the
//   process ends), and releases the library with its last user.
// CBxApi: a handle, made on the stack by each user; counts as one user of the base.
// CBxApiChannel: a handle that selects one channel of one printer and opens it.
//
// The library's results are passed on as they are (0 or more success, BX_SIZE_RETURNED and the
// size for a size query, BX_FAULT when the library faulted); BX_NOT_BOUND when a handle has no
// entry point to call.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/binding/bxapi.h"

namespace pm {

// The printer the library is located for (its install information names the library file).
struct BxPrinter {
    std::wstring strPrinterName;
    std::wstring strDriverName;
};

// Where the base takes the current printer from. The default source is the identity record of
// the process (GetModuleState().baseInfo). SetBxPrinterSource installs another source (null
// restores the default) and returns the one before; it is meant for programs that use the core
// without an identity record, such as tests.
using PFN_BxPrinterSource = BxPrinter (*)();
PFN_BxPrinterSource SetBxPrinterSource(PFN_BxPrinterSource pfnSource);
BxPrinter CurrentBxPrinter();

// A critical section that remembers whether it could be set up; when not, entering and leaving
// do nothing.
class CBxLock {
public:
    CBxLock();
    ~CBxLock();
    CBxLock(const CBxLock&) = delete;
    CBxLock& operator=(const CBxLock&) = delete;

    bool IsReady() const { return m_bReady != FALSE; }
    void Enter();
    void Leave();

private:
    CRITICAL_SECTION m_cs;
    BOOL m_bReady = FALSE;
};

class CBxApiBase {
public:
    // The one instance of the process, made on first use; it does not touch the library until
    // the first handle binds. It is not destroyed by the module's static destructors: at process
    // exit the library may already be detached, so nothing of it is called or freed then.
    static CBxApiBase& Instance();
    // For the module's unload by FreeLibrary (never at process exit): releases the library
    // whatever the user count, without trace lines, and deletes the instance.
    static void ReleaseInstance();

    CBxApiBase();
    // Releases the library whatever the user count (without trace lines), then deletes the locks.
    ~CBxApiBase();
    CBxApiBase(const CBxApiBase&) = delete;
    CBxApiBase& operator=(const CBxApiBase&) = delete;

    // Loads the library when needed and initialises it once; returns the enabled flag.
    int Initialize();
    // The number of channels (> 0; the list stays cached with the base) or a negative value:
    // -1 when not enabled, the name is missing or cannot be converted, or the list cannot be
    // held; otherwise the library's answer.
    int BXGetAvailableChannel(int nKind, const wchar_t* pszName);
    // The printer's device ID, read once per process (for whichever name is asked first); empty
    // on failure. The call's result is kept: DeviceIDResult().
    std::string BXGetDeviceID(int nKind, const wchar_t* pszName);
    // The channel handle (> 0), or -1 when not enabled or the name is missing, BX_FAULT when the
    // library faulted, or the library's failure.
    int BXOpenChannel(int nKind, const wchar_t* pszName, unsigned long dwChannel);
    // Releases the library when no user is left.
    void Destroy();

    int IsEnable() const { return m_bEnable; }
    int UserCount() const { return static_cast<int>(m_lUserCount); }
    bool IsLoaded() const { return m_hInst != nullptr; }
    int SessionResult() const { return m_hBxApi; }
    int DeviceIDResult() const { return m_nDeviceIDResult; }

    // Test support: releases the library whatever the user count and forgets the cached device
    // ID, so that the next handle finds the base as a new process would.
    void ResetForTests();

private:
    friend class CBxApi;

    // The library's entry points, in the order they are looked up.
    struct Entries {
        PFN_BXInitialize pBXInitialize = nullptr;
        PFN_BXRelease pBXRelease = nullptr;
        PFN_BXGetDeviceID pBXGetDeviceID = nullptr;
        PFN_BXGetAvailableChannel pBXGetAvailableChannel = nullptr;
        PFN_BXOpenChannel pBXOpenChannel = nullptr;
        PFN_BXCloseChannel pBXCloseChannel = nullptr;
        FARPROC pBXSetOption = nullptr;  // never called; a library must offer it
        FARPROC pBXGetOption = nullptr;  // never called; a library must offer it
        PFN_BXReceiveCancel pBXReceiveCancel = nullptr;
        PFN_BXGetStatus pBXGetStatus = nullptr;
        PFN_BXReceive pBXReceive = nullptr;
        PFN_BXSend pBXSend = nullptr;
    };

    void AddUser();
    void RemoveUser();
    bool ResolveEntries();
    void FreeChannelList();
    void DestroyNow(bool bTrace);
    const BYTE* ChannelList() const { return m_pChannelList.get(); }

    int m_nChannelCount = -1;                // -1: not known
    std::unique_ptr<BYTE[]> m_pChannelList;  // entries of BxChannelEntry
    std::string m_strDeviceID;
    int m_nDeviceIDResult = 0;
    volatile LONG m_lUserCount = 0;
    int m_bEnable = 0;
    HMODULE m_hInst = nullptr;
    int m_hBxApi = -1;                       // -1: not initialised; else what BXInitialize answered
    Entries m_fn;
    CBxLock m_CsBXGetAvailableChannel;
    CBxLock m_CsBXGetDeviceID;
};

class CBxApi {
public:
    // Binds to the process's base: counts as one user and initialises the library when needed.
    CBxApi();
    // No longer a user; the library is released with the last one.
    virtual ~CBxApi();
    CBxApi(const CBxApi&) = delete;
    CBxApi& operator=(const CBxApi&) = delete;

    // 1 when the library is loaded, initialised and complete.
    int IsEnable() const;

    // Calls of the library on a channel handle: the library's answer, BX_NOT_BOUND without an
    // entry point, BX_FAULT when the library faulted.
    int BXGetStatus(int hChannel, void* pBuffer, unsigned long* pdwSize);
    int BXCloseChannel(int hChannel);
    int BXSend(int hChannel, const void* pData, unsigned long dwLength);
    int BXReceive(int hChannel, void* pBuffer, unsigned long* pdwSize, unsigned long dwTimeoutMs);
    int BXReceiveCancel(int hChannel);

    // The base's device ID (empty when the name is null or it cannot be read); LastError() then
    // holds the base's last device-ID result (0 or more: success).
    std::string GetDeviceID(int nKind, const wchar_t* pszName);
    int LastError() const { return m_nLastError; }

    // The channel count through the base: BX_NOT_BOUND when the name is null, 0 without a base.
    // *ppList (may be null) receives the base's list; it stays valid while this handle lives.
    int BXGetAvailableChannel(int nKind, const wchar_t* pszName, const BYTE** ppList = nullptr);
    // A channel handle through the base: -1 when the name is null, 0 without a base.
    int BXOpenChannel(int nKind, const wchar_t* pszName, unsigned long dwChannel);

protected:
    CBxApiBase* m_pBase = nullptr;
    PFN_BXInitialize m_pBXInitialize = nullptr;
    PFN_BXRelease m_pBXRelease = nullptr;
    PFN_BXGetDeviceID m_pBXGetDeviceID = nullptr;
    PFN_BXOpenChannel m_pBXOpenChannel = nullptr;
    PFN_BXCloseChannel m_pBXCloseChannel = nullptr;
    FARPROC m_pBXSetOption = nullptr;
    FARPROC m_pBXGetOption = nullptr;
    PFN_BXReceiveCancel m_pBXReceiveCancel = nullptr;
    PFN_BXGetStatus m_pBXGetStatus = nullptr;
    PFN_BXReceive m_pBXReceive = nullptr;
    PFN_BXSend m_pBXSend = nullptr;
    std::string m_strDeviceID;
    int m_nLastError = 0;
};

class CBxApiChannel : public CBxApi {
public:
    // A channel of the printer or port named (nKind BX_ADDR_PRINTER or BX_ADDR_PORT). When the
    // binding is usable and the kind known, the name is kept and, when dwChannel is not 0, that
    // channel is selected with wModeMask. Otherwise every later call fails.
    CBxApiChannel(int nKind, const wchar_t* pszName, unsigned long dwChannel = 0, unsigned short wModeMask = 0);
    ~CBxApiChannel() override = default;  // leaves an open channel open: its handle may be kept

    // The status channel list: the identifier at positions 0 to 4, 0 for any other index.
    static unsigned long EnumStatusChannel(int nIndex);

    // 1 when the channel is listed with every bit of wModeMask, 0 when not; -1 when a channel is
    // open or the channel list cannot be fetched.
    int SelectChannel(unsigned long dwChannel, unsigned short wModeMask);
    // Walks the status channel list and selects the first channel offered for status reading
    // (mode BX_MODE_STATUS). Returns its identifier, or 0 when none can be selected.
    unsigned long SelectStatusChannel();
    // Opens the selected channel: the library's answer (a handle > 0 is kept), 0 when nothing
    // is selected. An open channel is not opened again: its handle is returned.
    int OpenChannel();
    // Closes the channel when open.
    void CloseChannel();

    unsigned long GetSelectChannel() const { return m_bSelected && m_dwSelChannel != 0 ? m_dwSelChannel : 0; }
    unsigned short GetSelectMode() const { return m_bSelected && m_dwSelChannel != 0 ? m_wSelMode : 0; }
    int GetChannelHandle() const { return m_hChannel < 0 ? 0 : m_hChannel; }
    bool IsOpenChannel() const { return m_hChannel >= 0; }
    int GetKind() const { return m_nKind; }
    // The address name, null when none is kept.
    const wchar_t* GetName() const { return m_bNamed ? m_strName.c_str() : nullptr; }

    // The library's calls on this object's channel handle.
    int GetStatus(void* pBuffer, unsigned long* pdwSize);
    int Send(const void* pData, unsigned long dwLength);
    int Receive(void* pBuffer, unsigned long* pdwSize, unsigned long dwTimeoutMs);
    int ReceiveCancel();

protected:
    int m_nKind = BX_ADDR_PORT;
    std::wstring m_strName;
    bool m_bNamed = false;
    const BYTE* m_pChannelList = nullptr;  // borrowed from the base
    int m_nChannelCount = -1;              // -1: not fetched
    BOOL m_bSelected = FALSE;
    unsigned long m_dwSelChannel = 0;
    unsigned short m_wSelMode = 0;
    int m_hChannel = -1;                   // -1: closed
};

}  // namespace pm

/*
 * Runs a printer's status window, from the check for a live window through polling to teardown.
 * Worker threads and the watchdog post messages to the window; DialogProc turns them into a new
 * status record or job progress, CheckDialogCondition picks the dialog type from both, and
 * ApplyStatusToView hands copies to the view. The record and the progress data are shared under
 * m_statusLock. OnInitDialog prepares the view and the first record before it starts the workers,
 * and EndProc undoes this once, handing the workers to a separate thread so that closing does not
 * hang on a slow library call.
 */
#include "window/detail.h"

#include <algorithm>
#include <cwchar>

#include "core/decoding/status_tables.h"
#include "core/frame/module_state.h"
#include "core/identity/driver_data.h"
#include "settings/com_status.h"
#include "settings/notify_settings.h"
#include "settings/target_entry.h"
#include "shared/driver_helper.h"
#include "shared/model_profile.h"
#include "shared/printer_map.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "shared/view_shell.h"
#include "window/condition_table.h"
#include "window/status_window_ids.h"
#include "window/support_view.h"
#include "window/window_messages.h"

namespace pm {

namespace {

// Delay before a wait request that arrived while the user was moving the window is posted again.
constexpr DWORD kWaitTimerMs = 100;

// The watchdog's call, posted to the window so that its work runs on the window's thread.
constexpr UINT WM_DETAIL_EMERGENCY = WM_APP + 0x40;

// The status channel a substitute status is made for when the thread has none (the printers'
// status channel, whose rows name every substitute), and the channel of the "searching" record,
// which belongs to no channel.
constexpr unsigned long kDefaultStatusChannel = 0x10000005;
constexpr unsigned long kNoChannel = 0;

// System menu item of the version dialog, and the range its commands come in.
constexpr UINT IDM_VERSION = 912;
// The range is 0x390 to 0x39F. DialogProc masks the low four bits of a system command, so each
// value in it becomes 912; the system's own SC_ commands start at 0xF000 and cannot fall inside.
constexpr UINT IDM_VERSION_LAST = 927;

// Resource strings.
constexpr UINT IDS_CAPTION = 1100;
constexpr UINT IDS_VERSION_ITEM = 1131;
constexpr UINT IDS_MAP_UNUSABLE = 1202;
constexpr UINT IDS_NO_DRIVER_KEY = 1223;
constexpr UINT IDS_LIBRARY_REPLACED = 1233;
constexpr UINT IDS_LIBRARY_IN_USE = 1234;
constexpr UINT IDS_LIBRARY_OTHER = 1235;
constexpr UINT IDS_TIMER_DEFAULT = 1340;
constexpr int IDI_WINDOW_ICON = 621;

// The candidate channels of the three command channels.
constexpr unsigned long kCommandChannels[] = {0x10000005, 0};
// These lists end in 0, and StartWorkers passes their size in bytes with that 0 included.
constexpr unsigned long kResetChannels[] = {0x00000004, 0x10000005, 0};
constexpr unsigned long kRemoteChannels[] = {0x10010003, 0};

// Counted in units of m_timings.dwWatchdogUnitMs, so shorter test timings shrink the real period
// without changing this number.
constexpr int kWatchdogPeriodSeconds = 45;
constexpr DWORD kCopyDataTimeoutMs = 5000;

// The process-wide state the Parts share between windows and dialogs.
std::atomic<HWND> g_hEmergencyWindow{nullptr};
// Outlives a single window: CheckDialogCondition compares the new status number with it and stores
// the new one afterwards.
int g_nLastStatusNo = 0;
// True while a double-sided wait dialog is up in this process, so that a second request does not
// open another on top of it.
bool g_bWaitDialogRunning = false;

// Read in the CDetail constructor, which copies the values. The structure must stay alive while
// windows are being constructed; a later change does not reach existing windows.
std::atomic<const DetailTimings*> g_pTestTimings{nullptr};

std::wstring LoadText(UINT nId) { return LoadResourceText(GetModuleState().ResourceModule(), nId); }

bool IsPaperNearEnd(int nStatusNo) {
    return nStatusNo == STATUSNO_PAPERNEAREND_CM || nStatusNo == STATUSNO_PAPERNEAREND_FT ||
           nStatusNo == STATUSNO_PAPERNEAREND_PA;
}

// Ends the workers a window leaves behind: their destructors wait for threads that may still be
// inside a library call, so they run here, off the window's thread. The module stays loaded
// until they are done.
struct RetiredWorkers {
    std::unique_ptr<CDetailBxStatus> pStatus;
    std::unique_ptr<CBxCmdChnl> apChannels[3];
    std::unique_ptr<CProgressMeter> pMeter;
    HMODULE hModule = nullptr;
};

// Takes ownership of pParam. The module handle is read out first because reset() frees the
// structure that holds it, and reset() must come before FreeLibraryAndExitThread, which does not
// return and so would skip the destructor of pWorkers.
DWORD WINAPI RetireThread(LPVOID pParam) {
    std::unique_ptr<RetiredWorkers> pWorkers(static_cast<RetiredWorkers*>(pParam));
    HMODULE hModule = pWorkers->hModule;
    pWorkers.reset();
    if (hModule != nullptr) ::FreeLibraryAndExitThread(hModule, 0);
    return 0;
}

}  // namespace

void SetDetailTimingsForTests(const DetailTimings* pTimings) { g_pTestTimings = pTimings; }

// ---------------------------------------------------------------------------------------------
// Construction and start

CDetail::CDetail(HINSTANCE hResource) : CModelessDialogBase(hResource, IDD_STATUS_WINDOW) {
    if (const DetailTimings* pTimings = g_pTestTimings.load()) m_timings = *pTimings;
}

// The brush is freed here and not in EndProc, because the window can still ask for its colours
// after EndProc has run.
CDetail::~CDetail() {
    if (!m_bEnded) EndProc();
    if (m_hBuyBrush != nullptr) ::DeleteObject(m_hBuyBrush);
}

// Answers 0 when there is no record, which callers must not take for a status that was read.
int CDetail::CurrentStatusNo() const {
    std::lock_guard<std::mutex> hold(m_statusLock);
    return m_pStatus ? m_pStatus->GetRealStatusNo() : 0;
}

INT_PTR CDetail::DoModal(const std::wstring& strPrinterName, const std::wstring& strPortName,
                         const std::wstring& strModelId, const std::wstring& strProfile, int nViewType,
                         const uint8_t* pJobBlock, size_t cbJobBlock) {
    CTraceScope trace(L"CDetail::DoModal");
    m_iDialogType = nViewType;
    trace.Write(L"m_iDialogType = %d\n", m_iDialogType);
    // The caller's buffer is copied because OnInitDialog reads it later. A block of 3 bytes or
    // fewer is dropped, and the window then opens without a job.
    if ((nViewType == VIEWREQ_PROGRESS || nViewType == 4) && pJobBlock != nullptr && cbJobBlock > 3) {
        m_vecJobBlock.assign(pJobBlock, pJobBlock + cbJobBlock);
    }
    m_strPrinterName = strPrinterName;
    m_strPortName = strPortName;
    m_strModelId = strModelId;
    m_strProfile = strProfile;
    // Without a printer name the channels are addressed by port, and the offline checks, which
    // need a printer name, are skipped.
    m_bNoPrinterName = strPrinterName.empty();

    const CBaseInfo& info = GetModuleState().baseInfo;
    m_strDriverName = info.DriverName();
    m_strTargetKey = info.CurrentUserKey();
    // The key can still be empty after this. Code that uses the stored status, the pop-up position
    // or the timer value therefore tests it first.
    if (m_strTargetKey.empty()) FindPrinterEntry(m_strPrinterName, m_strPortName, m_strTargetKey);
    trace.Write(L"TargetKey = %s\n", m_strTargetKey.c_str());
    // Checked before a window exists, so the message box has no owner and the caller gets
    // DETAIL_NOT_STARTED instead of a dialog result.
    if (info.HlxDriverKey().empty()) {
        trace.Write(L"Error : no driver key\n");
        ViewShell().MessageBox(nullptr, LoadText(IDS_NO_DRIVER_KEY), LoadText(IDS_CAPTION), MB_OK | MB_ICONWARNING);
        return DETAIL_NOT_STARTED;
    }
    // The meter is made without a window; OnInitDialog names the window as its target once there
    // is one.
    m_pMeter = std::make_unique<CProgressMeter>(nullptr, m_timings.meter);
    if (m_pMeter->Initialize(m_strPrinterName, m_strPortName) == -1) {
        trace.Write(L"Error : the progress meter does not initialise\n");
        m_pMeter.reset();
        return DETAIL_NOT_STARTED;
    }
    const INT_PTR nResult = CModelessDialogBase::DoModal(nullptr);
    // Covers a dialog that ended without passing through EndWindow. After a normal end m_bEnded is
    // already true and nothing is repeated.
    if (!m_bEnded) EndProc();
    trace.Write(L"Result : %d\n", static_cast<int>(nResult));
    return nResult;
}

BOOL CDetail::OnInitDialog() {
    CTraceScope trace(L"CDetail::OnInitDialog");
    const std::wstring& strName = MapRecordName(m_strPrinterName, m_strPortName);

    // 1. One status window per printer.
    HWND hLive = nullptr;
    // A live window for the same printer receives this request and this one closes. A failed check
    // closes it too, while other results let the start go on with m_hMap held.
    const int nCheck = MultiExecuteCheck(m_strPrinterName, m_strPortName, MAPKIND_STATUS, m_hWnd, &hLive, &m_hMap);
    if (nCheck == MAPCHECK_FAILED) {
        trace.Write(L"Error : the printer map is unusable\n");
        m_bAlreadyOpen = true;  // nothing of ours is registered
        ViewShell().MessageBox(m_hWnd, LoadText(IDS_MAP_UNUSABLE), LoadText(IDS_CAPTION), MB_OK | MB_ICONWARNING);
        EndWindow(IDCANCEL);
        return TRUE;
    }
    if (nCheck == MAPCHECK_LIVE && hLive != nullptr) {
        trace.Write(L"Dialog has already opened.\n");
        // Tells EndProc not to release the printer's map entry, which belongs to the live window;
        // only the handle opened here is closed.
        m_bAlreadyOpen = true;
        m_bForwarded = true;
        DWORD_PTR dwIgnored = 0;
        // The request is passed on according to its kind. The sends give up on a hung window and
        // wait at most 5000 ms, so a blocked live window cannot hold this one for good.
        if (m_iDialogType == VIEWREQ_POPUP) {
            ::SendMessageTimeoutW(hLive, WM_USERPOPUP, 0, 0, SMTO_ABORTIFHUNG, kCopyDataTimeoutMs, &dwIgnored);
            ::SetForegroundWindow(hLive);
        } else if (m_iDialogType == VIEWREQ_PROGRESS || m_iDialogType == 4) {
            if (!m_vecJobBlock.empty()) {
                const JobBlockInfo block = ParseJobBlock(m_vecJobBlock.data(), m_vecJobBlock.size());
                // A block without a usable size is not forwarded. Otherwise block.nSize bytes
                // travel, not the whole buffer. WM_COPYDATA has to be sent rather than posted,
                // since the data is valid only during the call.
                if (block.nSize > 0) {
                    COPYDATASTRUCT data = {};
                    data.dwData = 0;
                    data.cbData = static_cast<DWORD>(block.nSize);
                    data.lpData = m_vecJobBlock.data();
                    ::SendMessageTimeoutW(hLive, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                                          reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kCopyDataTimeoutMs,
                                          &dwIgnored);
                }
            }
        } else {
            ::SetForegroundWindow(hLive);
            ::PostMessageW(hLive, WM_USERDETAIL, 0, 0);
        }
        EndWindow(IDCANCEL);
        return TRUE;
    }

    // 2. The status thread and the command channels.
    if (!InitBxapiObject()) {
        trace.Write(L"Error : InitBxapiObject\n");
        EndWindow(IDCANCEL);
        return TRUE;
    }

    // 3. The watchdog.
    m_bEnded = false;
    m_bStopUpdates = false;
    m_watchDog.SetPeriodUnitMs(m_timings.dwWatchdogUnitMs);
    m_watchDog.SetPeriodSecond(kWatchdogPeriodSeconds);
    m_watchDog.ResetCounter();
    // EmergencyProc has no window argument and finds its target here, so the handle must be in
    // place before Wakeup.
    g_hEmergencyWindow = m_hWnd;
    m_watchDog.Wakeup(strName, &CDetail::EmergencyProc);
    m_bDispPaperRemain = false;

    // 4. The sound player.
    m_pSound = std::make_unique<CSoundPlayer>(m_strProfile, GetModuleState().baseInfo.InstallPath(), m_hResource);
    // A player that cannot be used is dropped, and SetSoundStatus treats the null pointer as
    // silence.
    if (!m_pSound->IsUsable()) m_pSound.reset();

    // 5. The system menu.
    if (HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        // Without a text for the item neither the separator nor the item is added. Sizing and
        // maximising are removed either way, as the panels decide the window's size.
        const std::wstring strVersion = LoadText(IDS_VERSION_ITEM);
        if (!strVersion.empty()) {
            ::AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(hMenu, MF_STRING, IDM_VERSION, strVersion.c_str());
        }
        ::DeleteMenu(hMenu, SC_SIZE, MF_BYCOMMAND);
        ::DeleteMenu(hMenu, SC_MAXIMIZE, MF_BYCOMMAND);
    }

    // 6. Icons.
    if (HICON hBig = static_cast<HICON>(::LoadImageW(m_hResource, MAKEINTRESOURCEW(IDI_WINDOW_ICON), IMAGE_ICON,
                                                      ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                                      LR_SHARED))) {
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hBig));
    }
    // LR_SHARED leaves both icons in the system's ownership, so nothing in this class may destroy
    // them.
    if (HICON hSmall = static_cast<HICON>(::LoadImageW(m_hResource, MAKEINTRESOURCEW(IDI_WINDOW_ICON), IMAGE_ICON,
                                                        ::GetSystemMetrics(SM_CXSMICON),
                                                        ::GetSystemMetrics(SM_CYSMICON), LR_SHARED))) {
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmall));
    }

    // 7. Caption: the template's, " : " and the printer.
    wchar_t szCaption[256] = {};
    ::GetWindowTextW(m_hWnd, szCaption, static_cast<int>(std::size(szCaption)));
    // A template caption "Status" and the name "Office" give "Status : Office". At most 255
    // characters of the template's caption are taken over.
    const std::wstring strCaption = std::wstring(szCaption) + L" : " + strName;
    ::SetWindowTextW(m_hWnd, strCaption.c_str());
    trace.Write(L"Caption = %s\n", strCaption.c_str());

    // 8. The decoder, the meter's notification and the view.
    m_decoder.SetProfile(m_strProfile.c_str());
    // Set before HandleJobBlock below can add the first job, so that the meter already knows which
    // window to notify.
    m_pMeter->SetNotification(PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(m_hWnd));
    m_pMeter->SetNotification(PM_NOTIFY_AUTOCLEAR_MASK, static_cast<LONG_PTR>(VKM_WAIT_AUTOCLEAR_STATUSWINDOW));
    PanelInitInfo init;
    init.strProfileName = m_strProfile;
    init.strModelId = m_strModelId;
    init.strPrinterName = m_strPrinterName;
    init.strPortName = m_strPortName;
    init.strDriverName = m_strDriverName;
    init.strTargetKey = m_strTargetKey;
    init.hBitmapModule = GetModuleState().hBitmap;
    if (!m_view.Initialize(m_hWnd, m_hResource, init)) {
        trace.Write(L"Error : the view does not initialise\n");
        EndWindow(IDCANCEL);
        return TRUE;
    }

    // 9. The first type.
    int nType = HLX_DLGTYPE_DETAIL;
    // A pop-up starts from the status stored in the registry, so it has something to show before
    // the first poll. The other two kinds start from the "searching" record. m_bAutomatic set here
    // is what lets the condition table close the window again without the user.
    if (m_iDialogType == VIEWREQ_POPUP) {
        m_bPopupPosition = m_bAutomatic = true;
        if (!SetDefStatus()) {
            EndWindow(IDCANCEL);
            return TRUE;
        }
        trace.Write(L"First dialog type : Popup\n");
    } else if (m_iDialogType == VIEWREQ_PROGRESS || m_iDialogType == 4) {
        m_bPopupPosition = m_bAutomatic = true;
        InstallSearching();
        if (!m_vecJobBlock.empty()) {
            // Passing true keeps a detail request inside the block from being sent back to this
            // window, whose first type is being chosen right here.
            HandleJobBlock(ParseJobBlock(m_vecJobBlock.data(), m_vecJobBlock.size()), true);
        }
        // The window begins hidden. WM_WINDOWPOSCHANGING keeps it so until the condition table
        // moves it to another type.
        nType = HLX_DLGTYPE_HIDEPROGRESS;
        trace.Write(L"First dialog type : ProgressMeter\n");
    } else {
        m_bPopupPosition = m_bAutomatic = false;
        InstallSearching();
        trace.Write(L"First dialog type : Detail\n");
    }
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        if (!m_pStatus) {
            trace.Write(L"Error : no status record\n");
            EndWindow(IDCANCEL);
            return TRUE;
        }
    }

    // 10. Support target, ordering buttons, first status, type and place.
    std::wstring strInstall = GetModuleState().baseInfo.InstallPath();
    const SupportTarget support = FindSupportTarget(m_strDriverName, strInstall);
    m_view.SetSupportState(IsHtmlAvailable(), !support.strTarget.empty());
    m_view.SetInkOrderAvailable(IsInkOrderOffered());
    // Showing is held off while status, type and position are set, then requested again once the
    // window is in place, so the user does not see it jump.
    m_view.ShowRequest(false);
    ApplyStatusToView();
    // The type must be set before PlaceWindow, which measures the window and picks the default
    // position by type.
    m_view.ChangeDialogType(nType);
    PlaceWindow();
    m_view.ShowRequest(true);
    m_view.ShowByType(0);
    if (m_view.GetDialogType() != HLX_DLGTYPE_HIDEPROGRESS) m_bOpened = true;

    // 11. Polling periods.
    ReadPollingPeriods();

    // 12. The grace for communication errors right after an opening by request.
    const int nGraceMs = CModelProfile(m_strProfile).ReadInt(m_strModelId, L"CommErrDisableTime", 0);
    // During the grace an unknown-status error is shown as "searching". It ends when the timer
    // fires, when a reply has been read, or when the window takes a type other than detail.
    if (m_view.GetDialogType() == HLX_DLGTYPE_DETAIL && nGraceMs > 0) {
        ::SetTimer(m_hWnd, TIMER_COMMERR, static_cast<UINT>(nGraceMs), nullptr);
        m_bCommErrTimer = true;
        m_bCommErrAllowed = false;
    } else {
        m_bCommErrAllowed = true;
    }

    // 13. Ink ordering starts afresh with the window.
    StartInkOrder();

    // 14. The workers.
    if (!StartWorkers()) {
        trace.Write(L"Error : a worker does not start\n");
        EndWindow(IDCANCEL);
        return TRUE;
    }
    // A COLORREF is 0x00bbggrr, so 0x00CCFF is red 255, green 204, blue 0: an amber background for
    // the buy button's label.
    m_hBuyBrush = ::CreateSolidBrush(0x00CCFF);
    // From here on ApplyStatusToView may move the window to keep it on the screen; before this
    // PlaceWindow alone decides the position.
    m_bRunning = true;
    trace.Write(L"Exit CDetail::OnInitDialog\n");
    return FALSE;  // the view has set the focus
}

bool CDetail::InitBxapiObject() {
    CTraceScope trace(L"CDetail::InitBxapiObject");
    const int nKind = m_bNoPrinterName ? BX_ADDR_PORT : BX_ADDR_PRINTER;
    const std::wstring& strName = MapRecordName(m_strPrinterName, m_strPortName);
    m_pStatusThread = std::make_unique<CDetailBxStatus>(nKind, strName.c_str(), m_timings.status);
    m_pStatusThread->Initialize(m_strPrinterName.c_str(), m_strPortName.c_str(), m_strModelId.c_str(), strName.c_str());
    m_pCommandChannel = std::make_unique<CBxCmdChnl>(nKind, strName.c_str(), 0, m_timings.command);
    m_pResetChannel = std::make_unique<CBxCmdChnl>(nKind, strName.c_str(), 0, m_timings.command);
    m_pRemoteChannel = std::make_unique<CBxCmdChnl>(nKind, strName.c_str(), 0, m_timings.command);
    return m_pStatusThread && m_pCommandChannel && m_pResetChannel && m_pRemoteChannel;
}

// The && chain stops at the first worker that does not start, so after false some threads may be
// running and the caller has to go through EndProc.
bool CDetail::StartWorkers() {
    if (!m_pStatusThread->StartStatusThread(m_hWnd, nullptr, nullptr)) return false;
    const DWORD dwPass = m_timings.dwCommandPassMs;
    return m_pCommandChannel->StartBlockingThread(m_hWnd, kCommandChannels, sizeof(kCommandChannels), dwPass) &&
           m_pResetChannel->StartBlockingThread(m_hWnd, kResetChannels, sizeof(kResetChannels), dwPass) &&
           m_pRemoteChannel->StartBlockingThread(m_hWnd, kRemoteChannels, sizeof(kRemoteChannels), dwPass);
}

// Both values are decimal text. A missing local value comes from the resources and a missing
// network value is 30. Text that is not a number, such as "abc", reads as 0 and leaves the
// thread's own period in force.
void CDetail::ReadPollingPeriods() {
    std::wstring strLocal, strNetwork;
    GetHlxDrvRegData(m_strPrinterName, L"LocalMonitoringTimer", strLocal);
    GetHlxDrvRegData(m_strPrinterName, L"NetworkMonitoringTimer", strNetwork);
    if (strLocal.empty()) strLocal = LoadText(IDS_TIMER_DEFAULT);
    if (strNetwork.empty()) strNetwork = L"30";
    const int nLocal = static_cast<int>(std::wcstol(strLocal.c_str(), nullptr, 10));
    const int nNetwork = static_cast<int>(std::wcstol(strNetwork.c_str(), nullptr, 10));
    // The local period is also written to the user's key, but not when it is 0 or less, so a bad
    // value does not replace a stored one.
    if (!m_strTargetKey.empty() && nLocal > 0) {
        RegKey target;
        if (target.Open(HKEY_CURRENT_USER, m_strTargetKey, false, KEY_ALL_ACCESS)) {
            target.WriteDword(L"Timer", static_cast<DWORD>(nLocal));
        }
    }
    CTraceScope trace(nullptr);
    trace.Write(L"LocalTimer = %d, NetWorkTimer = %d\n", nLocal, nNetwork);
    // Periods of 0 or less keep the thread's own.
    m_pStatusThread->SetPeriods(nLocal > 0 ? nLocal : 0, nNetwork > 0 ? nNetwork : 0);
}

// ---------------------------------------------------------------------------------------------
// Ending

void CDetail::EndWindow(INT_PTR nResult) {
    // EndProc goes first: it still needs the window handle to hide the window and kill its timers.
    EndProc();
    EndDialog(nResult);
}

// Can be called from several ends (close, session end, destructor); m_bEnded makes the second and
// later calls return at once.
void CDetail::EndProc() {
    CTraceScope trace(L"CDetail::EndProc");
    if (m_bEnded) return;
    // Set before the teardown starts, so that a message handled during it, or left in the queue,
    // finds the flag and does not touch workers that are being moved away.
    m_bEnded = true;
    // Cleared only if it still names this window, so another window that has registered itself
    // since keeps its watchdog target.
    if (g_hEmergencyWindow.load() == m_hWnd) g_hEmergencyWindow = nullptr;
    m_watchDog.Shutdown();
    m_view.StopAll();
    if (m_hWnd != nullptr) ::ShowWindow(m_hWnd, SW_HIDE);

    // The map entry is released only by the window that registered it. The handle is closed
    // separately below if it is still set, which covers the forwarded case.
    if (!m_bAlreadyOpen && m_hMap != nullptr) ReleaseMapPrinter(&m_hMap, m_strPrinterName, m_strPortName, MAPKIND_STATUS);
    if (m_hMap != nullptr) {
        ::CloseHandle(m_hMap);
        m_hMap = nullptr;
    }
    m_pSound.reset();
    if (m_hWnd != nullptr) {
        ::KillTimer(m_hWnd, TIMER_PROGRESS);
        ::KillTimer(m_hWnd, TIMER_WAIT);
        ::KillTimer(m_hWnd, TIMER_COMMERR);
        ::KillTimer(m_hWnd, TIMER_COMMAND_REPLY);
    }
    m_hWaitTimer = 0;
    m_bCommErrTimer = false;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        // From now on CurrentStatusNo answers 0 and CopyStatus a null pointer.
        m_pStatus.reset();
    }

    // Nothing is delivered once the stop requests have returned; a thread that is inside a
    // library call leaves it later, and its object is freed then, off this thread.
    if (m_pStatusThread) m_pStatusThread->EndStatusThread(0);
    for (CBxCmdChnl* pChannel : {m_pCommandChannel.get(), m_pResetChannel.get(), m_pRemoteChannel.get()}) {
        if (pChannel) pChannel->EndBlockingThread(0);
    }
    if (m_pMeter) m_pMeter->Destroy();

    // Ownership moves to a structure on the heap because the thread may outlive this object.
    // Afterwards the member pointers are null, which is why the message handlers test m_pMeter and
    // m_pStatusThread.
    auto pWorkers = std::make_unique<RetiredWorkers>();
    pWorkers->pStatus = std::move(m_pStatusThread);
    pWorkers->apChannels[0] = std::move(m_pCommandChannel);
    pWorkers->apChannels[1] = std::move(m_pResetChannel);
    pWorkers->apChannels[2] = std::move(m_pRemoteChannel);
    pWorkers->pMeter = std::move(m_pMeter);
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RetireThread),
                         &pWorkers->hModule);
    // The new thread becomes the owner. If it cannot be created, the pointer is wrapped again
    // below and the workers are destroyed on this thread.
    RetiredWorkers* pRaw = pWorkers.release();
    HANDLE hThread = ::CreateThread(nullptr, 0, RetireThread, pRaw, 0, nullptr);
    if (hThread == nullptr) {
        // No thread: the workers end here, waiting as long as they need.
        std::unique_ptr<RetiredWorkers> pHere(pRaw);
        // Read before reset() frees the structure. The module reference is given back after the
        // workers' destructors have run, since they need its code.
        HMODULE hModule = pHere->hModule;
        pHere.reset();
        if (hModule != nullptr) ::FreeLibrary(hModule);
        return;
    }
    // The wait has a limit because a worker may be stuck in a library call. Running out of time is
    // harmless: the thread owns the workers and holds the module loaded.
    if (::WaitForSingleObject(hThread, m_timings.dwEndWaitMs) != WAIT_OBJECT_0) {
        trace.Write(L"a worker is still inside a library call : it ends on its own\n");
    }
    ::CloseHandle(hThread);
}

// Runs on the watchdog's side, so it does no more than post. The status work then happens on the
// window's thread in DialogProc.
void CDetail::EmergencyProc() {
    HWND hWnd = g_hEmergencyWindow.load();
    if (hWnd != nullptr) ::PostMessageW(hWnd, WM_DETAIL_EMERGENCY, 0, 0);
}

// Shows one box for each flag whose stored value is exactly 1; an absent flag counts as 0. If the
// common key does not open, nothing is shown.
void CDetail::ReportLibraryError() {
    CTraceScope trace(L"CDetail::ReportLibraryError");
    CDriverDataKey common;
    if (!common.Open(kHlxCommonKeyPath)) return;
    const struct {
        const wchar_t* pszName;
        UINT nText;
    } flags[] = {{L"RST_FREPLACE", IDS_LIBRARY_REPLACED}, {L"ERR_BXAPIINUSE", IDS_LIBRARY_IN_USE},
                 {L"ERR_OTHERS", IDS_LIBRARY_OTHER}};
    for (const auto& flag : flags) {
        if (common.ReadDword(flag.pszName, 0) != 1) continue;
        trace.Write(L"%s\n", flag.pszName);
        ViewShell().MessageBox(m_hWnd, LoadText(flag.nText), LoadText(IDS_CAPTION), MB_OK | MB_ICONWARNING);
    }
}

// ---------------------------------------------------------------------------------------------
// The status path

void CDetail::InstallRecord(CPrinterStatus* pRecord) {
    // Takes ownership of pRecord. A null pointer is accepted and leaves the window without a
    // record, so readers must test m_pStatus. The mutex is not recursive: a caller must not hold
    // m_statusLock here.
    std::unique_ptr<CPrinterStatus> pNew(pRecord);
    std::lock_guard<std::mutex> hold(m_statusLock);
    m_pStatus = std::move(pNew);
}

void CDetail::InstallSearching() {
    InstallRecord(m_decoder.CreateStatusObject(kNoChannel, nullptr, 0, STATUSNO_SEARCHING, 0, 0));
}

// Installs a status that did not come from a printer reply. With bThreadChannel the record is made
// for the channel the status thread has selected, and bit 0x8000 of its mode sets bForce; without
// a selected channel the default is used. If no record can be made, the previous one stays.
void CDetail::InstallForced(int nStatusNo, bool bThreadChannel) {
    unsigned long dwChannel = kDefaultStatusChannel;
    int bForce = 0;
    if (bThreadChannel && m_pStatusThread && m_pStatusThread->GetSelectChannel() != 0) {
        dwChannel = m_pStatusThread->GetSelectChannel();
        bForce = (m_pStatusThread->GetSelectMode() & 0x8000) != 0 ? 1 : 0;
    }
    CPrinterStatus* pRecord = m_decoder.CreateStatusObject(dwChannel, nullptr, 0, nStatusNo, bForce, 0);
    if (pRecord == nullptr) {
        CTraceScope trace(nullptr);
        trace.Write(L"error : PrinterStatus == NULL\n");
        return;
    }
    InstallRecord(pRecord);
}

int CDetail::EnableGetStatusErr() {
    // A negative value means not read yet, so the model profile is normally consulted once per
    // window.
    if (m_nEnableGetStatusErr < 0) {
        m_nEnableGetStatusErr = CModelProfile(m_strProfile).ReadInt(m_strModelId, L"EnableGetStatusErr", 0);
    }
    return m_nEnableGetStatusErr;
}

// Offline comes first, as it explains a failed read better than the other two. After that the
// model's EnableGetStatusErr setting decides between a communication error and an unknown status.
int CDetail::ErrorNumber() {
    if (!m_bNoPrinterName && m_decoder.CheckPrinterOffline(m_strPrinterName) == 1) return STATUSNO_OFFLINE;
    return EnableGetStatusErr() > 0 ? STATUSNO_COMMUNICATION_ERROR : STATUSNO_UNKNOWN;
}

// Turns a negative result into the status number to show: -3, for example, becomes the
// communication error without asking whether the printer is offline. A result not listed is left
// to ErrorNumber.
int CDetail::SubstituteNumber(int nResult) {
    switch (nResult) {
        case -2: return STATUSNO_LIBRARY_BUSY;
        case -3: return STATUSNO_COMMUNICATION_ERROR;
        case -4: return STATUSNO_OFFLINE;
        default: return ErrorNumber();
    }
}

// nReason tells who asks: 1 the watchdog, 2 the device ID, 3 the status channel, 4 a status
// result. The new record must be in place before CheckDialogCondition, which reads it to choose
// the type.
void CDetail::UpdateStatus(int nReason, int nResult) {
    CTraceScope trace(L"CDetail::UpdateStatus");
    trace.Write(L"CallReason = %d, iStatusResult = %d\n", nReason, nResult);
    StatusProc(nReason, nResult);
    const int nType = CheckDialogCondition();
    if (nType == 0) {
        // A watchdog call does not close the window, even when the table asks for it; the decision
        // waits for a real result or job message.
        if (nReason == 1) return;
        trace.Write(L"CDetail::UpdateStatus : close dialog\n");
        EndWindow(IDCANCEL);
        return;
    }
    ApplyStatusToView();
}

void CDetail::StatusProc(int nReason, int nResult) {
    CTraceScope trace(L"CDetail::StatusProc");
    // The watchdog brings no result of its own, so the thread's current one is used. 0 shows
    // "searching", 1 reads the stored reply, and the other values go on to a substitute status
    // below.
    if (nReason == 1) {
        nResult = m_pStatusThread ? m_pStatusThread->GetCurrentResult() : 0;
        if (nResult == 0) {
            trace.Write(L"CDetail::StatusProc : status is searching\n");
            InstallSearching();
            return;
        }
        if (nResult == -1 && !m_bLibraryErrorReported) {
            // Set before the report, because messages still reach this window while a message box
            // is open and a second -1 would open the boxes again.
            m_bLibraryErrorReported = true;
            ReportLibraryError();
        }
        if (nResult == 1) {
            GetStatus(1);
            return;
        }
    } else if (nReason == 4) {
        GetStatus(nResult);
        return;
    }
    // A failed read says nothing about the paper: a remaining-paper wait stays for the user (or
    // a status that shows the paper again) to end, so that the job never goes on unconfirmed.
    const int nStatusNo = SubstituteNumber(nResult);
    // During the opening grace an unknown status is shown as "searching". Substitutes with another
    // number, such as offline, are shown at once.
    if (nStatusNo == STATUSNO_UNKNOWN && !m_bCommErrAllowed) {
        InstallSearching();
    } else {
        InstallForced(nStatusNo, true);
    }
}

// A result of 1 means the reply lies in the registry under the user's key. 0 and -2 return without
// touching the record or the watchdog counter; other values install a substitute status and are
// returned unchanged.
int CDetail::GetStatus(int nResult) {
    CTraceScope trace(L"CDetail::GetStatus");
    std::vector<BYTE> vecReply;
    unsigned long dwChannel = 0;
    if (nResult == 1) {
        trace.Write(L"from Registry\n");
        RegKey target;
        bool bRead = false;
        if (!m_strTargetKey.empty() && target.Open(HKEY_CURRENT_USER, m_strTargetKey, false, KEY_READ)) {
            vecReply = target.ReadBinary(L"Status");
            DWORD dwStored = 0;
            // The reply counts as read even without a Channel value. dwChannel then stays 0 and is
            // replaced below by the channel the status thread has selected.
            if (!vecReply.empty() && target.TryReadDword(L"Channel", dwStored)) {
                dwChannel = dwStored;
                bRead = true;
            } else if (!vecReply.empty()) {
                bRead = true;
            }
        }
        // An empty or unreadable reply is handled as a failed read, although the caller reported
        // success.
        if (!bRead) nResult = -1;
    }
    if (nResult != 1) {
        if (nResult == 0) return 0;
        if (nResult == -2) return -2;
        // A failed read advances the counter as well: the watchdog looks for missing results, not
        // for bad ones.
        m_watchDog.IncrementCounter();
        const int nStatusNo = ErrorNumber();
        if (nStatusNo == STATUSNO_UNKNOWN && !m_bCommErrAllowed) {
            InstallSearching();
        } else {
            InstallForced(nStatusNo, true);
        }
        return nResult;
    }

    m_watchDog.IncrementCounter();
    EnableGetStatusErr();
    if (dwChannel == 0 && m_pStatusThread) dwChannel = m_pStatusThread->GetSelectChannel();
    const int bForce = m_pStatusThread && (m_pStatusThread->GetSelectMode() & 0x8000) != 0 ? 1 : 0;
    CPrinterStatus* pRecord =
        m_decoder.CreateStatusObject(dwChannel, vecReply.data(), vecReply.size(), 0, bForce, RemoteFlag());
    if (pRecord == nullptr) {
        trace.Write(L"the reply does not decode\n");
        // An undecodable reply still replaces the old record, so the window does not go on showing
        // a status that is out of date. The paper check is left out, since it needs a decoded
        // status.
        InstallRecord(m_decoder.CreateStatusObject(dwChannel, nullptr, 0, 0, 0, 0));
    } else {
        InstallRecord(pRecord);
        CheckWaitPaperReamain(dwChannel, vecReply);
    }
    // A reply has arrived, so the opening grace ends early and later communication errors are
    // shown.
    if (m_bCommErrTimer) {
        ::KillTimer(m_hWnd, TIMER_COMMERR);
        m_bCommErrTimer = false;
        m_bCommErrAllowed = true;
    }
    // pRecord serves only as a flag here. InstallRecord took ownership, and CheckWaitPaperReamain
    // may already have replaced the object, so it must not be dereferenced.
    if (pRecord != nullptr) PopupInkOrder();
    return 1;
}

int CDetail::RemoteFlag() const {
    if (!m_pResetChannel) return 0;
    return m_pResetChannel->GetSelectChannel() == BX_CHANNEL_PRINT_SERVER && m_pResetChannel->GetPrintServerType() == 1
               ? 1
               : 0;
}

// Makes the first status of a pop-up. A fresh stored result is decoded by GetStatus; otherwise
// ComStatus 3, 4 and 5 become library busy, communication error and offline, and the rest stays
// unknown unless the printer is offline. Returns 0 when no record could be made, and the window
// then closes.
int CDetail::SetDefStatus() {
    CTraceScope trace(L"CDetail::SetDefStatus");
    RegKey target;
    int nStatusNo = STATUSNO_UNKNOWN;
    if (!m_strTargetKey.empty() && target.Open(HKEY_CURRENT_USER, m_strTargetKey, false, KEY_READ)) {
        m_pStatusThread->SetPrintingFlag(1);
        const DWORD dwComStatus = target.ReadDword(L"ComStatus", COMSTATUS_TAKEN);
        // Closed before GetStatus opens the same key again for itself.
        target.Close();
        if (dwComStatus == COMSTATUS_FRESH) {
            GetStatus(1);
            std::lock_guard<std::mutex> hold(m_statusLock);
            return m_pStatus ? 1 : 0;
        }
        if (dwComStatus == 3) {
            nStatusNo = STATUSNO_LIBRARY_BUSY;
        } else if (dwComStatus == 4) {
            nStatusNo = STATUSNO_COMMUNICATION_ERROR;
        } else if (dwComStatus == 5 ||
                   (!m_bNoPrinterName && m_decoder.CheckPrinterOffline(m_strPrinterName) == 1)) {
            nStatusNo = STATUSNO_OFFLINE;
        }
    } else {
        trace.Write(L"RegStatus.IsOpen() == 0\n");
    }
    CPrinterStatus* pRecord = m_decoder.CreateStatusObject(kDefaultStatusChannel, nullptr, 0, nStatusNo, 0, 0);
    if (pRecord == nullptr) {
        trace.Write(L"error : PrinterStatus == NULL\n");
        return 0;
    }
    InstallRecord(pRecord);
    return 1;
}

// Acts only while the job waits because of remaining paper. It either replaces the decoded record
// with a paper-near-end one or, when the paper is back, clears the wait so that the job can go on.
void CDetail::CheckWaitPaperReamain(unsigned long dwChannel, const std::vector<BYTE>& vecReply) {
    CTraceScope trace(L"CDetail::CheckWaitPaperReamain");
    DWORD dwReason = 0;
    if (!m_pMeter || !m_pMeter->GetWaitReason(dwReason) || dwReason != VKM_WAIT_REMAINPAPER) return;
    int nSource = 0;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        // Only a decoded status can tell that the paper is back.
        if (!m_pStatus || !m_pStatus->HasRawStatus()) return;
        trace.Write(L"dwWReason == VKM_WAIT_REMAINPAPER\n");
        // Once a near-end record has been shown, the number comes from GetPaperRemainNo, before
        // that from GetRealStatusNo. The value is copied out so that the lock is free again for
        // the meter calls and InstallRecord below.
        if (m_bDispPaperRemain) {
            trace.Write(L"TRUE == m_bDispPaperRemain\n");
            nSource = m_pStatus->GetPaperRemainNo();
        } else {
            trace.Write(L"FALSE == m_bDispPaperRemain\n");
            nSource = m_pStatus->GetRealStatusNo();
        }
    }
    int nForced = 0;
    switch (nSource) {
        case 82: nForced = STATUSNO_PAPERNEAREND_CM; trace.Write(L"StatusNo = STATUSNO_PAPERNEAREND_CM\n"); break;
        case 83: nForced = STATUSNO_PAPERNEAREND_FT; trace.Write(L"StatusNo = STATUSNO_PAPERNEAREND_FT\n"); break;
        case 84: nForced = STATUSNO_PAPERNEAREND_PA; trace.Write(L"StatusNo = STATUSNO_PAPERNEAREND_PA\n"); break;
        // Another number means that the paper no longer runs short: the wait ends and the next one
        // starts again from the real status number.
        default:
            trace.Write(L"clear wait reason\n");
            m_pMeter->ClearWaitReason(VKM_WAIT_REMAINPAPER);
            if (m_bDispPaperRemain) m_bDispPaperRemain = false;
            return;
    }
    std::vector<BYTE> vecCopy = vecReply;
    const int bForce = m_pStatusThread && (m_pStatusThread->GetSelectMode() & 0x8000) != 0 ? 1 : 0;
    CPrinterStatus* pRecord =
        m_decoder.CreateStatusObject(dwChannel, vecCopy.data(), vecCopy.size(), nForced, bForce, 0);
    if (pRecord == nullptr) {
        // The near-end status cannot be made: the reply as it decoded stays, and so does the wait.
        trace.Write(L"Error : no paper-near-end status\n");
        return;
    }
    // Set only after the record was made, so a failure leaves the next check reading the real
    // status number as before.
    m_bDispPaperRemain = true;
    InstallRecord(pRecord);
}

// Sound depends on notification: with dwNotify 0 and dwSound 1, *pbSound is false. pbSound may be
// null when just the answer is wanted.
bool CDetail::IsNotified(int nNotifyNo, bool* pbSound) const {
    NotifyFlags flags;
    ReadNotifyFlags(m_strPrinterName, m_strPortName, nNotifyNo, flags);
    if (pbSound != nullptr) *pbSound = flags.dwNotify != 0 && flags.dwSound != 0;
    return flags.dwNotify != 0;
}

// Tells whether the status should hold back a wait dialog. Numbers 20, 21 and 32 do not, whatever
// the user's settings; for the others the notification setting decides, and without a record the
// answer is false.
bool CDetail::IsStopError() {
    int nStatusNo = 0, nNotifyNo = 0;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        if (!m_pStatus) return false;
        nStatusNo = m_pStatus->GetRealStatusNo();
        nNotifyNo = m_pStatus->GetNotifyStatusNo();
    }
    if (nStatusNo == 20 || nStatusNo == 21 || nStatusNo == 32) return false;
    return IsNotified(nNotifyNo, nullptr);
}

// Combines status, job state and window state into one condition, looks up the next dialog type
// and applies it. Returns 0 when the window should close; closing itself is left to the caller.
int CDetail::CheckDialogCondition() {
    CTraceScope trace(L"CDetail::CheckDialogCondition");
    int nStatusNo = 0, nNotifyNo = 0;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        if (m_pStatus) {
            nStatusNo = m_pStatus->GetRealStatusNo();
            nNotifyNo = m_pStatus->GetNotifyStatusNo();
        }
    }
    // 1. The status: an error when the user is notified of it.
    bool bError = IsNotified(nNotifyNo, nullptr);
    trace.Write(bError ? L"Status is error\n" : L"Status is normal\n");

    // 2. The job.
    uint32_t dwJob = COND_JOB_READY;
    // A displayed job counts as printing even if others are queued. Waiting needs a positive job
    // count with no job on display.
    if (DisplayedJobId() != 0) {
        trace.Write(L"Job is printing\n");
        dwJob = COND_JOB_PRINTING;
    } else if (!m_pMeter || m_pMeter->GetJobCount() <= 0) {
        trace.Write(L"Job is ready\n");
    } else {
        trace.Write(L"Job is waiting\n");
        dwJob = COND_JOB_WAITING;
    }

    // 3. A paper-near-end status during a remaining-paper wait is an error shown as a pop-up.
    DWORD dwReason = 0;
    if (m_pMeter) m_pMeter->GetWaitReason(dwReason);
    const bool bPaperWait = dwReason == VKM_WAIT_REMAINPAPER && IsPaperNearEnd(nStatusNo);
    if (bPaperWait) bError = true;

    // 4. The table.
    ConditionContext context;
    context.bAutomatic = m_bAutomatic;
    // Compares with the number from the previous check, so g_nLastStatusNo must not be updated
    // before this line.
    context.bSameStatus = nStatusNo == g_nLastStatusNo;
    context.bHelpWindow = m_hHtmlHelp != nullptr && ::IsWindow(m_hHtmlHelp);
    // One status bit and one job bit: an error while printing gives 0x0002 | 0x0200 = 0x0202,
    // which the table turns into type 1.
    const uint32_t dwCondition = (bError ? COND_STATUS_ERROR : COND_STATUS_NORMAL) | dwJob;
    // When no row fits, the current type comes back and the window stays as it is. match.nRow is
    // then the end row, which is still a valid index for the trace below.
    const ConditionMatch match = SearchConditionTable(m_view.GetDialogType(), dwCondition, context);
    trace.Write(L"ConditionTable[%d][1] : 0x%08x\n", static_cast<int>(match.nRow),
                g_aConditionTable[match.nRow].dwCondition);
    int nResult = match.nNewType;
    // Overrides the table, including an answer of 0: the window must not close while the user
    // still has to decide about the paper.
    if (bPaperWait) {
        trace.Write(L"Replace to HLX_DLGTYPE_POPUP\n");
        nResult = HLX_DLGTYPE_POPUP;
    }

    // 5. A wait dialog learns of an error; a double-sided wait held back by one runs now.
    const bool bStopError = IsStopError();
    if (m_hWaitDlg != nullptr && ::IsWindow(m_hWaitDlg) && bStopError) {
        trace.Write(L"Send error message to WaitDialog.\n");
        ::SendMessageW(m_hWaitDlg, WM_WAITDLG_ERROR, 0, 0);
    } else if (dwReason == VKM_WAIT_MANUALDUPLEX2 && !bStopError && m_pMeter) {
        // The wait request is posted, not sent, so that this check finishes before a wait dialog
        // can open. Without a waiting job nothing is posted.
        const DWORD dwWaiting = m_pMeter->GetWaitingJobId();
        if (dwWaiting != 0) {
            trace.Write(L"Post WM_PROGRESSIF_WAIT message. JobID :0x%08x\n", dwWaiting);
            ::PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(dwWaiting));
            m_dwWaitJobId = 0;
        }
    }

    // 6. The last status of the process.
    g_nLastStatusNo = nStatusNo;

    // 7. Closing.
    if (nResult == 0) {
        ClearInkOrderDisabled();
        trace.Write(L"InkMonitor Disable Clear 3\n");
        trace.Write(L"CDetail::CheckDialogCondition : exit : dialog end (return 0)\n");
        return 0;
    }

    // 8. A new type.
    if (nResult != m_view.GetDialogType()) {
        // While a wait dialog is up the main window may have been hidden; statuses 20 and 32 bring
        // it back as a pop-up.
        if (m_hWaitDlg != nullptr && !::IsWindowVisible(m_hWnd) && nResult == HLX_DLGTYPE_POPUP &&
            (nStatusNo == 20 || nStatusNo == 32)) {
            m_view.ShowRequest(true);
        }
        m_view.ChangeDialogType(nResult);
        // Another type can have another height, so the position is corrected before anyone sees a
        // window reaching beyond the screen.
        KeepOnScreen();
        // The grace for communication errors belongs to the detail type and ends when the window
        // leaves it.
        if (nResult != HLX_DLGTYPE_DETAIL) {
            ::KillTimer(m_hWnd, TIMER_COMMERR);
            m_bCommErrTimer = false;
            m_bCommErrAllowed = true;
        }
        if (m_view.GetDialogType() != HLX_DLGTYPE_HIDEPROGRESS && ::IsWindowVisible(m_hWnd)) m_bOpened = true;
    }
    return m_view.GetDialogType();
}

void CDetail::ApplyStatusToView() {
    // The view works on copies, so m_statusLock is not held while it draws. The pointers lead to
    // locals and are valid for this call only.
    std::unique_ptr<CPrinterStatus> pStatus = CopyStatus();
    const CProgressInfo progress = CopyProgress();
    m_view.SetViewStatus(pStatus.get(), &progress);
    // A status or a job may change the panels' heights: the window stays whole on the screen.
    if (m_bRunning) KeepOnScreen();
    SetSoundStatus();
}

// Plays a sound when the simple status number changes: the sequence 5, 5, 7 sounds at the first 5
// and at 7. Outside printing the memory is reset to -1, so the same status can sound again with
// the next job.
void CDetail::SetSoundStatus() {
    CTraceScope trace(L"CDetail::SetSoundStatus");
    if (!m_pSound || !m_pStatusThread || !m_pStatusThread->GetPrintingFlag()) {
        m_nLastSound = -1;
        return;
    }
    int nSimple = 0, nNotifyNo = 0, nSoundId = 0;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        if (!m_pStatus) return;
        nSimple = m_pStatus->GetSimpleStatusNo();
        nNotifyNo = m_pStatus->GetNotifyStatusNo();
        nSoundId = m_pStatus->GetSoundId();
    }
    bool bSound = false;
    IsNotified(nNotifyNo, &bSound);
    if (nSimple == m_nLastSound) return;
    if (bSound && nSoundId != 0) {
        m_pSound->Play(nSoundId);
        trace.Write(L"PlaySound : No.%d\n", nSimple);
    }
    // Stored even when nothing was played, so switching the sound on later takes effect at the
    // next change of status.
    m_nLastSound = nSimple;
}

std::unique_ptr<CPrinterStatus> CDetail::CopyStatus() const {
    std::lock_guard<std::mutex> hold(m_statusLock);
    return m_pStatus ? std::make_unique<CPrinterStatus>(*m_pStatus) : nullptr;
}

CProgressInfo CDetail::CopyProgress() const {
    std::lock_guard<std::mutex> hold(m_statusLock);
    return m_progress;
}

// Answers 0 when no job data is available, which CheckDialogCondition takes as no job printing.
DWORD CDetail::DisplayedJobId() const {
    std::lock_guard<std::mutex> hold(m_statusLock);
    PMJobRecord record = {};
    return m_progress.GetProgressData(record, 1) ? record.dwJobId : 0;
}

void CDetail::EnableDisplayedJob(bool bEnable) {
    std::lock_guard<std::mutex> hold(m_statusLock);
    m_progress.SetEnabled(bEnable);
}

// ---------------------------------------------------------------------------------------------
// The job progress path

LRESULT CDetail::OnProgressIFStatus(WPARAM wSource, LPARAM lParam) {
    // Takes over the meter's job state, then rechecks the type and redraws. Calls are ignored
    // while a wait dialog is up or while a finished job is kept on display; both situations send
    // this message again when they end.
    CTraceScope trace(L"CDetail::OnProgressIFStatus");
    trace.Write(L"Enter CDetail::OnProgressIFStatus source = %d, lParam = %#x\n", static_cast<int>(wSource),
                static_cast<unsigned>(lParam));
    if (m_bEnded || !m_pMeter || CProgressMeter::IsShuttingDown()) {
        trace.Write(L"progress meter thread end or primary thread end:return 0\n");
        return 0;
    }
    if (m_bDispWaitDlg) {
        trace.Write(L"m_bDispWaitDlg == TRUE\n");
        return 0;
    }
    if (m_bUseProgressTimer) {
        trace.Write(L"m_bUseProgressTimer == TRUE\n");
        return 0;
    }
    ProgressTimer();
    const int nType = CheckDialogCondition();
    if (nType == 0) {
        EndWindow(IDCANCEL);
        return 0;
    }
    ApplyStatusToView();
    bool bCompleted = false;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        bCompleted = m_progress.IsDataPresent() && m_progress.IsCompleted();
    }
    // A finished job stays visible for one timer period. m_bUseProgressTimer blocks other updates
    // until OnTimer clears it and sends the message that removes the job.
    if (bCompleted) {
        ::SetTimer(m_hWnd, TIMER_PROGRESS, m_timings.dwProgressTimerMs, nullptr);
        m_bUseProgressTimer = true;
    }
    return 0;
}

// Moves the displayed job one step towards the meter's current one. When job 7 ends, the first
// call marks it complete and the next one clears it. When job 8 replaces job 7, the first call
// marks 7 complete and the next one installs 8, so the end of 7 is shown as well.
void CDetail::ProgressTimer() {
    CTraceScope trace(L"CDetail::ProgressTimer");
    PMJobRecord current = {};
    const bool bCurrent = m_pMeter && m_pMeter->GetJobStatus(current) == 1;
    bool bEnableButtons = false;
    bool bClearOrder = false;
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        PMJobRecord shown = {};
        const bool bShownEnabled = m_progress.GetProgressData(shown, 0) != 0;
        const bool bShownValid = m_progress.IsDataPresent() && !m_progress.IsCompleted();
        if (!bCurrent) {
            if (bShownValid && bShownEnabled) {
                m_progress.MarkComplete();
            } else {
                // Read before Clear() wipes the data. A job that had been disabled also left the
                // buttons disabled, so they are enabled again.
                const bool bWasDisabled = m_progress.IsDataPresent() && !bShownEnabled;
                m_progress.Clear();
                if (bWasDisabled) bEnableButtons = true;
            }
        } else if (bShownValid && bShownEnabled && current.dwJobId != shown.dwJobId) {
            m_progress.MarkComplete();
            bClearOrder = true;
            trace.Write(L"InkMonitor Disable Clear 1\n");
            // Already names the new job, so the next call, which installs it, does not clear the
            // ink-order state a second time.
            m_dwLastProgressJobId = current.dwJobId;
        } else {
            PMJobRecord before = {};
            m_progress.GetProgressData(before, 1);
            // A new job ID enables the display and the buttons again; an update of the same job
            // keeps the state the user left.
            const bool bNewId = !m_progress.IsDataPresent() || before.dwJobId != current.dwJobId;
            m_progress.SetProgressData(current);
            if (bNewId) {
                m_progress.SetEnabled(true);
                bEnableButtons = true;
            }
            if (m_dwLastProgressJobId != 0 && m_dwLastProgressJobId != current.dwJobId) {
                bClearOrder = true;
                trace.Write(L"InkMonitor Disable Clear 2\n");
            }
            m_dwLastProgressJobId = current.dwJobId;
        }
    }
    // The flags are acted on after the lock is released, so the view and the ink-order code do not
    // run under m_statusLock.
    if (bEnableButtons) m_view.EnableMainSubButtons(true);
    if (bClearOrder) ClearInkOrderDisabled();
    PopupInkMonitor();
    trace.Write(L"CDetail::ProgressTimer : exit\n");
}

void CDetail::OnNotifyJobInit() {
    CTraceScope trace(L"CDetail::OnNotifyJobInit");
    if (!m_pMeter) return;
    PMJobRecord record = {};
    m_pMeter->CopyJobRecord(record);
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        // A record with dwParam 0 does not replace the displayed data; the display and the buttons
        // are enabled in either case.
        if (record.dwParam != 0) {
            m_progress.Clear();
            m_progress.SetProgressData(record);
        }
        m_progress.SetEnabled(true);
    }
    m_view.EnableMainSubButtons(true);
}

// Works through the reasons the meter waits for, one per pass. Each is handled and then cleared,
// and the loop goes on until none is left, the window has ended, or the user's answer leaves the
// reason standing.
void CDetail::OnProgressIFWait(WPARAM wParam, DWORD dwJobId) {
    CTraceScope trace(L"CDetail::OnProgressIFWait");
    trace.Write(L"Enter CDetail::OnProgressIFWait wParam = %d, lParam = %#x\n", static_cast<int>(wParam), dwJobId);
    if (dwJobId == 0) {
        trace.Write(L"Exit CDetail::OnProgressIFWait JobID = 0\n");
        return;
    }
    if (m_bEnded || !m_pMeter) return;
    DWORD dwReason = 0;
    m_pMeter->GetWaitReason(dwReason);
    // The remaining-paper wait has no dialog here; it is shown through the status record and ended
    // by CheckWaitPaperReamain.
    if (dwReason == VKM_WAIT_REMAINPAPER) return;
    // No dialog opens while the user drags the window. The job ID is kept and the timer posts the
    // request again; if the drag still goes on then, the same happens once more.
    if (m_bInSizeMove) {
        m_dwWaitJobId = dwJobId;
        if (m_hWaitTimer == 0) m_hWaitTimer = ::SetTimer(m_hWnd, TIMER_WAIT, kWaitTimerMs, nullptr);
        return;
    }
    // Holds back OnProgressIFStatus as long as the dialogs run, so it must be false again before
    // the closing message at the end is sent.
    m_bDispWaitDlg = true;
    if (::IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);

    while (!m_bEnded && m_pMeter->GetWaitReason(dwReason) && dwReason != 0) {
        int nResult = 1;
        bool bDialog = false;
        if (dwReason == VKM_WAIT_GENUINE) {
            trace.Write(L"*** KLIP check start ***\n");
            nResult = RunGenuineCheck(dwJobId);
            if (nResult == 1 && m_pRemoteChannel) m_pRemoteChannel->AddExRequest();
            trace.Write(L"*** KLIP check end ***\niResult : %d\n", nResult);
        } else if (dwReason == VKM_WAIT_MANUALDUPLEX1 || dwReason == VKM_WAIT_MANUALDUPLEX2) {
            if (g_bWaitDialogRunning) {
                trace.Write(L"WaitDialog is running. return 0\n");
                return;
            }
            g_bWaitDialogRunning = true;
            // An error comes before the wait dialog. The reason stays set, and for
            // VKM_WAIT_MANUALDUPLEX2 CheckDialogCondition posts the request again when the error
            // has gone. Both flags are cleared by hand because this return skips the end of the
            // method.
            if (IsStopError()) {
                trace.Write(L"Reserve processing (error status)\n");
                m_bDispWaitDlg = false;
                g_bWaitDialogRunning = false;
                return;
            }
            m_dwWaitJobId = 0;
            int nStatusNo = CurrentStatusNo();
            // The main window hides behind the wait dialog, except with status 20 or 32 in a type
            // other than progress.
            if (!((nStatusNo == 20 || nStatusNo == 32) && m_view.GetDialogType() != HLX_DLGTYPE_PROGRESS)) {
                trace.Write(L"Main Dialog hides\n");
                ::ShowWindow(m_hWnd, SW_HIDE);
            }
            nResult = RunWaitDialog(dwReason, dwJobId);
            bDialog = true;
            if (!m_bEnded) m_view.ShowByType(0);
            g_bWaitDialogRunning = false;
        } else if (dwReason == VKM_WAIT_INKSET) {
            nResult = RunWaitDialog(dwReason, dwJobId);
            bDialog = true;
        }
        // The window can end while a dialog is open. EndProc has then moved m_pMeter away, so it
        // must not be used below.
        if (m_bEnded) break;
        const DWORD kDialogReasons = 0x2 | 0x4 | 0x8 | 0x10 | 0x100 | 0x200 | 0x10000;
        // After result 2 from a dialog for one of these reasons, the displayed job is disabled and
        // the reason is not cleared.
        if (bDialog && (dwReason & kDialogReasons) != 0 && nResult == 2) {
            EnableDisplayedJob(false);
            break;
        }
        trace.Write(L"CDetail::OnProgressIFWait: wait flag clear\n");
        m_pMeter->ClearWaitReason(dwReason);
    }
    m_bDispWaitDlg = false;
    // Progress messages were ignored while the dialogs ran, so one is sent now to catch up.
    if (!m_bEnded) ::SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 2, 0);
}

void CDetail::OnUserDetail() {
    CTraceScope trace(L"CDetail::OnUserDetail");
    // The user now wants the window. With normal status and a ready job (0x0101), the automatic
    // rows of the condition table no longer match, and the answer becomes type 2 instead of 0,
    // which would close it.
    m_bAutomatic = false;
    const int nType = m_view.GetDialogType();
    if (nType == HLX_DLGTYPE_POPUP || nType == HLX_DLGTYPE_DETAIL) {
        if (m_hWaitDlg != nullptr && ::IsWindow(m_hWaitDlg)) ::SetForegroundWindow(m_hWaitDlg);
    } else if (nType == HLX_DLGTYPE_HIDEPROGRESS) {
        // A window the user asked for is centred, and its moves are no longer stored as the pop-up
        // position.
        m_bPopupPosition = false;
        InstallSearching();
        ApplyStatusToView();
        m_view.ChangeDialogType(HLX_DLGTYPE_DETAIL);
        PlaceWindow();
        m_view.ShowRequest(true);
        m_view.ShowByType(0);
        m_bOpened = true;
    }
}

void CDetail::OnCopyData(const COPYDATASTRUCT* pData) {
    CTraceScope trace(L"CDetail::OnCopyData");
    if (pData == nullptr || pData->lpData == nullptr) return;
    // Handled before returning, since the sender's data is valid only while WM_COPYDATA is being
    // processed.
    HandleJobBlock(ParseJobBlock(static_cast<const uint8_t*>(pData->lpData), pData->cbData), false);
}

// An add request is sent as WM_USERADDJOB with the option and the job ID, so jobs from another
// window take the same path as those from the opening call.
void CDetail::HandleJobBlock(const JobBlockInfo& block, bool bFromInit) {
    CTraceScope trace(nullptr);
    if (block.eRequest == JOBBLOCK_NONE) {
        trace.Write(L"Error : not a job block\n");
        return;
    }
    trace.Write(L"Request dialog : %d\n", static_cast<int>(block.eRequest));
    if (block.eRequest == JOBBLOCK_DETAIL) {
        if (!bFromInit) ::SendMessageW(m_hWnd, WM_USERDETAIL, 0, 0);
    } else if (block.eRequest == JOBBLOCK_ADDJOB) {
        ::SendMessageW(m_hWnd, WM_USERADDJOB, block.dwOption, static_cast<LPARAM>(block.dwJobId));
    }
}

// The timers that are meant to fire once are killed here, because SetTimer repeats until then.
void CDetail::OnTimer(UINT_PTR nId) {
    if (nId == TIMER_COMMAND_REPLY) {
        OnCommandReplyTimeout();
    } else if (nId == TIMER_COMMERR) {
        ::KillTimer(m_hWnd, TIMER_COMMERR);
        m_bCommErrTimer = false;
        m_bCommErrAllowed = true;
    } else if (nId == TIMER_WAIT) {
        ::PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(m_dwWaitJobId));
        ::KillTimer(m_hWnd, TIMER_WAIT);
        m_hWaitTimer = 0;
        // Cleared after the post above, which still needs the job ID.
        m_dwWaitJobId = 0;
        CTraceScope trace(nullptr);
        trace.Write(L"Exit CDetail::OnTimer nIDEvent == m_hWaitTimer\n");
    } else if (nId == TIMER_PROGRESS) {
        // Keeps a timer message that arrives during the SendMessageW below from starting the same
        // work a second time.
        if (m_TimerFlag) {
            CTraceScope trace(nullptr);
            trace.Write(L"Exit CDetail::OnTimer m_TimerFlag != 0\n");
            return;
        }
        m_TimerFlag = true;
        ::KillTimer(m_hWnd, TIMER_PROGRESS);
        // Must be cleared before the message is sent, or OnProgressIFStatus would return at once
        // and the finished job would stay on display.
        m_bUseProgressTimer = false;
        ::SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 1, 0);
        m_TimerFlag = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Placement

namespace {

// The full-screen area the window is placed in: the work area of its monitor, which is what
// SM_CXFULLSCREEN and SM_CYFULLSCREEN + SM_CYCAPTION measure on Windows (Wine answers a height
// beyond the screen for SM_CYFULLSCREEN).
RECT FullScreenArea(HWND hWnd) {
    // Used when the monitor's data cannot be read; otherwise the monitor's work area replaces it.
    RECT rcArea = {0, 0, ::GetSystemMetrics(SM_CXFULLSCREEN),
                   ::GetSystemMetrics(SM_CYFULLSCREEN) + ::GetSystemMetrics(SM_CYCAPTION)};
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    if (::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &mi)) rcArea = mi.rcWork;
    return rcArea;
}

}  // namespace

void CDetail::KeepOnScreen() {
    // A type with more panels grows the window downwards from where it was placed: it is moved up
    // and left as far as needed to stay whole on the screen, never above or left of its edge.
    RECT rc = {};
    if (m_hWnd == nullptr || !::GetWindowRect(m_hWnd, &rc)) return;
    // Stored as well for WM_MOVING, which holds the window to this size while it is dragged.
    m_nWidth = rc.right - rc.left;
    m_nHeight = rc.bottom - rc.top;
    const RECT rcArea = FullScreenArea(m_hWnd);
    int x = rc.left, y = rc.top;
    if (x + m_nWidth > rcArea.right) x = std::max<int>(rcArea.left, rcArea.right - m_nWidth);
    // With an area from 0 to 1040, a window at 800 that is 400 high would end at 1200 and is moved
    // up to 640. A window higher than the area starts at the area's top.
    if (y + m_nHeight > rcArea.bottom) y = std::max<int>(rcArea.top, rcArea.bottom - m_nHeight);
    if (x != rc.left || y != rc.top) {
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Centres a window opened by the user. An automatic one goes to the stored position if that is
// usable, otherwise to the default for its type.
void CDetail::PlaceWindow() {
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    m_nWidth = rc.right - rc.left;
    m_nHeight = rc.bottom - rc.top;
    if (!m_bPopupPosition) {
        CenterOnScreen(m_hWnd);
        return;
    }
    const RECT rcArea = FullScreenArea(m_hWnd);
    const int cxArea = rcArea.right;
    const int cyArea = rcArea.bottom;
    const int nType = m_view.GetDialogType();
    int xDefault = (cxArea - m_nWidth) / 2, yDefault = (cyArea - m_nHeight) / 2;
    // Progress types default to the lower right corner, others to the middle. In an area of 1920
    // by 1040, a window of 400 by 300 goes to 1520, 740 or to 760, 370.
    if (nType == HLX_DLGTYPE_PROGRESS || nType == HLX_DLGTYPE_HIDEPROGRESS) {
        xDefault = cxArea - m_nWidth;
        yDefault = cyArea - m_nHeight;
    }
    // Marks a missing value. Real coordinates may be negative, so 0 or -1 could not serve: -20 is
    // stored as 0xFFFFFFEC and reads back as -20.
    constexpr DWORD kUnset = 0x70000000;
    RegKey target;
    const bool bKey = !m_strTargetKey.empty() && target.Open(HKEY_CURRENT_USER, m_strTargetKey, false, KEY_ALL_ACCESS);
    const DWORD dwX = bKey ? target.ReadDword(L"PopupPOSX", kUnset) : kUnset;
    const DWORD dwY = bKey ? target.ReadDword(L"PopupPOSY", kUnset) : kUnset;
    int x = static_cast<int>(dwX), y = static_cast<int>(dwY);
    bool bRejected = false;
    // Rejects a position that is missing or leaves the window wholly outside to the right or left;
    // one partly visible is kept. Each axis is judged separately, so a good x survives a bad y.
    if (dwX == kUnset || x > cxArea || x + m_nWidth < 0) {
        x = xDefault;
        bRejected = true;
    }
    if (dwY == kUnset || y > cyArea || y + m_nHeight < 0) {
        y = yDefault;
        bRejected = true;
    }
    // Both corrected values are written back, so the next opening starts from a usable position.
    if (bRejected && bKey) {
        target.WriteDword(L"PopupPOSX", static_cast<DWORD>(x));
        target.WriteDword(L"PopupPOSY", static_cast<DWORD>(y));
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// The message handler

INT_PTR CDetail::DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_RESULT_BXDEVICEID:
        case WM_RESULT_BXSTCHANNEL:
        case WM_RESULT_BXSTATUS: {
            // Results posted before the workers stopped can still be in the queue after EndProc
            // and are dropped here.
            if (m_bEnded) {
                CTraceScope trace(nullptr);
                trace.Write(L"process thread end:return 0\n");
                return TRUE;
            }
            // The result travels as a signed number in an unsigned parameter; the casts bring back
            // values such as -2.
            const int nResult = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (uMsg == WM_RESULT_BXSTATUS) {
                if (m_bStopUpdates) return TRUE;
                UpdateStatus(4, nResult);
            } else {
                if (nResult == -1 && !m_bLibraryErrorReported) {
                    m_bLibraryErrorReported = true;
                    ReportLibraryError();
                }
                // Tested again, as the window may have ended while the report's message boxes were
                // open.
                if (!m_bEnded) UpdateStatus(uMsg == WM_RESULT_BXDEVICEID ? 2 : 3, nResult);
            }
            return TRUE;
        }
        case WM_DETAIL_EMERGENCY: {
            CTraceScope trace(L"CDetail::Emergency");
            if (!m_bEnded && !m_bStopUpdates) UpdateStatus(1, 0);
            return TRUE;
        }
        case WM_PROGRESSIF_STATUS:
            OnProgressIFStatus(wParam, lParam);
            return TRUE;
        case WM_PROGRESSIF_WAIT:
            OnProgressIFWait(wParam, static_cast<DWORD>(lParam));
            return TRUE;
        case WM_NOTIFYJOBINIT:
            OnNotifyJobInit();
            return TRUE;
        case WM_USERADDJOB:
            if (m_pMeter && !m_bEnded) m_pMeter->AddPMJob(static_cast<DWORD>(lParam), static_cast<DWORD>(wParam));
            return TRUE;
        case WM_USERDETAIL:
            OnUserDetail();
            return TRUE;
        case WM_COPYDATA:
            OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            // The return value of a dialog procedure only says that the message was handled; the
            // answer the sender receives has to be set separately.
            SetMessageResult(TRUE);
            return TRUE;
        case WM_BXSENDREV:
            OnBxSendRev(static_cast<int>(wParam), static_cast<int>(lParam));
            return TRUE;
        case WM_SETWAITDLG:
            // The wait dialog registers itself here. The handle is tested with IsWindow before
            // use, because the dialog may have gone since.
            m_hWaitDlg = reinterpret_cast<HWND>(lParam);
            return TRUE;
        case WM_TIMER:
            OnTimer(wParam);
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return TRUE;
        case WM_ENTERSIZEMOVE:
            m_bInSizeMove = true;
            return FALSE;
        case WM_EXITSIZEMOVE:
            m_bInSizeMove = false;
            return FALSE;
        case WM_MOVING: {
            RECT* pRect = reinterpret_cast<RECT*>(lParam);
            // Keeps the size fixed during a drag by working out the right and bottom edges again
            // from the left and top ones.
            if (pRect != nullptr && m_nWidth > 0) {
                pRect->right = pRect->left + m_nWidth;
                pRect->bottom = pRect->top + m_nHeight;
            }
            return TRUE;
        }
        case WM_MOVE:
            // Moves of a hidden window are not stored, so placing it during the start does not
            // overwrite the user's position; PlaceWindow reads these values at the next opening.
            if (m_bPopupPosition && !m_strTargetKey.empty() && ::IsWindowVisible(m_hWnd)) {
                RECT rc = {};
                ::GetWindowRect(m_hWnd, &rc);
                RegKey target;
                if (target.Open(HKEY_CURRENT_USER, m_strTargetKey, false, KEY_ALL_ACCESS)) {
                    target.WriteDword(L"PopupPOSX", static_cast<DWORD>(rc.left));
                    target.WriteDword(L"PopupPOSY", static_cast<DWORD>(rc.top));
                }
            }
            return FALSE;
        case WM_WINDOWPOSCHANGING:
            if (m_view.GetDialogType() == HLX_DLGTYPE_HIDEPROGRESS) {
                WINDOWPOS* pPos = reinterpret_cast<WINDOWPOS*>(lParam);
                // Whatever asks to show the window in the hidden progress type, the request is
                // turned into hiding.
                if (pPos != nullptr && (pPos->flags & SWP_SHOWWINDOW)) {
                    pPos->flags = (pPos->flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
                }
            }
            return FALSE;
        case WM_SIZE: {
            // The two menu items follow the window's state by hand. A restored window can be
            // minimised in the progress type only.
            if (HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
                if (wParam == SIZE_MINIMIZED) {
                    ::EnableMenuItem(hMenu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
                    ::EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
                } else {
                    ::EnableMenuItem(hMenu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
                    ::EnableMenuItem(hMenu, SC_MINIMIZE,
                                     MF_BYCOMMAND | (m_view.GetDialogType() == HLX_DLGTYPE_PROGRESS ? MF_ENABLED : MF_GRAYED));
                }
            }
            m_view.OnSize(static_cast<UINT>(wParam));
            return TRUE;
        }
        case WM_ACTIVATE:
            // When the hidden main window is activated, the focus goes on to the wait dialog,
            // which the user can see.
            if (LOWORD(wParam) != WA_INACTIVE && !::IsWindowVisible(m_hWnd) && m_hWaitDlg != nullptr &&
                ::IsWindow(m_hWaitDlg)) {
                ::SetForegroundWindow(m_hWaitDlg);
            }
            return FALSE;
        case WM_CLOSE:
            if (m_view.IsCloseAllowed()) EndWindow(IDCANCEL);
            return TRUE;
        case WM_ENDSESSION:
            // wParam is 0 when the end of the session was called off, and the window then carries
            // on. Otherwise the work is wound up within this message, as the process may be ended
            // once it returns.
            if (wParam) {
                if (m_pMeter) m_pMeter->Destroy();
                EndProc();
            }
            return TRUE;
        case WM_POWERBROADCAST:
            // The window closes before the machine sleeps, with the meter stopped first.
            if (wParam == PBT_APMSUSPEND) {
                if (m_pMeter) m_pMeter->Destroy();
                EndWindow(IDCANCEL);
            }
            return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) >= IDM_VERSION && (wParam & 0xFFF0) <= IDM_VERSION_LAST) {
                ShowVersionDialog();
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM:
            return m_view.DrawItem(static_cast<UINT>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
        case WM_QUERYNEWPALETTE:
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
            return TRUE;
        case WM_CTLCOLORDLG:
            // The colour messages are an exception among dialog messages: the brush is returned
            // directly.
            return reinterpret_cast<INT_PTR>(::GetStockObject(WHITE_BRUSH));
        case WM_CTLCOLORSTATIC: {
            // The window is white: its labels are painted on white as well (the template's
            // labels beyond the named ones included, or they would show grey boxes).
            if (::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_ACTION_BUY_BTN && m_hBuyBrush != nullptr) {
                return reinterpret_cast<INT_PTR>(m_hBuyBrush);
            }
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(::GetStockObject(WHITE_BRUSH));
        }
        default:
            return FALSE;
    }
}

}  // namespace pm

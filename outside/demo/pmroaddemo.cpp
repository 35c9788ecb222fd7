// pmroaddemo: the road of one event with real processes. A job prints on the sample printer; the
// driver's monitor (pmdrvhost) reads the status through the monitoring frame and starts the
// status window host (QRUN2.EXE), which opens the status window through PrStartView. Along the
// job the printer asks to turn the sheets over, finds a cartridge of another set, jams, and runs
// out of magenta; the user answers, the cartridge is replaced, the job ends and the window closes
// by itself. Every step is printed and saved as a screenshot (BMP) into the folder given.
//
//   pmroaddemo OUTPUT_FOLDER
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "outside/demo/screen_shot.h"
#include "outside/progress/pgsim_control.h"
#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_types.h"
#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "shared/win_util.h"
#include "window/status_window_ids.h"

namespace {

// The simulator's calls take this narrow name, while the spooler and the window search use the
// wide sample::kPrinterName. All must name the same printer, or the monitor reads one printer and
// the job sits on another.
constexpr char kPrinterA[] = "VOREK VK-S700";
// Set from the command line before anything else runs, since Shot builds each file path from it.
std::wstring g_strOut;
// Counts steps that did not show what was expected. The run goes on after such a step, and the
// count decides the exit code at the end.
int g_nFailures = 0;

// Takes printf arguments, so a std::string must go in through c_str() and a wide string needs %ls.
// The line break is added here, and the flush brings each line out before the long wait that may
// follow.
void Say(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::vprintf(pszFormat, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

std::string Narrow(const std::wstring& strText) {
    std::string str;
    pm::WideToAnsi(strText, str);
    return str;
}

// Polls fnDone about every 50 ms until it holds or the time is up. The test after the loop gives a
// condition met during the last sleep its chance, and makes a timeout of 0 still test once.
// Callers let the condition assign a window handle they captured, so after a failure that handle
// holds the result of the last try, usually null.
bool WaitFor(const std::function<bool()>& fnDone, DWORD dwTimeoutMs) {
    const ULONGLONG qwEnd = ::GetTickCount64() + dwTimeoutMs;
    while (::GetTickCount64() < qwEnd) {
        if (fnDone()) return true;
        ::Sleep(50);
    }
    return fnDone();
}

std::wstring WindowText(HWND hWnd) {
    wchar_t sz[512] = {};
    ::GetWindowTextW(hWnd, sz, 512);
    return sz;
}

// A missing control or a closed window gives an empty string, because the buffer starts zeroed.
// The waits below rely on this: they go on polling while a control does not exist yet. Longer
// texts are cut to 511 characters.
std::wstring ControlText(HWND hWnd, int idCtl) {
    wchar_t sz[512] = {};
    ::GetDlgItemTextW(hWnd, idCtl, sz, 512);
    return sz;
}

// Carries the search through EnumWindows: the filter goes in, the first match comes out, and
// hFound stays null when nothing fits.
struct FindStatus {
    bool bVisibleOnly;
    HWND hFound = nullptr;
};

// Returning TRUE moves on to the next window, FALSE ends the enumeration at the match.
BOOL CALLBACK TakeStatusWindow(HWND hWnd, LPARAM lParam) {
    auto* pFind = reinterpret_cast<FindStatus*>(lParam);
    wchar_t szClass[16] = {};
    ::GetClassNameW(hWnd, szClass, 16);
    // "#32770" is the system's dialog class. A longer class name is cut to 15 characters and so
    // cannot match by accident. Windows with an owner are passed over, which keeps out message
    // boxes and dialogs that belong to another window even if their caption names the printer.
    if (std::wstring(szClass) != L"#32770" || ::GetWindow(hWnd, GW_OWNER) != nullptr) return TRUE;
    if (pFind->bVisibleOnly && !::IsWindowVisible(hWnd)) return TRUE;
    // A search within the caption, not a comparison, so the window is found both with the plain
    // printer name and with a port or other text after it.
    if (WindowText(hWnd).find(sample::kPrinterName) == std::wstring::npos) return TRUE;
    pFind->hFound = hWnd;
    return FALSE;
}

// The status window of the sample printer: a dialog whose caption names the printer.
HWND FindStatusWindow(bool bVisibleOnly = true) {
    FindStatus find{bVisibleOnly};
    ::EnumWindows(TakeStatusWindow, reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

// dwPid must be filled before the enumeration starts; the callback compares every window with it.
struct FindOther {
    HWND hStatus;
    DWORD dwPid = 0;
    HWND hFound = nullptr;
};

BOOL CALLBACK TakeOtherDialog(HWND hWnd, LPARAM lParam) {
    auto* pFind = reinterpret_cast<FindOther*>(lParam);
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hWnd, &dwPid);
    wchar_t szClass[16] = {};
    ::GetClassNameW(hWnd, szClass, 16);
    // The process id is the deciding test, since dialogs of the same class can belong to any
    // program. Unlike the search for the status window, owned dialogs count here and the caption
    // does not matter.
    if (hWnd == pFind->hStatus || dwPid != pFind->dwPid || !::IsWindowVisible(hWnd) ||
        std::wstring(szClass) != L"#32770") {
        return TRUE;
    }
    pFind->hFound = hWnd;
    return FALSE;
}

// A visible dialog of the status window's process other than the status window (a wait dialog,
// the guide), or null.
HWND FindOtherDialog(HWND hStatus) {
    FindOther find{hStatus};
    ::GetWindowThreadProcessId(hStatus, &find.dwPid);
    ::EnumWindows(TakeOtherDialog, reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

void Shot(HWND hWnd, const wchar_t* pszName) {
    ::Sleep(700);  // painted, the blinking badge on
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    // pszName is the middle of the file name: L"3-paper-jam" gives road-3-paper-jam.bmp in the
    // output folder.
    const std::wstring strPath = g_strOut + L"\\road-" + pszName + L".bmp";
    if (demo::SaveScreenBitmap(rc, strPath)) {
        Say("   screenshot road-%ls.png", pszName);
    } else {
        Say("   screenshot road-%ls FAILED", pszName);
        ++g_nFailures;
    }
}

// A document being spooled on the sample printer, kept while the job prints.
class CSpoolJob {
public:
    explicit CSpoolJob(std::wstring strDocument) : m_strDocument(std::move(strDocument)) {
        // A local copy, because OpenPrinterW takes a pointer to non-const characters.
        std::wstring strName = sample::kPrinterName;
        if (!::OpenPrinterW(strName.data(), &m_hPrinter, nullptr)) return;
        wchar_t szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        // Naming an output file sends the spooled data there instead of to the printer's port.
        m_strOutput = std::wstring(szTemp) + L"pmroaddemo.prn";
        DOC_INFO_1W info = {m_strDocument.data(), m_strOutput.data(), const_cast<wchar_t*>(L"RAW")};
        m_dwJobId = ::StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<BYTE*>(&info));
        DWORD dwWritten = 0;
        // Four bytes are enough: the document only has to exist in the spooler, and it stays open
        // until the destructor ends it.
        if (m_dwJobId != 0) ::WritePrinter(m_hPrinter, const_cast<char*>("page"), 4, &dwWritten);
    }
    ~CSpoolJob() {
        if (m_hPrinter == nullptr) return;
        // The document is ended before the handle is closed, and the file is deleted last, once
        // the spooler has finished with it.
        if (m_dwJobId != 0) ::EndDocPrinter(m_hPrinter);
        ::ClosePrinter(m_hPrinter);
        ::DeleteFileW(m_strOutput.c_str());
    }
    DWORD Id() const { return m_dwJobId; }
    const std::wstring& Document() const { return m_strDocument; }

private:
    std::wstring m_strDocument;
    HANDLE m_hPrinter = nullptr;
    DWORD m_dwJobId = 0;
    std::wstring m_strOutput;
};

// Builds on a fresh ready state each time, so a call also undoes an earlier jam or empty
// cartridge. The job number 21 is fixed and is not the Windows job id, which goes to the progress
// job and to the monitor's --job switch instead.
sim::PrinterState Printing(const char* pszDocument = "Holiday photos.pdf") {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = 0x03;
    state.hasJob = true;
    state.jobId = 21;
    std::snprintf(state.jobName, sizeof(state.jobName), "%s", pszDocument);
    return state;
}

// The driver's monitor for one job: it starts the status window host for the job and for every
// pop-up its reads decide, and ends once the printer is ready again. Its lines go to a file.
class CDriverMonitor {
public:
    // Starts the process and returns at once. The job must be spooled already, as its id becomes
    // part of the command line.
    CDriverMonitor(DWORD dwJobId, const std::wstring& strLog) : m_strLog(strLog) {
        std::wstring strCommand = L"\"" + sample::ProgramFolder() + L"\\pmdrvhost.exe\" --printer \"VOREK VK-S700\" "
                                  L"--period-ms 1000 --cycles 400 --until-ready --start-window --job " +
                                  std::to_wstring(dwJobId);
        // The log handle has to be inheritable, and CreateProcessW has to be told to inherit, or
        // the child would have no valid output handle.
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        // Opened for appending, so the second job's monitor writes after the lines of the first.
        // Sharing allows readers but no second writer, so one monitor should have ended before the
        // next is started.
        pm::CScopedFile log(::CreateFileW(strLog.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, &inherit, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = log.Get();
        startup.hStdError = log.Get();
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION process = {};
        if (::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process)) {
            m_process.Reset(process.hProcess);
            ::CloseHandle(process.hThread);
        }
    }
    ~CDriverMonitor() {
        // The monitor ends by itself when the printer is ready, so callers set that state before
        // this object goes. Otherwise the destructor waits the full 30 s and then stops the
        // process by force.
        if (m_process.IsValid() && ::WaitForSingleObject(m_process.Get(), 30000) != WAIT_OBJECT_0) {
            ::TerminateProcess(m_process.Get(), 1);
        }
    }
    // Tells whether the process could be started; the handle stays valid after the process has
    // ended.
    bool IsRunning() const { return m_process.IsValid(); }

private:
    std::wstring m_strLog;
    pm::CScopedKernelHandle m_process;
};

// Prints the lines fnWanted accepts, in file order. A missing file prints nothing. Lines keep
// their line break, hence no "\n" in the format, and a line over 2047 bytes reaches fnWanted in
// pieces.
void PrintLines(const std::wstring& strPath, const std::function<bool(const std::string&)>& fnWanted) {
    FILE* pFile = _wfopen(strPath.c_str(), L"rb");
    if (pFile == nullptr) return;
    char sz[2048];
    while (std::fgets(sz, sizeof(sz), pFile)) {
        if (fnWanted(sz)) std::printf("   %s", sz);
    }
    std::fclose(pFile);
}

// A text on one line: its line breaks as " / ", none at its end.
std::string OneLine(const std::wstring& strText) {
    std::string strOut;
    for (const char c : Narrow(strText)) {
        if (c == '\r') continue;
        strOut += c == '\n' ? std::string(" / ") : std::string(1, c);
    }
    while (strOut.size() >= 3 && strOut.compare(strOut.size() - 3, 3, " / ") == 0) strOut.resize(strOut.size() - 3);
    return strOut;
}

void PrintStatus(HWND hWnd) {
    Say("   window \"%s\": %s: %s", Narrow(WindowText(hWnd)).c_str(), OneLine(ControlText(hWnd, pm::IDC_STATUS_MESSAGE)).c_str(),
        OneLine(ControlText(hWnd, pm::IDC_STATUS_TITLE)).c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pmroaddemo OUTPUT_FOLDER\n");
        return 2;
    }
    g_strOut = argv[1];
    sim::CSimControl printer;
    pgsim::CJobControl jobs;
    if (!printer.SetState(kPrinterA, sim::ReadyState())) {
        std::fprintf(stderr, "pmroaddemo: the simulated sample printer is missing (is the sample package installed?)\n");
        return 1;
    }
    // Wine's spooler keeps the jobs of each process to itself: the status window host would never
    // find the demo's job in its queue. The meter's debug switch leaves the queue unchecked.
    pm::CScopedRegKey debug;
    DWORD dwOn = 1;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vorek\\HLX3\\Debug", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          debug.Receive(), nullptr) == ERROR_SUCCESS) {
        ::RegSetValueExW(debug.Get(), L"EnableProgress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOn), sizeof(dwOn));
    }
    // The model's utility offers no paper-jam window here: the trouble-shooting button of a jam
    // shows the guide of the resource library.
    standin::CControlKey utility(L"Software\\VorekStandIn\\Utility");
    DWORD dwSupported = 0;
    // Remembers whether the value existed at all, since an absent value and a stored 0 must be
    // restored differently.
    const bool bHadSupported = utility.TryReadDword(L"Supported", dwSupported);
    // The value is 0xFFFFFFEF: every bit set except bit 4.
    utility.WriteDword(L"Supported", ~DWORD{1u << 4});
    wchar_t szTemp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    // The monitors append to this log, so it is deleted first; otherwise the summary at the end
    // would include lines of an earlier run.
    const std::wstring strDriverLog = std::wstring(szTemp) + L"pmroaddemo-driver.log";
    ::DeleteFileW(strDriverLog.c_str());

    // The first job: two sheets, the sheets turned over (manual double-sided), then the long run
    // during which the printer jams and runs out of magenta.
    {
        CSpoolJob spool(L"Holiday photos.pdf");
        if (spool.Id() == 0) {
            std::fprintf(stderr, "pmroaddemo: no job could be spooled\n");
            return 1;
        }
        // The progress job carries the spooler's id, the same one the monitor gets and the one
        // FinishJob is called with later.
        pgsim::SimJob job = pgsim::MakeJob(L"VOREK VK-S700", spool.Id(), spool.Document().c_str());
        pgsim::SetPaper(job, 1, 2, 3, L"Rear tray", L"Photo paper glossy", L"10 x 15 cm");
        pgsim::AddStep(job, 6000, pgsim::MakeView(1, 6, 15, 100, 240));
        pgsim::AddStep(job, 0, pgsim::MakeView(3, 6, 45, 100, 160), 0x4);
        jobs.PutJob(job);
        // The progress job and the printing state are in place before the monitor starts, so its
        // first read already meets a printing printer and not a ready one.
        printer.SetState(kPrinterA, Printing());
        Say("== a job prints on \"VOREK VK-S700\" (Windows job %lu): the driver's monitor reads the status", spool.Id());
        // Declared after the spool job and therefore destroyed before it: the monitor has ended by
        // the time its document is closed.
        CDriverMonitor driver(spool.Id(), strDriverLog);
        if (!driver.IsRunning()) {
            std::fprintf(stderr, "pmroaddemo: pmdrvhost does not start\n");
            return 1;
        }

        // 1. The progress form follows the job.
        HWND hStatus = nullptr;
        // Everything that follows needs this window, so its absence ends the run instead of
        // counting as one failure.
        if (!WaitFor([&] { return (hStatus = FindStatusWindow()) != nullptr; }, 60000)) {
            Say("the status window did not open");
            return 1;
        }
        // The window can be there before its progress form is filled. The result is not tested;
        // after 20 s the step prints whatever the form holds.
        WaitFor([&] { return !ControlText(hStatus, pm::IDC_PROGRESS_DOCUMENT).empty(); }, 20000);
        Say("1. the driver started the status window as the job's progress meter");
        Say("   window \"%s\": %s, %s", Narrow(WindowText(hStatus)).c_str(),
            Narrow(ControlText(hStatus, pm::IDC_PROGRESS_DOCUMENT)).c_str(),
            Narrow(ControlText(hStatus, pm::IDC_PROGRESS_PAGES)).c_str());
        Shot(hStatus, L"1-progress");

        // 2. The sheets are to be turned over.
        HWND hDialog = nullptr;
        if (WaitFor([&] { return (hDialog = FindOtherDialog(hStatus)) != nullptr; }, 30000)) {
            Say("2. the job waits for the sheets to be turned over: \"%s\"", Narrow(WindowText(hDialog)).c_str());
            Shot(hDialog, L"2-double-sided");
            ::PostMessageW(hDialog, WM_COMMAND, 309, 0);  // continue
            // Either outcome counts as closed, whether the dialog is destroyed or just hidden.
            WaitFor([&] { return !::IsWindow(hDialog) || !::IsWindowVisible(hDialog); }, 10000);
            Say("   continued");
        } else {
            Say("2. no double-sided wait dialog appeared");
            ++g_nFailures;
        }

        // 3. A paper jam: the pop-up and the trouble-shooting guide.
        WaitFor([&] { return (hStatus = FindStatusWindow()) != nullptr; }, 20000);
        ::Sleep(2000);
        sim::PrinterState jam = Printing();
        jam.statusCode = sim::kStatusError;
        jam.errorCode = 0x04;
        printer.SetState(kPrinterA, jam);
        // The window is already open for the job, so finding it proves nothing. The visible
        // trouble-shooting button is the sign that it shows the jam; while the control is missing,
        // GetDlgItem gives null and the test is false.
        if (WaitFor([&] { return (hStatus = FindStatusWindow()) != nullptr &&
                                 ::IsWindowVisible(::GetDlgItem(hStatus, pm::IDC_TROUBLE_SHOOT_BTN)); },
                    30000)) {
            Say("3. the paper jams: the window pops up");
            PrintStatus(hStatus);
            Shot(hStatus, L"3-paper-jam");
            ::PostMessageW(hStatus, WM_COMMAND, pm::IDC_TROUBLE_SHOOT_BTN, 0);
            if (WaitFor([&] { return (hDialog = FindOtherDialog(hStatus)) != nullptr; }, 20000)) {
                Say("4. the trouble-shooting guide: \"%s\"", Narrow(WindowText(hDialog)).c_str());
                Say("   page 1: %s", Narrow(ControlText(hDialog, 231)).c_str());
                Shot(hDialog, L"4-guide");
                ::PostMessageW(hDialog, WM_COMMAND, 233, 0);  // next
                ::Sleep(500);
                // The guide shows its pages in the same control, so the text is read again after
                // the button press has had time to work.
                Say("   page 2: %s", Narrow(ControlText(hDialog, 231)).c_str());
                Shot(hDialog, L"4-guide-page-2");
                ::PostMessageW(hDialog, WM_CLOSE, 0, 0);
                WaitFor([&] { return !::IsWindow(hDialog); }, 10000);
            } else {
                Say("4. no guide appeared");
                ++g_nFailures;
            }
        } else {
            Say("3. the window did not show the paper jam");
            ++g_nFailures;
        }
        // Runs whether or not the jam was shown, so the ink step starts from normal printing.
        printer.SetState(kPrinterA, Printing());
        Say("   the paper is taken out: printing goes on");

        // 5. Magenta runs out: the driver's read decides the pop-up.
        ::Sleep(3000);
        sim::PrinterState empty = Printing();
        empty.statusCode = sim::kStatusError;
        empty.errorCode = 0x05;
        empty.inks[2].remaining = 0;
        printer.SetState(kPrinterA, empty);
        // Waits for the cartridge's name in the title, since the window itself and even an error
        // display could be left from the steps before.
        if (WaitFor([&] { return (hStatus = FindStatusWindow()) != nullptr &&
                                 ControlText(hStatus, pm::IDC_STATUS_TITLE).find(L"VK713") != std::wstring::npos; },
                    30000)) {
            Say("5. magenta runs out while the job prints: the pop-up names the cartridge");
            PrintStatus(hStatus);
            Shot(hStatus, L"5-popup-ink-out");
        } else {
            Say("5. the pop-up did not name the empty cartridge");
            ++g_nFailures;
        }

        // 6. The cartridge is replaced; the job ends; the window closes by itself.
        ::Sleep(2000);
        printer.SetState(kPrinterA, Printing());
        Say("6. a new magenta cartridge goes in: the window follows the job again");
        // The whole caption is compared here, port included, to tell the progress display from the
        // pop-up. A timeout only leaves out the screenshot.
        if (WaitFor([&] { return (hStatus = FindStatusWindow()) != nullptr &&
                                 WindowText(hStatus) == std::wstring(sample::kPrinterName) + L" - LPT1:"; },
                    30000)) {
            Shot(hStatus, L"6-progress-again");
        }
        // The progress job is finished before the printer turns ready, so the window never sees a
        // ready printer with this job still running.
        jobs.FinishJob(spool.Id());
        printer.SetState(kPrinterA, sim::ReadyState());
        Say("   the last sheet is out, the printer is ready");
        // Hidden windows are searched too, so success means that the window is gone and not merely
        // out of sight.
        if (WaitFor([&] { return FindStatusWindow(false) == nullptr; }, 60000)) {
            Say("   the status window closed by itself (ready, no job, opened automatically)");
        } else {
            Say("   the status window is still open");
            ++g_nFailures;
        }
    }

    // The second job was made for the photo cartridge set, and the printer holds another one.
    {
        CSpoolJob spool(L"Photo album.pdf");
        // The job's set and the printer's codes below agree in the first four slots (0x0B, 0x03,
        // 0x04, 0x05) and differ in the last four, for example 0x0B against 0x01 in the fifth.
        // That difference is what the dialog in step 7 is about.
        const uint16_t awSet[] = {0x0B, 0x03, 0x04, 0x05, 0x0B, 0x03, 0x04, 0x05};
        pgsim::SimJob job = pgsim::MakeJob(L"VOREK VK-S700", spool.Id(), spool.Document().c_str());
        pgsim::SetInkSet(job, awSet, 8);
        pgsim::AddStep(job, 4000, pgsim::MakeView(1, 12, 5, 100, 600));
        pgsim::AddStep(job, 0, pgsim::MakeView(2, 12, 10, 100, 550), 0x8);
        jobs.PutJob(job);
        sim::PrinterState photo = Printing("Photo album.pdf");
        const uint8_t abCodes[] = {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x0A};
        photo.inkCount = 8;
        for (uint8_t i = 0; i < 8; ++i) photo.inks[i] = sim::InkSlot{abCodes[i], i, 70, 0};
        printer.SetState(kPrinterA, photo);
        Say("== a second job (Windows job %lu) was made for another cartridge set than the printer holds", spool.Id());
        CDriverMonitor driver(spool.Id(), strDriverLog);
        HWND hStatus = nullptr, hDialog = nullptr;
        // Accepts a hidden status window as well, because only its process is needed to find the
        // dialog. The handle is tested next, so no dialog is looked for when there is no window.
        WaitFor([&] { return (hStatus = FindStatusWindow(false)) != nullptr; }, 60000);
        if (hStatus != nullptr &&
            WaitFor([&] { return (hDialog = FindOtherDialog(hStatus)) != nullptr; }, 40000)) {
            Say("7. the job waits for its cartridge set: \"%s\"", Narrow(WindowText(hDialog)).c_str());
            Say("   %s", OneLine(ControlText(hDialog, 30588)).c_str());
            Shot(hDialog, L"7-ink-set");
            ::PostMessageW(hDialog, WM_COMMAND, 342, 0);  // stop
            Say("   the user stops the job");
        } else {
            Say("7. no cartridge set dialog appeared");
            ++g_nFailures;
        }
        // Stopping takes effect in another process, so the deletion mark is polled. The snapshot
        // is then taken afresh and shows the job's real state even after a timeout.
        WaitFor([&] { return jobs.Snapshot(spool.Id()).bDeleted; }, 20000);
        const pgsim::JobSnapshot snapshot = jobs.Snapshot(spool.Id());
        Say("   the job is %s (reason %#x)", snapshot.bDeleted ? "cancelled" : "still there", snapshot.dwDeleteReason);
        jobs.RemoveJob(spool.Id());
        // Lets both the status window and the monitor finish; the monitor's destructor at the end
        // of this block waits for that.
        printer.SetState(kPrinterA, sim::ReadyState());
        if (WaitFor([&] { return FindStatusWindow(false) == nullptr; }, 60000)) {
            Say("   the status window closed by itself");
        } else {
            Say("   the status window is still open");
            ++g_nFailures;
        }
    }
    if (debug.IsValid()) ::RegDeleteValueW(debug.Get(), L"EnableProgress");
    // Puts the utility's control back as it was found: the old number if there was one, otherwise
    // no value.
    if (bHadSupported) {
        utility.WriteDword(L"Supported", dwSupported);
    } else {
        utility.DeleteValue(L"Supported");
    }

    Say("-- what the driver's monitor decided (the reads that started the status window host):");
    std::string strPrevious;
    // Keeps the latest line that starts with "[" and prints it ahead of the next wanted line, as
    // its context. With "[" lines A and B followed by a wanted line C, B and C are printed and A
    // is dropped. Clearing the kept line stops B from appearing again before a wanted line that
    // follows directly.
    PrintLines(strDriverLog, [&strPrevious](const std::string& strLine) {
        const bool bWanted = strLine.find("status window host") != std::string::npos ||
                             strLine.find(" prints: ") != std::string::npos;
        if (bWanted && !strPrevious.empty()) std::printf("   %s", strPrevious.c_str());
        if (bWanted) strPrevious.clear();
        if (strLine.rfind("[", 0) == 0) strPrevious = strLine;
        return bWanted;
    });
    Say("-- what the status window host was asked (and PrStartView's results):");
    PrintLines(standin::LogPath(L"host.log"), [](const std::string& strLine) {
        return strLine.find("PrStartView") != std::string::npos;
    });
    // 0 when every counted step succeeded, 1 otherwise; 2 is kept for a wrong command line.
    return g_nFailures == 0 ? 0 : 1;
}

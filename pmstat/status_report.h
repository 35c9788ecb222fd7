// The status report of one printer at one moment, as the console status tool prints it: a plain
// record of the decoded status (or of why the printer could not be read), the rule that turns it
// into the tool's exit code, and its renderings as text and as one JSON object.
// Pure data and text work without windows.h; status_reader.h builds the record from a read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/oneshot/oneshot_result.h"

namespace pm {

// Exit codes of the status tool.
enum StatusExitCode : int {
    STATEXIT_NORMAL = 0,       // ready or busy, nothing to do
    STATEXIT_ATTENTION = 1,    // an error or a warning the printer's user is told about
    STATEXIT_UNREACHABLE = 2,  // no status could be read, or the status says the printer is not reached
    STATEXIT_USAGE = 3,        // bad command line, or the printer is not one of this package
};

// One cartridge slot of the reply.
struct ReportInk {
    int nSlot = 0;
    uint16_t wInkCode = 0;
    uint16_t wColour = 0;       // the colour the printer reports for the slot
    std::wstring strType;       // cartridge type key of the ink code ("MK", "CY", ...); empty when unknown
    std::wstring strName;       // cartridge name from the resource library; may be empty
    std::wstring strNumber;     // product number from the driver's data file, alternatives joined by "/"
    int nLevel = 0;             // 0-100 percent, or 253 ("CI"), 254 ("RE"/"WE"), 255 ("NA", no cartridge)
    bool operator==(const ReportInk&) const = default;
};

struct ReportJob {
    bool bPresent = false;
    uint32_t dwId = 0;
    std::wstring strName;
    bool operator==(const ReportJob&) const = default;
};

// The paper-remaining field: a kind (0 roll paper in centimetres, 1 roll paper in hundredths of
// a foot, 2 sheets) and an amount.
struct ReportPaper {
    bool bPresent = false;
    int nKind = 0;
    unsigned uAmount = 0;
    bool operator==(const ReportPaper&) const = default;
};

struct StatusReport {
    // The printer.
    std::wstring strPrinter;
    std::wstring strDriver;
    std::wstring strPort;
    std::wstring strModel;

    // The read.
    bool bReachable = false;    // a reply was read and decoded
    int nReadResult = 0;        // the one-shot reader's result: the reply size when > 0
    OneShotStep eReadStep = OneShotStep::None;  // where the read ended
    unsigned long dwChannel = 0;
    std::wstring strFailure;    // why the printer could not be read; empty when reachable

    // Status numbers and their messages (the substitute's when the printer could not be read).
    int nRealStatusNo = 0;
    int nSimpleStatusNo = 0;
    int nNotifyStatusNo = 0;
    std::wstring strMessage;    // message A
    std::wstring strDetail;     // message B, the cartridges or the paper amount filled in

    // What the reply held; bDecoded false leaves all of it empty.
    bool bDecoded = false;
    int nStatusCode = -1;
    int nErrorCode = -1;        // -1: the reply has no error field
    int nPrintingState = 0;     // 0 unknown, 1 not printing, 2 printing
    std::vector<int> vecWarnings;
    std::vector<ReportInk> vecInks;
    ReportJob job;
    ReportPaper paper;

    // What the status window's trouble-shooting button would do.
    int nTroubleType = 0;
    int nTroubleParam = 0;

    bool operator==(const StatusReport&) const = default;
};

// The exit code of a status. Unreachable: no reply could be read, or the status number says
// the printer is not reached (21 unknown, 22 communication error, 72 offline, or -1 when no
// number could be found for the reply). Normal: the notify status of a ready or idle printer (1)
// or of one that is printing (999). Attention: everything else, errors and warnings alike.
int StatusExitCodeOf(bool bReachable, int nRealStatusNo, int nNotifyStatusNo);
int StatusExitCodeOf(const StatusReport& report);
// "normal", "attention", "unreachable", "usage".
const char* StatusExitName(int nExitCode);

// Name of a trouble-shooting type: "none", "text", "built-in guide", "ink replacement utility",
// "ink replacement window", "setup utility", "paper jam window", "maintenance tank window";
// "unknown" for any other number.
const char* TroubleTypeName(int nType);

// The level of a slot as text: "90%", "no cartridge (NA)", "no level (RE/WE)", "no level (CI)".
std::string InkLevelText(int nLevel);

// Why a one-shot read that ended in eStep with nResult (0 or less) gave no reply, for the user:
// what failed and why, then " (result N)". For example "the printer's device ID could not be
// read (result -3)".
std::wstring ReadFailureText(OneShotStep eStep, int nResult);

// Text for a line of the text form: control characters (C0, DEL, C1, the line and paragraph
// separators) written as escapes ("\n", "\r", "\t", "\x1B", "\u2028"), so that a text from the
// printer cannot break or forge a line. Other characters stay as they are.
std::string EscapeForLine(const std::string& strUtf8);
std::string EscapeForLine(const std::wstring& strText);

// The report as text, UTF-8, one "Label: value" line per item ('\n' after each line). A message
// of several lines (they are split at CR and LF) continues indented on the next lines; every
// other control character of a value is escaped (EscapeForLine).
std::string RenderStatusText(const StatusReport& report);
// The report as one JSON object on one line, UTF-8, without a line end. A time stamp, when
// given, is its first member "time".
std::string RenderStatusJson(const StatusReport& report, std::string_view time = {});
// One line for following a printer (no line end): the time, the result, the status numbers,
// the message and, where the reply holds them, the inks, the job and the paper. Control
// characters of the values are escaped (EscapeForLine).
std::string RenderWatchLine(const StatusReport& report, std::string_view time);

}  // namespace pm

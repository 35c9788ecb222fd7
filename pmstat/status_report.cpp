/*
 * Turns a StatusReport into an exit code and into one of three outputs: labelled text lines, a
 * JSON object or a single watch line. The functions keep no state between calls and only read the
 * report. StatusExitCodeOf is the one place that rates a status, and all three outputs take their
 * result word from it, so they agree. The text and watch forms share the helpers that word each
 * item and pass values through EscapeForLine, so that a printer, job or message text cannot start
 * a line of its own.
 */
#include "pmstat/status_report.h"

#include <cstdio>

#include "core/binding/bx_result.h"
#include "shared/json_writer.h"

namespace pm {

namespace {

// Column where the values start. The longest fixed label, "Trouble-shooting" with its colon, takes
// 17 characters, so at least one space is left.
constexpr size_t kLabelWidth = 18;

// Keeps the low byte alone: 10 gives "0x0A", and -1 would give "0xFF", so a caller has to sort out
// a "no code" value first.
std::string Hex2(int nValue) {
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%02X", static_cast<unsigned>(nValue) & 0xFFu);
    return sz;
}

std::string ChannelText(unsigned long dwChannel) {
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%08lX", dwChannel);
    return sz;
}

// The lines of a message, without empty ones ("\r\n", "\n" and "\r" all end a line).
std::vector<std::string> MessageLines(const std::wstring& strText) {
    // A line is stored at each line end if it holds text, so "A\r\n\r\nB" gives "A" and "B". The
    // flush after the loop catches a last line without a line end.
    std::vector<std::string> vecLines;
    std::wstring strLine;
    auto flush = [&] {
        if (!strLine.empty()) vecLines.push_back(WideToUtf8(strLine));
        strLine.clear();
    };
    for (wchar_t c : strText) {
        if (c == L'\r' || c == L'\n') {
            flush();
        } else {
            strLine += c;
        }
    }
    flush();
    return vecLines;
}

// The separator goes in front of each line but the first, which works because MessageLines yields
// no empty ones: "A\r\nB" joined with a space is "A B".
std::string JoinLines(const std::wstring& strText, const char* pszSeparator) {
    std::string strOut;
    for (const std::string& strLine : MessageLines(strText)) {
        if (!strOut.empty()) strOut += pszSeparator;
        strOut += strLine;
    }
    return strOut;
}

// Unit and value of a paper-remaining amount; false for a kind without a known unit.
bool PaperValue(const ReportPaper& paper, double& dValue, const char*& pszUnit, int& nDecimals) {
    // Kinds 0 and 1 count hundredths, so an amount of 1234 is 12.34 m or 12.34 ft; kind 2 counts
    // whole sheets. For any other kind the out parameters stay untouched.
    switch (paper.nKind) {
        case 0: dValue = paper.uAmount / 100.0; pszUnit = "m"; nDecimals = 2; return true;
        case 1: dValue = paper.uAmount / 100.0; pszUnit = "ft"; nDecimals = 2; return true;
        case 2: dValue = paper.uAmount; pszUnit = "sheets"; nDecimals = 0; return true;
        default: return false;
    }
}

std::string PaperText(const ReportPaper& paper) {
    double dValue = 0;
    const char* pszUnit = "";
    int nDecimals = 0;
    char sz[64];
    if (PaperValue(paper, dValue, pszUnit, nDecimals)) {
        std::snprintf(sz, sizeof(sz), "%.*f %s", nDecimals, dValue, pszUnit);
    } else {
        // An unknown kind is shown raw, without a unit, for example "300 (kind 7)".
        std::snprintf(sz, sizeof(sz), "%u (kind %d)", paper.uAmount, paper.nKind);
    }
    return sz;
}

std::string JobText(const ReportJob& job) {
    std::string strOut = std::to_string(job.dwId);
    if (!job.strName.empty()) strOut += " \"" + WideToUtf8(job.strName) + "\"";
    return strOut;
}

std::string TroubleText(const StatusReport& report) {
    std::string strOut = TroubleTypeName(report.nTroubleType);
    // The parameter is a slot number for type 4 alone, so other types print without it: "ink
    // replacement window (slot 2)" against "paper jam window".
    if (report.nTroubleType == 4) strOut += " (slot " + std::to_string(report.nTroubleParam) + ")";
    return strOut;
}

std::string WarningsText(const std::vector<int>& vecWarnings) {
    if (vecWarnings.empty()) return "none";
    std::string strOut;
    for (int nCode : vecWarnings) {
        if (!strOut.empty()) strOut += ", ";
        strOut += Hex2(nCode);
    }
    return strOut;
}

std::string InkLine(const ReportInk& ink) {
    std::string strOut = InkLevelText(ink.nLevel);
    if (!ink.strName.empty()) strOut += "  " + WideToUtf8(ink.strName);
    if (!ink.strNumber.empty()) strOut += "  " + WideToUtf8(ink.strNumber);
    if (!ink.strType.empty()) strOut += "  (" + WideToUtf8(ink.strType) + ")";
    return strOut;
}

// Every line is one item: values are escaped, so only the line ends written here end lines.
class CTextLines {
public:
    // The value is escaped but the label is not, so labels must be plain text. "Job:" is padded to
    // 18 characters; a head that is already that long gets one space instead.
    void Add(const std::string& strLabel, const std::string& strValue) {
        std::string strHead = strLabel + ":";
        if (strHead.size() < kLabelWidth) strHead.resize(kLabelWidth, ' ');
        else strHead += ' ';
        m_strText += strHead + EscapeForLine(strValue) + "\n";
    }
    // A message over several lines: the later ones are indented under the first.
    void AddMessage(const std::string& strLabel, const std::wstring& strText) {
        // The split comes before the escaping, as Add would otherwise show the line ends as the
        // characters \n. A text with no lines prints "-", so the label is still there.
        std::vector<std::string> vecLines = MessageLines(strText);
        if (vecLines.empty()) {
            Add(strLabel, "-");
            return;
        }
        Add(strLabel, vecLines[0]);
        for (size_t i = 1; i < vecLines.size(); ++i) {
            m_strText += std::string(kLabelWidth, ' ') + EscapeForLine(vecLines[i]) + "\n";
        }
    }
    const std::string& Text() const { return m_strText; }

private:
    std::string m_strText;
};

}  // namespace

// The order of the tests decides. A report without a usable reply is unreachable whatever its
// numbers; (true, 72, 1) is unreachable too, because the real status is tested before the notify
// number; (true, 5, 1) is normal and (true, 5, 3) needs attention.
int StatusExitCodeOf(bool bReachable, int nRealStatusNo, int nNotifyStatusNo) {
    if (!bReachable) return STATEXIT_UNREACHABLE;
    switch (nRealStatusNo) {
        case -1:    // no status number found for the reply
        case 21:    // unknown
        case 22:    // communication error
        case 72:    // offline
            return STATEXIT_UNREACHABLE;
        default:
            break;
    }
    return (nNotifyStatusNo == 1 || nNotifyStatusNo == 999) ? STATEXIT_NORMAL : STATEXIT_ATTENTION;
}

int StatusExitCodeOf(const StatusReport& report) {
    return StatusExitCodeOf(report.bReachable, report.nRealStatusNo, report.nNotifyStatusNo);
}

const char* StatusExitName(int nExitCode) {
    switch (nExitCode) {
        case STATEXIT_NORMAL: return "normal";
        case STATEXIT_ATTENTION: return "attention";
        case STATEXIT_UNREACHABLE: return "unreachable";
        default: return "usage";
    }
}

const char* TroubleTypeName(int nType) {
    // The position is the type number, so entries must not be reordered: TroubleText relies on 4
    // being the ink replacement window. Numbers outside 0 to 7 give "unknown" instead of an index
    // past the array.
    static const char* const kNames[] = {"none",
                                         "text",
                                         "built-in guide",
                                         "ink replacement utility",
                                         "ink replacement window",
                                         "setup utility",
                                         "paper jam window",
                                         "maintenance tank window"};
    return (nType >= 0 && nType < static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) ? kNames[nType] : "unknown";
}

// 253 to 255 are codes, not amounts, and are sorted out first. 0 to 100 is a percentage, so 45
// gives "45%"; what is left, such as 120, is shown as a bare number.
std::string InkLevelText(int nLevel) {
    switch (nLevel) {
        case 255: return "no cartridge (NA)";
        case 254: return "no level (RE/WE)";
        case 253: return "no level (CI)";
        default: break;
    }
    return (nLevel >= 0 && nLevel <= 100) ? std::to_string(nLevel) + "%" : std::to_string(nLevel);
}

// The step is needed because one result can mean different things: 0 is "the printer lists no
// channels" at ChannelList but "the printer sent no status" at StatusRead. The number is always
// added, so results that share a general wording can be told apart.
std::wstring ReadFailureText(OneShotStep eStep, int nResult) {
    const wchar_t* pszText = nullptr;
    switch (eStep) {
        case OneShotStep::Load:
            switch (nResult) {
                case GPS_NO_DRIVER: pszText = L"the printer cannot be opened or names no driver"; break;
                case GPS_ENTRY_MISSING: pszText = L"the bidirectional library lacks an entry point"; break;
                default: pszText = L"the bidirectional library cannot be loaded"; break;
            }
            break;
        case OneShotStep::Initialize:
            pszText = nResult == BX_FAULT ? L"the bidirectional library failed while starting"
                                          : L"the bidirectional library did not start";
            break;
        case OneShotStep::ModelCheck:
            switch (nResult) {
                case BX_SIZE_RETURNED: pszText = L"the printer sent an empty device ID"; break;
                case GPS_MODEL_MISMATCH: pszText = L"the printer reports another model than its driver's"; break;
                case GPS_NO_DRIVER: pszText = L"the printer cannot be opened or names no driver"; break;
                case GPS_NO_MEMORY: pszText = L"out of memory while reading the printer's device ID"; break;
                case BX_FAULT: pszText = L"the bidirectional library failed while reading the device ID"; break;
                default: pszText = L"the printer's device ID could not be read"; break;
            }
            break;
        case OneShotStep::ChannelList:
            switch (nResult) {
                case 0: pszText = L"the printer lists no channels"; break;
                case GPS_NO_STATUS_CHANNEL: pszText = L"the printer offers no status channel"; break;
                case GPS_NO_MEMORY: pszText = L"out of memory while reading the printer's channel list"; break;
                case BX_FAULT: pszText = L"the bidirectional library failed while reading the channel list"; break;
                default: pszText = L"the printer's channel list could not be read"; break;
            }
            break;
        case OneShotStep::ChannelOpen:
            pszText = nResult == BX_FAULT ? L"the bidirectional library failed while opening the status channel"
                                          : L"the status channel could not be opened";
            break;
        case OneShotStep::StatusRead:
            switch (nResult) {
                case 0: pszText = L"the printer sent no status"; break;
                case BX_RECEIVE_TIMEOUT: pszText = L"the printer does not answer"; break;
                case BX_STATUS_NOT_READY: pszText = L"the printer's status cannot be read now"; break;
                case GPS_NO_MEMORY: pszText = L"out of memory while reading the status"; break;
                case BX_FAULT: pszText = L"the bidirectional library failed while reading the status"; break;
                default: pszText = L"the status could not be read"; break;
            }
            break;
        case OneShotStep::None:
        case OneShotStep::Arguments:
        default:
            pszText = L"the status read was not made";
            break;
    }
    return std::wstring(pszText) + L" (result " + std::to_wstring(nResult) + L")";
}

// Walks the bytes once and replaces control characters and line separators; other characters,
// multi-byte ones included, are copied unchanged. The multi-byte checks test the length first, so
// a sequence cut off at the end is not read past.
std::string EscapeForLine(const std::string& strUtf8) {
    std::string strOut;
    strOut.reserve(strUtf8.size());
    char sz[8];
    for (size_t i = 0; i < strUtf8.size(); ++i) {
        // Unsigned, since a plain char may be negative for bytes from 0x80 up: these would then
        // pass as below 0x20 and never match 0xC2 or 0xE2.
        const unsigned char c = static_cast<unsigned char>(strUtf8[i]);
        if (c == '\n') {
            strOut += "\\n";
        } else if (c == '\r') {
            strOut += "\\r";
        } else if (c == '\t') {
            strOut += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(sz, sizeof(sz), "\\x%02X", c);
            strOut += sz;
        } else if (c == 0xC2 && i + 1 < strUtf8.size() && static_cast<unsigned char>(strUtf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(strUtf8[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls (NEL among them).
            std::snprintf(sz, sizeof(sz), "\\u%04X", static_cast<unsigned char>(strUtf8[i + 1]));
            strOut += sz;
            ++i;
        } else if (c == 0xE2 && i + 2 < strUtf8.size() && static_cast<unsigned char>(strUtf8[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(strUtf8[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(strUtf8[i + 2]) == 0xA9)) {
            // U+2028 and U+2029, the line and paragraph separators.
            strOut += static_cast<unsigned char>(strUtf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            strOut += static_cast<char>(c);
        }
    }
    return strOut;
}

std::string EscapeForLine(const std::wstring& strText) { return EscapeForLine(WideToUtf8(strText)); }

// A missing item keeps its line: "none" and "not reported" speak for a decoded reply that lacks
// it, "not read" for a status without a decoded record.
std::string RenderStatusText(const StatusReport& report) {
    CTextLines lines;
    lines.Add("Printer", WideToUtf8(report.strPrinter));
    lines.Add("Driver", WideToUtf8(report.strDriver) + " (port " + WideToUtf8(report.strPort) + ", model " +
                            WideToUtf8(report.strModel) + ")");
    if (report.bReachable) {
        lines.Add("Connection", "reachable (channel " + ChannelText(report.dwChannel) + ", reply of " +
                                    std::to_string(report.nReadResult) + " bytes)");
    } else {
        lines.Add("Connection", "unreachable: " + WideToUtf8(report.strFailure));
    }
    lines.Add("Status", "real " + std::to_string(report.nRealStatusNo) + ", simple " +
                            std::to_string(report.nSimpleStatusNo) + ", notify " +
                            std::to_string(report.nNotifyStatusNo));
    lines.AddMessage("Message", report.strMessage);
    lines.AddMessage("Detail", report.strDetail);
    // Depends on bDecoded, not bReachable: a status can have numbers and texts but no raw record,
    // and then these items are unknown rather than zero.
    if (report.bDecoded) {
        const char* pszPrinting = report.nPrintingState == 2 ? "yes" : "no";
        lines.Add("Codes", "status " + Hex2(report.nStatusCode) + ", error " +
                               (report.nErrorCode < 0 ? std::string("none") : Hex2(report.nErrorCode)) +
                               ", printing " + pszPrinting);
        lines.Add("Warnings", WarningsText(report.vecWarnings));
        if (report.vecInks.empty()) lines.Add("Inks", "none reported");
        for (const ReportInk& ink : report.vecInks) lines.Add("Ink slot " + std::to_string(ink.nSlot), InkLine(ink));
        lines.Add("Job", report.job.bPresent ? JobText(report.job) : "none");
        lines.Add("Paper remaining", report.paper.bPresent ? PaperText(report.paper) : "not reported");
    } else {
        for (const char* pszLabel : {"Codes", "Warnings", "Inks", "Job", "Paper remaining"}) lines.Add(pszLabel, "not read");
    }
    lines.Add("Trouble-shooting", TroubleText(report));
    // The same function gives pmstat its exit code, so for a single read the printed number is the
    // one the process ends with.
    const int nExit = StatusExitCodeOf(report);
    lines.Add("Result", std::string(StatusExitName(nExit)) + " (exit " + std::to_string(nExit) + ")");
    return lines.Text();
}

// The top-level keys are the same in every report, with null for what was not read, so a consumer
// need not test for missing keys; time alone is left out when empty.
std::string RenderStatusJson(const StatusReport& report, std::string_view time) {
    CJsonWriter json;
    json.BeginObject();
    if (!time.empty()) json.Key("time").String(time);
    json.Key("printer").String(report.strPrinter);
    json.Key("driver").String(report.strDriver);
    json.Key("port").String(report.strPort);
    json.Key("model").String(report.strModel);
    const int nExit = StatusExitCodeOf(report);
    json.Key("result").String(StatusExitName(nExit));
    json.Key("exit_code").Int(nExit);
    json.Key("reachable").Bool(report.bReachable);
    json.Key("read_result").Int(report.nReadResult);
    json.Key("channel");
    if (report.dwChannel != 0) json.String(ChannelText(report.dwChannel)); else json.Null();
    json.Key("failure");
    if (report.strFailure.empty()) json.Null(); else json.String(report.strFailure);

    json.Key("status").BeginObject();
    json.Key("real").Int(report.nRealStatusNo);
    json.Key("simple").Int(report.nSimpleStatusNo);
    json.Key("notify").Int(report.nNotifyStatusNo);
    json.Key("message").String(report.strMessage);
    json.Key("detail").String(report.strDetail);
    json.EndObject();

    json.Key("status_code");
    if (report.bDecoded) json.Int(report.nStatusCode); else json.Null();
    json.Key("error_code");
    // null covers two cases, no decoded record and a record without an error; status_code above
    // tells them apart.
    if (report.bDecoded && report.nErrorCode >= 0) json.Int(report.nErrorCode); else json.Null();
    json.Key("printing");
    if (report.bDecoded) json.Bool(report.nPrintingState == 2); else json.Null();

    json.Key("warnings");
    // An empty array says that the decoded reply held no warnings, null that nothing was decoded;
    // the inks follow the same rule.
    if (report.bDecoded) {
        json.BeginArray();
        for (int nCode : report.vecWarnings) json.Int(nCode);
        json.EndArray();
    } else {
        json.Null();
    }

    json.Key("inks");
    if (report.bDecoded) {
        json.BeginArray();
        for (const ReportInk& ink : report.vecInks) {
            json.BeginObject();
            json.Key("slot").Int(ink.nSlot);
            json.Key("ink_code").Int(ink.wInkCode);
            json.Key("colour").Int(ink.wColour);
            json.Key("type").String(ink.strType);
            json.Key("name").String(ink.strName);
            json.Key("number").String(ink.strNumber);
            json.Key("level");
            // level holds a percentage or null, so codes cannot be taken for amounts: 254 gives
            // level null, level_code 254 and level_text "no level (RE/WE)".
            if (ink.nLevel >= 0 && ink.nLevel <= 100) json.Int(ink.nLevel); else json.Null();
            json.Key("level_code").Int(ink.nLevel);
            json.Key("level_text").String(InkLevelText(ink.nLevel));
            json.EndObject();
        }
        json.EndArray();
    } else {
        json.Null();
    }

    json.Key("job");
    if (report.bDecoded && report.job.bPresent) {
        json.BeginObject();
        json.Key("id").Int(report.job.dwId);
        json.Key("name").String(report.job.strName);
        json.EndObject();
    } else {
        json.Null();
    }

    json.Key("paper_remaining");
    if (report.bDecoded && report.paper.bPresent) {
        json.BeginObject();
        json.Key("kind").Int(report.paper.nKind);
        json.Key("amount").Int(report.paper.uAmount);
        double dValue = 0;
        const char* pszUnit = "";
        int nDecimals = 0;
        // The raw kind and amount are already written, so an unknown kind costs only value and
        // unit. Amount 300 of kind 0 gives the value 3 with two decimals and the unit "m".
        if (PaperValue(report.paper, dValue, pszUnit, nDecimals)) {
            json.Key("value").Number(dValue, nDecimals);
            json.Key("unit").String(pszUnit);
        } else {
            json.Key("value").Null();
            json.Key("unit").Null();
        }
        json.EndObject();
    } else {
        json.Null();
    }

    json.Key("trouble_shooting").BeginObject();
    json.Key("type").Int(report.nTroubleType);
    json.Key("action").String(TroubleTypeName(report.nTroubleType));
    json.Key("parameter").Int(report.nTroubleParam);
    json.EndObject();

    json.EndObject();
    return json.Text();
}

// Builds one line such as "TIME | attention | real 5, simple 3, notify 2 | Message: Detail | inks
// BK 45%". Unlike in RenderStatusText, parts behind the message appear only when there is
// something to tell.
std::string RenderWatchLine(const StatusReport& report, std::string_view time) {
    const int nExit = StatusExitCodeOf(report);
    std::string strOut(time);
    strOut += " | ";
    strOut += StatusExitName(nExit);
    strOut += " | real " + std::to_string(report.nRealStatusNo) + ", simple " +
              std::to_string(report.nSimpleStatusNo) + ", notify " + std::to_string(report.nNotifyStatusNo);
    std::string strMessage = JoinLines(report.strMessage, " ");
    const std::string strDetail = JoinLines(report.strDetail, " ");
    // The colon joins message and detail only when both have text; a lone detail stands by itself,
    // and "-" marks that neither has.
    if (!strDetail.empty()) strMessage += (strMessage.empty() ? "" : ": ") + strDetail;
    strOut += " | " + (strMessage.empty() ? std::string("-") : strMessage);
    if (!report.bReachable) strOut += " | " + WideToUtf8(report.strFailure);
    if (report.bDecoded) {
        if (!report.vecInks.empty()) {
            strOut += " | inks";
            // Becomes a comma after the first ink, as in "inks BK 45%, slot 1 30%", where an ink
            // without a type is named by its slot.
            const char* pszSeparator = " ";
            for (const ReportInk& ink : report.vecInks) {
                strOut += pszSeparator;
                strOut += ink.strType.empty() ? "slot " + std::to_string(ink.nSlot) : WideToUtf8(ink.strType);
                strOut += " " + InkLevelText(ink.nLevel);
                pszSeparator = ", ";
            }
        }
        if (!report.vecWarnings.empty()) strOut += " | warnings " + WarningsText(report.vecWarnings);
        if (report.job.bPresent) strOut += " | job " + JobText(report.job);
        if (report.paper.bPresent) strOut += " | paper " + PaperText(report.paper);
    }
    // Escapes the line as a whole and last, so that a line end in a job name or failure text
    // cannot split it; the caller adds the real one.
    return EscapeForLine(strOut);
}

}  // namespace pm

// Fuzz target of the status tool's renderings. The input fills a status report (texts as they
// could come from the printer, the driver or the resource library, numbers of any value).
// Besides running the renderings under the sanitizers it checks:
//  - the text form is lines of "Label: value", message lines continued indented, with exactly
//    one "Result:" line, the last, that tells the report's exit code; no control character
//    but the line ends, so no value can break a line or forge one;
//  - the watch line is one line without control characters;
//  - the JSON form parses and carries the texts whole;
//  - escaping leaves a text without control characters as it is;
//  - a failure text ends with the result it explains.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pmstat/status_report.h"
#include "shared/json_writer.h"
#include "tests/pmstat/json_reader.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

// A text of code points, without surrogates (the JSON reader refuses lone ones), control
// characters more likely than elsewhere.
std::wstring Text(FuzzedDataProvider& data) {
    std::wstring strText;
    const size_t nLength = data.ConsumeIntegralInRange<size_t>(0, 24);
    for (size_t i = 0; i < nLength && data.remaining_bytes() > 0; ++i) {
        uint32_t c = 0;
        switch (data.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: c = data.ConsumeIntegralInRange<uint32_t>(0, 0x20); break;
            case 1: c = data.ConsumeIntegralInRange<uint32_t>(0x20, 0x7F); break;
            case 2: c = data.ConsumeIntegralInRange<uint32_t>(0x80, 0x9F); break;
            default: c = data.ConsumeIntegralInRange<uint32_t>(0xA0, 0x10FFFF); break;
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0x2028;
        strText.push_back(static_cast<wchar_t>(c));
    }
    return strText;
}

// No byte that ends or controls a line: C0 (but line feeds where allowed), DEL, C1, U+2028/9.
bool FreeOfControls(const std::string& strText, bool bLineFeeds) {
    for (size_t i = 0; i < strText.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        if (c == '\n' && bLineFeeds) continue;
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < strText.size() && static_cast<unsigned char>(strText[i + 1]) <= 0x9F) return false;
        if (c == 0xE2 && i + 2 < strText.size() && static_cast<unsigned char>(strText[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(strText[i + 2]) == 0xA8 || static_cast<unsigned char>(strText[i + 2]) == 0xA9)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Lines(const std::string& strText) {
    std::vector<std::string> vecLines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strText.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1) {
        vecLines.push_back(strText.substr(nStart, nEnd - nStart));
    }
    Check(nStart == strText.size());  // every line ends in '\n'
    return vecLines;
}

bool HasLabel(const std::string& strLine) {
    static const char* const kLabels[] = {"Printer:", "Driver:", "Connection:", "Status:", "Message:", "Detail:",
                                          "Codes:", "Warnings:", "Inks:", "Ink slot ", "Job:", "Paper remaining:",
                                          "Trouble-shooting:", "Result:"};
    for (const char* pszLabel : kLabels) {
        if (strLine.rfind(pszLabel, 0) == 0) return true;
    }
    return false;
}

pm::StatusReport MakeReport(FuzzedDataProvider& data) {
    pm::StatusReport report;
    report.strPrinter = Text(data);
    report.strDriver = Text(data);
    report.strPort = Text(data);
    report.strModel = Text(data);
    report.bReachable = data.ConsumeBool();
    report.nReadResult = data.ConsumeIntegral<int>();
    report.dwChannel = data.ConsumeIntegral<uint32_t>();
    report.strFailure = Text(data);
    report.nRealStatusNo = data.ConsumeIntegral<int>();
    report.nSimpleStatusNo = data.ConsumeIntegral<int>();
    report.nNotifyStatusNo = data.ConsumeIntegral<int>();
    report.strMessage = Text(data);
    report.strDetail = Text(data);
    report.bDecoded = data.ConsumeBool();
    report.nStatusCode = data.ConsumeIntegral<int>();
    report.nErrorCode = data.ConsumeIntegral<int>();
    report.nPrintingState = data.ConsumeIntegral<int>();
    for (size_t n = data.ConsumeIntegralInRange<size_t>(0, 4); n > 0; --n) report.vecWarnings.push_back(data.ConsumeIntegral<int>());
    for (size_t n = data.ConsumeIntegralInRange<size_t>(0, 4); n > 0; --n) {
        pm::ReportInk ink;
        ink.nSlot = data.ConsumeIntegral<int>();
        ink.wInkCode = data.ConsumeIntegral<uint16_t>();
        ink.wColour = data.ConsumeIntegral<uint16_t>();
        ink.strType = Text(data);
        ink.strName = Text(data);
        ink.strNumber = Text(data);
        ink.nLevel = data.ConsumeIntegral<int>();
        report.vecInks.push_back(ink);
    }
    report.job.bPresent = data.ConsumeBool();
    report.job.dwId = data.ConsumeIntegral<uint32_t>();
    report.job.strName = Text(data);
    report.paper.bPresent = data.ConsumeBool();
    report.paper.nKind = data.ConsumeIntegral<int>();
    report.paper.uAmount = data.ConsumeIntegral<unsigned>();
    report.nTroubleType = data.ConsumeIntegral<int>();
    report.nTroubleParam = data.ConsumeIntegral<int>();
    return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize > 4096) return 0;
    FuzzedDataProvider data(pData, nSize);
    const pm::StatusReport report = MakeReport(data);
    const int nExit = pm::StatusExitCodeOf(report);

    const std::string strText = pm::RenderStatusText(report);
    Check(FreeOfControls(strText, true));
    const std::vector<std::string> vecLines = Lines(strText);
    Check(!vecLines.empty() && vecLines.front().rfind("Printer:", 0) == 0);
    int nResultLines = 0;
    for (const std::string& strLine : vecLines) {
        Check(HasLabel(strLine) || strLine.rfind(std::string(18, ' '), 0) == 0);
        if (strLine.rfind("Result:", 0) == 0) ++nResultLines;
    }
    Check(nResultLines == 1);
    Check(vecLines.back() == "Result:           " + std::string(pm::StatusExitName(nExit)) + " (exit " +
                                 std::to_string(nExit) + ")");

    const std::string strWatch = pm::RenderWatchLine(report, "2026-01-02 03:04:05");
    Check(FreeOfControls(strWatch, false));

    const std::string strJson = pm::RenderStatusJson(report, "t");
    pmtest::JsonValue value;
    std::string strError;
    Check(pmtest::ParseJson(strJson, value, strError));
    Check(value["printer"].strValue == pm::WideToUtf8(report.strPrinter));
    Check(value["status"]["message"].strValue == pm::WideToUtf8(report.strMessage));
    Check(value["exit_code"].Int() == nExit);
    if (report.bDecoded && report.job.bPresent) Check(value["job"]["name"].strValue == pm::WideToUtf8(report.job.strName));
    if (!report.strFailure.empty()) Check(value["failure"].strValue == pm::WideToUtf8(report.strFailure));

    const std::string strPlain = pm::WideToUtf8(report.strModel);
    if (FreeOfControls(strPlain, false)) Check(pm::EscapeForLine(strPlain) == strPlain);
    Check(FreeOfControls(pm::EscapeForLine(report.strModel), false));

    const int nResult = report.nReadResult;
    const std::wstring strFailure =
        pm::ReadFailureText(static_cast<pm::OneShotStep>(data.ConsumeIntegralInRange<int>(0, 8)), nResult);
    const std::wstring strTail = L" (result " + std::to_wstring(nResult) + L")";
    Check(strFailure.size() > strTail.size() && strFailure.compare(strFailure.size() - strTail.size(), strTail.size(), strTail) == 0);
    return 0;
}

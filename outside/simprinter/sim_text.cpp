// Scenario text format
// --------------------
// One statement per line; several statements on a line are separated by ';'. '#' starts a
// comment that runs to the end of the line. Words are separated by blanks. Numbers are decimal
// or hexadecimal with a 0x prefix. Letter case of the keywords is ignored.
//
//   loop                       the steps repeat; without it the last step holds
//   step [MS]                  begins a new step that lasts MS milliseconds (default 0: a step of
//                              0 ms is skipped unless it is the last); it starts as a copy of the
//                              step before it, the first step as a copy of the starting state
//   ready                      the ready state: four inks, no error, binary replies
//   clear                      an empty state: status 0x04 only
//   format binary|ascii        the reply format
//   status N                   status code
//   error N | error none       error code, or no error field
//   warnings N... | none       warning codes (at most 30)
//   ink SLOT CODE COLOUR LEVEL [EXTRA]
//                              one cartridge slot (0-9); LEVEL is 0-255 or one of the letters
//                              n r w i; the ink count grows to SLOT + 1
//   level SLOT LEVEL           the remaining amount of a slot that is already counted
//   inks N                     the ink count (0-10)
//   inksize N                  the ink entry size sent (3 or 4; other values are sent as they are)
//   job KIND ID [NAME...] | job none
//                              the job field (NAME at most 32 characters)
//   paper B0 B1 B2 | paper none
//   rc N | rc none             RC flags
//   logo N | logo none         logo value
//   path N... | path none      paper path bytes (at most 10)
//
// Statements before the first "step" describe the starting state; a text without "step" is a
// single state that holds. At most 16 steps.
//
// Example:
//   # ink runs out while printing, then the cartridge is replaced
//   step 2000; status 0x03; job 1 42 Report.pdf
//   step 3000; status 0x00; error 0x05; level 0 0
//   step;      ready
#include "outside/simprinter/sim_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "outside/simprinter/reply_builder.h"

namespace sim {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::vector<std::string_view> SplitWords(std::string_view text)
{
    std::vector<std::string_view> vecWords;
    size_t nPos = 0;
    while (nPos < text.size()) {
        while (nPos < text.size() && (text[nPos] == ' ' || text[nPos] == '\t' || text[nPos] == '\r')) {
            ++nPos;
        }
        size_t nEnd = nPos;
        while (nEnd < text.size() && text[nEnd] != ' ' && text[nEnd] != '\t' && text[nEnd] != '\r') {
            ++nEnd;
        }
        if (nEnd > nPos) {
            vecWords.push_back(text.substr(nPos, nEnd - nPos));
        }
        nPos = nEnd;
    }
    return vecWords;
}

// Reads the statements of one scenario text into a Scenario.
class CScenarioReader {
public:
    CScenarioReader(const PrinterState& base, Scenario& out) : m_out(out) { m_out = Scenario{}; m_out.initial = base; }

    bool Statement(const std::vector<std::string_view>& vecWords, std::string& strError);

private:
    PrinterState& Current() { return m_out.steps.empty() ? m_out.initial : m_out.steps.back().state; }

    bool Fail(std::string& strError, const std::string& strWhat) { strError = strWhat; return false; }
    bool Number(std::string_view word, long long llMax, long long& llOut, std::string& strError)
    {
        if (!ParseInteger(word, 0, llMax, llOut)) {
            return Fail(strError, "'" + std::string(word) + "' is not a number from 0 to " + std::to_string(llMax));
        }
        return true;
    }
    bool Level(std::string_view word, uint8_t& byOut, std::string& strError)
    {
        if (word == "n" || word == "r" || word == "w" || word == "i") {
            byOut = static_cast<uint8_t>(word[0]);
            return true;
        }
        long long llValue = 0;
        if (!Number(word, 255, llValue, strError)) {
            return false;
        }
        byOut = static_cast<uint8_t>(llValue);
        return true;
    }
    // Reads a list of bytes ("none" for an empty one) into `pbyOut`, at most `nMax`.
    bool ByteList(const std::vector<std::string_view>& vecWords, size_t nMax, uint8_t* pbyOut, uint8_t& byCount,
                  std::string& strError)
    {
        if (vecWords.size() == 2 && EqualsNoCase(vecWords[1], "none")) {
            byCount = 0;
            return true;
        }
        if (vecWords.size() < 2 || vecWords.size() - 1 > nMax) {
            return Fail(strError, std::string(vecWords[0]) + " takes 1 to " + std::to_string(nMax) + " values or none");
        }
        for (size_t i = 1; i < vecWords.size(); ++i) {
            long long llValue = 0;
            if (!Number(vecWords[i], 255, llValue, strError)) {
                return false;
            }
            pbyOut[i - 1] = static_cast<uint8_t>(llValue);
        }
        byCount = static_cast<uint8_t>(vecWords.size() - 1);
        return true;
    }
    // "rc N | rc none" and the like.
    bool OptionalWord(const std::vector<std::string_view>& vecWords, bool& bHas, uint32_t& dwValue, std::string& strError)
    {
        if (vecWords.size() != 2) {
            return Fail(strError, std::string(vecWords[0]) + " takes one value or none");
        }
        if (EqualsNoCase(vecWords[1], "none")) {
            bHas = false;
            return true;
        }
        long long llValue = 0;
        if (!Number(vecWords[1], 0xFFFFFFFFLL, llValue, strError)) {
            return false;
        }
        bHas = true;
        dwValue = static_cast<uint32_t>(llValue);
        return true;
    }

    Scenario& m_out;
};

bool CScenarioReader::Statement(const std::vector<std::string_view>& vecWords, std::string& strError)
{
    const std::string_view keyword = vecWords[0];
    const size_t nArgs = vecWords.size() - 1;
    const auto is = [&](const char* psz) { return EqualsNoCase(keyword, psz); };
    const auto wantArgs = [&](size_t nMin, size_t nMax) {
        if (nArgs < nMin || nArgs > nMax) {
            strError = std::string(keyword) + ": wrong number of values";
            return false;
        }
        return true;
    };
    PrinterState& state = Current();
    long long llValue = 0;

    if (is("loop")) {
        if (!wantArgs(0, 0)) return false;
        m_out.loop = true;
    } else if (is("step")) {
        if (!wantArgs(0, 1)) return false;
        if (m_out.steps.size() >= kMaxSteps) {
            return Fail(strError, "more than " + std::to_string(kMaxSteps) + " steps");
        }
        if (nArgs == 1 && !Number(vecWords[1], 0xFFFFFFFFLL, llValue, strError)) return false;
        m_out.steps.push_back(ScenarioStep{state, static_cast<uint32_t>(llValue)});
    } else if (is("ready")) {
        if (!wantArgs(0, 0)) return false;
        state = ReadyState();
    } else if (is("clear")) {
        if (!wantArgs(0, 0)) return false;
        state = PrinterState{};
    } else if (is("format")) {
        if (!wantArgs(1, 1)) return false;
        if (EqualsNoCase(vecWords[1], "binary")) {
            state.format = ReplyFormat::Binary;
        } else if (EqualsNoCase(vecWords[1], "ascii")) {
            state.format = ReplyFormat::Ascii;
        } else {
            return Fail(strError, "format is binary or ascii");
        }
    } else if (is("status")) {
        if (!wantArgs(1, 1) || !Number(vecWords[1], 255, llValue, strError)) return false;
        state.statusCode = static_cast<uint8_t>(llValue);
    } else if (is("error")) {
        if (!wantArgs(1, 1)) return false;
        if (EqualsNoCase(vecWords[1], "none")) {
            state.errorCode = -1;
        } else {
            if (!Number(vecWords[1], 255, llValue, strError)) return false;
            state.errorCode = static_cast<int16_t>(llValue);
        }
    } else if (is("warnings")) {
        return ByteList(vecWords, kMaxWarnings, state.warnings, state.warningCount, strError);
    } else if (is("path")) {
        return ByteList(vecWords, kMaxPaperPath, state.paperPath, state.paperPathLen, strError);
    } else if (is("ink")) {
        if (!wantArgs(4, 5) || !Number(vecWords[1], kMaxInks - 1, llValue, strError)) return false;
        const size_t nSlot = static_cast<size_t>(llValue);
        InkSlot slot{};
        if (!Number(vecWords[2], 255, llValue, strError)) return false;
        slot.code = static_cast<uint8_t>(llValue);
        if (!Number(vecWords[3], 255, llValue, strError)) return false;
        slot.colour = static_cast<uint8_t>(llValue);
        if (!Level(vecWords[4], slot.remaining, strError)) return false;
        if (nArgs == 5) {
            if (!Number(vecWords[5], 255, llValue, strError)) return false;
            slot.extra = static_cast<uint8_t>(llValue);
        }
        state.inks[nSlot] = slot;
        state.inkCount = std::max<uint8_t>(state.inkCount, static_cast<uint8_t>(nSlot + 1));
    } else if (is("level")) {
        if (!wantArgs(2, 2) || !Number(vecWords[1], kMaxInks - 1, llValue, strError)) return false;
        if (llValue >= state.inkCount) {
            return Fail(strError, "level: slot " + std::to_string(llValue) + " is not counted (inks " +
                                      std::to_string(state.inkCount) + ")");
        }
        if (!Level(vecWords[2], state.inks[llValue].remaining, strError)) return false;
    } else if (is("inks")) {
        if (!wantArgs(1, 1) || !Number(vecWords[1], kMaxInks, llValue, strError)) return false;
        state.inkCount = static_cast<uint8_t>(llValue);
    } else if (is("inksize")) {
        if (!wantArgs(1, 1) || !Number(vecWords[1], 255, llValue, strError)) return false;
        state.inkEntrySize = static_cast<uint8_t>(llValue);
    } else if (is("job")) {
        if (nArgs == 1 && EqualsNoCase(vecWords[1], "none")) {
            state.hasJob = false;
            return true;
        }
        if (nArgs < 2) {
            return Fail(strError, "job takes KIND ID [NAME] or none");
        }
        if (!Number(vecWords[1], 255, llValue, strError)) return false;
        const uint8_t byKind = static_cast<uint8_t>(llValue);
        if (!Number(vecWords[2], 0xFFFFFFFFLL, llValue, strError)) return false;
        std::string strName;
        for (size_t i = 3; i < vecWords.size(); ++i) {
            strName += (i > 3 ? " " : "") + std::string(vecWords[i]);
        }
        if (strName.size() > kMaxJobName) {
            return Fail(strError, "job name longer than " + std::to_string(kMaxJobName) + " characters");
        }
        state.hasJob = true;
        state.jobKind = byKind;
        state.jobId = static_cast<uint32_t>(llValue);
        std::memset(state.jobName, 0, sizeof(state.jobName));
        std::memcpy(state.jobName, strName.data(), strName.size());
    } else if (is("paper")) {
        if (nArgs == 1 && EqualsNoCase(vecWords[1], "none")) {
            state.hasPaperRemaining = false;
            return true;
        }
        if (!wantArgs(3, 3)) return false;
        for (size_t i = 0; i < 3; ++i) {
            if (!Number(vecWords[i + 1], 255, llValue, strError)) return false;
            state.paperRemaining[i] = static_cast<uint8_t>(llValue);
        }
        state.hasPaperRemaining = true;
    } else if (is("rc")) {
        return OptionalWord(vecWords, state.hasRcFlags, state.rcFlags, strError);
    } else if (is("logo")) {
        return OptionalWord(vecWords, state.hasLogo, state.logo, strError);
    } else {
        return Fail(strError, "unknown statement '" + std::string(keyword) + "'");
    }
    return true;
}

template <typename T, size_t N>
bool LookUp(const char* const (&names)[N], std::string_view text, T& out)
{
    for (size_t i = 0; i < N; ++i) {
        if (EqualsNoCase(text, names[i])) {
            out = static_cast<T>(i);
            return true;
        }
    }
    return false;
}

constexpr const char* kEntryNames[] = {"Initialize", "Release", "GetAvailableChannel", "GetDeviceID",
                                       "OpenChannel", "CloseChannel", "GetStatus", "Send", "Receive",
                                       "ReceiveCancel", "SetOption", "GetOption"};
static_assert(std::size(kEntryNames) == kEntryCount);

constexpr const char* kFaultKindNames[] = {"none",  "return", "malformed", "truncated", "raw",
                                           "delay", "hang",   "crash",     "handled"};
constexpr const char* kPhaseNames[] = {"any", "first", "second"};

}  // namespace

bool ParseScenario(std::string_view text, const PrinterState& base, Scenario& out, std::string& error)
{
    CScenarioReader reader(base, out);
    size_t nLine = 0;
    size_t nPos = 0;
    while (nPos <= text.size()) {
        ++nLine;
        size_t nEnd = text.find('\n', nPos);
        if (nEnd == std::string_view::npos) {
            nEnd = text.size();
        }
        std::string_view line = text.substr(nPos, nEnd - nPos);
        line = line.substr(0, line.find('#'));
        size_t nStart = 0;
        while (nStart <= line.size()) {
            size_t nStop = line.find(';', nStart);
            if (nStop == std::string_view::npos) {
                nStop = line.size();
            }
            const std::vector<std::string_view> vecWords = SplitWords(line.substr(nStart, nStop - nStart));
            std::string strWhat;
            if (!vecWords.empty() && !reader.Statement(vecWords, strWhat)) {
                error = "line " + std::to_string(nLine) + ": " + strWhat;
                return false;
            }
            nStart = nStop + 1;
        }
        nPos = nEnd + 1;
    }
    return true;
}

const char* EntryName(Entry entry)
{
    const size_t nIndex = static_cast<size_t>(entry);
    return nIndex < kEntryCount ? kEntryNames[nIndex] : "?";
}

bool ParseEntry(std::string_view text, Entry& out)
{
    if (text.size() > 2 && EqualsNoCase(text.substr(0, 2), "BX")) {
        text.remove_prefix(2);
    }
    return LookUp(kEntryNames, text, out);
}

const char* FaultKindName(FaultKind kind)
{
    const size_t nIndex = static_cast<size_t>(kind);
    return nIndex < std::size(kFaultKindNames) ? kFaultKindNames[nIndex] : "?";
}

bool ParseFaultKind(std::string_view text, FaultKind& out) { return LookUp(kFaultKindNames, text, out); }

bool ParsePhase(std::string_view text, Phase& out) { return LookUp(kPhaseNames, text, out); }

bool ParseInteger(std::string_view text, long long minValue, long long maxValue, long long& out)
{
    bool bNegative = false;
    if (!text.empty() && text[0] == '-') {
        bNegative = true;
        text.remove_prefix(1);
    }
    int nBase = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        nBase = 16;
        text.remove_prefix(2);
    }
    unsigned long long ullValue = 0;
    const auto [pEnd, ec] = std::from_chars(text.data(), text.data() + text.size(), ullValue, nBase);
    if (text.empty() || ec != std::errc() || pEnd != text.data() + text.size() || ullValue > 0x7FFFFFFFFFFFFFFFULL) {
        return false;
    }
    const long long llValue = bNegative ? -static_cast<long long>(ullValue) : static_cast<long long>(ullValue);
    if (llValue < minValue || llValue > maxValue) {
        return false;
    }
    out = llValue;
    return true;
}

}  // namespace sim

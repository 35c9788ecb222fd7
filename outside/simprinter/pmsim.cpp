// pmsim: controls the simulated printers behind the BXAPI.DLL stand-in from the shell and scripts.
// Exit codes: 0 done, 1 the command failed (unknown printer, bad file), 2 bad usage.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_shared.h"
#include "outside/simprinter/sim_text.h"

namespace {

using namespace sim;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kHelp[] =
    "Usage: pmsim [--instance NAME] COMMAND [ARGUMENTS]\n"
    "\n"
    "Controls the simulated printers that BXAPI.DLL answers for. The instance is the one that\n"
    "PMSIM_INSTANCE names (\"default\" when unset) unless --instance is given. Its state is kept in\n"
    "a file under the common application data folder (PmSim\\NAME.state) and outlives this program.\n"
    "\n"
    "Commands:\n"
    "  reset                          no printers, no faults, counts 0\n"
    "  add PRINTER PORT [--network] [--ascii] [--model MODEL] [--device-id TEXT]\n"
    "      [--channels ID:MODE,...] [--print-server]\n"
    "                                 add or replace a printer, in the ready state; by default the\n"
    "                                 channels 0x10000005:0x0007 and 0x10000001:0x0003 (|0x8000 with\n"
    "                                 --network) and model VK-S700; --print-server puts it behind a\n"
    "                                 print server (\"D4\" in \"CMD:\", channels 0x00000004:0x8007\n"
    "                                 and 0x10000001:0x8003)\n"
    "  remove PRINTER\n"
    "  list                           printers, ports, channels and device IDs\n"
    "  state PRINTER STATEMENT...     change the current state with scenario statements, e.g.\n"
    "                                 pmsim state P \"status 0; error 5; level 0 0\"; ends a scenario\n"
    "  scenario PRINTER FILE          load a scenario file (without \"step\" it sets one state)\n"
    "  reply PRINTER                  the status reply the printer gives now, in hex\n"
    "  fault ENTRY KIND [VALUE] [--phase any|first|second] [--size N] [--delay MS] [--times N]\n"
    "                                 ENTRY: Initialize Release GetAvailableChannel GetDeviceID\n"
    "                                 OpenChannel CloseChannel GetStatus Send Receive ReceiveCancel\n"
    "                                 SetOption GetOption (BX prefix optional)\n"
    "                                 KIND: return VALUE [--size N] | malformed [VARIANT] |\n"
    "                                 truncated [KEEP] | raw | delay MS | hang [MAXMS] | crash |\n"
    "                                 handled (a fault the library handles itself) | none\n"
    "                                 malformed status variants: 0 status length 2, 1 area too long,\n"
    "                                 2 no status field, 3 empty area, 4 bad header, 5 eleven inks,\n"
    "                                 6 ASCII without end, 7 ASCII with eleven IQ tokens\n"
    "                                 --times N: only the next N calls (default: until cleared)\n"
    "  clear-faults                   clear all faults and release hung calls\n"
    "  raw HEX...                     the bytes of raw faults, e.g. raw 40 42 44 or raw 404244\n"
    "  raw-file FILE                  the bytes of raw faults, from a file\n"
    "  release                        release hung calls\n"
    "  counts                         calls per entry point, calls before BXInitialize, open channels\n"
    "  reset-counts                   calls per entry point and calls before BXInitialize to 0\n"
    "  answer PRINTER PREFIX REPLY [--delay MS] [--times N] [--step N]\n"
    "                                 commands starting with the hex bytes PREFIX (at most 16; * for\n"
    "                                 the default answer) are answered with the hex bytes REPLY (at\n"
    "                                 most 1024; none: no answer, empty: a reply of 0 bytes) MS ms\n"
    "                                 after the send; --times: only N times; --step: only while\n"
    "                                 scenario step N is active. At most 8 entries and the default;\n"
    "                                 the same PREFIX and step replaces an entry\n"
    "  answers PRINTER                the answer table\n"
    "  clear-answers PRINTER          no answers: received commands time out\n"
    "  management PRINTER MODE [--error-status N] [--error-index N] [--community TEXT]\n"
    "      [--delay MS] [--times N]   how management GetRequests on channel 0x00000004 are answered\n"
    "                                 MODE: auto (answer when \"CMD:\" holds \"D4\") | answer |\n"
    "                                 error-status | wrong-structure | several-bindings | one-byte |\n"
    "                                 none; --community: answer only that community; --times: the\n"
    "                                 next N queries, then auto again\n"
    "  sent PRINTER                   sends, receives, the last receive time-out, management\n"
    "                                 queries, and the last 16 sends in hex\n"
    "\n"
    "Scenario statements (one per line or separated by ';'; '#' starts a comment; numbers are\n"
    "decimal or 0x hexadecimal):\n"
    "  loop                           the steps repeat; without it the last step holds\n"
    "  step [MS]                      a new step lasting MS ms, starting as a copy of the step\n"
    "                                 before (the first: of the starting state); at most 16\n"
    "  ready | clear                  the ready state | an empty state with status 0x04 only\n"
    "  format binary|ascii            reply format\n"
    "  status N                       status code\n"
    "  error N | error none           error code\n"
    "  warnings N... | warnings none  warning codes (at most 30)\n"
    "  ink SLOT CODE COLOUR LEVEL [EXTRA]\n"
    "                                 a cartridge slot 0-9; LEVEL 0-255 or n r w i\n"
    "  level SLOT LEVEL               remaining amount of a counted slot\n"
    "  inks N | inksize N             ink count (0-10) | ink entry size (3 or 4)\n"
    "  job KIND ID [NAME] | job none  job field\n"
    "  paper B0 B1 B2 | paper none    paper remaining\n"
    "  rc N | rc none                 RC flags\n"
    "  logo N | logo none             logo value\n"
    "  path N... | path none          paper path bytes (at most 10)\n"
    "Statements before the first step describe the starting state (the ready state to begin with).\n"
    "\n"
    "Example scenario file:\n"
    "  # ink runs out while printing, then the cartridge is replaced\n"
    "  step 2000; status 0x03; job 1 42 Report.pdf\n"
    "  step 3000; status 0x00; error 0x05; level 0 0\n"
    "  step;      ready\n";

// Converts to the ANSI code page in two passes: the first call only measures, the second fills a
// string of that size. Characters the code page lacks are lost, which is why file names are opened
// from the wide arguments instead.
std::string Narrow(const std::wstring& str)
{
    // WideCharToMultiByte treats an input length of 0 as an error, so the empty string is answered
    // here.
    if (str.empty()) {
        return {};
    }
    // The length is passed explicitly, so no terminator is counted and the result holds just the
    // converted characters.
    const int nLength = WideCharToMultiByte(CP_ACP, 0, str.c_str(), static_cast<int>(str.size()), nullptr, 0, nullptr, nullptr);
    std::string strOut(static_cast<size_t>(nLength > 0 ? nLength : 0), '\0');
    if (nLength > 0) {
        WideCharToMultiByte(CP_ACP, 0, str.c_str(), static_cast<int>(str.size()), strOut.data(), nLength, nullptr, nullptr);
    }
    return strOut;
}

// Reads the whole file in blocks of 4096 bytes, without any text translation. When the open fails
// strOut is untouched; when a later read fails it holds the part read so far, so callers use it
// only after true.
bool ReadFileBytes(const std::wstring& strPath, std::string& strOut)
{
    const CSimHandle hFile(CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hFile.Valid()) {
        return false;
    }
    strOut.clear();
    char buffer[4096];
    DWORD dwRead = 0;
    // A successful read of 0 bytes marks the end of the file. Leaving the loop by its condition
    // means that a read failed, hence the false after it.
    while (ReadFile(hFile.Get(), buffer, sizeof(buffer), &dwRead, nullptr)) {
        if (dwRead == 0) {
            return true;
        }
        strOut.append(buffer, dwRead);
    }
    return false;
}

// Hands back the exit code so that a command can report and return in one expression.
int Fail(const std::string& strMessage)
{
    std::fprintf(stderr, "pmsim: %s\n", strMessage.c_str());
    return kExitFailed;
}

// For mistakes in the command line itself; it points to the help text and returns the code that
// scripts can tell apart from a failed command.
int Usage(const std::string& strMessage)
{
    std::fprintf(stderr, "pmsim: %s (pmsim --help for usage)\n", strMessage.c_str());
    return kExitUsage;
}

bool ParseNumber(const std::string& str, long long llMin, long long llMax, long long& llOut)
{
    return ParseInteger(str, llMin, llMax, llOut);
}

// Hex bytes written as pairs, with or without blanks between them, from the arguments
// [nFirst, nEnd).
bool ParseHexBytes(const std::vector<std::string>& vecArgs, size_t nFirst, std::vector<uint8_t>& vecOut,
                   size_t nEnd = SIZE_MAX)
{
    // The digits of all arguments are joined before they are paired, so \"40 42\", 40 42 and 4042
    // give the same two bytes. Bytes are appended to vecOut, which is not cleared first.
    std::string strDigits;
    for (size_t i = nFirst; i < vecArgs.size() && i < nEnd; ++i) {
        for (char ch : vecArgs[i]) {
            if (ch != ' ' && ch != '\t') {
                strDigits += ch;
            }
        }
    }
    // An odd digit leaves half a byte, so 404 is refused rather than padded. No digits at all
    // passes and adds nothing, so callers that need at least one byte test for an empty result
    // themselves.
    if (strDigits.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < strDigits.size(); i += 2) {
        long long llValue = 0;
        // The added 0x makes ParseInteger read the pair as hexadecimal: 42 becomes 0x42, which is
        // 66.
        if (!ParseInteger("0x" + strDigits.substr(i, 2), 0, 255, llValue)) {
            return false;
        }
        vecOut.push_back(static_cast<uint8_t>(llValue));
    }
    return true;
}

// "ID:MODE,ID:MODE"
bool ParseChannels(const std::string& strText, PrinterConfig& config)
{
    // The list replaces the channels the configuration came with instead of adding to them.
    config.channelCount = 0;
    size_t nPos = 0;
    // The test is <= so that an empty last item is still looked at: \"4:7,\" has size 4, the
    // second round starts at 4, finds no colon and fails. After a proper last item nPos is size +
    // 1, which ends the loop.
    while (nPos <= strText.size()) {
        size_t nEnd = strText.find(',', nPos);
        if (nEnd == std::string::npos) {
            nEnd = strText.size();
        }
        const std::string strItem = strText.substr(nPos, nEnd - nPos);
        const size_t nColon = strItem.find(':');
        long long llId = 0;
        long long llMode = 0;
        // The count is tested before the item is stored, so a list longer than kMaxChannels is
        // refused and never written past the last slot. For 0x4:0x8007 the colon splits the item
        // into id 4 and mode 0x8007.
        if (nColon == std::string::npos || config.channelCount >= kMaxChannels ||
            !ParseNumber(strItem.substr(0, nColon), 0, 0xFFFFFFFFLL, llId) ||
            !ParseNumber(strItem.substr(nColon + 1), 0, 0xFFFF, llMode)) {
            return false;
        }
        config.channels[config.channelCount++] = Channel{static_cast<uint32_t>(llId), static_cast<uint16_t>(llMode)};
        nPos = nEnd + 1;
    }
    return true;
}

// Collects all options first and then builds the configuration in a fixed order, so the order in
// which the options are typed makes no difference. The printer is handed to the control object
// only when everything has parsed.
int CommandAdd(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() < 3) {
        return Usage("add needs PRINTER and PORT");
    }
    bool bNetwork = false;
    bool bAscii = false;
    bool bPrintServer = false;
    std::string strModel;
    std::string strDeviceId;
    std::string strChannels;
    for (size_t i = 3; i < vecArgs.size(); ++i) {
        const std::string& strArg = vecArgs[i];
        // An option that needs a value but stands last matches no branch and is reported as
        // unknown.
        const bool bHasValue = i + 1 < vecArgs.size();
        if (strArg == "--network") {
            bNetwork = true;
        } else if (strArg == "--ascii") {
            bAscii = true;
        } else if (strArg == "--model" && bHasValue) {
            strModel = vecArgs[++i];
        } else if (strArg == "--device-id" && bHasValue) {
            strDeviceId = vecArgs[++i];
        } else if (strArg == "--channels" && bHasValue) {
            strChannels = vecArgs[++i];
        } else if (strArg == "--print-server") {
            bPrintServer = true;
        } else {
            return Usage("add: unknown option " + strArg);
        }
    }
    // From here on later steps override earlier ones: the sample defaults, then the model, the
    // print server settings, and last the device ID and channels given explicitly. Moving
    // --print-server behind those two would let its own \"CMD:\" text and channels win.
    PrinterConfig config = SampleConfig(vecArgs[1].c_str(), vecArgs[2].c_str(), bNetwork);
    if (!strModel.empty()) {
        SetModel(config, strModel.c_str());
    }
    if (bPrintServer) {
        SetPrintServer(config);
    }
    if (!strDeviceId.empty()) {
        // The text is cut to the size of the field if need be and is terminated in either case.
        std::snprintf(config.deviceId, sizeof(config.deviceId), "%s", strDeviceId.c_str());
    }
    // A failed parse leaves config half filled, which does no harm because it is a local copy that
    // has not been stored yet.
    if (!strChannels.empty() && !ParseChannels(strChannels, config)) {
        return Usage("add: --channels takes ID:MODE,... (at most 8)");
    }
    PrinterState state = ReadyState();
    state.format = bAscii ? ReplyFormat::Ascii : ReplyFormat::Binary;
    return control.PutPrinter(config, state) ? kExitOk : Fail("cannot add " + vecArgs[1] + " (8 printers at most)");
}

int CommandList(CSimControl& control)
{
    for (const PrinterConfig& config : control.Printers()) {
        std::printf("%s\tport %s\n", config.printerName, config.portName);
        // The second bound keeps the loop inside the channel array even if the stored count were
        // larger.
        for (uint32_t i = 0; i < config.channelCount && i < kMaxChannels; ++i) {
            std::printf("\tchannel 0x%08X mode 0x%04X\n", config.channels[i].id, config.channels[i].mode);
        }
        std::printf("\tdevice ID %s\n", config.deviceId);
    }
    return kExitOk;
}

// Applies statements on top of the printer's present state, so whatever the statements do not
// mention keeps its value. Parsing works on copies, and an error leaves the printer unchanged.
int CommandState(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() < 3) {
        return Usage("state needs PRINTER and statements");
    }
    PrinterState current;
    if (!control.GetState(vecArgs[1].c_str(), current)) {
        return Fail("no printer " + vecArgs[1]);
    }
    std::string strText;
    for (size_t i = 2; i < vecArgs.size(); ++i) {
        // The line break ends a statement after each argument. \"status 0\" \"error 5\" are
        // therefore two statements, while an unquoted status 0 would be split into two lines and
        // has to be quoted.
        strText += vecArgs[i] + "\n";
    }
    Scenario scenario;
    std::string strError;
    if (!ParseScenario(strText, current, scenario, strError)) {
        return Fail("state: " + strError);
    }
    // This command sets one fixed state, so timed steps are turned away before anything is stored.
    if (!scenario.steps.empty()) {
        return Fail("state: steps belong in a scenario file");
    }
    return control.SetState(vecArgs[1].c_str(), scenario.initial) ? kExitOk : Fail("no printer " + vecArgs[1]);
}

// vecWide holds the same arguments as vecArgs at the same indexes. The file is opened by its wide
// name, so a name outside the ANSI code page still works; the narrow one serves for messages.
int CommandScenario(CSimControl& control, const std::vector<std::string>& vecArgs, const std::vector<std::wstring>& vecWide)
{
    if (vecArgs.size() != 3) {
        return Usage("scenario needs PRINTER and FILE");
    }
    std::string strText;
    if (!ReadFileBytes(vecWide[2], strText)) {
        return Fail("cannot read " + vecArgs[2]);
    }
    Scenario scenario;
    std::string strError;
    // The file starts from the ready state, not from the printer's present one as in CommandState,
    // so loading it gives the same result whatever was set before.
    if (!ParseScenario(strText, ReadyState(), scenario, strError)) {
        return Fail(vecArgs[2] + ": " + strError);
    }
    // Without steps the starting state is the whole content and is set directly. With steps only
    // the steps are passed on, since the first one already began as a copy of the starting state.
    const bool bSet = scenario.steps.empty()
                          ? control.SetState(vecArgs[1].c_str(), scenario.initial)
                          : control.SetScenario(vecArgs[1].c_str(), scenario.steps.data(), scenario.steps.size(), scenario.loop);
    return bSet ? kExitOk : Fail("no printer " + vecArgs[1]);
}

// Builds the reply here from the state alone. Faults set for an entry point are not consulted, so
// the output shows the undisturbed bytes.
int CommandReply(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() != 2) {
        return Usage("reply needs PRINTER");
    }
    PrinterState state;
    if (!control.GetState(vecArgs[1].c_str(), state)) {
        return Fail("no printer " + vecArgs[1]);
    }
    const std::vector<uint8_t> vecReply = BuildStatusReply(state);
    std::printf("%s\n", HexText(vecReply.data(), vecReply.size()).c_str());
    return kExitOk;
}

int CommandFault(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    Entry entry{};
    Fault fault;
    // The count is tested first, so the two arguments exist when they are parsed. What is not
    // given on the command line keeps the default value of Fault.
    if (vecArgs.size() < 3 || !ParseEntry(vecArgs[1], entry) || !ParseFaultKind(vecArgs[2], fault.kind)) {
        return Usage("fault needs an ENTRY and a KIND");
    }
    size_t nNext = 3;
    long long llValue = 0;
    // VALUE is whatever does not begin with two dashes, so a negative number such as -1 counts as
    // a value and not as an option.
    if (nNext < vecArgs.size() && vecArgs[nNext].rfind("--", 0) != 0) {
        // The range covers both signed and unsigned 32-bit spellings: -1 and 0xFFFFFFFF both end
        // up as the return value -1 after the cast.
        if (!ParseNumber(vecArgs[nNext], INT32_MIN, 0xFFFFFFFFLL, llValue)) {
            return Usage("fault: VALUE is not a number");
        }
        ++nNext;
        // For these two kinds the value is a time, so \"delay 500\" sets delayMs to 500. A --delay
        // option further on overwrites it, because options are read afterwards.
        if (fault.kind == FaultKind::Delay || fault.kind == FaultKind::Hang) {
            fault.delayMs = static_cast<uint32_t>(llValue);
        } else {
            fault.value = static_cast<int32_t>(llValue);
        }
    }
    // Options come in pairs of name and value, hence the step of two; a name left without a
    // partner is an error.
    for (size_t i = nNext; i < vecArgs.size(); i += 2) {
        if (i + 1 >= vecArgs.size()) {
            return Usage("fault: " + vecArgs[i] + " needs a value");
        }
        const std::string& strOption = vecArgs[i];
        const std::string& strValue = vecArgs[i + 1];
        // The phase is a word, so it must be handled before the number parsing below, which would
        // refuse it.
        if (strOption == "--phase") {
            if (!ParsePhase(strValue, fault.phase)) {
                return Usage("fault: --phase is any, first or second");
            }
            continue;
        }
        if (!ParseNumber(strValue, -1, 0xFFFFFFFFLL, llValue)) {
            return Usage("fault: " + strOption + " takes a number");
        }
        if (strOption == "--size") {
            // The flag tells an explicit size of 0 apart from no --size at all.
            fault.setSize = true;
            fault.size = static_cast<uint32_t>(llValue);
        } else if (strOption == "--delay") {
            fault.delayMs = static_cast<uint32_t>(llValue);
        } else if (strOption == "--times") {
            fault.times = static_cast<int32_t>(llValue);
        } else {
            return Usage("fault: unknown option " + strOption);
        }
    }
    // Reached only when every option has parsed, so a mistyped command leaves the earlier faults
    // in place.
    control.SetFault(entry, fault);
    return kExitOk;
}

// Options of the form --name NUMBER after the fixed arguments; false with a usage text on error.
bool ParseNumberOptions(const std::vector<std::string>& vecArgs, size_t nFirst,
                        const std::vector<std::pair<std::string, long long*>>& vecNumbers,
                        std::vector<std::pair<std::string, std::string*>> vecTexts, std::string& strError)
{
    // Walks name and value pairs and writes through the pointers supplied by the caller. Options
    // that are not given leave the caller's preset values alone, and for a repeated option the
    // last value wins. On false, values parsed before the error have already been written, so
    // callers must give up.
    for (size_t i = nFirst; i < vecArgs.size(); i += 2) {
        if (i + 1 >= vecArgs.size()) {
            strError = vecArgs[i] + " needs a value";
            return false;
        }
        bool bKnown = false;
        for (const auto& [strName, pllValue] : vecNumbers) {
            if (vecArgs[i] == strName) {
                bKnown = true;
                // The range is the widest that the callers need, with -1 let through because they
                // use it as a preset. Narrower limits are up to the caller, as in
                // CommandManagement.
                if (!ParseNumber(vecArgs[i + 1], -1, 0xFFFFFFFFLL, *pllValue)) {
                    strError = strName + " takes a number";
                    return false;
                }
            }
        }
        // Texts are taken as they stand, even if they begin with dashes, because the pairing alone
        // decides what is a value.
        for (const auto& [strName, pstrValue] : vecTexts) {
            if (vecArgs[i] == strName) {
                bKnown = true;
                *pstrValue = vecArgs[i + 1];
            }
        }
        if (!bKnown) {
            strError = "unknown option " + vecArgs[i];
            return false;
        }
    }
    return true;
}

// Turns one command line into a table entry. A prefix and a reply are each a single argument, so
// hex bytes separated by blanks have to be quoted.
int CommandAnswer(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() < 4) {
        return Usage("answer needs PRINTER, PREFIX and REPLY");
    }
    const bool bDefault = vecArgs[2] == "*";
    std::vector<uint8_t> vecPrefix;
    // The end index 3 confines the parser to the prefix argument; without it the reply and the
    // options would be read as hex too. An empty prefix is refused because the default answer has
    // its own sign, the asterisk.
    if (!bDefault && (!ParseHexBytes(vecArgs, 2, vecPrefix, 3) || vecPrefix.empty() || vecPrefix.size() > kMaxCommandPrefix)) {
        return Usage("answer: PREFIX is * or 1 to 16 hex bytes");
    }
    // \"none\" and \"empty\" both leave vecReply without bytes. Only the silent flag, set further
    // down, separates no answer from an answer of 0 bytes.
    const bool bSilent = vecArgs[3] == "none";
    std::vector<uint8_t> vecReply;
    if (!bSilent && vecArgs[3] != "empty" &&
        (!ParseHexBytes(vecArgs, 3, vecReply, 4) || vecReply.empty() || vecReply.size() > kMaxCommandReply)) {
        return Usage("answer: REPLY is none, empty or 1 to 1024 hex bytes");
    }
    long long llDelay = 0;
    // -1 is what the entry carries when --times or --step is left out, meaning no limit on the
    // number of answers and no tie to a scenario step.
    long long llTimes = -1;
    long long llStep = -1;
    std::string strError;
    if (!ParseNumberOptions(vecArgs, 4, {{"--delay", &llDelay}, {"--times", &llTimes}, {"--step", &llStep}}, {},
                            strError)) {
        return Usage("answer: " + strError);
    }
    // For the default answer vecPrefix is still empty here, so the entry is made with a prefix of
    // length 0.
    sim::CommandReply entry = MakeCommandReply(vecPrefix.data(), vecPrefix.size(), vecReply.data(), vecReply.size(),
                                          static_cast<uint32_t>(llDelay));
    entry.silent = bSilent ? 1 : 0;
    entry.times = static_cast<int32_t>(llTimes);
    entry.step = static_cast<int32_t>(llStep);
    // The default answer has a place of its own and does not use up one of the 8 table entries.
    const bool bSet = bDefault ? control.SetDefaultReply(vecArgs[1].c_str(), entry)
                               : control.AddCommandReply(vecArgs[1].c_str(), entry);
    return bSet ? kExitOk : Fail("no printer " + vecArgs[1] + ", or its 8 answers are taken");
}

void PrintAnswer(const char* pszPrefix, const sim::CommandReply& entry)
{
    // Silent is tested first, since a silent entry has no reply bytes either and would otherwise
    // be shown as empty. The temporary string from HexText lives until the printf call ends, so
    // its c_str() may be passed directly.
    std::printf("%s -> %s", pszPrefix,
                entry.silent != 0 ? "none"
                : entry.replyLength == 0 ? "empty"
                : HexText(entry.reply, std::min<size_t>(entry.replyLength, kMaxCommandReply)).c_str());
    std::printf(" delay %u times %d step %d\n", entry.delayMs, entry.times, entry.step);
}

int CommandAnswers(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() != 2) {
        return Usage("answers needs PRINTER");
    }
    PrinterConfig config{};
    // The configuration itself is not used. The call only finds out whether the printer exists,
    // since an unknown one would otherwise look like a printer with an empty table.
    if (!control.GetConfig(vecArgs[1].c_str(), config)) {
        return Fail("no printer " + vecArgs[1]);
    }
    for (const sim::CommandReply& entry : control.CommandReplies(vecArgs[1].c_str())) {
        // The stored length is capped at the size of the array before it is used for reading.
        PrintAnswer(HexText(entry.prefix, std::min<size_t>(entry.prefixLength, kMaxCommandPrefix)).c_str(), entry);
    }
    sim::CommandReply entry{};
    // The default answer is shown last, under the same asterisk that sets it, and is left out when
    // none is set.
    if (control.GetDefaultReply(vecArgs[1].c_str(), entry)) {
        PrintAnswer("*", entry);
    }
    return kExitOk;
}

// Matches the exact lower-case words and leaves `mode` alone when none fits. A new mode needs a
// row here, and its own case in BuildManagementReply unless it should be answered like Answer.
bool ParseManagementMode(const std::string& strText, ManagementMode& mode)
{
    static const std::pair<const char*, ManagementMode> kModes[] = {
        {"auto", ManagementMode::Auto},
        {"answer", ManagementMode::Answer},
        {"error-status", ManagementMode::ErrorStatus},
        {"wrong-structure", ManagementMode::WrongStructure},
        {"several-bindings", ManagementMode::SeveralBindings},
        {"one-byte", ManagementMode::OneByteValue},
        {"none", ManagementMode::NoAnswer},
    };
    for (const auto& [pszName, value] : kModes) {
        if (strText == pszName) {
            mode = value;
            return true;
        }
    }
    return false;
}

// Builds a fresh setting each time, so options left out return to their defaults instead of
// keeping what an earlier call had set.
int CommandManagement(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    ManagementSetting setting;
    if (vecArgs.size() < 3 || !ParseManagementMode(vecArgs[2], setting.mode)) {
        return Usage("management needs PRINTER and a MODE");
    }
    // The presets come from the setting itself, so its default error status and index stay in
    // force unless the options replace them.
    long long llStatus = setting.errorStatus;
    long long llIndex = setting.errorIndex;
    long long llDelay = 0;
    long long llTimes = -1;
    std::string strCommunity;
    std::string strError;
    if (!ParseNumberOptions(vecArgs, 3,
                            {{"--error-status", &llStatus}, {"--error-index", &llIndex}, {"--delay", &llDelay},
                             {"--times", &llTimes}},
                            {{"--community", &strCommunity}}, strError)) {
        return Usage("management: " + strError);
    }
    // ParseNumberOptions admits much larger numbers, so the byte range is enforced here; 256 would
    // otherwise become 0 in the casts below. The length test keeps snprintf from shortening the
    // community, which would then match a different text.
    if (llStatus < 0 || llStatus > 255 || llIndex < 0 || llIndex > 255 || strCommunity.size() > kMaxCommunity) {
        return Usage("management: error status and index are 0-255, the community at most 31 characters");
    }
    setting.errorStatus = static_cast<uint8_t>(llStatus);
    setting.errorIndex = static_cast<uint8_t>(llIndex);
    setting.delayMs = static_cast<uint32_t>(llDelay);
    setting.times = static_cast<int32_t>(llTimes);
    std::snprintf(setting.community, sizeof(setting.community), "%s", strCommunity.c_str());
    return control.SetManagement(vecArgs[1].c_str(), setting) ? kExitOk : Fail("no printer " + vecArgs[1]);
}

int CommandSent(CSimControl& control, const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() != 2) {
        return Usage("sent needs PRINTER");
    }
    const char* pszPrinter = vecArgs[1].c_str();
    PrinterConfig config{};
    // Serves as the existence test, because the counters below return plain numbers that could not
    // tell an unknown printer from an idle one.
    if (!control.GetConfig(pszPrinter, config)) {
        return Fail("no printer " + vecArgs[1]);
    }
    // Every figure is fetched by a call of its own, so while the printer is in use the lines need
    // not belong to the same instant.
    std::printf("sends %u\n", control.SendCount(pszPrinter));
    std::printf("receives %u\n", control.ReceiveCount(pszPrinter));
    std::printf("last-timeout %u\n", control.LastReceiveTimeout(pszPrinter));
    std::printf("management-queries %u\n", control.ManagementQueryCount(pszPrinter));
    for (const std::vector<uint8_t>& vecSent : control.SendHistory(pszPrinter)) {
        std::printf("sent %s\n", HexText(vecSent.data(), vecSent.size()).c_str());
    }
    return kExitOk;
}

int CommandCounts(CSimControl& control)
{
    for (size_t i = 0; i < kEntryCount; ++i) {
        // The cast relies on the Entry values running from 0 to kEntryCount - 1 without gaps.
        const Entry entry = static_cast<Entry>(i);
        std::printf("%s %u\n", EntryName(entry), control.CallCount(entry));
    }
    std::printf("uninitialized %u\n", control.UninitializedCallCount());
    std::printf("open-channels %u\n", control.OpenChannelCount());
    return kExitOk;
}

// Expects the arguments without the program name. It peels off the instance, answers help, opens
// the shared state and then hands over to one command, whose result becomes the exit code.
int Run(const std::vector<std::wstring>& vecAllWide)
{
    std::vector<std::wstring> vecWide = vecAllWide;
    std::wstring strInstance;
    // --instance is recognised only in front of the command. Both words are removed, so from here
    // on index 0 is the command and index 1 its first argument.
    if (vecWide.size() >= 2 && vecWide[0] == L"--instance") {
        strInstance = vecWide[1];
        vecWide.erase(vecWide.begin(), vecWide.begin() + 2);
    }
    if (vecWide.empty()) {
        return Usage("no command");
    }
    // Help is answered before the state is opened, so it works even where the state file cannot be
    // created.
    if (vecWide[0] == L"--help" || vecWide[0] == L"-h" || vecWide[0] == L"/?") {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    std::vector<std::string> vecArgs;
    // The narrow copies keep the order of vecWide. Commands that take a file rely on an index
    // meaning the same argument in both lists.
    for (const std::wstring& strArg : vecWide) {
        vecArgs.push_back(Narrow(strArg));
    }

    // A null name leaves the choice of the instance to the control object, which goes by
    // PMSIM_INSTANCE or \"default\".
    CSimControl control(strInstance.empty() ? nullptr : strInstance.c_str());
    if (!control.IsOpen()) {
        return Fail("cannot open the state of instance " + Narrow(control.InstanceName()));
    }
    const std::string& strCommand = vecArgs[0];
    const size_t nArgs = vecArgs.size() - 1;
    // Takes a plain function pointer, which suits both the named commands and the lambdas below,
    // as long as those capture nothing. With surplus arguments the command is not run at all.
    const auto noArgs = [&](int (*pfnDone)(CSimControl&)) {
        return nArgs == 0 ? pfnDone(control) : Usage(strCommand + " takes no arguments");
    };

    if (strCommand == "reset") {
        return noArgs([](CSimControl& c) { c.Reset(); return kExitOk; });
    }
    if (strCommand == "add") {
        return CommandAdd(control, vecArgs);
    }
    if (strCommand == "remove") {
        if (nArgs != 1) {
            return Usage("remove needs PRINTER");
        }
        return control.RemovePrinter(vecArgs[1].c_str()) ? kExitOk : Fail("no printer " + vecArgs[1]);
    }
    if (strCommand == "list") {
        return noArgs(CommandList);
    }
    if (strCommand == "state") {
        return CommandState(control, vecArgs);
    }
    if (strCommand == "scenario") {
        return CommandScenario(control, vecArgs, vecWide);
    }
    if (strCommand == "reply") {
        return CommandReply(control, vecArgs);
    }
    if (strCommand == "fault") {
        return CommandFault(control, vecArgs);
    }
    if (strCommand == "clear-faults") {
        return noArgs([](CSimControl& c) { c.ClearFaults(); return kExitOk; });
    }
    if (strCommand == "raw") {
        std::vector<uint8_t> vecBytes;
        // The bytes may be spread over any number of arguments, since no end index is given and
        // everything after the command is read.
        if (!ParseHexBytes(vecArgs, 1, vecBytes) || vecBytes.size() > kMaxRawBytes) {
            return Usage("raw takes hex byte pairs (at most 4096 bytes)");
        }
        control.SetRawReply(vecBytes.data(), vecBytes.size());
        return kExitOk;
    }
    if (strCommand == "raw-file") {
        std::string strBytes;
        if (nArgs != 1 || !ReadFileBytes(vecWide[1], strBytes)) {
            return Fail("raw-file: cannot read the file");
        }
        if (strBytes.size() > kMaxRawBytes) {
            return Fail("raw-file: more than 4096 bytes");
        }
        // The string serves as a byte buffer. The size is passed along with it, so zero bytes in
        // the file do not cut the reply short.
        control.SetRawReply(strBytes.data(), strBytes.size());
        return kExitOk;
    }
    if (strCommand == "release") {
        return noArgs([](CSimControl& c) { c.ReleaseHang(); return kExitOk; });
    }
    if (strCommand == "counts") {
        return noArgs(CommandCounts);
    }
    if (strCommand == "answer") {
        return CommandAnswer(control, vecArgs);
    }
    if (strCommand == "answers") {
        return CommandAnswers(control, vecArgs);
    }
    if (strCommand == "clear-answers") {
        if (nArgs != 1) {
            return Usage("clear-answers needs PRINTER");
        }
        return control.ClearCommandReplies(vecArgs[1].c_str()) ? kExitOk : Fail("no printer " + vecArgs[1]);
    }
    if (strCommand == "management") {
        return CommandManagement(control, vecArgs);
    }
    if (strCommand == "sent") {
        return CommandSent(control, vecArgs);
    }
    if (strCommand == "reset-counts") {
        return noArgs([](CSimControl& c) { c.ResetCounts(); return kExitOk; });
    }
    return Usage("unknown command " + strCommand);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::wstring> vecArgs;
    // Starts at 1 to leave out the program name, so that Run finds the command, or --instance, at
    // index 0.
    for (int i = 1; i < argc; ++i) {
        vecArgs.emplace_back(argv[i]);
    }
    // The control object is local to Run, so the state is already closed again when the output is
    // flushed.
    const int nExit = Run(vecArgs);
    std::fflush(stdout);
    return nExit;
}

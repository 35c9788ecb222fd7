/*
 * Turns a list of arguments into a PmstatOptions value or a one-line error, and supplies the usage
 * text. ParsePmstatArgs goes over the list twice: the first pass looks only for a help request,
 * the second fills in options and printer name and stops at the first error. The value of --watch
 * goes through ParseSeconds, which writes its result only on success. Options and error text are
 * reset on entry, so nothing carries over from an earlier call.
 */
#include "pmstat/pmstat_options.h"

#include "shared/json_writer.h"

namespace pm {

namespace {

// A decimal number of at most 4 digits within the watch range.
bool ParseSeconds(const std::wstring& strText, int& nSeconds) {
    // The length test keeps nValue at 9999 or less, so the sum below cannot overflow. Leading
    // zeros count: "0060" gives 60, "00060" is refused.
    if (strText.empty() || strText.size() > 4) return false;
    int nValue = 0;
    for (wchar_t c : strText) {
        if (c < L'0' || c > L'9') return false;
        nValue = nValue * 10 + (c - L'0');
    }
    // "0" and "3601" pass the digit loop and fail here. As 0 is refused, a parsed interval is
    // never 0, which the check for a doubled --watch relies on.
    if (nValue < kPmstatMinWatchSeconds || nValue > kPmstatMaxWatchSeconds) return false;
    nSeconds = nValue;
    return true;
}

bool IsHelp(const std::wstring& strArg) {
    return strArg == L"--help" || strArg == L"-h" || strArg == L"-?" || strArg == L"/?";
}

}  // namespace

// After a false return options may still hold what was parsed before the error.
bool ParsePmstatArgs(const std::vector<std::wstring>& vecArgs, PmstatOptions& options, std::string& strError) {
    options = PmstatOptions();
    strError.clear();
    // Help is looked for first, so "--bogus --help" gives the help and not an error. The search
    // ends at "--", so a printer named "-h" can follow it.
    for (const std::wstring& strArg : vecArgs) {
        if (strArg == L"--") break;
        if (IsHelp(strArg)) {
            options.bHelp = true;
            // This succeeds without a printer name, so bHelp has to be tested before strPrinter is
            // used.
            return true;
        }
    }

    bool bOptionsEnded = false;
    bool bPrinterGiven = false;
    for (size_t i = 0; i < vecArgs.size(); ++i) {
        const std::wstring& strArg = vecArgs[i];
        if (!bOptionsEnded && strArg == L"--") {
            bOptionsEnded = true;
            continue;
        }
        // A lone "-" is let through as a printer name. After "--" even a second "--" is a name.
        if (!bOptionsEnded && strArg.size() > 1 && strArg[0] == L'-') {
            if (strArg == L"--json") {
                options.bJson = true;
                continue;
            }
            // rfind from position 0 can match only at the start, which makes it a prefix test.
            // "--watchdog" matches neither form and ends as an unknown option.
            if (strArg == L"--watch" || strArg.rfind(L"--watch=", 0) == 0) {
                if (options.nWatchSeconds != 0) {
                    strError = "--watch is given twice";
                    return false;
                }
                std::wstring strValue;
                if (strArg == L"--watch") {
                    if (i + 1 >= vecArgs.size()) {
                        strError = "--watch needs a number of seconds";
                        return false;
                    }
                    // Stepping i keeps the value from being read again as the printer name. It is
                    // taken as it stands, so "--watch --json" fails as a bad number.
                    strValue = vecArgs[++i];
                } else {
                    // 8 is the length of "--watch=". With nothing after it the value is empty and
                    // ParseSeconds refuses it.
                    strValue = strArg.substr(8);
                }
                if (!ParseSeconds(strValue, options.nWatchSeconds)) {
                    strError = "--watch takes a whole number of seconds from 1 to 3600, not \"" + WideToUtf8(strValue) +
                               "\"";
                    return false;
                }
                continue;
            }
            strError = "unknown option " + WideToUtf8(strArg);
            return false;
        }
        if (bPrinterGiven) {
            strError = "only one printer can be named (\"" + WideToUtf8(options.strPrinter) + "\", then \"" +
                       WideToUtf8(strArg) + "\")";
            return false;
        }
        if (strArg.empty()) {
            strError = "the printer name is empty";
            return false;
        }
        options.strPrinter = strArg;
        bPrinterGiven = true;
    }
    if (!bPrinterGiven) {
        strError = "no printer named";
        return false;
    }
    return true;
}

const char* PmstatUsage() {
    // The range 1 to 3600 is written out here and in the --watch error text, so both need editing
    // when the kPmstat constants change.
    return "Usage: pmstat [--json] [--watch SECONDS] PRINTER\n"
           "       pmstat --help\n"
           "\n"
           "Reads the status of a printer of this driver package once and prints it decoded:\n"
           "the real, simple and notify status numbers with their messages, the status and\n"
           "error codes, the warnings, the ink of each cartridge slot with the cartridge name\n"
           "and product number, the job, the paper remaining and the trouble-shooting action.\n"
           "\n"
           "Options:\n"
           "  PRINTER          the printer's name as the spooler knows it (in quotes when it\n"
           "                   has spaces; after -- when it begins with '-')\n"
           "  --json           print the status as one JSON object (UTF-8) for scripts\n"
           "  --watch SECONDS  follow the printer, reading every SECONDS (1 to 3600), and print\n"
           "                   one line whenever the status changes, until Ctrl+C; with --json\n"
           "                   one JSON object per line\n"
           "  --help           print this text\n"
           "\n"
           "A read that takes longer than 10 seconds is given up: the printer counts as\n"
           "unreachable.\n"
           "\n"
           "Exit codes:\n"
           "  0  normal: the printer is ready or printing\n"
           "  1  the printer needs attention: an error or a warning (ink low, ink out, paper\n"
           "     out, ...)\n"
           "  2  the printer is unreachable: no status could be read, a communication error,\n"
           "     the status is unknown, or the printer is offline\n"
           "  3  usage: a bad command line, or the printer is unknown or not one of this\n"
           "     driver package\n"
           "With --watch the exit code is that of the last status printed.\n";
}

}  // namespace pm

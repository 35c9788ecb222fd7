// The command line of the console status tool pmstat. Pure text work without windows.h.
#pragma once

#include <string>
#include <vector>

namespace pm {

constexpr int kPmstatMinWatchSeconds = 1;
constexpr int kPmstatMaxWatchSeconds = 3600;

struct PmstatOptions {
    bool bHelp = false;
    bool bJson = false;
    int nWatchSeconds = 0;  // 0: read once
    std::wstring strPrinter;
};

// Parses the arguments that follow the program name: PRINTER, --json, --watch SECONDS (or
// --watch=SECONDS, 1 to 3600), --help (-h, -?, /?); "--" ends the options, so that a printer
// name may begin with '-'. --help anywhere asks for the help alone. False, with a one-line
// reason in strError, for an unknown option, a missing, doubled or bad value, no printer or
// more than one.
bool ParsePmstatArgs(const std::vector<std::wstring>& vecArgs, PmstatOptions& options, std::string& strError);

// The help text (usage, options, exit codes), lines ending in '\n'.
const char* PmstatUsage();

}  // namespace pm

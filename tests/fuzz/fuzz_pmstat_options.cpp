// Fuzz target of the status tool's command line. The input is UTF-16LE text; each null
// character ends one argument. Besides running the parser under the sanitizers it checks:
//  - an accepted command line asks for the help alone, or names exactly one non-empty printer
//    that is one of the arguments, with a watch period of 0 (read once) or 1 to 3600 seconds;
//  - a refused one says why, and never asks for the help;
//  - parsing the same arguments again gives the same answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pmstat/pmstat_options.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

bool SameOptions(const pm::PmstatOptions& a, const pm::PmstatOptions& b) {
    return a.bHelp == b.bHelp && a.bJson == b.bJson && a.nWatchSeconds == b.nWatchSeconds && a.strPrinter == b.strPrinter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize > 4096) return 0;
    std::vector<std::wstring> vecArgs(1);
    for (size_t i = 0; i + 1 < nSize; i += 2) {
        const wchar_t c = static_cast<wchar_t>(pData[i] | (pData[i + 1] << 8));
        if (c == L'\0') {
            vecArgs.emplace_back();
        } else {
            vecArgs.back().push_back(c);
        }
    }

    pm::PmstatOptions options;
    options.strPrinter = L"left over";
    options.nWatchSeconds = 99;
    std::string strError = "left over";
    const bool bOk = pm::ParsePmstatArgs(vecArgs, options, strError);
    if (bOk) {
        Check(strError.empty());
        if (!options.bHelp) {
            Check(!options.strPrinter.empty());
            Check(std::find(vecArgs.begin(), vecArgs.end(), options.strPrinter) != vecArgs.end());
            Check(options.nWatchSeconds == 0 ||
                  (options.nWatchSeconds >= pm::kPmstatMinWatchSeconds && options.nWatchSeconds <= pm::kPmstatMaxWatchSeconds));
        }
    } else {
        Check(!strError.empty());
        Check(!options.bHelp);
    }

    pm::PmstatOptions again;
    std::string strAgain;
    Check(pm::ParsePmstatArgs(vecArgs, again, strAgain) == bOk);
    Check(strAgain == strError);
    if (bOk) Check(SameOptions(again, options));
    return 0;
}

// Fuzz target of the trouble-shooting rules and the ink-set comparison. The first byte picks the
// rule; besides running it under the sanitizers it checks:
//  - a parsed guide's pages fit in the input, its title holds no zero, a page's pictures are at
//    most its count and all valid identifiers, and every page's buttons show exactly one of Next
//    and OK, make a shown button the default and give the focus to an enabled one;
//  - a utility command line that was made splits back into the program, its switches and the
//    very values given, both by the platform's command-line rules and by taking a quoted value
//    up to its next quote;
//  - an ink-set mismatch lies below the job's count and the record's slots, at a slot with a
//    code of its own that differs from the job's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window/ink_set_check.h"
#include "window/trouble_text.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

// The platform's rules (the C run time's argument splitting): backslashes before a quote are
// halved, an odd one makes the quote literal; a quote toggles quoting; "" inside quotes is a quote.
std::vector<std::wstring> SplitPlatform(const std::wstring& strLine) {
    std::vector<std::wstring> vecArgs;
    size_t i = 0;
    while (i < strLine.size()) {
        while (i < strLine.size() && (strLine[i] == L' ' || strLine[i] == L'\t')) ++i;
        if (i >= strLine.size()) break;
        std::wstring strArg;
        bool bQuoted = false;
        for (; i < strLine.size(); ++i) {
            const wchar_t ch = strLine[i];
            if (!bQuoted && (ch == L' ' || ch == L'\t')) break;
            if (ch == L'\\') {
                size_t n = 0;
                while (i < strLine.size() && strLine[i] == L'\\') {
                    ++n;
                    ++i;
                }
                if (i < strLine.size() && strLine[i] == L'"') {
                    strArg.append(n / 2, L'\\');
                    if (n % 2 == 1) {
                        strArg.push_back(L'"');
                        continue;
                    }
                    --i;
                    continue;
                }
                strArg.append(n, L'\\');
                --i;
                continue;
            }
            if (ch == L'"') {
                if (bQuoted && i + 1 < strLine.size() && strLine[i + 1] == L'"') {
                    strArg.push_back(L'"');
                    ++i;
                } else {
                    bQuoted = !bQuoted;
                }
                continue;
            }
            strArg.push_back(ch);
        }
        vecArgs.push_back(strArg);
    }
    return vecArgs;
}

// A simple reader: a quoted value runs to the next quote.
std::vector<std::wstring> SplitQuoteToQuote(const std::wstring& strLine) {
    std::vector<std::wstring> vecArgs;
    size_t i = 0;
    while (i < strLine.size()) {
        while (i < strLine.size() && strLine[i] == L' ') ++i;
        if (i >= strLine.size()) break;
        if (strLine[i] == L'"') {
            const size_t nEnd = strLine.find(L'"', i + 1);
            if (nEnd == std::wstring::npos) {
                vecArgs.push_back(strLine.substr(i + 1));
                break;
            }
            vecArgs.push_back(strLine.substr(i + 1, nEnd - i - 1));
            i = nEnd + 1;
        } else {
            const size_t nEnd = strLine.find(L' ', i);
            vecArgs.push_back(strLine.substr(i, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - i));
            if (nEnd == std::wstring::npos) break;
            i = nEnd;
        }
    }
    return vecArgs;
}

std::wstring ToText(const uint8_t* pData, size_t nSize) {
    std::wstring strText;
    for (size_t i = 0; i + 1 < nSize; i += 2) strText.push_back(static_cast<wchar_t>(pData[i] | (pData[i + 1] << 8)));
    return strText;
}

void FuzzGuide(const uint8_t* pData, size_t nSize) {
    pm::GuideData guide;
    if (!pm::ParseGuideResource(pData, nSize, guide)) {
        Check(guide.vecPages.empty());
        return;
    }
    Check(!guide.vecPages.empty() && 2 + 8 * guide.vecPages.size() <= nSize);
    Check(guide.strTitle.find('\0') == std::string::npos);
    for (const pm::GuidePage& page : guide.vecPages) {
        const std::vector<int> vecIds = page.Pictures();
        Check(vecIds.size() <= page.wPictureCount);
        for (int id : vecIds) Check(id >= 0 && id <= 0xFFFF);
        const pm::GuideButtons buttons = pm::GuideButtonsFor(page.wFlags);
        Check(buttons.bNextShown != buttons.bOkShown);
        Check(buttons.nDefault == (buttons.bOkShown ? pm::IDC_GUIDE_OK : pm::IDC_GUIDE_NEXT));
        switch (buttons.nFocus) {
            case pm::IDC_GUIDE_OK: Check(buttons.bOkShown); break;
            case pm::IDC_GUIDE_NEXT: Check(buttons.bNextEnabled); break;
            case pm::IDC_GUIDE_BACK: Check(buttons.bBackEnabled); break;
            case pm::IDC_GUIDE_CLOSE: Check(buttons.bCloseShown); break;
            case 0: Check(!buttons.bOkShown && !buttons.bNextEnabled && !buttons.bBackEnabled && !buttons.bCloseShown); break;
            default: Check(false);
        }
    }
}

void FuzzCommandLine(const uint8_t* pData, size_t nSize) {
    // Four values separated by the character U+0001.
    const std::wstring strText = ToText(pData, nSize);
    std::vector<std::wstring> vecValues(4);
    size_t nValue = 0;
    for (wchar_t ch : strText) {
        if (ch == 1 && nValue < 3) {
            ++nValue;
        } else {
            vecValues[nValue].push_back(ch);
        }
    }
    pm::UtilityCommand command;
    command.strProgram = L"C:\\Program Files\\VOREK\\VKS700UT.EXE";
    command.strPrinterName = vecValues[0];
    command.strDriverName = vecValues[1];
    command.strPortName = vecValues[2];
    command.strModelId = vecValues[3];
    command.strSwitch = pm::UtilitySwitchText(nSize % 8);
    command.nWindow = static_cast<int>(nSize * 7919);
    std::wstring strLine;
    if (pm::BuildUtilityCommandLine(command, strLine) != pm::CommandLineFault::None) {
        Check(strLine.empty());
        return;
    }
    std::vector<std::wstring> vecExpected = {command.strProgram, L"/P", vecValues[0], L"/D", vecValues[1],
                                             L"/O", vecValues[2], L"/M", vecValues[3]};
    if (!command.strSwitch.empty()) {
        vecExpected.push_back(L"/U");
        vecExpected.push_back(command.strSwitch.substr(4, command.strSwitch.size() - 5));
    }
    vecExpected.push_back(L"/H");
    vecExpected.push_back(std::to_wstring(command.nWindow));
    Check(SplitPlatform(strLine) == vecExpected);
    Check(SplitQuoteToQuote(strLine) == vecExpected);
}

void FuzzInkSet(const uint8_t* pData, size_t nSize) {
    uint8_t abData[pm::kInkSetDataSize] = {};
    std::memcpy(abData, pData, nSize < sizeof(abData) ? nSize : sizeof(abData));
    pm::RawStatusRecord record = {};
    if (nSize > sizeof(abData)) {
        const size_t nRest = nSize - sizeof(abData);
        std::memcpy(record.awInkCode, pData + sizeof(abData), nRest < sizeof(record.awInkCode) ? nRest : sizeof(record.awInkCode));
    }
    const pm::InkSetData inkSet = pm::ParseInkSetData(abData);
    const int nMismatch = pm::FindInkSetMismatch(record, inkSet);
    if (nMismatch < 0) {
        for (size_t i = 0; i < inkSet.UsableCount() && i < pm::kMaxInkSlots; ++i) {
            Check(record.awInkCode[i] == 0 || record.awInkCode[i] == inkSet.awCodes[i]);
        }
        return;
    }
    const size_t i = static_cast<size_t>(nMismatch);
    Check(i < inkSet.UsableCount() && i < pm::kMaxInkSlots);
    Check(record.awInkCode[i] != 0 && record.awInkCode[i] != inkSet.awCodes[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1) return 0;
    switch (pData[0] % 3) {
        case 0: FuzzGuide(pData + 1, nSize - 1); break;
        case 1: FuzzCommandLine(pData + 1, nSize - 1); break;
        default: FuzzInkSet(pData + 1, nSize - 1); break;
    }
    return 0;
}

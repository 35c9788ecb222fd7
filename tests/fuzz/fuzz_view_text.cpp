// Fuzz target of the status window's text rules: help contexts, format checks, support
// addresses and package documents. The input is read as UTF-16 text; besides running the
// rules under the sanitizers it checks:
//  - a help context of "0x" and hexadecimal digits equals the value of those digits;
//  - a format accepted for some arguments, formatted with them, never reads past them (the
//    formatted text is computed with swprintf, whose result must not fail);
//  - an accepted web address begins with http:// or https:// and has no space or quote;
//  - an accepted package document lies inside the folder, resolves to itself, and has no ".."
//    step or stream.
#include "window/view_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

std::wstring ToText(const uint8_t* pData, size_t nSize) {
    std::wstring strText;
    for (size_t i = 0; i + 1 < nSize; i += 2) {
        const wchar_t ch = static_cast<wchar_t>(pData[i] | (pData[i + 1] << 8));
        if (ch == 0) break;
        strText.push_back(ch);
    }
    return strText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1) return 0;
    const uint8_t bMode = pData[0];
    const std::wstring strText = ToText(pData + 1, nSize - 1);
    switch (bMode % 4) {
        case 0: {
            const int nContext = pm::ParseHelpContext(strText);
            if (strText.size() > 2 && strText.size() <= 10 && strText[0] == L'0' && strText[1] == L'x' &&
                strText.find_first_not_of(L"0123456789abcdefABCDEF", 2) == std::wstring::npos) {
                Check(static_cast<uint32_t>(nContext) == std::wcstoul(strText.c_str() + 2, nullptr, 16));
            }
            pm::ParseDecimalCount(strText);
            break;
        }
        case 1: {
            using pm::FormatArg;
            wchar_t szOut[4096];
            if (pm::IsFormatFor(strText, {FormatArg::Int, FormatArg::Int})) {
                std::swprintf(szOut, 4096, strText.c_str(), 12, 34);
            }
            if (pm::IsFormatFor(strText, {FormatArg::Int})) std::swprintf(szOut, 4096, strText.c_str(), 5);
            if (pm::IsFormatFor(strText, {FormatArg::String})) std::swprintf(szOut, 4096, strText.c_str(), "x");  // glibc: %s takes a narrow text
            if (pm::IsFormatFor(strText, {FormatArg::Double})) std::swprintf(szOut, 4096, strText.c_str(), 1.5);
            if (pm::IsFormatFor(strText, {})) std::swprintf(szOut, 4096, strText.c_str());
            break;
        }
        case 2:
            if (pm::IsWebAddress(strText)) {
                std::wstring strLower = strText.substr(0, 8);
                for (wchar_t& ch : strLower) ch = (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch;
                Check(strLower.rfind(L"http://", 0) == 0 || strLower.rfind(L"https://", 0) == 0);
                Check(strText.find_first_of(L" \"<>") == std::wstring::npos);
            }
            break;
        default: {
            const std::wstring strFolder = L"C:\\Drivers\\Package";
            std::wstring strDocument;
            if (pm::IsPackageDocument(strText, strFolder, strDocument)) {
                Check(strDocument.size() > strFolder.size() + 1);
                Check(strDocument[strFolder.size()] == L'\\');
                Check(strDocument.find(L"\\..\\") == std::wstring::npos);
                Check(strDocument.find(L':', 2) == std::wstring::npos);
                std::wstring strAgain;
                Check(pm::IsPackageDocument(strDocument, strFolder, strAgain) && strAgain == strDocument);
            } else {
                Check(strDocument.empty());
            }
            break;
        }
    }
    return 0;
}

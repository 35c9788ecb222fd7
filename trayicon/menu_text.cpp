#include "trayicon/menu_text.h"

#include <climits>

namespace pm {
namespace {

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

}  // namespace

std::vector<int> ParseSeparatorPositions(std::wstring_view strValue) {
    std::vector<int> vecPositions;
    size_t nStart = 0;
    while (nStart <= strValue.size() && vecPositions.size() < kMaxSeparators) {
        size_t nComma = strValue.find(L',', nStart);
        if (nComma == std::wstring_view::npos) nComma = strValue.size();
        const std::wstring strPart = TrimBlanks(strValue.substr(nStart, nComma - nStart));
        // A decimal number with an optional sign; anything else, or one that overflows, is skipped.
        size_t i = 0;
        bool bNegative = false;
        if (i < strPart.size() && (strPart[i] == L'+' || strPart[i] == L'-')) bNegative = strPart[i++] == L'-';
        long long nValue = 0;
        bool bDigits = false, bOverflow = false;
        for (; i < strPart.size() && strPart[i] >= L'0' && strPart[i] <= L'9'; ++i) {
            bDigits = true;
            nValue = nValue * 10 + (strPart[i] - L'0');
            if (nValue > INT_MAX) bOverflow = true;
            if (nValue > static_cast<long long>(INT_MAX) * 10) nValue = static_cast<long long>(INT_MAX) + 1;
        }
        if (bDigits && !bOverflow) vecPositions.push_back(static_cast<int>(bNegative ? -nValue : nValue));
        nStart = nComma + 1;
    }
    return vecPositions;
}

std::wstring TrimBlanks(std::wstring_view strText) {
    size_t nBegin = 0, nEnd = strText.size();
    while (nBegin < nEnd && IsBlank(strText[nBegin])) ++nBegin;
    while (nEnd > nBegin && IsBlank(strText[nEnd - 1])) --nEnd;
    return std::wstring(strText.substr(nBegin, nEnd - nBegin));
}

ProgramAndParameters SplitShellItem(std::wstring_view strText) {
    ProgramAndParameters result;
    const size_t nBar = strText.find(L'|');
    if (nBar != std::wstring_view::npos) {
        result.strProgram = TrimBlanks(strText.substr(0, nBar));
        result.strParameters = TrimBlanks(strText.substr(nBar + 1));
        return result;
    }
    const size_t nSlash = strText.find(L'/');
    if (nSlash != std::wstring_view::npos) {
        result.strProgram = TrimBlanks(strText.substr(0, nSlash));
        result.strParameters = TrimBlanks(strText.substr(nSlash));
        return result;
    }
    result.strProgram = TrimBlanks(strText);
    return result;
}

ProgramAndParameters SplitDriverUpdateItem(std::wstring_view strText, std::wstring_view strFolder) {
    std::wstring strFilled;
    for (size_t i = 0; i < strText.size(); ++i) {
        if (strText[i] == L'%' && i + 1 < strText.size() && strText[i + 1] == L's') {
            strFilled += strFolder;
            ++i;
        } else {
            strFilled += strText[i];
        }
    }
    ProgramAndParameters result;
    const size_t nSlash = strFilled.find(L'/');
    std::wstring strProgram = strFilled.substr(0, nSlash);
    while (!strProgram.empty() && IsBlank(strProgram.back())) strProgram.pop_back();
    result.strProgram = std::move(strProgram);
    if (nSlash != std::wstring::npos) result.strParameters = strFilled.substr(nSlash);
    return result;
}

ProgramAndArguments SplitAtFirstBlank(std::wstring_view strText) {
    ProgramAndArguments result;
    const size_t nBlank = strText.find(L' ');
    if (nBlank == std::wstring_view::npos) {
        result.strProgram.assign(strText);
        return result;
    }
    result.bHasBlank = true;
    result.strProgram.assign(strText.substr(0, nBlank));
    result.strArguments.assign(strText.substr(nBlank + 1));
    return result;
}

bool ParseUtilityCommand(std::wstring_view strText, std::wstring& strLibrary, int& nFunction) {
    strLibrary.clear();
    nFunction = 0;
    const size_t nPos = strText.find(L" /U");
    if (nPos == std::wstring_view::npos) return false;
    strLibrary.assign(strText.substr(0, nPos));
    long long nValue = 0;
    for (size_t i = nPos + 3; i < strText.size() && strText[i] >= L'0' && strText[i] <= L'9'; ++i) {
        nValue = nValue * 10 + (strText[i] - L'0');
        if (nValue > INT_MAX) {
            nValue = 0;  // no function has such a number
            break;
        }
    }
    nFunction = static_cast<int>(nValue);
    return true;
}

std::wstring FileNameOf(std::wstring_view strPath) {
    const size_t nSlash = strPath.find_last_of(L'\\');
    return std::wstring(nSlash == std::wstring_view::npos ? strPath : strPath.substr(nSlash + 1));
}

std::wstring FolderPartOf(std::wstring_view strPath) {
    const size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring_view::npos ? std::wstring() : std::wstring(strPath.substr(0, nSlash + 1));
}

std::wstring UpperAscii(std::wstring_view strText) {
    std::wstring strOut(strText);
    for (wchar_t& ch : strOut) {
        if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
    }
    return strOut;
}

}  // namespace pm

/*
 * Parses and checks short texts with plain character scans, using neither the locale nor the file
 * system. The number parsers answer 0 for malformed input, so a caller cannot tell a rejected
 * number from a real 0. IsPackageDocument works in stages: ResolvePath brings the file and the
 * folder to the same form, and only then are prefix and extension compared. Letter case is folded
 * for ASCII alone, so other letters must match exactly.
 */
#include "window/view_text.h"

#include <climits>
#include <vector>

namespace pm {

namespace {

int HexDigit(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    return -1;
}

wchar_t LowerAscii(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch - L'A' + L'a') : ch; }

bool StartsWithNoCase(const std::wstring& strText, const wchar_t* pszPrefix) {
    size_t i = 0;
    for (; pszPrefix[i] != 0; ++i) {
        if (i >= strText.size() || LowerAscii(strText[i]) != LowerAscii(pszPrefix[i])) return false;
    }
    return true;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// An absolute path resolved: '/' as '\', no empty, "." or ".." steps. False for relative,
// device or stream paths and for steps that Windows would trim (ending in '.' or ' ').
bool ResolvePath(const std::wstring& strPath, std::wstring& strOut) {
    // strOut is cleared before strPath is copied, so the two must be different strings.
    strOut.clear();
    std::wstring strText = strPath;
    for (wchar_t& ch : strText) {
        if (ch == L'/') ch = L'\\';
        // A null inside the text is caught here too; a C-string function would otherwise see a
        // shorter path than the one checked.
        if (ch < 0x20) return false;
    }
    std::wstring strRoot;
    size_t nRest = 0;
    if (strText.size() >= 3 && ((strText[0] >= L'A' && strText[0] <= L'Z') || (strText[0] >= L'a' && strText[0] <= L'z')) &&
        strText[1] == L':' && strText[2] == L'\\') {
        // The root is kept without its backslash because each step adds its own:
        // "C:/Docs/./a/../b.txt" becomes "C:" plus "\Docs" plus "\b.txt".
        strRoot = strText.substr(0, 2);
        nRest = 3;
    } else if (strText.size() > 2 && strText[0] == L'\\' && strText[1] == L'\\') {
        if (strText[2] == L'?' || strText[2] == L'.') return false;  // device and raw paths
        const size_t nServerEnd = strText.find(L'\\', 2);
        if (nServerEnd == std::wstring::npos || nServerEnd == 2) return false;
        const size_t nShareEnd = strText.find(L'\\', nServerEnd + 1);
        // For "\\srv\share\x" nServerEnd is 5 and nShareEnd is 11, so nShareLen is 5 and the root
        // is the first 11 characters, "\\srv\share". nRest then points at the backslash, which
        // yields an empty step that the loop skips.
        const size_t nShareLen = (nShareEnd == std::wstring::npos ? strText.size() : nShareEnd) - nServerEnd - 1;
        if (nShareLen == 0) return false;
        strRoot = strText.substr(0, nServerEnd + 1 + nShareLen);
        nRest = strRoot.size();
    } else {
        return false;
    }
    std::vector<std::wstring> vecSteps;
    size_t nPos = nRest;
    while (nPos <= strText.size()) {
        size_t nEnd = strText.find(L'\\', nPos);
        if (nEnd == std::wstring::npos) nEnd = strText.size();
        std::wstring strStep = strText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (strStep.empty() || strStep == L".") continue;
        if (strStep == L"..") {
            // Climbing above the drive or share is refused rather than ignored.
            if (vecSteps.empty()) return false;
            vecSteps.pop_back();
            continue;
        }
        if (strStep.find(L':') != std::wstring::npos) return false;  // alternate data streams
        if (strStep.back() == L'.' || strStep.back() == L' ') return false;
        vecSteps.push_back(strStep);
    }
    strOut = strRoot;
    for (const std::wstring& strStep : vecSteps) strOut += L"\\" + strStep;
    return true;
}

}  // namespace

int ParseHelpContext(const std::wstring& strText) {
    if (strText.size() >= 2 && strText[0] == L'0' && (strText[1] == L'x' || strText[1] == L'X')) {
        // Ten characters are the prefix and eight digits, so the shifts below cannot push a digit
        // out of the 32 bits. "0xFFFFFFFF" fits and comes out as -1.
        if (strText.size() == 2 || strText.size() > 10) return 0;
        uint32_t dwValue = 0;
        for (size_t i = 2; i < strText.size(); ++i) {
            const int nDigit = HexDigit(strText[i]);
            if (nDigit < 0) return 0;
            dwValue = (dwValue << 4) | static_cast<uint32_t>(nDigit);
        }
        return static_cast<int>(static_cast<int32_t>(dwValue));
    }
    size_t i = 0;
    const bool bNegative = !strText.empty() && strText[0] == L'-';
    if (bNegative) ++i;
    if (i >= strText.size()) return 0;
    long long llValue = 0;
    for (; i < strText.size(); ++i) {
        if (strText[i] < L'0' || strText[i] > L'9') return 0;
        llValue = llValue * 10 + (strText[i] - L'0');
        // Checked at each digit so that long input cannot overflow llValue. One above INT_MAX must
        // pass, since "-2147483648" reaches 2147483648 before the sign is applied; without the
        // sign, the range test after the loop turns it down.
        if (llValue > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    if (bNegative) llValue = -llValue;
    if (llValue > INT_MAX || llValue < INT_MIN) return 0;
    return static_cast<int>(llValue);
}

int ParseDecimalCount(const std::wstring& strText) {
    // Leading zeros count towards the four: "0012" gives 12, "00012" gives 0.
    if (strText.empty() || strText.size() > 4) return 0;
    int nValue = 0;
    for (wchar_t ch : strText) {
        if (ch < L'0' || ch > L'9') return 0;
        nValue = nValue * 10 + (ch - L'0');
    }
    return nValue;
}

// Walks the format once, with itArg standing at the next expected argument. For "%-5d of %s" with
// Int and String, the scan skips '-' and '5', matches 'd' to Int, then 's' to String, and ends
// with no argument left over.
bool IsFormatFor(const std::wstring& strFormat, std::initializer_list<FormatArg> args) {
    auto itArg = args.begin();
    for (size_t i = 0; i < strFormat.size(); ++i) {
        if (strFormat[i] != L'%') continue;
        ++i;
        if (i >= strFormat.size()) return false;
        if (strFormat[i] == L'%') continue;
        while (i < strFormat.size() && (strFormat[i] == L'-' || strFormat[i] == L'+' || strFormat[i] == L' ' ||
                                        strFormat[i] == L'#' || strFormat[i] == L'0')) {
            ++i;
        }
        while (i < strFormat.size() && strFormat[i] >= L'0' && strFormat[i] <= L'9') ++i;
        if (i < strFormat.size() && strFormat[i] == L'.') {
            ++i;
            while (i < strFormat.size() && strFormat[i] >= L'0' && strFormat[i] <= L'9') ++i;
        }
        if (i >= strFormat.size()) return false;
        FormatArg kind;
        switch (strFormat[i]) {
            case L'd': case L'i': case L'u': case L'x': case L'X': case L'o': case L'c':
                kind = FormatArg::Int;
                break;
            case L'f': case L'F': case L'e': case L'E': case L'g': case L'G':
                kind = FormatArg::Double;
                break;
            case L's':
                kind = FormatArg::String;
                break;
            default:
                return false;  // '*', length modifiers, %n, %p and the unknown
        }
        // A conversion without a matching argument would make printf read a value of the wrong
        // type or one never passed.
        if (itArg == args.end() || *itArg != kind) return false;
        ++itArg;
    }
    return itArg == args.end();
}

bool IsWebAddress(const std::wstring& strText) {
    size_t nHost = 0;
    if (StartsWithNoCase(strText, L"https://")) {
        nHost = 8;
    } else if (StartsWithNoCase(strText, L"http://")) {
        nHost = 7;
    } else {
        return false;
    }
    if (strText.size() <= nHost || strText.size() > 2048) return false;
    if (strText[nHost] == L'/' || strText[nHost] == L'\\' || strText[nHost] == L'@') return false;
    for (wchar_t ch : strText) {
        if (ch <= 0x20 || ch == 0x7F || ch == L'"' || ch == L'<' || ch == L'>' || ch == L'\\' || ch == L'`') {
            return false;
        }
    }
    return true;
}

bool IsPackageDocument(const std::wstring& strPath, const std::wstring& strFolder, std::wstring& strNormalised) {
    strNormalised.clear();
    std::wstring strFile, strBase;
    if (!ResolvePath(strPath, strFile) || !ResolvePath(strFolder, strBase)) return false;
    // The backslash test keeps sibling folders out: for the folder "C:\Pkg", "C:\Pkg2\a.txt" has
    // '2' at index 6. The size test demands at least one character after that backslash, so the
    // folder itself fails.
    if (strFile.size() <= strBase.size() + 1 || strFile[strBase.size()] != L'\\' ||
        !EqualNoCase(strFile.substr(0, strBase.size()), strBase)) {
        return false;
    }
    const size_t nName = strFile.rfind(L'\\') + 1;
    const size_t nDot = strFile.rfind(L'.');
    // A dot in a folder name is no extension: in "C:\Pkg.1\readme" the last dot is at 6, before
    // the name at 9.
    if (nDot == std::wstring::npos || nDot < nName) return false;
    const std::wstring strExtension = strFile.substr(nDot);
    bool bDocument = false;
    for (const wchar_t* pszAllowed : {L".htm", L".html", L".chm", L".pdf", L".txt", L".rtf"}) {
        if (EqualNoCase(strExtension, pszAllowed)) bDocument = true;
    }
    if (!bDocument) return false;
    strNormalised = strFile;
    return true;
}

}  // namespace pm

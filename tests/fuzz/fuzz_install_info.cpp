// Fuzz target of the install-information parser. The input is the file; it is parsed for a few
// platforms, one of them without a driver directory. Besides running Parse and the lookups
// under the sanitizers it checks:
//  - the result agrees with the lists, and a failed parse leaves both lists empty;
//  - every kept entry is well formed and no entry repeats the names of the one before it;
//  - parsing again, into a parser that holds other results, gives the same lists;
//  - lookups do not depend on the ASCII case of their arguments, and never answer both a
//    string and a number other than -1;
//  - a number field cut from the input reads as the C library's strtol reads it.
#include "shared/install_info_parser.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::wstring_view kDriverDir = L"C:\\Drivers\\3";
constexpr std::wstring_view kSystemDir = L"C:\\Windows\\system32";

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

std::wstring Widen(std::string_view strText)
{
    std::wstring strWide;
    for (char ch : strText)
        strWide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
    return strWide;
}

std::wstring ChangeAsciiCase(std::wstring_view strText, bool bUpper)
{
    std::wstring strOut(strText);
    for (wchar_t& ch : strOut) {
        if (bUpper && ch >= L'a' && ch <= L'z')
            ch = static_cast<wchar_t>(ch - L'a' + L'A');
        else if (!bUpper && ch >= L'A' && ch <= L'Z')
            ch = static_cast<wchar_t>(ch - L'A' + L'a');
    }
    return strOut;
}

bool SameLists(const pm::CInstallInfoParser& left, const pm::CInstallInfoParser& right)
{
    if (left.Paths().size() != right.Paths().size() || left.Values().size() != right.Values().size())
        return false;
    for (size_t nIndex = 0; nIndex < left.Paths().size(); ++nIndex) {
        const pm::InstallInfoPath& a = left.Paths()[nIndex];
        const pm::InstallInfoPath& b = right.Paths()[nIndex];
        if (a.strPathName != b.strPathName || a.strKeyPath != b.strKeyPath)
            return false;
    }
    for (size_t nIndex = 0; nIndex < left.Values().size(); ++nIndex) {
        const pm::InstallInfoValue& a = left.Values()[nIndex];
        const pm::InstallInfoValue& b = right.Values()[nIndex];
        if (a.strPathName != b.strPathName || a.strValueName != b.strValueName || a.nType != b.nType ||
            a.strValue != b.strValue || a.nValue != b.nValue)
            return false;
    }
    return true;
}

void CheckLookup(const pm::CInstallInfoParser& parser, std::wstring_view strKeyPath, std::wstring_view strValueName)
{
    const std::wstring strText = parser.FindString(strKeyPath, strValueName);
    const int32_t nNumber = parser.FindNumber(strKeyPath, strValueName);
    Check(strText.empty() || nNumber == -1);
    if (strKeyPath.empty() || strValueName.empty())
        Check(strText.empty() && nNumber == -1);
    for (bool bUpper : {true, false}) {
        const std::wstring strKey = ChangeAsciiCase(strKeyPath, bUpper);
        const std::wstring strName = ChangeAsciiCase(strValueName, bUpper);
        Check(parser.FindString(strKey, strName) == strText);
        Check(parser.FindNumber(strKey, strName) == nNumber);
    }
}

void CheckWellFormed(const pm::CInstallInfoParser& parser, bool bParsed)
{
    Check(bParsed == (!parser.Paths().empty() && !parser.Values().empty()));
    if (!bParsed)
        Check(parser.Paths().empty() && parser.Values().empty());
    for (const pm::InstallInfoPath& path : parser.Paths())
        Check(!path.strPathName.empty() && !path.strKeyPath.empty());
    for (size_t nIndex = 0; nIndex < parser.Values().size(); ++nIndex) {
        const pm::InstallInfoValue& value = parser.Values()[nIndex];
        Check(!value.strPathName.empty() && !value.strValueName.empty());
        Check((value.nType == 1 && !value.strValue.empty() && value.nValue == 0) ||
              (value.nType == 4 && value.strValue.empty()));
        if (nIndex > 0) {
            const pm::InstallInfoValue& previous = parser.Values()[nIndex - 1];
            Check(previous.strPathName != value.strPathName || previous.strValueName != value.strValueName);
        }
    }
}

bool IsCSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Cuts a number field from the input (up to the first byte that would end or change the
// field), puts it into a one-entry file and compares the result with strtol.
void CheckNumberAgainstStrtol(std::string_view strInput)
{
    std::string strField;
    for (char ch : strInput) {
        if (ch == '\n' || ch == ';' || ch == ',' || ch == '"' || ch == '\0' || strField.size() >= 40)
            break;
        strField.push_back(ch);
    }
    size_t nBegin = 0;
    size_t nEnd = strField.size();
    while (nBegin < nEnd && IsCSpace(strField[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsCSpace(strField[nEnd - 1]))
        --nEnd;
    const std::string strTrimmed = strField.substr(nBegin, nEnd - nBegin);
    if (strTrimmed.empty())
        return;
    const std::string strUpper = [&] {
        std::string strOut = strTrimmed;
        for (char& ch : strOut)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 'a' + 'A');
        return strOut;
    }();
    if (strUpper.find("DRIVERDIR") != std::string::npos || strUpper.find("SYSTEMDIR") != std::string::npos)
        return;

    const bool bHex = strTrimmed.size() >= 2 && strTrimmed[0] == '0' && (strTrimmed[1] == 'x' || strTrimmed[1] == 'X');
    const long nLong = std::strtol(strTrimmed.c_str() + (bHex ? 2 : 0), nullptr, bHex ? 16 : 10);
    const int32_t nExpected = nLong > INT32_MAX ? INT32_MAX : nLong < INT32_MIN ? INT32_MIN : static_cast<int32_t>(nLong);

    const std::string strFile = "[Install]\nREGPATH=P,\"HKEY_LOCAL_MACHINE\\K\"\nREGENTER=P,\"V\"," + strField + "\n";
    pm::CInstallInfoParser parser;
    Check(parser.Parse(strFile, kDriverDir, kSystemDir, pm::InstallInfoPlatform()));
    Check(parser.FindNumber(L"K", L"V") == nExpected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The content is copied so that reading past its end is caught.
    const std::string strContent(reinterpret_cast<const char*>(pData), nSize);

    struct SRun {
        bool bWin9x;
        unsigned nMajor;
        unsigned nMinor;
        bool bBuild64;
        bool bDriverDir;
    };
    static constexpr SRun kRuns[] = {
        {false, 10, 0, false, true}, {false, 5, 1, true, true}, {false, 5, 0, false, true},
        {false, 4, 0, false, true},  {true, 4, 10, false, true}, {false, 10, 0, false, false},
    };
    for (const SRun& run : kRuns) {
        pm::InstallInfoPlatform platform;
        platform.bWin9x = run.bWin9x;
        platform.bNT = !run.bWin9x;
        platform.nMajor = run.nMajor;
        platform.nMinor = run.nMinor;
        platform.bBuild64 = run.bBuild64;
        const std::wstring_view strDriverDir = run.bDriverDir ? kDriverDir : std::wstring_view();

        pm::CInstallInfoParser parser;
        const bool bParsed = parser.Parse(strContent, strDriverDir, kSystemDir, platform);
        CheckWellFormed(parser, bParsed);
        if (!run.bDriverDir)
            Check(!bParsed);

        // A parser that holds other results must come to the same lists.
        pm::CInstallInfoParser reused;
        Check(reused.Parse("[Install]\nREGPATH=X,\"HKEY_LOCAL_MACHINE\\X\"\nREGENTER=X,\"X\",1\n", kDriverDir,
                           kSystemDir, platform));
        Check(reused.Parse(strContent, strDriverDir, kSystemDir, platform) == bParsed);
        Check(SameLists(parser, reused));

        // Lookups with the names the file itself holds, and with names cut from the input.
        for (const pm::InstallInfoPath& path : parser.Paths()) {
            for (const pm::InstallInfoValue& value : parser.Values())
                CheckLookup(parser, path.strKeyPath, value.strValueName);
            CheckLookup(parser, path.strKeyPath, L"");
        }
        if (bParsed) {
            std::vector<std::wstring> vecWords;
            size_t nStart = 0;
            for (size_t nPos = 0; nPos <= strContent.size() && vecWords.size() < 64; ++nPos) {
                if (nPos == strContent.size() || strContent[nPos] == '\n' || strContent[nPos] == '"' ||
                    strContent[nPos] == ',') {
                    vecWords.push_back(Widen(std::string_view(strContent).substr(nStart, nPos - nStart)));
                    nStart = nPos + 1;
                }
            }
            for (size_t nIndex = 0; nIndex + 1 < vecWords.size(); ++nIndex)
                CheckLookup(parser, vecWords[nIndex], vecWords[nIndex + 1]);
        }
    }

    CheckNumberAgainstStrtol(strContent);
    return 0;
}

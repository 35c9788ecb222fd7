// Install-information file parser. Works on the raw bytes with string_views and never reads
// outside the given content; the only allocations are the field copies and the result lists.
#include "shared/install_info_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pm {
namespace {

constexpr std::string_view kInstallHeader = "[Install]";
constexpr std::string_view kRegPathKey = "REGPATH";
constexpr std::string_view kRegEnterKey = "REGENTER";
constexpr std::string_view kLocalMachineRoot = "HKEY_LOCAL_MACHINE\\";
constexpr std::string_view kDriverDir = "DRIVERDIR";
constexpr std::string_view kSystemDir = "SYSTEMDIR";

constexpr int kTypeString = 1;
constexpr int kTypeNumber = 4;

// One key = value line of the [Install] section, both sides trimmed and non-empty.
struct SEntryLine {
    std::string_view strKey;
    std::string_view strValue;
};

// White space as the C locale's isspace sees it; bytes above 127 are never white space.
bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

std::string_view Trim(std::string_view strText)
{
    size_t nBegin = 0;
    size_t nEnd = strText.size();
    while (nBegin < nEnd && IsSpace(strText[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsSpace(strText[nEnd - 1]))
        --nEnd;
    return strText.substr(nBegin, nEnd - nBegin);
}

// Upper-cases ASCII letters only; every other character stays as it is.
template <class TChar>
TChar FoldAscii(TChar ch)
{
    return (ch >= TChar('a') && ch <= TChar('z')) ? TChar(ch - TChar('a') + TChar('A')) : ch;
}

template <class TChar>
bool EqualNoCase(std::basic_string_view<TChar> strLeft, std::basic_string_view<TChar> strRight)
{
    if (strLeft.size() != strRight.size())
        return false;
    for (size_t nIndex = 0; nIndex < strLeft.size(); ++nIndex) {
        if (FoldAscii(strLeft[nIndex]) != FoldAscii(strRight[nIndex]))
            return false;
    }
    return true;
}

// True when strText holds strWord (given in upper case) anywhere, letters compared without case.
bool ContainsNoCase(std::string_view strText, std::string_view strWord)
{
    if (strWord.size() > strText.size())
        return false;
    for (size_t nPos = 0; nPos + strWord.size() <= strText.size(); ++nPos) {
        if (EqualNoCase(strText.substr(nPos, strWord.size()), strWord))
            return true;
    }
    return false;
}

// Each byte becomes the character of the same value (0-255), without code page conversion.
std::wstring Widen(std::string_view strText)
{
    std::wstring strWide;
    strWide.reserve(strText.size());
    for (char ch : strText)
        strWide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
    return strWide;
}

// The text between the first and last character when both are double quotes; else empty.
std::string_view Unquote(std::string_view strField)
{
    if (strField.size() >= 2 && strField.front() == '"' && strField.back() == '"')
        return strField.substr(1, strField.size() - 2);
    return {};
}

bool IsQuoted(std::string_view strField)
{
    return !strField.empty() && strField.front() == '"' && strField.back() == '"';
}

// Two consecutive double quotes stand for one.
std::string CollapseQuotes(std::string_view strField)
{
    std::string strOut;
    strOut.reserve(strField.size());
    for (size_t nIndex = 0; nIndex < strField.size(); ++nIndex) {
        strOut.push_back(strField[nIndex]);
        if (strField[nIndex] == '"' && nIndex + 1 < strField.size() && strField[nIndex + 1] == '"')
            ++nIndex;
    }
    return strOut;
}

// Splits a value at commas. A field whose first non-blank character is a double quote runs to
// the first comma after the next double quote (to the end when there is none). Fields come
// back trimmed, with doubled quotes collapsed; a trailing comma gives a last empty field.
std::vector<std::string> SplitFields(std::string_view strValue)
{
    std::vector<std::string> vecFields;
    size_t nStart = 0;
    for (;;) {
        size_t nFirst = nStart;
        while (nFirst < strValue.size() && IsSpace(strValue[nFirst]))
            ++nFirst;
        size_t nEnd = std::string_view::npos;
        if (nFirst < strValue.size() && strValue[nFirst] == '"') {
            const size_t nClose = strValue.find('"', nFirst + 1);
            if (nClose != std::string_view::npos)
                nEnd = strValue.find(',', nClose + 1);
        } else {
            nEnd = strValue.find(',', nStart);
        }
        if (nEnd == std::string_view::npos)
            nEnd = strValue.size();
        vecFields.push_back(CollapseQuotes(Trim(strValue.substr(nStart, nEnd - nStart))));
        if (nEnd >= strValue.size())
            break;
        nStart = nEnd + 1;
    }
    return vecFields;
}

// Digit value in bases up to 16, or -1.
int DigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// strtol for a 32-bit long over a bounded text: leading white space, an optional sign, in base 16
// an optional "0x"/"0X"; stops at the first character that is no digit of the base; no digits
// give 0; out of range saturates to INT32_MIN / INT32_MAX.
int32_t ReadLong32(std::string_view strText, int nBase)
{
    size_t nPos = 0;
    while (nPos < strText.size() && IsSpace(strText[nPos]))
        ++nPos;
    bool bNegative = false;
    if (nPos < strText.size() && (strText[nPos] == '+' || strText[nPos] == '-')) {
        bNegative = strText[nPos] == '-';
        ++nPos;
    }
    if (nBase == 16 && nPos + 2 < strText.size() && strText[nPos] == '0' &&
        (strText[nPos + 1] == 'x' || strText[nPos + 1] == 'X') && DigitValue(strText[nPos + 2]) >= 0)
        nPos += 2;

    constexpr uint64_t nLimit = uint64_t{1} << 31;  // magnitude of INT32_MIN
    uint64_t nMagnitude = 0;
    for (; nPos < strText.size(); ++nPos) {
        const int nDigit = DigitValue(strText[nPos]);
        if (nDigit < 0 || nDigit >= nBase)
            break;
        if (nMagnitude <= nLimit)  // stays far below overflow of 64 bits; beyond the limit only saturation matters
            nMagnitude = nMagnitude * static_cast<uint64_t>(nBase) + static_cast<uint64_t>(nDigit);
    }
    if (bNegative)
        return nMagnitude >= nLimit ? INT32_MIN : -static_cast<int32_t>(nMagnitude);
    return nMagnitude >= nLimit ? INT32_MAX : static_cast<int32_t>(nMagnitude);
}

// A number field: base 16 after a leading "0x"/"0X", else base 10.
int32_t ReadNumberField(std::string_view strField)
{
    if (strField.size() >= 2 && strField[0] == '0' && (strField[1] == 'x' || strField[1] == 'X'))
        return ReadLong32(strField.substr(2), 16);
    return ReadLong32(strField, 10);
}

// The entry lines of the first [Install] section: from its header to the next section header
// or the end of the content. Comments are cut, lines trimmed, lines without a usable
// key = value pair left out.
std::vector<SEntryLine> ReadInstallSection(std::string_view content)
{
    std::vector<SEntryLine> vecLines;
    bool bInSection = false;
    size_t nLineStart = 0;
    while (nLineStart < content.size()) {
        size_t nLineEnd = content.find('\n', nLineStart);
        if (nLineEnd == std::string_view::npos)
            nLineEnd = content.size();
        std::string_view strLine = content.substr(nLineStart, nLineEnd - nLineStart);
        nLineStart = nLineEnd + 1;

        const size_t nComment = strLine.find(';');
        if (nComment != std::string_view::npos)
            strLine = strLine.substr(0, nComment);
        strLine = Trim(strLine);
        if (strLine.empty())
            continue;

        if (!bInSection) {
            bInSection = EqualNoCase(strLine, kInstallHeader);
            continue;
        }
        if (strLine.front() == '[' && strLine.back() == ']')
            break;

        const size_t nEqual = strLine.find('=');
        if (nEqual == std::string_view::npos)
            continue;
        const std::string_view strKey = Trim(strLine.substr(0, nEqual));
        const std::string_view strValue = Trim(strLine.substr(nEqual + 1));
        if (!strKey.empty() && !strValue.empty())
            vecLines.push_back({strKey, strValue});
    }
    return vecLines;
}

// A REGPATH value: the path name, then the quoted key under HKEY_LOCAL_MACHINE. False when
// the entry breaks a rule (other roots included).
bool ReadPathEntry(std::string_view strValue, InstallInfoPath& path)
{
    const std::vector<std::string> vecFields = SplitFields(strValue);
    if (vecFields.size() < 2 || vecFields[0].empty())
        return false;
    const std::string_view strKey = Unquote(vecFields[1]);
    const size_t nRoot = strKey.find(kLocalMachineRoot);
    if (nRoot == std::string_view::npos)
        return false;
    const std::string_view strKeyPath = strKey.substr(nRoot + kLocalMachineRoot.size());
    if (strKeyPath.empty())
        return false;
    path.strPathName = Widen(vecFields[0]);
    path.strKeyPath = Widen(strKeyPath);
    return true;
}

bool ConditionHolds(std::string_view strCondition, const InstallInfoPlatform& platform)
{
    if (EqualNoCase(strCondition, std::string_view("ALL")))
        return true;
    if (EqualNoCase(strCondition, std::string_view("WIN9X")))
        return platform.bWin9x;
    if (EqualNoCase(strCondition, std::string_view("WINNT")))
        return platform.bNT;
    if (EqualNoCase(strCondition, std::string_view("WINNT40")))
        return platform.bNT && platform.nMajor == 4;
    if (EqualNoCase(strCondition, std::string_view("WIN2000")))
        return platform.bNT && platform.nMajor >= 5;
    if (EqualNoCase(strCondition, std::string_view("WIN2KLATER")))
        return platform.bNT && (platform.nMajor > 5 || (platform.nMajor == 5 && platform.nMinor >= 1));
    if (EqualNoCase(strCondition, std::string_view("BUILD64")))
        return platform.bBuild64;
    if (EqualNoCase(strCondition, std::string_view("BUILD32")))
        return !platform.bBuild64;
    return false;
}

// Conditions are the fields from index 3 up to the first empty one; none means the entry holds.
bool ConditionsHold(const std::vector<std::string>& vecFields, const InstallInfoPlatform& platform)
{
    bool bAnyCondition = false;
    for (size_t nIndex = 3; nIndex < vecFields.size() && !vecFields[nIndex].empty(); ++nIndex) {
        if (ConditionHolds(vecFields[nIndex], platform))
            return true;
        bAnyCondition = true;
    }
    return !bAnyCondition;
}

// The string a string-typed value field stands for; empty when the field breaks a rule.
std::wstring ReadStringField(std::string_view strField, std::wstring_view strDriverDir,
                             std::wstring_view strSystemDir)
{
    if (EqualNoCase(strField, kDriverDir))
        return std::wstring(strDriverDir);
    if (EqualNoCase(strField, kSystemDir))
        return std::wstring(strSystemDir);

    size_t nWord = strField.find(kDriverDir);
    std::wstring_view strDir = strDriverDir;
    if (nWord == std::string_view::npos) {
        nWord = strField.find(kSystemDir);
        strDir = strSystemDir;
    }
    if (nWord == std::string_view::npos)
        return Widen(Unquote(strField));

    // Both words are nine characters long.
    const std::string_view strRest = strField.substr(nWord + kDriverDir.size());
    if (strRest.empty() || strRest.front() != '+')
        return {};
    std::wstring strResult(strDir);
    strResult += Widen(Trim(Unquote(Trim(strRest.substr(1)))));
    return strResult;
}

// A REGENTER value. False when the entry is dropped: a rule broken, an empty string, or no
// condition holding on this platform.
bool ReadValueEntry(std::string_view strValue, std::wstring_view strDriverDir, std::wstring_view strSystemDir,
                    const InstallInfoPlatform& platform, InstallInfoValue& value)
{
    const std::vector<std::string> vecFields = SplitFields(strValue);
    if (vecFields.size() < 3 || vecFields[0].empty() || vecFields[2].empty())
        return false;
    const std::string_view strValueName = Unquote(vecFields[1]);
    if (strValueName.empty())
        return false;

    const std::string_view strField = vecFields[2];
    value.strPathName = Widen(vecFields[0]);
    value.strValueName = Widen(strValueName);
    if (ContainsNoCase(strField, kDriverDir) || ContainsNoCase(strField, kSystemDir) || IsQuoted(strField)) {
        value.nType = kTypeString;
        value.strValue = ReadStringField(strField, strDriverDir, strSystemDir);
        value.nValue = 0;
        if (value.strValue.empty())
            return false;
    } else {
        value.nType = kTypeNumber;
        value.strValue.clear();
        value.nValue = ReadNumberField(strField);
    }
    return ConditionsHold(vecFields, platform);
}

// First value entry under the first path whose key path matches; null when there is none.
const InstallInfoValue* FindEntry(const std::vector<InstallInfoPath>& vecPaths,
                                  const std::vector<InstallInfoValue>& vecValues, std::wstring_view strKeyPath,
                                  std::wstring_view strValueName)
{
    if (strKeyPath.empty() || strValueName.empty())
        return nullptr;
    const InstallInfoPath* pPath = nullptr;
    for (const InstallInfoPath& path : vecPaths) {
        if (EqualNoCase(std::wstring_view(path.strKeyPath), strKeyPath)) {
            pPath = &path;
            break;
        }
    }
    if (pPath == nullptr)
        return nullptr;
    for (const InstallInfoValue& value : vecValues) {
        if (EqualNoCase(std::wstring_view(value.strPathName), std::wstring_view(pPath->strPathName)) &&
            EqualNoCase(std::wstring_view(value.strValueName), strValueName))
            return &value;
    }
    return nullptr;
}

}  // namespace

bool CInstallInfoParser::Parse(std::string_view content, std::wstring_view strDriverDir,
                               std::wstring_view strSystemDir, const InstallInfoPlatform& platform)
{
    m_vecPaths.clear();
    m_vecValues.clear();

    const std::vector<SEntryLine> vecLines = ReadInstallSection(content);
    for (const SEntryLine& line : vecLines) {
        InstallInfoPath path;
        if (EqualNoCase(line.strKey, kRegPathKey) && ReadPathEntry(line.strValue, path))
            m_vecPaths.push_back(std::move(path));
    }

    if (!m_vecPaths.empty() && !strDriverDir.empty()) {
        for (const SEntryLine& line : vecLines) {
            InstallInfoValue value;
            if (!EqualNoCase(line.strKey, kRegEnterKey) ||
                !ReadValueEntry(line.strValue, strDriverDir, strSystemDir, platform, value))
                continue;
            // A repeat of the entry just added (same names, exact case) takes its place.
            if (!m_vecValues.empty() && m_vecValues.back().strPathName == value.strPathName &&
                m_vecValues.back().strValueName == value.strValueName)
                m_vecValues.pop_back();
            m_vecValues.push_back(std::move(value));
        }
    }

    if (m_vecPaths.empty() || m_vecValues.empty()) {
        m_vecPaths.clear();
        m_vecValues.clear();
        return false;
    }
    return true;
}

std::wstring CInstallInfoParser::FindString(std::wstring_view strKeyPath, std::wstring_view strValueName) const
{
    const InstallInfoValue* pValue = FindEntry(m_vecPaths, m_vecValues, strKeyPath, strValueName);
    if (pValue == nullptr || pValue->nType != kTypeString)
        return {};
    return pValue->strValue;
}

int32_t CInstallInfoParser::FindNumber(std::wstring_view strKeyPath, std::wstring_view strValueName) const
{
    const InstallInfoValue* pValue = FindEntry(m_vecPaths, m_vecValues, strKeyPath, strValueName);
    if (pValue == nullptr || pValue->nType != kTypeNumber)
        return -1;
    return pValue->nValue;
}

}  // namespace pm

// A reader of the fixed request formats of the driver's programs (the ink order request, the ink
// monitor's parameter text) for their stand-ins and the tests: one switch per line, as the
// formats put them — blanks, a slash, the name, blanks, and a value in double quotes that runs
// to the last quote of the line. Unlike the package's switch tokenizer (shared/command_line.h)
// it needs no length and no blank after the name (" /p"VK S700""). Pure text work.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

struct RequestLine {
    std::wstring strName;
    std::wstring strValue;
    bool bHasValue = false;
    bool operator==(const RequestLine& other) const {
        return strName == other.strName && strValue == other.strValue && bHasValue == other.bHasValue;
    }
};

// The switches of a request text, one per line; a line that does not start with a slash after
// its blanks comes back with an empty name and the whole line as its value.
inline std::vector<RequestLine> ParseRequestLines(std::wstring_view strText) {
    std::vector<RequestLine> vecLines;
    while (!strText.empty()) {
        const size_t nEnd = strText.find(L'\n');
        std::wstring_view strLine = strText.substr(0, nEnd);
        strText = nEnd == std::wstring_view::npos ? std::wstring_view() : strText.substr(nEnd + 1);
        RequestLine line;
        size_t nPos = strLine.find_first_not_of(L' ');
        if (nPos == std::wstring_view::npos || strLine[nPos] != L'/') {
            line.strValue = strLine;
            line.bHasValue = true;
            vecLines.push_back(line);
            continue;
        }
        const size_t nNameEnd = strLine.find_first_of(L" \"", nPos + 1);
        line.strName = strLine.substr(nPos + 1, nNameEnd - nPos - 1);
        if (nNameEnd != std::wstring_view::npos) {
            const size_t nOpen = strLine.find(L'"', nNameEnd);
            const size_t nClose = strLine.rfind(L'"');
            if (nOpen != std::wstring_view::npos && nClose > nOpen) {
                line.strValue = strLine.substr(nOpen + 1, nClose - nOpen - 1);
                line.bHasValue = true;
            }
        }
        vecLines.push_back(line);
    }
    return vecLines;
}

// The value of the first line with this name (compared exactly); empty when none.
inline std::wstring RequestValue(const std::vector<RequestLine>& vecLines, std::wstring_view strName) {
    for (const RequestLine& line : vecLines) {
        if (line.strName == strName) return line.strValue;
    }
    return {};
}

}  // namespace standin

#include "shared/web_address.h"

#include <algorithm>

namespace pm {

namespace {

wchar_t FoldAscii(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch - L'A' + L'a') : ch; }

bool StartsWithNoCase(std::wstring_view strText, std::wstring_view strPrefix) {
    if (strText.size() < strPrefix.size()) return false;
    for (size_t i = 0; i < strPrefix.size(); ++i) {
        if (FoldAscii(strText[i]) != strPrefix[i]) return false;
    }
    return true;
}

bool BreaksAddress(wchar_t ch) {
    return ch <= L' ' || ch == 0x7F || ch == L'"' || ch == L'<' || ch == L'>' || ch == 0x85 || ch == 0xA0 ||
           ch == 0x2028 || ch == 0x2029 || ch == 0x3000 || (ch >= 0x2000 && ch <= 0x200B);
}

}  // namespace

bool IsWebAddress(std::wstring_view strAddress) {
    size_t nHost = 0;
    if (StartsWithNoCase(strAddress, L"https://")) {
        nHost = 8;
    } else if (StartsWithNoCase(strAddress, L"http://")) {
        nHost = 7;
    } else {
        return false;
    }
    if (strAddress.size() <= nHost || strAddress[nHost] == L'/') return false;
    return std::none_of(strAddress.begin(), strAddress.end(), BreaksAddress);
}

}  // namespace pm

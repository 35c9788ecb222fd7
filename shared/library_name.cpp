#include "shared/library_name.h"

namespace pm {

namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

LibraryNameKind ClassifyLibraryName(std::wstring_view strName) {
    if (strName.empty()) return LibraryNameKind::Refused;
    if (strName.find_first_of(L"\\/:") == std::wstring_view::npos) return LibraryNameKind::Bare;
    if (strName.size() >= 3 && IsDriveLetter(strName[0]) && strName[1] == L':' && IsSlash(strName[2])) {
        return LibraryNameKind::Absolute;
    }
    if (strName.size() >= 3 && IsSlash(strName[0]) && IsSlash(strName[1]) && !IsSlash(strName[2])) {
        return LibraryNameKind::Absolute;
    }
    // "sub\x.dll", ".\x.dll", "\x.dll" (the current drive), "C:x.dll" (that drive's current folder).
    return LibraryNameKind::Refused;
}

}  // namespace pm

// What kind of name an outside library is given by, for the one loading rule of
// LoadOutsideLibrary (shared/outside_library.h). Text only.
#pragma once
#include <string_view>

namespace pm {

enum class LibraryNameKind {
    Bare,      // a file name without a folder: looked for in the program's and the system folder
    Absolute,  // "X:\..." or "X:/...", or a network or device path beginning with two slashes
    Refused,   // empty, or a path that depends on the current directory or drive
};

LibraryNameKind ClassifyLibraryName(std::wstring_view strName);

}  // namespace pm

// Text work of the tray menu's extended items, without windows.h: the separator positions, and
// how an item's command text (from the driver's "Menu" declarations) splits into the program
// to start and its parameters.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// The first and last command ids of the extended items.
constexpr int kFirstExMenuId = 920;
constexpr int kLastExMenuId = 998;
constexpr int kExMenuCount = kLastExMenuId - kFirstExMenuId + 1;  // 79
// Items from this id on are opened through the shell with their own parameters.
constexpr int kShellExMenuId = 950;
constexpr size_t kMaxSeparators = 79;

// "Separators": comma-separated decimal positions (counted over the items added, from 1) before
// which a separator goes. Parts that are not a number that fits an int are skipped; at most
// kMaxSeparators positions are kept.
std::vector<int> ParseSeparatorPositions(std::wstring_view strValue);

// Removes blanks (spaces and tabs) at both ends.
std::wstring TrimBlanks(std::wstring_view strText);

struct ProgramAndParameters {
    std::wstring strProgram;
    std::wstring strParameters;
};

// Items from id 950 on: program and parameters split at the first "|" (the bar itself dropped)
// or, when there is none, at the first "/" (the parameters start with it); otherwise the whole
// text is the program. Blanks around both are removed.
ProgramAndParameters SplitShellItem(std::wstring_view strText);

// The driver update item: "%s" replaced by the program's folder (every occurrence, as plain
// text), then split at the first "/": the program with its trailing blanks removed, the
// parameters from the "/" on.
ProgramAndParameters SplitDriverUpdateItem(std::wstring_view strText, std::wstring_view strFolder);

// Any other item: the program is the text before the first blank, the arguments the text after
// it. bHasBlank is false when the text has no blank (it is then started as a command line).
struct ProgramAndArguments {
    bool bHasBlank = false;
    std::wstring strProgram;
    std::wstring strArguments;
};
ProgramAndArguments SplitAtFirstBlank(std::wstring_view strText);

// A utility item's command text: the library path, " /U" and the function number. False when
// " /U" is absent. The number is read as decimal digits after "/U" (0 when there are none).
bool ParseUtilityCommand(std::wstring_view strText, std::wstring& strLibrary, int& nFunction);

// The file name part of a path: the text after its last backslash (the whole text when there
// is none).
std::wstring FileNameOf(std::wstring_view strPath);
// The drive and directory of a path, up to and including its last backslash or slash.
std::wstring FolderPartOf(std::wstring_view strPath);
// ASCII letters in upper case, the rest as it is.
std::wstring UpperAscii(std::wstring_view strText);

}  // namespace pm

// Text rules of the status window's panels that need no window: help context numbers of the
// tips, the checks that keep resource strings used as format strings within their arguments,
// and the checks a support target read from the registry must pass before the shell opens it.
// No platform headers: built natively too (unit tests, fuzzing).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace pm {

// A help string of the tips: decimal text (an optional leading '-'), or hexadecimal after a
// leading "0x" (digits 0-9, a-f, A-F, at most eight, taken as a 32-bit value). Any other
// character, an empty number or a decimal value outside int makes the result 0.
int ParseHelpContext(const std::wstring& strText);

// A count of the resource library: decimal digits only (0 to 9999); anything else gives 0.
int ParseDecimalCount(const std::wstring& strText);

// The kind of argument a format conversion takes.
enum class FormatArg : uint8_t {
    Int,     // d i u x X o c (an int)
    Double,  // f F e E g G
    String,  // s (a wide text)
};

// True when strFormat is a printf format whose conversions take exactly the arguments given,
// in order. "%%" is text. Flags, a width and a precision in digits are allowed; '*', length
// modifiers, "%n", an unknown conversion or a '%' at the end make the format unusable.
bool IsFormatFor(const std::wstring& strFormat, std::initializer_list<FormatArg> args);

// A support address: "http://" or "https://" (any case), a host, and no white space, control
// characters, quotes or angle brackets; at most 2048 characters.
bool IsWebAddress(const std::wstring& strText);

// A document of the driver package: strPath is an absolute path (drive letter or UNC) that,
// with '/' read as '\' and the "." and ".." steps resolved, lies inside strFolder (compared
// without regard to ASCII case); it names no alternate stream (no ':' after the drive) and its
// extension is one of a document's (.htm .html .chm .pdf .txt .rtf). strNormalised receives
// the resolved path. False (strNormalised empty) otherwise.
bool IsPackageDocument(const std::wstring& strPath, const std::wstring& strFolder, std::wstring& strNormalised);

}  // namespace pm

// Parser of the driver installer's install-information file: the REGPATH and REGENTER
// entries of its [Install] section, and the lookups of a value by key path and value name.
// Pure C++ without platform headers; locating and reading the file is the caller's job.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// The platform the entry conditions are judged against.
struct InstallInfoPlatform {
    bool bWin9x = false;      // Windows 9x family
    bool bNT = true;          // NT family
    unsigned nMajor = 10;     // NT version
    unsigned nMinor = 0;
    bool bBuild64 = false;    // this program is a 64-bit build ("BUILD64" holds, "BUILD32" does not; and the reverse)
};

// One REGPATH entry: a path name and its key path below HKEY_LOCAL_MACHINE.
struct InstallInfoPath {
    std::wstring strPathName;
    std::wstring strKeyPath;
};

// One kept REGENTER entry. Strings leave nValue 0; numbers leave strValue empty.
struct InstallInfoValue {
    std::wstring strPathName;
    std::wstring strValueName;
    int nType = 0;            // 1 string, 4 number
    std::wstring strValue;
    int32_t nValue = 0;
};

class CInstallInfoParser {
public:
    // Parses a whole install-information file (8-bit text, each byte taken as one character,
    // no code page conversion). strDriverDir / strSystemDir are the folders that DRIVERDIR and
    // SYSTEMDIR values stand for. Returns true when both the path list and the value list are
    // non-empty; otherwise both lists are cleared and false is returned.
    bool Parse(std::string_view content, std::wstring_view strDriverDir, std::wstring_view strSystemDir,
               const InstallInfoPlatform& platform);
    // Value of valueName under keyPath (the key path below HKEY_LOCAL_MACHINE, compared without
    // regard to case). Empty when any argument is empty, nothing matches, or the entry is a number.
    std::wstring FindString(std::wstring_view strKeyPath, std::wstring_view strValueName) const;
    // The same for numbers: -1 when not found or when the entry is a string.
    int32_t FindNumber(std::wstring_view strKeyPath, std::wstring_view strValueName) const;
    const std::vector<InstallInfoPath>& Paths() const { return m_vecPaths; }
    const std::vector<InstallInfoValue>& Values() const { return m_vecValues; }

private:
    std::vector<InstallInfoPath> m_vecPaths;
    std::vector<InstallInfoValue> m_vecValues;
};

}  // namespace pm

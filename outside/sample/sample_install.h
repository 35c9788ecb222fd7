// Installs printer drivers and printers into the spooler the way a driver installer does:
// used by the sample package's set-up program and by the tests, which install drivers and
// printers of their own.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace sample {

// The driver folder root of this environment (…\spool\drivers\x64 or …\w32x86).
std::wstring SpoolerDriverRoot();

struct DriverPackage {
    std::wstring strDriverName;
    std::wstring strDataFile;               // bare file name of the driver's data file (the model profile)
    std::vector<std::wstring> vecFiles;     // further bare file names that go beside it
};

// Copies the package's files from strSourceDir into the driver root (unless they are there already), adds the driver with the
// spooler's own PostScript driver as its rendering part, and makes sure every file lies in the
// folder the spooler reports for the driver. strDriverDir receives that folder.
bool InstallDriver(const DriverPackage& package, const std::wstring& strSourceDir, std::wstring& strDriverDir);
bool RemoveDriver(const std::wstring& strDriverName);
// The folder the spooler reports for an installed driver (the folder of its driver file); empty
// when the driver is not installed.
std::wstring InstalledDriverDir(const std::wstring& strDriverName);

bool InstallPrinter(const std::wstring& strPrinterName, const std::wstring& strDriverName, const std::wstring& strPort);
bool RemovePrinter(const std::wstring& strPrinterName);
// Sets or clears the spooler's "work offline" attribute.
bool SetPrinterOffline(const std::wstring& strPrinterName, bool bOffline);

// File helpers for packages made on the fly.
// Copies strFrom over strTo unless strTo already holds the same bytes: drivers share one folder,
// and a library another process has loaded from it cannot be overwritten, only left as it is.
bool CopyFileIfChanged(const std::wstring& strFrom, const std::wstring& strTo);
bool WriteBytes(const std::wstring& strPath, std::string_view bytes);
// Writes UTF-16LE with a byte-order mark and CR LF line ends, as model profiles are stored.
bool WriteUtf16Text(const std::wstring& strPath, std::wstring_view text);

// Writes a machine-wide string value (creating the key).
bool SetMachineString(const std::wstring& strKey, const std::wstring& strName, const std::wstring& strValue);
bool SetMachineDword(const std::wstring& strKey, const std::wstring& strName, unsigned long dwValue);

// Registers strProgram as the shell's "open" handler of the http and https schemes (machine-wide
// classes), with the address as its one argument.
bool RegisterWebHandler(const std::wstring& strProgram);

}  // namespace sample

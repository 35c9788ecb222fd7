// The driver installer's install-information file, found through the spooler and read anew for
// every lookup (nothing is cached). Every failure answers the empty text or -1 silently; callers
// treat that as a missing setting.
#pragma once
#include <cstdint>
#include <string>

#include "shared/install_info_parser.h"

namespace pm {

// "Software\VOREK\HLX3\Driver\" + driver name: the key every caller looks values up under.
std::wstring HlxDriverKey(const std::wstring& strDriverName);

// String value of strValueName under strKeyPath (below HKEY_LOCAL_MACHINE) for a printer.
std::wstring GetInstallInfoString(const std::wstring& strPrinterName, const std::wstring& strKeyPath,
                                  const std::wstring& strValueName);
// The same for an installed printer driver, by its exact name.
std::wstring GetDriverInstallInfoString(const std::wstring& strDriverName, const std::wstring& strKeyPath,
                                        const std::wstring& strValueName);
// Number values: -1 when absent or not a number.
int32_t GetInstallInfoNumber(const std::wstring& strPrinterName, const std::wstring& strKeyPath,
                             const std::wstring& strValueName);
int32_t GetDriverInstallInfoNumber(const std::wstring& strDriverName, const std::wstring& strKeyPath,
                                   const std::wstring& strValueName);

// Loads and parses the install information of a printer or a driver. False when the file
// cannot be located or read, or has no usable entries.
bool LoadInstallInfoForPrinter(const std::wstring& strPrinterName, CInstallInfoParser& parser);
bool LoadInstallInfoForDriver(const std::wstring& strDriverName, CInstallInfoParser& parser);

// The platform the entry conditions are judged against: this system and this build's bitness.
InstallInfoPlatform CurrentInstallInfoPlatform();

}  // namespace pm

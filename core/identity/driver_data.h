// Values of a printer's driver from the install information, found through the spooler.
#pragma once
#include <cstdint>
#include <string>

namespace pm {

// Result of the lookups when the printer cannot be opened or names no driver.
constexpr int HLX_ERR_NO_DRIVER = -52;

// Looks strValueName up under "Software\VOREK\HLX3\Driver\" + the printer's driver name in the
// printer's install information. Returns 1 with the value in strOut (empty when absent), or
// HLX_ERR_NO_DRIVER.
int GetHlxDrvRegData(const std::wstring& strPrinterName, const std::wstring& strValueName, std::wstring& strOut);

// The same for a number value: returns 1 with the number in nOut (-1 when absent), or HLX_ERR_NO_DRIVER.
int GetHlxDrvRegNumber(const std::wstring& strPrinterName, const std::wstring& strValueName, int32_t& nOut);

}  // namespace pm

// Completing a tray program's printer identity from the spooler and the driver's install
// information.
#pragma once
#include <string>

#include "shared/command_line.h"

namespace pm {

// The spooler's driver and port names of a printer (information level 2). True when at least
// one of them was obtained; the other is left as it was.
bool GetSpoolerDriverAndPort(const std::wstring& strPrinterName, std::wstring& strDriverName,
                             std::wstring& strPortName);

// Driver and port: done when both are set; otherwise taken from the spooler for the printer
// name. False when there is no printer name or the spooler gives neither.
bool CompleteDriverAndPort(CCommandRecord& record);
// Model ID: done when set; otherwise the driver's "ModelID" from the install information of the
// printer. False when there is no driver name or no value.
bool CompleteModelId(CCommandRecord& record);

}  // namespace pm

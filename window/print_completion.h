// Following a job that the driver prints to a file port: the job progress meter takes it over,
// so that the driver's monitor need not read status from a printer that is not there.
#pragma once
#include <windows.h>

#include <string>

namespace pm {

// Starts the process's job progress meter for the printer and port (once; later jobs join it),
// lets it clear every wait by itself (there is no window to answer one) and adds the job. The
// meter follows its jobs to their end; its thread keeps the module loaded meanwhile.
// Returns 1, or 0 when the meter cannot be initialised.
int WaitForPrintingCompletion(const std::wstring& strPrinterName, const std::wstring& strPortName, DWORD dwJobId);

// Destroys the meter; for the module's unload by FreeLibrary only. The meter is not destroyed by
// the module's static destructors: at process exit its interface must not be called.
void ReleaseCompletionMeter();

}  // namespace pm

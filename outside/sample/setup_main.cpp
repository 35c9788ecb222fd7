// pmsetup_sample: installs the sample driver package of the VOREK VK-S700 into the spooler, as
// the model's driver installer would, and points the simulated printer at its printers.
//   pmsetup_sample            install (files are taken from the program's own folder)
//   pmsetup_sample /uninstall remove the printers and the driver
#include <windows.h>

#include <cstdio>
#include <string>

#include "outside/sample/sample_package.h"

int wmain(int argc, wchar_t** argv) {
    const bool bUninstall = argc > 1 && ::lstrcmpiW(argv[1], L"/uninstall") == 0;
    if (bUninstall) {
        sample::UninstallSamplePackage();
        std::printf("sample package removed\n");
        return 0;
    }
    std::wstring strReport;
    if (!sample::InstallSamplePackage(sample::ProgramFolder(), strReport)) {
        std::fprintf(stderr, "pmsetup_sample: %ls\n", strReport.c_str());
        return 1;
    }
    std::printf("%ls", strReport.c_str());
    return 0;
}

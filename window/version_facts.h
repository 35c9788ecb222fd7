// Looks up what the version information dialog shows, for one printer: the model profile, the
// host programs named by the install information, the monitoring library's own file, the driver
// key and the bidirectional library's information key of the local-machine registry, and the
// bidirectional library itself. Every lookup only reads; one that fails leaves its value empty
// (with a trace line) and the others go on.
#pragma once
#include <string>

#include "core/bid/agent_control.h"
#include "core/identity/base_info.h"
#include "window/version_rules.h"

namespace pm {

struct VersionSources {
    std::wstring strPrinterName;  // may be empty: the install information is then the driver's
    std::wstring strDriverName;
    std::wstring strModelId;
    // The module whose product version is the monitoring library's: empty for the module this
    // code is built into.
    std::wstring strCoreModulePath;
    // The bidirectional library's information key below HKEY_LOCAL_MACHINE.
    std::wstring strBxApiInfoKey = kBxApiInfoKey;

    static VersionSources FromIdentity(const CBaseInfo& info);
};

VersionFacts ReadVersionFacts(const VersionSources& sources);

// The file of the module this code is built into (pmcore.dll in the product); empty on failure.
std::wstring OwnModulePath();

}  // namespace pm

// The per-process state of pmcore, built when the library is loaded (or, in a program that links
// the core directly, on first use).
#pragma once
#include <windows.h>

#include "core/base_info.h"

namespace pm {

struct ModuleState {
    HINSTANCE hInstance = nullptr;         // this library's module
    HINSTANCE hResource = nullptr;         // current resource module
    HINSTANCE hResourceOverride = nullptr; // wins over hResource when set
    int nLastRealStatusNo = -1;            // real status number of the previous successful read
    int nOsCheck = 0;                      // operating-system generation, computed once
    CBaseInfo baseInfo;                    // the printer this process works for

    HINSTANCE ResourceModule() const { return hResourceOverride ? hResourceOverride : hResource; }
};

ModuleState& GetModuleState();

}  // namespace pm

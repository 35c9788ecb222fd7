// The per-process state of pmcore, built when the library is loaded.
#pragma once
#include <windows.h>

namespace pm {

struct ModuleState {
    HINSTANCE hInstance = nullptr;  // this library's module
};

ModuleState& GetModuleState();

}  // namespace pm

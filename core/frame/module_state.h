// The per-process state of pmcore, built when the library is loaded (or, in a program that links
// the core directly, on first use). It is not destroyed by the module's static destructors: at
// process exit nothing of the outside libraries it holds may be called. ReleaseModuleState
// releases it when the module is unloaded by FreeLibrary.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "core/identity/base_info.h"

namespace pm {

class CBxApi;
class CFrameSession;

// The status channel the driver-side monitoring frame reads from, made by PrMonitoringStart and
// filled by PrGetChannel.
struct MonitorBuffer {
    unsigned long dwChannel = 0;  // status channel identifier, 0 = none
    unsigned short wMode = 0;     // the channel's mode; 0x8000 = reached over the network
    int hChannel = 0;             // > 0 when open
    HWND hMonWnd = nullptr;       // the driver monitor's window (kept, not used)
};

// Model settings the status window reads from the model profile.
struct ModelSettings {
    int nInkColorNum = 4;
    int nSetupUtility = 0;
    int nLanguage = 0;
    int nComErrDisableTime = 0;
    int nMaintenanceTankNum = 0;
};

struct ModuleState {
    ModuleState();
    ~ModuleState();
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

    HINSTANCE hInstance = nullptr;         // this library's module
    HINSTANCE hResource = nullptr;         // current resource module
    HINSTANCE hResourceOverride = nullptr; // wins over hResource when set
    HINSTANCE hBitmap = nullptr;           // the model's picture library while a window needs it
    int nLastRealStatusNo = -1;            // real status number of the previous successful read
    ModelSettings model;
    int nInkTankViewControl = 0;
    CBaseInfo baseInfo;                    // the printer this process works for
    std::unique_ptr<MonitorBuffer> pMonitorBuffer;
    // Uses of the library binding held by PrMonitoringStart until PrMonitoringEnd, one per start.
    std::vector<std::unique_ptr<CBxApi>> vecLibraryPins;
    // What PrGetStatus keeps through a monitoring session; dropped by PrMonitoringStart and
    // PrMonitoringEnd (frame_session.h).
    std::unique_ptr<CFrameSession> pFrameSession;

    HINSTANCE ResourceModule() const { return hResourceOverride ? hResourceOverride : hResource; }
};

ModuleState& GetModuleState();

// For the module's unload by FreeLibrary (never at process exit): closes the monitoring frame's
// status channel, drops the library pins (the last one releases the bidirectional library) and
// deletes the state.
void ReleaseModuleState();

}  // namespace pm

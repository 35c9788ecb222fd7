/*
 * Holds the state behind a static pointer and takes it apart on request: channel, buffer, pins,
 * then the state itself.
 */
#include "core/frame/module_state.h"

#include "core/binding/bx_api.h"
#include "core/frame/frame_session.h"

namespace pm {

namespace {

ModuleState*& StateSlot() {
    static ModuleState* s_pState = new ModuleState;
    return s_pState;
}

}  // namespace

// Defined here, where CBxApi and CFrameSession are complete types, because destroying the
// unique_ptr members needs them.
ModuleState::ModuleState() = default;
ModuleState::~ModuleState() = default;

ModuleState& GetModuleState() { return *StateSlot(); }

void ReleaseModuleState() {
    ModuleState*& pState = StateSlot();
    if (pState == nullptr) return;
    // The channel first, while the pins keep the library initialised.
    if (pState->pMonitorBuffer && pState->pMonitorBuffer->hChannel > 0 && !pState->vecLibraryPins.empty()) {
        pState->vecLibraryPins.back()->BXCloseChannel(pState->pMonitorBuffer->hChannel);
    }
    pState->pMonitorBuffer.reset();
    pState->vecLibraryPins.clear();
    delete pState;
    pState = nullptr;
}

}  // namespace pm

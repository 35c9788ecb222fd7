#include "core/frame/module_state.h"

#include "core/binding/bx_api.h"
#include "core/frame/frame_session.h"

namespace pm {

ModuleState::ModuleState() = default;
ModuleState::~ModuleState() = default;

ModuleState& GetModuleState() {
    static ModuleState s_state;
    return s_state;
}

}  // namespace pm

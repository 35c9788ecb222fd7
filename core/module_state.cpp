/*
 * Holds the single ModuleState, constructed when GetModuleState is first called.
 */
#include "core/module_state.h"

namespace pm {

ModuleState& GetModuleState() {
    static ModuleState s_state;
    return s_state;
}

}  // namespace pm

// Entry points of the outside agent control library, which installs, starts, checks and removes
// the background agent of the bidirectional stack. The driver's install information names the
// library ("SAgentControlDll") when "SAgentType" is 1.
//
// Every entry point takes the printer driver's name as an 8-bit text, takes its arguments on the
// stack with the caller removing them, and returns int: 0 success, negative failure.
//
// Shared with the stand-in of the library (outside/agent), which answers these calls.
#pragma once

namespace pm {

// Agent states reported by CheckSAgent. 1 and 2 count as monitoring.
constexpr int SAGENT_STATE_STOPPED = 0;       // installed, not running
constexpr int SAGENT_STATE_RUNNING = 1;       // running and monitoring
constexpr int SAGENT_STATE_RUNNING_IDLE = 2;  // running, monitoring no printer right now
constexpr int SAGENT_STATE_NOT_INSTALLED = 3;

// StartSAgent flags.
constexpr int SAGENT_START_STOP = 0;  // stop the agent
constexpr int SAGENT_START_RUN = 1;   // run the agent

// Result of every agent call when the library is not bound, and of a caught fault inside it.
constexpr int SAGENT_NOT_BOUND = -1;
constexpr int SAGENT_FAULT = -99;

extern "C" {
typedef int(__cdecl* PFN_InstallSAgent)(const char* pszDriverName);
typedef int(__cdecl* PFN_StartSAgent)(const char* pszDriverName, int nFlag);
typedef int(__cdecl* PFN_CheckSAgent)(const char* pszDriverName, int* pnState);
typedef int(__cdecl* PFN_UninstallSAgent)(const char* pszDriverName);
}

}  // namespace pm

// Text forms of the simulated printer's data: the scenario file read by pmsim and the names of
// entry points, fault kinds and phases. Pure text work: no windows.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outside/simprinter/sim_types.h"

namespace sim {

// A parsed scenario text.
struct Scenario {
    PrinterState initial;               // the state the statements before the first "step" describe
    std::vector<ScenarioStep> steps;    // empty: the text describes the one state `initial`
    bool loop = false;
};

// Reads a scenario text (the format is described at the top of sim_text.cpp and in `pmsim --help`).
// `base` is the state the text starts from. On failure returns false and sets `error` to
// "line N: what is wrong"; `out` is then unspecified.
bool ParseScenario(std::string_view text, const PrinterState& base, Scenario& out, std::string& error);

// "GetStatus" and the like; the names parse with or without the "BX" prefix, letter case ignored.
const char* EntryName(Entry entry);
bool ParseEntry(std::string_view text, Entry& out);

// none, return, malformed, truncated, raw, delay, hang, crash, handled
const char* FaultKindName(FaultKind kind);
bool ParseFaultKind(std::string_view text, FaultKind& out);

// any, first, second
bool ParsePhase(std::string_view text, Phase& out);

// A number written in decimal or with a 0x prefix in hexadecimal, with an optional leading '-';
// false when it is not a number or lies outside [minValue, maxValue].
bool ParseInteger(std::string_view text, long long minValue, long long maxValue, long long& out);

}  // namespace sim

// The status window's condition table: from the status (normal or error) and the job state
// (ready, printing, waiting) to the dialog type the window takes next, or 0 to close it.
// Pure logic without windows.h, tested natively.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pm {

// The computed condition: one status bit and one job bit.
constexpr uint32_t COND_STATUS_NORMAL = 0x0001;
constexpr uint32_t COND_STATUS_ERROR = 0x0002;
constexpr uint32_t COND_JOB_READY = 0x0100;
constexpr uint32_t COND_JOB_PRINTING = 0x0200;
constexpr uint32_t COND_JOB_WAITING = 0x0400;
// Extra requirements of a row.
constexpr uint32_t COND_NEEDS_AUTOMATIC = 0x10000;    // the window was opened automatically
constexpr uint32_t COND_NEEDS_SAME_STATUS = 0x20000;  // the status number equals the last one
constexpr uint32_t COND_NEEDS_HELP_WINDOW = 0x100000; // the HTML help window is open

// Any current dialog type.
constexpr int COND_ANY_TYPE = -1;

struct ConditionRow {
    int nCurrentType;      // the displayed type, or COND_ANY_TYPE; 0 ends the table
    uint32_t dwCondition;  // low 16 bits: the condition; above: requirements
    int nNewType;          // the type to show, 0 to close
};

extern const ConditionRow g_aConditionTable[15];

struct ConditionContext {
    bool bAutomatic = false;
    bool bSameStatus = false;
    bool bHelpWindow = false;
};

struct ConditionMatch {
    int nNewType;      // the matched row's type; the current type when no row matched
    size_t nRow;       // the row at which the search stopped (the end row when none matched)
    bool bMatched;
};

// The first row, in order, whose current type is nCurrentType or any, whose low 16 bits equal
// dwCondition and whose requirements hold.
ConditionMatch SearchConditionTable(int nCurrentType, uint32_t dwCondition, const ConditionContext& context);

}  // namespace pm

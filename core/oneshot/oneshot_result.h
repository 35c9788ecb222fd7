// What the one-shot status read answers: its result codes besides the reply size (> 0), 0 and
// the library's own results, and the step at which a read stopped. Plain values without
// windows.h, so that the console tool's texts about them build natively too.
#pragma once

namespace pm {

enum GetPrinterStatusResult : int {
    GPS_NO_PRINTER_NAME = -50,
    GPS_NO_BUFFER_POINTER = -51,
    GPS_NO_DRIVER = -52,
    GPS_LOAD_FAILED = -53,
    GPS_ENTRY_MISSING = -54,
    GPS_NO_STATUS_CHANNEL = -55,
    GPS_NO_MEMORY = -56,
    GPS_MODEL_MISMATCH = -57,
};

// The step a one-shot read ended in. A read that delivered a reply ends in StatusRead too.
enum class OneShotStep : int {
    None,          // not run yet
    Arguments,     // printer name or output pointer missing
    Load,          // the driver's install information and loading the library
    Initialize,    // BXInitialize
    ModelCheck,    // the driver's "ModelID" and the printer's device ID
    ChannelList,   // the printer's channel list and the choice of a status channel
    ChannelOpen,   // BXOpenChannel
    StatusRead,    // the BXGetStatus size pair
};

}  // namespace pm

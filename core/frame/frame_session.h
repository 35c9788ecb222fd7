// What the frame's status reads keep through one monitoring session (PrMonitoringStart to
// PrMonitoringEnd) instead of finding it anew on every PrGetStatus: the status decoder of the
// printer's model (profile and ink colour count read once; no trouble-shooting choice, since the
// frame hands out status numbers only), the printer's settings entry and its "Notify" key, kept
// open. The user's settings and the printer's state are still read on every call.
#pragma once
#include <string>

#include "core/decoding/status_info.h"
#include "settings/printer_entry.h"

namespace pm {

class CBaseInfo;

class CFrameSession {
public:
    explicit CFrameSession(const CBaseInfo& info);
    CFrameSession(const CFrameSession&) = delete;
    CFrameSession& operator=(const CFrameSession&) = delete;

    // Whether it was made for this identity (printer, port, model and profile): an identity
    // stored meanwhile by another export needs a session of its own.
    bool IsFor(const CBaseInfo& info) const;

    CStatusInfo& Decoder() { return m_decoder; }
    CPrinterEntry& Entry() { return m_entry; }
    // The entry's "Notify" key as ReadNotifyFlags keeps it.
    RegKey& NotifyKey() { return m_notify; }

private:
    std::wstring m_strPrinterName;
    std::wstring m_strPortName;
    std::wstring m_strModelId;
    std::wstring m_strProfileName;
    CStatusInfo m_decoder;
    CPrinterEntry m_entry;
    RegKey m_notify;
};

}  // namespace pm

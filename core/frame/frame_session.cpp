/*
 * Ties a decoder and a settings entry to a copy of the identity they were made from, so that a
 * later identity can be compared with it and an outdated session replaced.
 */
#include "core/frame/frame_session.h"

#include "core/identity/base_info.h"

namespace pm {

CFrameSession::CFrameSession(const CBaseInfo& info)
    : m_strPrinterName(info.PrinterName()),
      m_strPortName(info.PortName()),
      m_strModelId(info.ModelId()),
      m_strProfileName(info.ProfileName()),
      m_entry(info.PrinterName(), info.PortName()) {
    m_decoder.SetProfile(m_strProfileName.c_str());
    m_decoder.SetTroubleShooting(false);
}

bool CFrameSession::IsFor(const CBaseInfo& info) const {
    return info.PrinterName() == m_strPrinterName && info.PortName() == m_strPortName &&
           info.ModelId() == m_strModelId && info.ProfileName() == m_strProfileName;
}

}  // namespace pm

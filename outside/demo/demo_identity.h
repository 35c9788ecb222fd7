// What the demo programs share: the sample printer as the process's identity with its resource
// library as the current resource module, and a status reply told in one line.
#pragma once
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/identity/base_info.h"
#include "core/frame/module_state.h"
#include "core/decoding/printer_status.h"
#include "core/decoding/status_info.h"
#include "outside/sample/sample_package.h"
#include "shared/driver_helper.h"
#include "shared/win_util.h"

namespace demo {

// The sample printer's identity for this process, undone when the object goes.
class CSampleIdentity {
public:
    explicit CSampleIdentity(const wchar_t* pszPort) {
        pm::ModuleState& state = pm::GetModuleState();
        m_bReady = state.baseInfo.SetPrinterInformation(sample::kPrinterName, sample::kDriverName, pszPort,
                                                        sample::kModelId, nullptr, nullptr, nullptr) >= 0;
        if (m_bReady) m_resource = pm::LoadResourceLibrary(state.baseInfo.ResDllName());
        state.hResource = m_resource.Get();
    }
    ~CSampleIdentity() {
        pm::GetModuleState().hResource = nullptr;
        pm::UnbindDriverHelper();
    }
    CSampleIdentity(const CSampleIdentity&) = delete;
    CSampleIdentity& operator=(const CSampleIdentity&) = delete;

    bool IsReady() const { return m_bReady; }

private:
    bool m_bReady = false;
    pm::CScopedModule m_resource;
};

// "real R, simple S: message" of a reply read on a channel, decoded with the model's profile.
inline std::string DecodedStatusText(unsigned long dwChannel, std::vector<BYTE>& vecReply) {
    pm::CStatusInfo info;
    info.SetProfile(pm::GetModuleState().baseInfo.ProfileName().c_str());
    std::unique_ptr<pm::CPrinterStatus> pStatus(
        info.CreateStatusObject(dwChannel, vecReply.data(), vecReply.size(), 0, 0, 0));
    if (!pStatus) return "the reply does not decode";
    std::wstring strMessage;
    pStatus->GetStatusMessage(strMessage);
    std::string strText;
    pm::WideToAnsi(strMessage, strText);
    char sz[96];
    std::snprintf(sz, sizeof(sz), "real %d, simple %d: ", pStatus->GetRealStatusNo(), pStatus->GetSimpleStatusNo());
    return sz + strText;
}

}  // namespace demo

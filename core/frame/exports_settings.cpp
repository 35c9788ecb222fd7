// The stand-alone exports of the monitoring frame that write and store per-printer settings.
#include "core/frame/exports.h"

#include <string>

#include "core/frame/export_util.h"
#include "core/frame/module_state.h"
#include "settings/notify_settings.h"
#include "settings/target_entry.h"
#include "shared/model_profile.h"
#include "shared/trace_log.h"

using pm::CUnbindOnReturn;

// Settles the profile path, stores the identity, finds the printer's settings key and writes the
// defaults there. DllMain registers this export as the defaults writer of the settings store, so
// it can also run nested inside an identity set-up of this module.
extern "C" int __cdecl PrSetRegDefaultValue(const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                            const wchar_t* pszPortName, const wchar_t* pszModelId,
                                            const wchar_t* pszProfileName) {
    return pm::RunExport(L"PrSetRegDefaultValue()", 1, [&] {
        pm::CTraceScope trace(L"PrSetRegDefaultValue()");
        trace.Write(L"PrinterName : %s, DriverName : %s, PortName : %s, ModelID : %s, Profile : %s\n",
                    pm::TraceText(pszPrinterName), pm::TraceText(pszDriverName), pm::TraceText(pszPortName),
                    pm::TraceText(pszModelId), pm::TraceText(pszProfileName));
        CUnbindOnReturn unbind;

        // Null arguments become empty texts here, as a std::wstring must not be built from a null
        // pointer.
        std::wstring strPrinter = pszPrinterName ? pszPrinterName : L"";
        std::wstring strPort = pszPortName ? pszPortName : L"";
        std::wstring strModel = pszModelId ? pszModelId : L"";
        std::wstring strProfile = pszProfileName ? pszProfileName : L"";
        // A profile named by the caller wins; one is looked for when none was given and the model
        // is known.
        if (strProfile.empty() && !strModel.empty()) {
            pm::LocateProfile(pszDriverName ? pszDriverName : L"", strModel, strPrinter, strProfile);
        }

        pm::CBaseInfo& info = pm::GetModuleState().baseInfo;
        // The profile passed is the one settled above, the other names go in as received. This
        // replaces the identity the monitoring frame works with too, which CFrameSession::IsFor
        // notices at the next status read.
        if (info.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName, pszModelId, strProfile.c_str(),
                                       nullptr, nullptr) < 0) {
            trace.Write(L"ERROR : SetPrinterInformation\n");
            return 1;
        }

        std::wstring strKey;
        if (!pm::FindPrinterEntry(strPrinter, strPort, strKey)) return 1;  // traced there
        // The result goes out unchanged, which is how 4 reaches the caller.
        int nResult = pm::SetRegDefaultValue(strProfile, strModel, strKey);
        trace.Write(L"SetRegDefaultValue : %d\n", nResult);
        return nResult;
    });
}

// Goes through the same identity set-up as the other exports, but passes no profile and opens no
// settings key itself.
extern "C" int __cdecl PrReleaseRegistry(const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                         const wchar_t* pszPortName, const wchar_t* pszModelId) {
    return pm::RunExport(L"PrReleaseRegistry()", 1, [&] {
        pm::CTraceScope trace(L"PrReleaseRegistry()");
        trace.Write(L"PrinterName : %s, DriverName : %s, PortName : %s, ModelID : %s\n", pm::TraceText(pszPrinterName),
                    pm::TraceText(pszDriverName), pm::TraceText(pszPortName), pm::TraceText(pszModelId));
        CUnbindOnReturn unbind;
        if (pm::GetModuleState().baseInfo.SetPrinterInformation(pszPrinterName, pszDriverName, pszPortName,
                                                                pszModelId, nullptr, nullptr, nullptr) < 0) {
            trace.Write(L"ERROR : SetPrinterInformation\n");
            return 1;
        }
        return 0;
    });
}

// Per-printer defaults from the model profile and the notification settings of a status.
#pragma once
#include <windows.h>

#include <string>

namespace pm {

class RegKey;

// SetRegDefaultValue results.
constexpr int REGDEFAULT_OK = 0;
constexpr int REGDEFAULT_NO_ENTRY = 1;
constexpr int REGDEFAULT_NOTIFY_FAILED = 4;

// Writes "SoundNotifyEnable", "TrayIconEnable" and "TrayIconSelected" into the target entry
// strEntryPath (below HKEY_CURRENT_USER), each the integer of the same key in the model's
// section of the profile (0 when absent), then the "Notify" defaults. Returns REGDEFAULT_NO_ENTRY
// when the entry cannot be opened, REGDEFAULT_NOTIFY_FAILED when the "Notify" defaults fail (the
// three values are written by then), else REGDEFAULT_OK.
int SetRegDefaultValue(const std::wstring& strProfile, const std::wstring& strModelId,
                       const std::wstring& strEntryPath);

// Creates or opens the entry's "Notify" key and writes, for the first "ITEMNUM" lines of the
// model section that read "ITEMnnn=value", the DWORD "nnn" = value. A value already in a
// "Notify" key that existed before is kept. False when "Notify" cannot be made, "ITEMNUM" is 0
// or missing, the section does not fit 32767 characters, or a value cannot be written.
bool SetNotifyDefaults(const std::wstring& strEntryPath, const std::wstring& strModelId,
                       const std::wstring& strProfile);

// The user's choice for a notification number: dwNotify is the DWORD "%03d" under the entry's
// "Notify" key (0 when absent), dwSound is "SoundNotifyEnable" when the status is notified, else
// 0 (a sound only goes with a notification).
struct NotifyFlags {
    DWORD dwNotify = 0;
    DWORD dwSound = 0;
};
// Reads the flags of the printer's entry (by port name when the printer name is empty).
// Returns 0; 1 with both flags 0 when the entry is not found or cannot be opened; 1 with
// dwNotify 0 and dwSound = "SoundNotifyEnable" when the "Notify" key cannot be opened.
int ReadNotifyFlags(const std::wstring& strPrinterName, const std::wstring& strPortName, int nNotifyNo,
                    NotifyFlags& flags);
// The same from the printer's entry, already open for reading (a closed key gives 1 with both
// flags 0).
int ReadNotifyFlags(const RegKey& entry, int nNotifyNo, NotifyFlags& flags);
// The same with the entry's "Notify" key kept open by the caller in notify: opened here when
// closed, closed again once found deleted (so that a "Notify" key made anew is opened next time).
// "SoundNotifyEnable" is read only where it counts: without a "Notify" key, or for a status that
// is notified.
int ReadNotifyFlags(const RegKey& entry, RegKey& notify, int nNotifyNo, NotifyFlags& flags);

// The value name of a notification number: three decimal digits ("%03d").
std::wstring NotifyValueName(int nNotifyNo);

}  // namespace pm

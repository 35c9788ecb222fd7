// The progress-meter interface (the VKMA_ operations of the driver's progress-meter component):
// job information items, commands, wait flags, the ordinals and signatures of the library's
// entry points, and the job record the meter keeps for the status window.
//
// Shared with the stand-ins of the component (outside/progress), which answer these calls.
#pragma once
#include <windows.h>

namespace pm {

// Default interface library and its level; a name from the driver configuration has level 2.
inline constexpr wchar_t kDefaultProgressInterface[] = L"qpgi10.dll";
constexpr DWORD VKMA_LEVEL_DEFAULT = 1;
constexpr DWORD VKMA_LEVEL_CONFIGURED = 2;

// Job information items.
constexpr DWORD VKM_JOBINFO_WINJOBID = 3;       // get, 4: Windows job ID of the meter job
constexpr DWORD VKM_JOBINFO_HOSTINFO = 4;       // get, 34: length byte, m1 byte, 32 data bytes
constexpr DWORD VKM_JOBINFO_PROPERTY = 21;      // get, 6: paper property, three 16-bit values
constexpr DWORD VKM_JOBINFO_INKSET = 22;        // get, 64: 16-bit count, up to 31 cartridge codes
constexpr DWORD VKM_JOBINFO_DOCUMENT = 23;      // get, up to 130: wide text
constexpr DWORD VKM_JOBINFO_PAPERSOURCE = 24;   // get, up to 130: wide text
constexpr DWORD VKM_JOBINFO_MEDIATYPE = 25;     // get, up to 130: wide text
constexpr DWORD VKM_JOBINFO_PAPERSIZE = 26;     // get, up to 130: wide text
constexpr DWORD VKM_JOBINFO_JOBSTATUS = 101;    // get, 4
constexpr DWORD VKM_JOBINFO_SHEETS = 102;       // get, 8: current, total
constexpr DWORD VKM_JOBINFO_PROGRESS = 103;     // get, 8: position, total
constexpr DWORD VKM_JOBINFO_REMAINTIME = 104;   // get, 4: seconds
constexpr DWORD VKM_JOBINFO_COMMAND = 201;      // set, 4
constexpr DWORD VKM_JOBINFO_DELREASON = 202;    // set, 4
constexpr DWORD VKM_JOBINFO_WAITREASON = 203;   // get, set 4: a set clears the bits given

constexpr DWORD VKM_HOSTINFO_SIZE = 34;
constexpr DWORD VKM_INKSET_SIZE = 64;
constexpr DWORD VKM_STRING_BUFFER_SIZE = 130;   // bytes read for a text item
constexpr size_t VKM_TEXT_CHARS = 64;           // characters kept of a text item, with its zero

// Job status bits (item 101).
constexpr DWORD VKM_JOBSTATUS_ENDING = 0x08;
constexpr DWORD VKM_JOBSTATUS_PAUSED = 0x10;

// Commands (item 201).
constexpr DWORD VKM_COMMAND_NONE = 0;
constexpr DWORD VKM_COMMAND_PAUSE = 1;
constexpr DWORD VKM_COMMAND_RESUME = 2;
constexpr DWORD VKM_COMMAND_DELETE = 3;
constexpr DWORD VKM_COMMAND_BKSAVE = 10;
constexpr DWORD VKM_COMMAND_CONTIN_MSGON = 11;
constexpr DWORD VKM_COMMAND_CONTIN_MSGOFF = 12;

// Delete reasons (item 202) the status window uses.
constexpr DWORD VKM_DELREASON_USER = 0x10000;
constexpr DWORD VKM_DELREASON_PAPERWAIT = 0x200000;

// Wait flags (item 203).
constexpr DWORD VKM_WAIT_GENUINE = 0x1;
constexpr DWORD VKM_WAIT_MANUALDUPLEX1 = 0x2;
constexpr DWORD VKM_WAIT_MANUALDUPLEX2 = 0x4;
constexpr DWORD VKM_WAIT_INKSET = 0x8;
constexpr DWORD VKM_WAIT_REMAINPAPER = 0x2000;
constexpr DWORD VKM_WAIT_ACKNOWLEDGE = 0x80000000;
// The auto-clear mask the status window sets: every wait bit except 0x1, 0x4, 0x8 and 0x2000.
constexpr DWORD VKM_WAIT_AUTOCLEAR_STATUSWINDOW = 0xFFFFDFF2;

// Notification kinds of CProgressMeter::SetNotification.
constexpr int PM_NOTIFY_WINDOW = 1;
constexpr int PM_NOTIFY_AUTOCLEAR_MASK = 2;

// Ordinals of the interface library's entry points, looked up at every call.
constexpr WORD VKMA_ORDINAL_CLOSE = 4;
constexpr WORD VKMA_ORDINAL_TEST = 5;
constexpr WORD VKMA_ORDINAL_OPEN = 53;
constexpr WORD VKMA_ORDINAL_GETCURRENTJOB = 102;
constexpr WORD VKMA_ORDINAL_TESTJOB = 103;
constexpr WORD VKMA_ORDINAL_SETJOBINFO = 200;
constexpr WORD VKMA_ORDINAL_GETJOBINFO = 202;
constexpr WORD VKMA_ORDINAL_STARTPROGRESS = 300;
constexpr WORD VKMA_ORDINAL_ENDPROGRESS = 301;

// Entry points of the interface library. Every result is 32-bit, nonzero = success; a meter
// handle is a 32-bit value, 0 = none. The data of Open is the Windows job ID (4 bytes); the data
// of SetJobInfo is as long as its item needs.
using PFN_VKMA_OPEN = DWORD(WINAPI*)(LPCWSTR pszPrinterName, LPCWSTR pszPortName, DWORD dwLevel, const void* pData);
using PFN_VKMA_CLOSE = DWORD(WINAPI*)(DWORD hMeter);
using PFN_VKMA_TEST = DWORD(WINAPI*)(DWORD hMeter);
using PFN_VKMA_GETCURRENTJOB = DWORD(WINAPI*)(DWORD hMeter);
using PFN_VKMA_TESTJOB = DWORD(WINAPI*)(DWORD hMeter, DWORD dwJobId);
using PFN_VKMA_SETJOBINFO = DWORD(WINAPI*)(DWORD hMeter, DWORD dwJobId, DWORD dwItem, const void* pData);
using PFN_VKMA_GETJOBINFO = DWORD(WINAPI*)(DWORD hMeter, DWORD dwJobId, DWORD dwItem, void* pBuffer,
                                           DWORD dwBufferSize, DWORD* pdwReturned);
using PFN_VKMA_STARTPROGRESS = DWORD(WINAPI*)(DWORD hMeter, DWORD dwJobId);
using PFN_VKMA_ENDPROGRESS = DWORD(WINAPI*)(DWORD hMeter, DWORD dwJobId);

// Remote mode: the default service (pipe) name and the bytes sent in place of an empty buffer.
inline constexpr wchar_t kDefaultProgressService[] = L"VOREK_PM_RPCV2_02";
inline constexpr char kVkmaDummyData[] = "VKMA_DUMMY_DATA";
constexpr DWORD VKMA_DUMMY_DATA_SIZE = 15;
static_assert(sizeof(kVkmaDummyData) == VKMA_DUMMY_DATA_SIZE + 1);

// The job on display, copied whole to the status window.
struct PMJobRecord {
    DWORD dwJobId;                            // Windows job ID
    DWORD dwParam;                            // job option
    WCHAR szDocument[VKM_TEXT_CHARS];         // at most 63 characters and the zero
    WORD awPaperProperty[3];
    WCHAR szPaperSource[VKM_TEXT_CHARS];
    WCHAR szMediaType[VKM_TEXT_CHARS];
    WCHAR szPaperSize[VKM_TEXT_CHARS];
    DWORD dwJobStatus;                        // VKM_JOBSTATUS_ bits
    DWORD adwSheets[2];                       // current, total
    DWORD adwProgress[2];                     // position, total
    DWORD dwRemainTimeValid;                  // 1 when the remaining time was read
    DWORD dwRemainTime;                       // seconds
    BYTE abHostInfo[32];                      // length byte, m1 byte, 30 data bytes
    BYTE abHostInfoRest[4];                   // the last 2 bytes of the host information, zero-padded
    DWORD dwHostInfoRead;                     // 1 when the host information was read
};

}  // namespace pm

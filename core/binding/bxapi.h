// Entry points of the outside bidirectional communication library. All take their arguments on
// the stack with the caller removing them, and return int; printer names are 8-bit texts.
#pragma once
#include "core/binding/bx_result.h"

namespace pm {

// Address kinds: the name is a spooler printer name, or a port name.
constexpr int BX_ADDR_PORT = 0;
constexpr int BX_ADDR_PRINTER = 1;

// Channel modes.
constexpr unsigned short BX_MODE_STATUS = 0x0004;
constexpr unsigned short BX_MODE_NETWORK = 0x8000;

// One entry of a channel list, as the library fills it.
#pragma pack(push, 1)
struct BxChannelEntry {
    unsigned int dwChannelId;
    unsigned short wMode;
    unsigned short wPadding;
};
#pragma pack(pop)
static_assert(sizeof(BxChannelEntry) == 8, "channel entries are 8 bytes");

extern "C" {
typedef int(__cdecl* PFN_BXInitialize)();
typedef int(__cdecl* PFN_BXRelease)();
typedef int(__cdecl* PFN_BXGetAvailableChannel)(int nKind, const char* pszName, void* pBuffer, unsigned long* pdwSize);
typedef int(__cdecl* PFN_BXGetDeviceID)(int nKind, const char* pszName, char* pBuffer, unsigned long* pdwSize);
typedef int(__cdecl* PFN_BXOpenChannel)(int nKind, const char* pszName, unsigned long dwChannelId);
typedef int(__cdecl* PFN_BXCloseChannel)(int hChannel);
typedef int(__cdecl* PFN_BXGetStatus)(int hChannel, void* pBuffer, unsigned long* pdwSize);
typedef int(__cdecl* PFN_BXSend)(int hChannel, const void* pData, unsigned long dwLength);
typedef int(__cdecl* PFN_BXReceive)(int hChannel, void* pBuffer, unsigned long* pdwSize, unsigned long dwTimeoutMs);
typedef int(__cdecl* PFN_BXReceiveCancel)(int hChannel);
}

// The fixed list of status channels, tried in this order, with the reply kind each one gives.
struct StatusChannel {
    unsigned int dwChannelId;
    int nReplyKind;
};
inline constexpr StatusChannel kStatusChannels[] = {
    {0x00000004, 1}, {0x10000005, 1}, {0x10010003, 1}, {0x10000003, 1}, {0x02000001, 2},
};

// Library buffers larger than this are taken as a broken answer and treated as an allocation
// failure: no printer reply, channel list or device ID comes near it.
constexpr unsigned long kMaxBxBufferSize = 1024 * 1024;

}  // namespace pm

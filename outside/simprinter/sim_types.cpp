/*
 * Builds ready-made values of the simulator's plain data: printer states, printer configurations,
 * command answers and faults. Each builder fills a local value and returns it by copy, while
 * SetModel and SetPrintServer rewrite parts of a configuration the caller owns. Nothing is shared
 * between calls. Order matters for one pair: SetModel writes the whole device ID without "D4", so
 * a later SetModel undoes that part of SetPrintServer.
 */
#include "outside/simprinter/sim_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace sim {
namespace {

void CopyName(char* pszDest, size_t nDestSize, const char* pszSource)
{
    // Cuts to nDestSize - 1 characters and terminates, so a 128-byte field keeps 127. The "%s"
    // stops percent signs in a name from acting as format codes.
    std::snprintf(pszDest, nDestSize, "%s", pszSource != nullptr ? pszSource : "");
}

}  // namespace

PrinterState ReadyState()
{
    PrinterState state;
    state.format = ReplyFormat::Binary;
    state.statusCode = kStatusIdle;
    state.inkEntrySize = 3;
    // Must equal the number of slots filled below.
    state.inkCount = 4;
    state.inks[0] = InkSlot{0x0B, 0x00, 90, 0};   // black
    state.inks[1] = InkSlot{0x03, 0x01, 70, 0};   // cyan
    state.inks[2] = InkSlot{0x04, 0x02, 50, 0};   // magenta
    state.inks[3] = InkSlot{0x05, 0x03, 30, 0};   // yellow
    return state;
}

PrinterConfig SampleConfig(const char* printerName, const char* portName, bool network)
{
    // The braces zero the channel slots left unused; this struct has no member defaults, and it is
    // copied byte for byte.
    PrinterConfig config{};
    CopyName(config.printerName, sizeof(config.printerName), printerName);
    CopyName(config.portName, sizeof(config.portName), portName);
    SetModel(config, "VK-S700");
    const uint16_t wNetwork = network ? kModeNetwork : 0;
    config.channelCount = 2;
    // The OR yields an int, so the cast is needed inside braces. With network set, 0x0007 becomes
    // 0x8007.
    config.channels[0] = Channel{kStatusChannelId, static_cast<uint16_t>(kModeStatus | kModeRead | kModeWrite | wNetwork)};
    config.channels[1] = Channel{kCommandChannelId, static_cast<uint16_t>(kModeRead | kModeWrite | wNetwork)};
    return config;
}

void SetPrintServer(PrinterConfig& config)
{
    // The model is copied out first because the snprintf below overwrites the buffer it is read
    // from. "MDL:VK-S700;CLS:PRINTER;" yields "VK-S700"; without a closing ';' the rest of the
    // text is taken.
    const std::string strModel = [&] {
        const char* pszModel = std::strstr(config.deviceId, "MDL:");
        if (pszModel == nullptr) {
            return std::string("VK-S700");
        }
        pszModel += 4;
        const char* pszEnd = std::strchr(pszModel, ';');
        return pszEnd != nullptr ? std::string(pszModel, pszEnd) : std::string(pszModel);
    }();
    std::snprintf(config.deviceId, sizeof(config.deviceId),
                  "MFG:VOREK;CMD:VKCMD,BDC,D4;MDL:%s;CLS:PRINTER;DES:VOREK %s;", strModel.c_str(), strModel.c_str());
    config.channelCount = 2;
    config.channels[0] = Channel{kPrintServerChannelId, static_cast<uint16_t>(kModeStatus | kModeRead | kModeWrite | kModeNetwork)};
    config.channels[1] = Channel{kCommandChannelId, static_cast<uint16_t>(kModeRead | kModeWrite | kModeNetwork)};
}

CommandReply MakeCommandReply(const void* prefix, size_t prefixLength, const void* reply, size_t replyLength,
                              uint32_t delayMs)
{
    CommandReply entry{};
    // Clamped before narrowing: a length of 300 becomes 16, whereas a bare cast would give 44. A
    // null prefix gives length 0, which matches every command.
    entry.prefixLength = static_cast<uint8_t>(prefix != nullptr ? std::min(prefixLength, kMaxCommandPrefix) : 0);
    if (entry.prefixLength > 0) {
        std::memcpy(entry.prefix, prefix, entry.prefixLength);
    }
    entry.replyLength = static_cast<uint16_t>(reply != nullptr ? std::min(replyLength, kMaxCommandReply) : 0);
    if (entry.replyLength > 0) {
        std::memcpy(entry.reply, reply, entry.replyLength);
    }
    entry.delayMs = delayMs;
    // Unlimited answers, in whichever scenario step is active; callers narrow this on the returned
    // entry.
    entry.times = -1;
    entry.step = -1;
    return entry;
}

CommandReply MakeSilentReply(const void* prefix, size_t prefixLength)
{
    CommandReply entry = MakeCommandReply(prefix, prefixLength, nullptr, 0);
    entry.silent = 1;
    return entry;
}

void SetModel(PrinterConfig& config, const char* model)
{
    const char* pszModel = model != nullptr ? model : "";
    std::snprintf(config.deviceId, sizeof(config.deviceId),
                  "MFG:VOREK;CMD:VKCMD,BDC;MDL:%s;CLS:PRINTER;DES:VOREK %s;", pszModel, pszModel);
}

Fault MakeFault(FaultKind kind, int32_t value, Phase phase, int32_t times)
{
    Fault fault;
    fault.kind = kind;
    fault.phase = phase;
    fault.value = value;
    fault.times = times;
    return fault;
}

Fault Answer(int32_t value, Phase phase, int32_t times) { return MakeFault(FaultKind::Return, value, phase, times); }

Fault AnswerWithSize(int32_t value, uint32_t size, Phase phase)
{
    // `times` keeps its default of -1, so the fault lasts until cleared.
    Fault fault = Answer(value, phase);
    fault.setSize = true;
    fault.size = size;
    return fault;
}

Fault Crash(Phase phase) { return MakeFault(FaultKind::Crash, 0, phase); }

Fault HandledInside(Phase phase) { return MakeFault(FaultKind::HandledInside, 0, phase); }

Fault Delay(uint32_t delayMs)
{
    Fault fault = MakeFault(FaultKind::Delay);
    fault.delayMs = delayMs;
    return fault;
}

}  // namespace sim

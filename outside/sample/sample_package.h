// The sample driver package of the VOREK VK-S700: names, and its installation.
#pragma once
#include <string>

namespace sample {

inline constexpr wchar_t kDriverName[] = L"VOREK VK-S700 Series";
inline constexpr wchar_t kModelId[] = L"VK-S700";
inline constexpr wchar_t kPrinterName[] = L"VOREK VK-S700";
inline constexpr wchar_t kPrinterPort[] = L"LPT1:";
inline constexpr wchar_t kNetworkPrinterName[] = L"VOREK VK-S700 (Network)";
inline constexpr wchar_t kNetworkPrinterPort[] = L"FILE:";
inline constexpr wchar_t kProfileFile[] = L"VKS700.DAT";
inline constexpr wchar_t kInstallInfoFile[] = L"VKS700.INF";
inline constexpr wchar_t kPictureFile[] = L"VKS700BM.DLL";
inline constexpr wchar_t kResourceFile[] = L"VKS700RE.DLL";
inline constexpr wchar_t kGermanResourceFile[] = L"VKS700RD.DLL";
// pmtray.exe as the install information names it ("Q_SICN").
inline constexpr wchar_t kTrayProgramFile[] = L"QICON2.EXE";
// The sample driver's ordering address ("INK_OrderURL" of its ordering key).
inline constexpr wchar_t kInkOrderUrl[] = L"https://www.vorek.example/ink/order?model=VK-S700";
// The web address handler the set-up registers for http and https (outside/weblog).
inline constexpr wchar_t kWebLogProgramFile[] = L"pmweblog.exe";
inline constexpr char kDeviceId[] = "MFG:VOREK;CMD:VKCMD,BDC;MDL:VK-S700;CLS:PRINTER;DES:VOREK VK-S700;";

// The folder of the running program.
std::wstring ProgramFolder();

// Installs the driver, its two printers, the machine-wide profile entry and the bidirectional
// library into the system folder, and gives the simulated printer both printers. strReport
// tells what was done, or what failed.
bool InstallSamplePackage(const std::wstring& strSourceDir, std::wstring& strReport);
void UninstallSamplePackage();

}  // namespace sample

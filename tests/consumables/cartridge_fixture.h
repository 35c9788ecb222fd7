// The cartridge tests' printer: a driver of their own whose data file carries an InkInfo section,
// a printer using it, and the sample resource library with the cartridge names. Installed once
// for the program and removed at its end.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace carttest {

constexpr wchar_t kDriverName[] = L"PM Cartridge Driver";
constexpr wchar_t kPrinterName[] = L"PM Cartridge Printer";

// Product numbers of the test driver's InkInfo section. LK has none, RD an empty one.
constexpr wchar_t kNumberMK[] = L"VK711";
constexpr wchar_t kNumberCY[] = L"VK712";
constexpr wchar_t kNumberYE[] = L"VK714";
constexpr wchar_t kNumberPK[] = L"VK715/VK715XL";
constexpr wchar_t kNumberLC[] = L"VK716";
constexpr wchar_t kNumberCL[] = L"VK720/VK721/VK722";
// BK: 126 characters, the most an InkInfo value holds, with two "/": only the first fits
// stacked. OR: longer than an InkInfo value holds.
std::wstring LongNumberBK();
std::wstring OverlongNumberOR();

// Cartridge type numbers the tests pass directly.
constexpr int TYPE_BK = 0;
constexpr int TYPE_CL = 1;
constexpr int TYPE_CY = 2;
constexpr int TYPE_PK = 8;
constexpr int TYPE_LK = 9;
constexpr int TYPE_MK = 10;
constexpr int TYPE_RD = 11;
constexpr int TYPE_OR = 15;

// Tests of a printer with the package above.
class CartridgeTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The sample resource library (loaded as data).
    static HINSTANCE Resources();
    // The test driver's data file as the spooler reports it.
    static const std::wstring& DataFile();
};

// Sets the library's current resource module for the object's life.
class CCurrentResources {
public:
    explicit CCurrentResources(HINSTANCE hResource);
    ~CCurrentResources();
    CCurrentResources(const CCurrentResources&) = delete;
    CCurrentResources& operator=(const CCurrentResources&) = delete;

private:
    HINSTANCE m_hSaved;
    HINSTANCE m_hSavedOverride;
};

}  // namespace carttest

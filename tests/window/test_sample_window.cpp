// The sample resource libraries, English and German: template 102 holds every control the
// status window's panels name, the strings the panels load are there in both languages, and
// the format strings take the numbers they are given.
#include <gtest/gtest.h>

#include "core/decoding/printer_status.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"
#include "view_test_util.h"
#include "window/view_text.h"

namespace {

using namespace viewtest;

// Each TEST_P body runs once per library file name given as the parameter. The ASSERT in SetUp
// keeps a body from running when its library did not load.
class SampleLibraryTest : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        m_module = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\" + GetParam());
        ASSERT_TRUE(m_module.IsValid());
    }
    pm::CScopedModule m_module;
};

TEST_P(SampleLibraryTest, TheTemplateHoldsEveryControlOfThePanels) {
    CViewWindow window(m_module.Get(), m_module.Get());
    ASSERT_TRUE(window.IsOpen());
    const int ids[] = {// markers
                       380, 376, 387, 385, 381, 379, 382,
                       // status, progress, support, ink, action, tips
                       377, 210, 212, 384, 241, 215, 307, 378, 300, 301, 302, 304, 305, 306, 308, 309, 310, 389, 411,
                       386, 390, 391, 392, 393, 394, 395, 396, 397, 359, 360, 361, 362, 363, 364, 365, 366, 311, IDOK,
                       325, 388, 410, 317, 318, 319, 320};
    // GetDlgItem gives null for an id the template lacks; the streamed id then names the missing
    // control, and the loop goes on to the rest.
    for (int id : ids) EXPECT_NE(nullptr, ::GetDlgItem(window.Hwnd(), id)) << id;
    wchar_t szClass[32] = {};
    ::GetClassNameW(::GetDlgItem(window.Hwnd(), 390), szClass, 32);
    // Finding 390 by id alone would also accept a control of another kind, so its window class is
    // compared too.
    EXPECT_STREQ(L"VKInkMeterLIB", szClass);
}

TEST_P(SampleLibraryTest, StringsOfThePanelsAreThereAndFormatsFit) {
    const int ids[] = {1100, 1131, 1225, 1500, 1560, 1600, 1601, 1602, 1603, 1605, 1606, 1608, 1609, 1610,
                       1611, 1612, 1614, 1616, 1700, 1702, 1703, 2201, 2202, 2203, 31299};
    for (int id : ids) EXPECT_FALSE(pm::LoadResourceText(m_module.Get(), id).empty()) << id;
    using pm::FormatArg;
    EXPECT_TRUE(pm::IsFormatFor(pm::LoadResourceText(m_module.Get(), 1700), {FormatArg::Int, FormatArg::Int}));
    EXPECT_TRUE(pm::IsFormatFor(pm::LoadResourceText(m_module.Get(), 1702), {FormatArg::Int}));
    EXPECT_TRUE(pm::IsFormatFor(pm::LoadResourceText(m_module.Get(), 1703), {FormatArg::Int}));
    // String 2203 holds the number of tips with the special tip counted in, so the regular ones
    // are one fewer: a count of 5 checks 2300 to 2303 and 2400 to 2403. More than 1 is demanded
    // first because the loop would otherwise check nothing.
    const int nTips = pm::ParseDecimalCount(pm::LoadResourceText(m_module.Get(), 2203));
    EXPECT_GT(nTips, 1);
    for (int k = 0; k < nTips - 1; ++k) {
        EXPECT_FALSE(pm::LoadResourceText(m_module.Get(), 2300 + k).empty()) << k;
        EXPECT_GE(pm::ParseHelpContext(pm::LoadResourceText(m_module.Get(), 2400 + k)), 1) << k;
    }
    // Button captions carry mnemonics.
    for (int id : {1600, 1601, 1602, 1603, 1605, 1606, 1608, 1612, 1614, 1616, 31299}) {
        EXPECT_NE(std::wstring::npos, pm::LoadResourceText(m_module.Get(), id).find(L'&')) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleLibraryTest, ::testing::Values(L"VKS700RE.DLL", L"VKS700RD.DLL"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             // Index 7 of VKS700RE.DLL is its E, and of VKS700RD.DLL its D. A
                             // third library would need a branch of its own, since test names
                             // within a suite must differ.
                             return std::string(info.param[7] == L'E' ? "English" : "German");
                         });

// A plain TEST, because it needs both libraries at once and takes no parameter. The parameterised
// tests are registered under Languages/SampleLibraryTest, so the shared name does not clash.
TEST(SampleLibraryTest, TheGermanLibraryIsGerman) {
    pm::CScopedModule english = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\VKS700RE.DLL");
    pm::CScopedModule german = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\VKS700RD.DLL");
    ASSERT_TRUE(english.IsValid() && german.IsValid());
    EXPECT_EQ(L"&Schließen", pm::LoadResourceText(german.Get(), 1600));
    EXPECT_EQ(L"Tinte leer", pm::LoadResourceText(german.Get(), 3524));
    // The trailing space belongs to the string and is compared as well.
    EXPECT_EQ(L"Gelb ", pm::LoadResourceText(german.Get(), 4103));
    // Every string of the English library has its German counterpart.
    for (int id = 1; id < 32768; ++id) {
        // The check runs from English to German; ids the English library leaves empty are skipped.
        if (!pm::LoadResourceText(english.Get(), id).empty()) {
            EXPECT_FALSE(pm::LoadResourceText(german.Get(), id).empty()) << id;
        }
    }
}

}  // namespace

// The extended items of the tray menu as AddExMenu builds them from a driver's "Menu"
// declarations and the model's item texts: which items, in which order, with separators where
// the declarations put them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "outside/sample/sample_install.h"
#include "tests/support/test_support.h"
#include "tests/tray/tray_test_util.h"
#include "trayicon/main_frame.h"

namespace {

using pmtest::CTestDriver;
using pmtest::CTestPrinter;

constexpr UINT kSeparator = 0;

// The ids of the menu's items, separators as 0.
std::vector<UINT> MenuLayout(HMENU hMenu) {
    std::vector<UINT> vecItems;
    const int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID;
        ::GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &info);
        vecItems.push_back((info.fType & MFT_SEPARATOR) != 0 ? kSeparator : info.wID);
        if ((info.fType & MFT_SEPARATOR) == 0) {
            EXPECT_NE(info.fType & MFT_OWNERDRAW, 0u) << info.wID;
        }
    }
    return vecItems;
}

std::string Describe(const std::vector<UINT>& vecItems) {
    std::string strOut;
    for (UINT n : vecItems) strOut += (n == kSeparator ? std::string("-") : std::to_string(n)) + " ";
    return strOut;
}

class TrayMenuTest : public ::testing::Test {
protected:
    TrayMenuTest()
        : m_strDriver(L"PM Tray Menu Driver " + traytest::ProcessTag()),
          m_strInf(L"PM_Tray_Menu_Driver_" + traytest::ProcessTag() + L".INF"),
          m_driver(m_strDriver, Files()),
          m_printer(L"PM Tray Menu " + traytest::ProcessTag(), m_strDriver) {}

    CTestDriver::Files Files() const {
        CTestDriver::Files files;
        files.strProfile = pmtest::ProfileText(L"VK-MENU", m_strInf);
        files.strInstallInfo = InstallInfo({});
        files.vecBinFiles = {L"VKS700RE.DLL"};
        return files;
    }

    // The driver's install information with its "Menu" declarations (value name, value field).
    std::string InstallInfo(const std::vector<std::pair<std::string, std::string>>& vecMenu) const {
        const std::string strKey = "HKEY_LOCAL_MACHINE\\Software\\VOREK\\HLX3\\Driver\\" + pmtest::ToUtf8(m_strDriver);
        std::string strText = "[Install]\r\nREGPATH=DRV,\"" + strKey + "\"\r\nREGPATH=MENU,\"" + strKey + "\\Menu\"\r\n" +
                              "REGENTER=DRV,\"ModelID\",\"VK-MENU\"\r\n" +
                              "REGENTER=DRV,\"DepExe\",DRIVERDIR+\"\\VKINKORD.EXE\"\r\n";
        for (const auto& [strName, strValue] : vecMenu) strText += "REGENTER=MENU,\"" + strName + "\"," + strValue + "\r\n";
        return strText;
    }

    // Builds the extended items of a fresh frame for the declarations.
    std::vector<UINT> Build(const std::vector<std::pair<std::string, std::string>>& vecMenu) {
        EXPECT_TRUE(sample::WriteBytes(m_driver.Dir() + L"\\" + m_strInf, InstallInfo(vecMenu)));
        pm::CMainFrame frame;
        EXPECT_TRUE(frame.SetIdentity(L"VK-MENU", m_printer.Name(), L"FILE:", m_strDriver));
        EXPECT_EQ(frame.LoadResDll(m_driver.Dir() + L"\\VKS700RE.DLL"), 1);
        HMENU hMenu = ::CreatePopupMenu();
        EXPECT_TRUE(frame.AddExMenu(hMenu));
        std::vector<UINT> vecItems = MenuLayout(hMenu);
        ::DestroyMenu(hMenu);
        return vecItems;
    }

    std::wstring m_strDriver;
    std::wstring m_strInf;
    CTestDriver m_driver;
    CTestPrinter m_printer;
};

}  // namespace

TEST_F(TrayMenuTest, SeparatorsGoBeforeTheListedItemsCountedOverTheItemsAdded) {
    ASSERT_TRUE(m_driver.IsInstalled()) << m_driver.LastError();
    ASSERT_TRUE(m_printer.IsAdded());
    const std::pair<std::string, std::string> kNozzle{"920", "\"U.DLL /U1\""}, kCleaning{"921", "\"U.DLL /U2\""},
        kAlignment{"922", "\"U.DLL /U3\""}, kNoText{"923", "\"U.DLL /U4\""}, kSupport{"950", "\"S.EXE|/A /B\""};
    struct Case {
        const char* pszName;
        std::vector<std::pair<std::string, std::string>> vecMenu;
        std::vector<UINT> vecExpected;
    };
    const std::vector<Case> cases = {
        {"\"2,3\" with three items", {kNozzle, kCleaning, kAlignment, {"Separators", "\"2,3\""}},
         {kSeparator, 920, kSeparator, 921, kSeparator, 922}},
        {"an item without a text is not counted", {kNozzle, kNoText, kCleaning, {"Separators", "\"2\""}},
         {kSeparator, 920, kSeparator, 921}},
        {"positions that are not numbers or overflow are skipped",
         {kNozzle, kCleaning, kSupport, {"Separators", "\"x,99999999999,3\""}},
         {kSeparator, 920, 921, kSeparator, 950}},
        {"a position before the first item", {kNozzle, kCleaning, {"Separators", "\" 1 \""}},
         {kSeparator, kSeparator, 920, 921}},
        {"no separators declared", {kNozzle, kSupport}, {kSeparator, 920, 950}},
        {"no items declared", {}, {kSeparator}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<UINT> vecItems = Build(c.vecMenu);
        EXPECT_EQ(vecItems, c.vecExpected) << Describe(vecItems);
    }
}

TEST_F(TrayMenuTest, TheInkOrderItemNeedsTheOrderingKey) {
    ASSERT_TRUE(m_driver.IsInstalled()) << m_driver.LastError();
    ASSERT_TRUE(m_printer.IsAdded());
    const std::vector<std::pair<std::string, std::string>> vecMenu = {
        {"920", "\"U.DLL /U1\""}, {"930", "DRIVERDIR+\"\\VKINKORD.EXE /MENU\""}, {"950", "\"S.EXE|/A\""},
        {"Separators", "\"2\""}};
    const std::wstring strOrderingKey = L"Software\\VOREK\\" + m_strDriver + L" IO_URL";
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, strOrderingKey.c_str());

    // Without the ordering key the item is left out and the others keep their order.
    std::vector<UINT> vecItems = Build(vecMenu);
    EXPECT_EQ(vecItems, (std::vector<UINT>{kSeparator, 920, kSeparator, 950})) << Describe(vecItems);

    HKEY hKey = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, strOrderingKey.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(hKey);
    vecItems = Build(vecMenu);
    EXPECT_EQ(vecItems, (std::vector<UINT>{kSeparator, 920, kSeparator, 930, 950})) << Describe(vecItems);

    // A program that is not the ink order program is an ordinary item, key or not.
    const std::vector<std::pair<std::string, std::string>> vecOther = {{"930", "\"OTHER.EXE /MENU\""}};
    vecItems = Build(vecOther);
    EXPECT_EQ(vecItems, (std::vector<UINT>{kSeparator, 930})) << Describe(vecItems);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, strOrderingKey.c_str());
    vecItems = Build(vecOther);
    EXPECT_EQ(vecItems, (std::vector<UINT>{kSeparator, 930})) << Describe(vecItems);
}

TEST(TrayMenuRtl, TheMenuReadsRightToLeftWhenThePreferencesItemDoes) {
    struct Case {
        const char* pszName;
        const wchar_t* pszText;  // item 901's text; null: no item 901
        int nExpected;
    };
    const Case cases[] = {
        {"Latin", L"Monitoring Preferences...", 0},
        {"Hebrew", L"\u05d4\u05e2\u05d3\u05e4\u05d5\u05ea", 1},
        {"Arabic after Latin", L"VK \u0627\u0644\u0625\u0639\u062f\u0627\u062f\u0627\u062a", 1},
        {"empty", L"", 0},
        {"no item 901", nullptr, 0},
    };
    pm::CMainFrame frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        HMENU hMenu = ::CreatePopupMenu();
        ::AppendMenuW(hMenu, MF_STRING, 900, L"Printer");
        if (c.pszText != nullptr) ::AppendMenuW(hMenu, MF_STRING, 901, c.pszText);
        EXPECT_EQ(frame.IsRtlOS(hMenu), c.nExpected);
        ::DestroyMenu(hMenu);
    }
}

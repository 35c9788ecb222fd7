// Cartridge names and numbers of an ink order: the tables, the default ink set standing in for
// unknown codes, and the per-slot overrides of the driver's ordering key, read directly first
// and through the driver helper only when the key cannot be opened.
#include "consumables/cartridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "shared/driver_helper.h"
#include "shared/win_util.h"
#include "tests/consumables/cartridge_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace carttest;

using Values = std::vector<std::pair<std::wstring, std::wstring>>;

// The helper library beside the test driver serves HKEY_LOCAL_MACHINE\<path> from here.
constexpr wchar_t kHelperStore[] = L"Software\\VorekStandIn\\QAUDF\\";

// Codes by slot, slot 0 first. The tests below count on 0x03 (Cyan) in slot 1, 0x04 (Magenta,
// VK713) in slot 2 and 0x0A, which has no product number, in slot 7.
constexpr uint16_t kPhotoSet[pm::kCartridgeSlots] = {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06, 0x07, 0x0A};

// Creates the key, or opens it if it exists, and adds the values as strings. An empty list still
// leaves a key behind, which the case of a present but empty ordering key needs. Values already
// there are kept, and after a failure those written so far stay.
bool WriteKey(const std::wstring& strPath, const Values& values) {
    pm::CScopedRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, strPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    for (const auto& [strName, strValue] : values) {
        // The length of a REG_SZ value is in bytes and counts the terminator: VM-3 gives (4 + 1) *
        // 2 = 10.
        const DWORD cbValue = static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t));
        if (::RegSetValueExW(key.Get(), strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                             cbValue) != ERROR_SUCCESS) {
            return false;
        }
    }
    return true;
}

// Gives each test an ordering key of its own, absent at the start and removed at the end, together
// with the same path in the helper's store.
class CartridgeOrderTest : public CartridgeTest {
protected:
    void SetUp() override {
        CartridgeTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(m_strOrderKey.empty());
        RemoveKeys();
        // The helper binding is process-wide and serves any key, the ordering key of a driver
        // that is not installed included.
        ASSERT_EQ(pm::BindDriverHelper(pm::DRIVER_HELPER_BY_DRIVER, kDriverName), 1);
    }
    void TearDown() override {
        pm::UnbindDriverHelper();
        RemoveKeys();
    }
    // Results are ignored because either path may be absent. Both are cleared, since a leftover in
    // one would change which source an order reads.
    void RemoveKeys() {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_strOrderKey.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, m_strOrderKey.c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kHelperStore + m_strOrderKey).c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, (kHelperStore + m_strOrderKey).c_str());
    }
    // The driver name is the one m_strOrderKey is derived from, which leads the lookup to the keys
    // these tests write.
    pm::InkOrderCartridges Order(const uint16_t (&awCodes)[pm::kCartridgeSlots]) const {
        pm::InkOrderCartridges order;
        order.strPrinterName = kPrinterName;
        order.strDriverName = m_strOrderDriver;
        std::copy(std::begin(awCodes), std::end(awCodes), order.awInkCode);
        return order;
    }

    // The process id keeps test programs running at the same time from sharing a key.
    const std::wstring m_strOrderDriver = L"PM Cartridge Order " + std::to_wstring(::GetCurrentProcessId());
    // Must stay declared after m_strOrderDriver, because members are initialised in declaration
    // order.
    const std::wstring m_strOrderKey = pm::OrderingKeyPath(m_strOrderDriver);
};

// Asks for slot 2 throughout. The value names end in the slot counted from 1, so slot 2 reads 013
// for the name and 113 for the number. The name decides: without a usable one the number value is
// ignored and the table entry is given.
TEST_F(CartridgeOrderTest, OverridesOfTheOrderingKey) {
    // 259 letters and a terminator make 260 characters. One letter more and the name counts as
    // absent, which brings back Magenta and VK713.
    const std::wstring strName259(259, L'N');
    struct Case {
        const char* pszWhat;
        // Kept apart from the value list because a key without values differs from no key: it
        // stops the lookup from going on to the helper.
        bool bDirectKey;
        Values direct;
        bool bRedirectedKey;
        Values redirected;
        const wchar_t* pszNumberPassed;
        std::wstring strName;
        std::wstring strNumber;
    } const cases[] = {
        {"no ordering key", false, {}, false, {}, L"", L"Magenta", L"VK713"},
        {"name and number", true, {{L"013", L"Vivid Magenta"}, {L"113", L"VM-3"}}, false, {}, L"",
         L"Vivid Magenta", L"VM-3"},
        {"a name without a number leaves the number empty", true, {{L"013", L"Vivid Magenta"}}, false, {}, L"",
         L"Vivid Magenta", L""},
        {"a name without a number keeps the number passed", true, {{L"013", L"Vivid Magenta"}, {L"113", L""}},
         false, {}, L"VM-0", L"Vivid Magenta", L"VM-0"},
        {"a number without a name", true, {{L"113", L"VM-3"}}, false, {}, L"", L"Magenta", L"VK713"},
        {"an empty name", true, {{L"013", L""}, {L"113", L"VM-3"}}, false, {}, L"", L"Magenta", L"VK713"},
        {"another slot's override", true, {{L"014", L"Vivid Yellow"}, {L"114", L"VY-4"}}, false, {}, L"",
         L"Magenta", L"VK713"},
        {"through the helper when the key is not there", false, {}, true,
         {{L"013", L"Helper Magenta"}, {L"113", L"HM-3"}}, L"", L"Helper Magenta", L"HM-3"},
        {"not through the helper when the key is there", true, {}, true,
         {{L"013", L"Helper Magenta"}, {L"113", L"HM-3"}}, L"", L"Magenta", L"VK713"},
        {"the direct key first", true, {{L"013", L"Vivid Magenta"}, {L"113", L"VM-3"}}, true,
         {{L"013", L"Helper Magenta"}, {L"113", L"HM-3"}}, L"", L"Vivid Magenta", L"VM-3"},
        {"a name of 259 characters", true, {{L"013", strName259}}, false, {}, L"", strName259, L""},
        {"a name over 259 characters reads as none", true, {{L"013", strName259 + L"N"}, {L"113", L"VM-3"}}, false,
         {}, L"", L"Magenta", L"VK713"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // WriteKey adds to what is there, so without this the values of one case would leak into
        // the next.
        RemoveKeys();
        if (c.bDirectKey) {
            ASSERT_TRUE(WriteKey(m_strOrderKey, c.direct));
        }
        if (c.bRedirectedKey) {
            ASSERT_TRUE(WriteKey(kHelperStore + m_strOrderKey, c.redirected));
        }
        pm::InkOrderCartridges order = Order(kPhotoSet);
        // The stale name has to be replaced in each case, while the number passed survives a name
        // override that brings no number: VM-0 goes in and comes out.
        std::wstring strName = L"stale", strNumber = c.pszNumberPassed;
        EXPECT_TRUE(pm::GetCartridgeNumber(order, Resources(), 2, strName, strNumber));
        EXPECT_EQ(strName, c.strName);
        EXPECT_EQ(strNumber, c.strNumber);
    }
}

TEST_F(CartridgeOrderTest, UnknownInkCodesGiveTheDefaultInkSet) {
    uint16_t awDefault[pm::kCartridgeSlots] = {};
    ASSERT_TRUE(pm::GetDefaultInkCodes(awDefault, sizeof(awDefault)));
    struct Case {
        const char* pszWhat;
        uint16_t awCodes[pm::kCartridgeSlots];
    } const cases[] = {
        {"all zero", {}},
        // Slot 4 holds a valid second cartridge, but one unknown code replaces every slot.
        {"one unknown code", {0x0B, 0x03, 0x04, 0x05, 0x0B, 0x03, 0x04, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        pm::InkOrderCartridges order = Order(c.awCodes);
        std::wstring strName, strNumber;
        EXPECT_TRUE(pm::GetCartridgeNumber(order, Resources(), 4, strName, strNumber));
        // The order itself is rewritten, so the caller sees the codes that the names belong to.
        EXPECT_TRUE(std::equal(std::begin(awDefault), std::end(awDefault), std::begin(order.awInkCode)));
        EXPECT_EQ(strName, L"Photo Black / Matte Black");
        EXPECT_EQ(strNumber, L"VK715\r\nVK715XL");
    }

    // Known codes in slots that do not take them stay as they are: that slot has no name.
    uint16_t awMisplaced[pm::kCartridgeSlots];
    std::copy(std::begin(kPhotoSet), std::end(kPhotoSet), awMisplaced);
    // 0x01 is a known code, the one kPhotoSet has in slot 4, so the set is not replaced. The
    // failure stays limited to slot 0.
    awMisplaced[0] = 0x01;
    pm::InkOrderCartridges order = Order(awMisplaced);
    std::wstring strName, strNumber;
    EXPECT_FALSE(pm::GetCartridgeNumber(order, Resources(), 0, strName, strNumber));
    EXPECT_EQ(order.awInkCode[0], 0x01);
    EXPECT_TRUE(pm::GetCartridgeNumber(order, Resources(), 1, strName, strNumber));
    EXPECT_EQ(strName, L"Cyan");
    EXPECT_EQ(strNumber, kNumberCY);
}

TEST_F(CartridgeOrderTest, RefusesMissingModulesSlotsOutsideTheOrderAndMissingNames) {
    // A valid override for slot 0 shows that it cannot stand in for a missing table name: both
    // module cases ask for slot 0 and still have to fail.
    ASSERT_TRUE(WriteKey(m_strOrderKey, {{L"011", L"Vivid Black"}, {L"111", L"VB-1"}}));
    struct Case {
        const char* pszWhat;
        HINSTANCE hResource;
        int nSlot;
    } const cases[] = {
        {"no resource module", nullptr, 0},
        {"a module without the order names", ::GetModuleHandleW(nullptr), 0},
        {"negative slot", Resources(), -1},
        {"slot 8", Resources(), pm::kCartridgeSlots},
        {"slot far beyond the order", Resources(), 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        pm::InkOrderCartridges order = Order(kPhotoSet);
        std::wstring strName, strNumber;
        EXPECT_FALSE(pm::GetCartridgeNumber(order, c.hResource, c.nSlot, strName, strNumber));
    }
    // Slot 7's LK cartridge has an order name but no product number: the slot still counts.
    pm::InkOrderCartridges order = Order(kPhotoSet);
    // Slot 7 has no override here, so the stale number must be cleared although the tables have
    // none to give. A name override, in contrast, keeps the number passed.
    std::wstring strName, strNumber = L"stale";
    EXPECT_TRUE(pm::GetCartridgeNumber(order, Resources(), 7, strName, strNumber));
    EXPECT_EQ(strName, L"Light Black / Yellow");
    EXPECT_EQ(strNumber, L"");
}

}  // namespace

// What the trouble-shooting button does: SetTroubleDialogInfo through CreateStatusObject for the
// rows of the status table, and directly for rows of other numbers, with the utility library
// stand-in in its variants and the simulated printer reached locally or over the network.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/frame/module_state.h"
#include "core/decoding/status_tables.h"
#include "tests/status/status_fixture.h"

namespace statustest {

namespace {

// kNoQuery lacks UtIsSupportTypeW. kWindowsOnly lacks UtSetupfromHlxW and UtInkReplacementW but
// keeps the entry points whose names start with Wnd.
constexpr wchar_t kLibrary[] = L"VKS700UT.DLL";
constexpr wchar_t kNoQuery[] = L"VKS700UTNOQ.DLL";
constexpr wchar_t kWindowsOnly[] = L"VKS700UTWND.DLL";
constexpr wchar_t kProgram[] = L"VKS700UT.EXE";
constexpr wchar_t kMissing[] = L"VKS700XX.DLL";

// Language section keys: trouble-shooting numbers 0, 1 and 2 on, or some of them off or absent.
constexpr wchar_t kAllKeys[] = L"TSS000=1\nTSS001=1\nTSS002=1\n";
constexpr wchar_t kNoKey1[] = L"TSS000=1\nTSS002=1\n";
constexpr wchar_t kNoKey2[] = L"TSS000=1\nTSS001=1\n";
// A key set to 0 must have the same effect as a key that is absent.
constexpr wchar_t kKey2Off[] = L"TSS000=1\nTSS001=1\nTSS002=0\n";

constexpr DWORD kAll = 0xFFFFFFFFu;  // no support control: the library supports everything
// Without(0) is 0xFFFFFFFE: every function but 0. k must stay within 0 to 31, as a wider shift is
// undefined.
constexpr DWORD Without(int k) { return ~(1u << k); }

enum class Link { Local, Network, Unknown };  // Unknown: the simulated printer does not know it

// The tables fill these fields by position, so a new field belongs at the end or every row must
// change. The fields up to nSlot are the input, the last three the expected answer.
struct TroubleCase {
    const char* pszName;
    const wchar_t* pszUtility;  // null: the profile names none
    const wchar_t* pszKeys;
    int nSetupUtility;
    Link link;
    DWORD dwSupport;
    int nStatus;
    int nSlot;          // direct calls only: the row's ink slot
    int nType;
    // The ink slot when type 4 is expected, and 0 with the other types.
    int nParam;
    int nGuide;         // the guide resource expected with type 2
};

}  // namespace

// A test calls Prepare, then ThroughFactory or Direct, and passes the result to Check. The decoder
// is a member, so it is the same one for all rows of a table and new for each test; what it keeps
// from one row is still there in the next.
class TroubleInfoTest : public StatusTest {
protected:
    void Prepare(const TroubleCase& c) {
        if (c.link == Link::Unknown) {
            ASSERT_TRUE(m_sim.RemovePrinter(kPrinterA));
        } else {
            PutTestPrinter(c.link == Link::Network);
        }
        std::wstring strModelKeys = L"SetupUtility=" + std::to_wstring(c.nSetupUtility) + L"\n";
        if (c.pszUtility != nullptr) strModelKeys += std::wstring(L"UTILITY=") + c.pszUtility + L"\n";
        const std::wstring strProfile = UseTestIdentity(strModelKeys, c.pszKeys);
        m_decoder.SetProfile(strProfile.c_str());
        // Removes the mask of the row before. With kAll none is set afterwards, which the library
        // takes as everything supported.
        ClearUtilityControls();
        if (c.dwSupport != kAll) SetUtilitySupport(c.dwSupport);
    }
    // The trouble information of the status object for a real status number (forced on a reply
    // of a ready printer, on the sample's status channel).
    pm::TroubleInfo ThroughFactory(int nStatus) {
        pm::TroubleInfo info;
        StatusPtr pStatus = Create(m_decoder, kChannelStatus, sim::ReadyState(), nStatus);
        EXPECT_NE(pStatus, nullptr);
        // A function that returns a value can't use ASSERT, so a null object is reported above and
        // a default result returned.
        if (pStatus == nullptr) return info;
        EXPECT_EQ(pStatus->GetRealStatusNo(), nStatus);
        // EXPECT_EQ takes its operands by reference, so dwType is compared after the call has
        // filled info.
        EXPECT_EQ(pStatus->GetTroubleInfo(&info), info.dwType);
        return info;
    }
    // The trouble information for a row of ink out (trouble-shooting number 1) given another
    // number and ink slot.
    pm::TroubleInfo Direct(int nStatus, int nSlot) {
        // A copy, so that the changed number and slot do not reach the shared table. The
        // trouble-shooting number stays 1, which is why Direct cases that end at the guide expect
        // 11011, even for status 6.
        pm::StatusInfoRow row = pm::g_aStatusInfoTable[pm::SearchStatusInfo(1, 2)];
        row.nRealStatusNo = nStatus;
        row.sInkSlot = static_cast<int16_t>(nSlot);
        pm::StatusClassInfo info;
        // Points to the local row, so info must not outlive this function; only tsInfo is
        // returned.
        info.pStatusInfo = &row;
        info.tsInfo.dwType = -1;  // must be reset
        info.tsInfo.nParam = -1;
        m_decoder.SetTroubleDialogInfo(info);
        return info.tsInfo;
    }
    static void Check(const pm::TroubleInfo& info, int nType, int nParam, int nGuide) {
        EXPECT_EQ(info.dwType, nType);
        EXPECT_EQ(info.nParam, nParam);
        EXPECT_TRUE(info.strText.empty());
        if (nGuide != 0) {
            EXPECT_NE(info.hGuide, nullptr);
            // 10 is RT_RCDATA. Looking up the same resource in the same module gives the same
            // handle, so equality shows that the guide came from the sample resources.
            EXPECT_EQ(info.hGuide, ::FindResourceW(SampleResources(), MAKEINTRESOURCEW(nGuide), MAKEINTRESOURCEW(10)));
        } else {
            EXPECT_EQ(info.hGuide, nullptr);
        }
    }

    pm::CStatusInfo m_decoder;
};

// For rows with an ink slot, a missing key gives type 0, and a program or a network printer gives
// type 4 with the slot. A local library gives type 3 if it supports function 0, else type 4. With
// the mask 0xFFFFFFFE, status 38 in slot 1 therefore expects type 4 and parameter 1. Support is
// judged before the entry point is looked for: kWindowsOnly gives the guide when 0 is supported,
// but type 4 when it is not. A library without the query counts as supporting function 0.
TEST_F(TroubleInfoTest, RowsOfTheStatusTable) {
    const TroubleCase cases[] = {
        // Ink out (2: slot 0, number 1), ink low (20: slot 0, number 1), 38 (slot 1, number 0).
        {"program, local", kProgram, kAllKeys, 0, Link::Local, kAll, 2, 0, 4, 0, 0},
        {"program, network", kProgram, kAllKeys, 0, Link::Network, kAll, 2, 0, 4, 0, 0},
        {"program named in lower case", L"vks700ut.Exe", kAllKeys, 0, Link::Network, kAll, 2, 0, 4, 0, 0},
        {"program, slot 1", kProgram, kAllKeys, 0, Link::Local, kAll, 38, 0, 4, 1, 0},
        {"program that does not exist", L"VKS700XX.EXE", kAllKeys, 0, Link::Local, kAll, 2, 0, 4, 0, 0},
        {"library, local, supports 0", kLibrary, kAllKeys, 0, Link::Local, kAll, 2, 0, 3, 0, 0},
        {"library, local, ink low", kLibrary, kAllKeys, 0, Link::Local, kAll, 20, 0, 3, 0, 0},
        {"library, local, not 0", kLibrary, kAllKeys, 0, Link::Local, Without(0), 2, 0, 4, 0, 0},
        {"library, local, not 0, slot 1", kLibrary, kAllKeys, 0, Link::Local, Without(0), 38, 0, 4, 1, 0},
        {"library, network", kLibrary, kAllKeys, 0, Link::Network, kAll, 2, 0, 4, 0, 0},
        {"library, network, slot 1", kLibrary, kAllKeys, 0, Link::Network, kAll, 38, 0, 4, 1, 0},
        {"printer unknown to the library counts as local", kLibrary, kAllKeys, 0, Link::Unknown, kAll, 2, 0, 3, 0, 0},
        {"library without the query, nothing supported", kNoQuery, kAllKeys, 0, Link::Local, 0, 2, 0, 3, 0, 0},
        {"library without UtInkReplacementW: the guide", kWindowsOnly, kAllKeys, 0, Link::Local, kAll, 2, 0, 2, 0,
         11011},
        {"library without UtInkReplacementW, not 0", kWindowsOnly, kAllKeys, 0, Link::Local, Without(0), 2, 0, 4, 0, 0},
        {"library that does not load: the guide", kMissing, kAllKeys, 0, Link::Local, kAll, 2, 0, 2, 0, 11011},
        {"no utility in the profile: the guide", nullptr, kAllKeys, 0, Link::Local, kAll, 2, 0, 2, 0, 11011},
        {"number 1 absent from the language section", kLibrary, kNoKey1, 0, Link::Local, kAll, 2, 0, 0, 0, 0},
        // Rows without an ink slot go straight to the guide, whatever the utility offers.
        {"paper jam (6), library", kLibrary, kAllKeys, 0, Link::Local, kAll, 6, 0, 2, 0, 11012},
        {"paper jam, program", kProgram, kAllKeys, 0, Link::Local, kAll, 6, 0, 2, 0, 11012},
        {"paper jam, number 2 absent", kLibrary, kNoKey2, 0, Link::Local, kAll, 6, 0, 0, 0, 0},
        {"paper jam, number 2 off", kLibrary, kKey2Off, 0, Link::Local, kAll, 6, 0, 0, 0, 0},
        {"31, library supports 3", kLibrary, kAllKeys, 0, Link::Local, 1u << 3, 31, 0, 2, 0, 11011},
        {"32, program", kProgram, kAllKeys, 0, Link::Local, kAll, 32, 0, 2, 0, 11011},
        {"62, network", kLibrary, kAllKeys, 0, Link::Network, kAll, 62, 0, 2, 0, 11011},
        {"62, number 1 absent", kLibrary, kNoKey1, 0, Link::Network, kAll, 62, 0, 0, 0, 0},
    };
    for (const TroubleCase& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.pszName);
        Prepare(c);
        Check(ThroughFactory(c.nStatus), c.nType, c.nParam, c.nGuide);
    }
}

// Status 6 depends on function 4 and gives type 6; 31, 32 and 62 depend on function 3 and give
// type 7. Here a local library without the query leads to the guide, unlike ink out, where it
// counts as support. Status 19 gives type 5 only for a local library with SetupUtility=1 and the
// setup entry point. With SetupUtility=0 it is treated like ink out, so without function 0 slot 3
// comes back as parameter 3.
TEST_F(TroubleInfoTest, RowsOfOtherNumbersWithAnInkSlot) {
    const TroubleCase cases[] = {
        {"paper jam window", kLibrary, kAllKeys, 0, Link::Local, kAll, 6, 0, 6, 0, 0},
        {"paper jam window, network", kLibrary, kAllKeys, 0, Link::Network, kAll, 6, 2, 6, 0, 0},
        {"paper jam, not 4: the guide", kLibrary, kAllKeys, 0, Link::Local, Without(4), 6, 0, 2, 0, 11011},
        {"paper jam, no query: the guide", kNoQuery, kAllKeys, 0, Link::Local, kAll, 6, 0, 2, 0, 11011},
        {"paper jam, program", kProgram, kAllKeys, 0, Link::Local, kAll, 6, 2, 6, 0, 0},
        {"31, supports 3", kLibrary, kAllKeys, 0, Link::Local, 1u << 3, 31, 2, 7, 0, 0},
        {"32, network", kLibrary, kAllKeys, 0, Link::Network, kAll, 32, 2, 7, 0, 0},
        {"62, windows only", kWindowsOnly, kAllKeys, 0, Link::Local, kAll, 62, 2, 7, 0, 0},
        {"62, not 3: the guide", kLibrary, kAllKeys, 0, Link::Local, Without(3), 62, 2, 2, 0, 11011},
        {"31, no query: the guide", kNoQuery, kAllKeys, 0, Link::Local, kAll, 31, 2, 2, 0, 11011},
        {"31, program", kProgram, kAllKeys, 0, Link::Network, kAll, 31, 2, 7, 0, 0},
        {"19, setup utility", kLibrary, kAllKeys, 1, Link::Local, kAll, 19, 3, 5, 0, 0},
        {"19, setup utility missing: the guide", kWindowsOnly, kAllKeys, 1, Link::Local, kAll, 19, 3, 2, 0, 11011},
        {"19, setup utility off", kLibrary, kAllKeys, 0, Link::Local, kAll, 19, 3, 3, 0, 0},
        {"19, setup utility off, not 0", kLibrary, kAllKeys, 0, Link::Local, Without(0), 19, 3, 4, 3, 0},
        {"19, network", kLibrary, kAllKeys, 1, Link::Network, kAll, 19, 3, 4, 3, 0},
        {"19, program", kProgram, kAllKeys, 1, Link::Local, kAll, 19, 3, 4, 3, 0},
        {"ink out in slot 3, not 0", kLibrary, kAllKeys, 0, Link::Local, Without(0), 2, 3, 4, 3, 0},
        {"ink out in slot 3, network", kLibrary, kAllKeys, 0, Link::Network, kAll, 2, 3, 4, 3, 0},
        {"ink out in slot 3, number 1 absent", kProgram, kNoKey1, 0, Link::Local, kAll, 2, 3, 0, 0, 0},
    };
    for (const TroubleCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        Prepare(c);
        Check(Direct(c.nStatus, c.nSlot), c.nType, c.nParam, c.nGuide);
    }
}

TEST_F(TroubleInfoTest, RowsWithoutAnInkSlotNeverTouchTheUtility) {
    const TroubleCase c = {"paper jam", kLibrary, kAllKeys, 0, Link::Local, kAll, 6, 0, 2, 0, 11012};
    Prepare(c);
    Check(ThroughFactory(6), 2, 0, 11012);
    // Without the guide in the resource module there is nothing to offer.
    pm::GetModuleState().hResource = ::GetModuleHandleW(nullptr);
    // The test program's own module has no such guide, so the type falls back to 0. A null module,
    // tried next, must give the same.
    Check(ThroughFactory(6), 0, 0, 0);
    pm::GetModuleState().hResource = nullptr;
    Check(ThroughFactory(6), 0, 0, 0);
    EXPECT_EQ(ReadUtilityLog(), "") << "the library was loaded";
}

TEST_F(TroubleInfoTest, TheUtilityIsAskedAboutThePrinterOnlyOnLocalConnections) {
    TroubleCase c = {"local", kLibrary, kAllKeys, 0, Link::Local, kAll, 2, 0, 3, 0, 0};
    Prepare(c);
    Check(ThroughFactory(2), 3, 0, 0);
    // The query gets the printer name, the driver name and function number 0, and its answer 1
    // leads to type 3.
    EXPECT_NE(ReadUtilityLog().find("VKS700UT.DLL UtIsSupportTypeW printer=PM Status Test Printer "
                                    "driver=PM Status Test Driver k=0 -> 1"),
              std::string::npos)
        << ReadUtilityLog();

    // Without this the query logged for the local printer would still be found by the searches
    // below.
    DeleteUtilityLog();
    c.link = Link::Network;
    Prepare(c);
    Check(ThroughFactory(2), 4, 0, 0);
    const std::string strLog = ReadUtilityLog();
    // The decoder keeps the library it loaded for the first status: it is not loaded again.
    EXPECT_EQ(strLog.find("VKS700UT.DLL load"), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("UtIsSupportTypeW"), std::string::npos) << strLog;

    // A program is neither loaded nor started to decide.
    DeleteUtilityLog();
    // The printer is still on the network here; only the utility changes from a library to a
    // program.
    c.pszUtility = kProgram;
    Prepare(c);
    Check(ThroughFactory(2), 4, 0, 0);
    EXPECT_EQ(ReadUtilityLog(), "");
}

// The query returns a WORD, so the upper half of a wider value means nothing. 0x10000 has the low
// half 0 and counts as not supported, type 4; 0x10001 has the low half 1 and gives type 3.
TEST_F(TroubleInfoTest, OnlyTheLow16BitsOfTheSupportAnswerCount) {
    const TroubleCase c = {"local", kLibrary, kAllKeys, 0, Link::Local, kAll, 2, 0, 3, 0, 0};
    Prepare(c);
    SetUtilitySupportValue(0x10000);
    Check(ThroughFactory(2), 4, 0, 0);
    SetUtilitySupportValue(0x10001);
    Check(ThroughFactory(2), 3, 0, 0);
}

TEST_F(TroubleInfoTest, ADecoderWithoutProfileLeavesTheTroubleInformationEmpty) {
    const TroubleCase c = {"local", kLibrary, kAllKeys, 0, Link::Local, kAll, 2, 0, 3, 0, 0};
    Prepare(c);
    // Must come after Prepare, which sets a profile. Without one even the paper jam row, which
    // needs no utility for its guide, gives type 0.
    m_decoder.SetProfile(nullptr);
    EXPECT_EQ(m_decoder.ProfileName(), L"");
    Check(ThroughFactory(2), 0, 0, 0);
    Check(ThroughFactory(6), 0, 0, 0);
}

}  // namespace statustest

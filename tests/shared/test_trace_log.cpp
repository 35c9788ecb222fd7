/*
 * Checks two loggers by the files they leave on disk: the trace log, written through CTraceScope
 * objects, and the simpler CLineLog. The trace tests share a fixture that turns the static switch
 * on and deletes the old file, so each starts without earlier output. They open their scopes
 * inside inner braces, so that the scopes have ended before the file is read back and compared,
 * with or without its line prefixes. The CLineLog tests have no fixture: they delete the log file
 * and turn the switch on and off themselves.
 */
#include "shared/trace_log.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace {

using pm::CTraceLog;
using pm::CTraceScope;

// The lines of the trace file without their "pid;tid;time; " prefixes.
std::vector<std::wstring> TraceBodies() {
    std::vector<std::wstring> vecLines;
    std::wstring strText = pmtest::ReadTraceFile();
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find(L'\n', nStart);
        // The last line may lack a line feed; it then takes the rest of the text and the loop ends
        // below.
        std::wstring strLine = strText.substr(nStart, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nStart);
        // Prefix: "%04X;%04X;%5u:%02u.%03u; "
        size_t nPrefix = 0;
        // Finds the third semicolon, each search starting one past the last hit. In "0A1C;0B2D;
        // 12:03.456; text" the hits are at 4, 9 and 22, so the body starts at 24.
        for (int nSemi = 0; nSemi < 3 && nPrefix != std::wstring::npos; ++nSemi) {
            nPrefix = strLine.find(L';', nPrefix == 0 ? 0 : nPrefix + 1);
        }
        // The 2 steps over the semicolon and the blank after it. An empty trace line ends right
        // there and gives an empty body. A line with fewer than three semicolons is kept whole, so
        // a broken prefix shows up in the comparison.
        vecLines.push_back(nPrefix == std::wstring::npos ? strLine : strLine.substr(nPrefix + 2));
        if (nEnd == std::wstring::npos) break;
        // After a final line feed nStart equals the size and the loop stops, so no extra empty
        // line is added at the end.
        nStart = nEnd + 1;
    }
    return vecLines;
}

// The switch is static and outlives a test, so TearDown turns it off again; otherwise later tests
// in the same process would go on tracing.
class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTraceLog::SetOn(true);
        pmtest::DeleteTraceFile();
    }
    void TearDown() override { CTraceLog::SetOn(false); }
};

TEST_F(TraceLogTest, ANewFileStartsWithTheByteOrderMarkAndLaterLinesAreAppended) {
    { CTraceScope trace(L"First"); }
    { CTraceScope trace(L"Second"); }
    // The mark is looked for in the raw bytes, because the text from ReadTraceFile is expected to
    // hold none.
    HANDLE hFile = ::CreateFileW(pmtest::TraceFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    std::vector<unsigned char> bytes(::GetFileSize(hFile, nullptr));
    DWORD dwRead = 0;
    ::ReadFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwRead, nullptr);
    ::CloseHandle(hFile);
    // Must be an ASSERT: with a shorter file the two index accesses below would read past the
    // vector.
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the UTF-16 little-endian byte-order mark.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    const std::wstring strText = pmtest::ReadTraceFile();
    EXPECT_EQ(strText.find(L'\xFEFF'), std::wstring::npos) << "a second byte-order mark";
    EXPECT_NE(strText.find(L"First"), std::wstring::npos);
    EXPECT_NE(strText.find(L"Second"), std::wstring::npos);
}

TEST_F(TraceLogTest, AScopeWritesAnEmptyLineADashLineAndItsName) {
    { CTraceScope trace(L"PrGetStatus()"); }
    { CTraceScope unnamed(nullptr); }
    // Three lines from the named scope and two from the unnamed one, whose null name adds no line.
    // The end of a scope writes nothing.
    const std::vector<std::wstring> expected = {L"", L"---", L"PrGetStatus()", L"", L"---"};
    EXPECT_EQ(TraceBodies(), expected);
}

TEST_F(TraceLogTest, EveryLineCarriesProcessThreadAndTime) {
    { CTraceScope trace(L"Scope"); trace.Write(L"value %d\n", 42); }
    const std::wstring strText = pmtest::ReadTraceFile();
    // The ids have at least four digits because %04X pads but never cuts. The number before the
    // colon is padded with blanks to five characters, as in "    7:05.012; ".
    const std::wregex prefix(L"^[0-9A-F]{4,};[0-9A-F]{4,};[ 0-9]{4}[0-9]:[0-5][0-9]\\.[0-9]{3}; ");
    size_t nStart = 0;
    int nLines = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find(L'\n', nStart);
        EXPECT_TRUE(std::regex_search(strText.substr(nStart, nEnd - nStart), prefix)) << nLines;
        ++nLines;
        nStart = nEnd + 1;
    }
    // The scope's empty line, dash line and name, then the written value.
    EXPECT_EQ(nLines, 4);
}

// Each open scope of a level adds two blanks to lines of that level. Outer alone gives 2 and Inner
// 4. Level 1 counts its own single scope and gives 2. The scope with level 5 is the third one open
// on level 0 and gives 6.
TEST_F(TraceLogTest, NestedScopesIndentByTheirLevelsDepth) {
    {
        CTraceScope outer(L"Outer");
        outer.Write(L"outer line\n");
        {
            CTraceScope inner(L"Inner");
            inner.Write(L"inner line\n");
            CTraceScope otherLevel(L"Level1", 1);  // a level of its own: not indented by level 0
            otherLevel.Write(L"level one line\n");
            CTraceScope badLevel(L"Level5", 5);    // counts as level 0
            badLevel.Write(L"level five line\n");
        }
        // Written after the inner scopes have ended, to show that their ends take the depth back
        // to 1.
        outer.Write(L"outer again\n");
    }
    const std::vector<std::wstring> vecLines = TraceBodies();
    // Returns what stands before the text in its line, which is the indentation. The marker for a
    // text not found can't equal a run of blanks, so a lost line fails the comparison.
    auto find = [&](const wchar_t* pszText) {
        for (const std::wstring& strLine : vecLines) {
            size_t nPos = strLine.find(pszText);
            if (nPos != std::wstring::npos) return strLine.substr(0, nPos);
        }
        return std::wstring(L"<missing>");
    };
    EXPECT_EQ(find(L"outer line"), L"  ");
    EXPECT_EQ(find(L"inner line"), L"    ");
    EXPECT_EQ(find(L"level one line"), L"  ");
    EXPECT_EQ(find(L"level five line"), L"      ");
    EXPECT_EQ(find(L"outer again"), L"  ");
}

TEST_F(TraceLogTest, FormatsTakeWideAndEightBitTexts) {
    {
        CTraceScope trace(L"Formats");
        trace.Write(L"PrinterName : %s\n", L"VOREK VK-S700");
        // In wide format strings of the Microsoft runtime, %s takes a wide text and %S an 8-bit
        // one; swapping them would misread the argument.
        trace.Write(L"DeviceID : %S\n", "MDL:VK-S700;");
        trace.Write(L"%08X %d\n", 0x400u, -57);
    }
    const std::wstring strText = pmtest::ReadTraceFile();
    // The line feed is part of each searched text, so nothing may follow the value on its line.
    for (const wchar_t* pszLine : {L"PrinterName : VOREK VK-S700\n", L"DeviceID : MDL:VK-S700;\n", L"00000400 -57\n"}) {
        EXPECT_NE(strText.find(pszLine), std::wstring::npos) << pmtest::ToUtf8(pszLine);
    }
}

TEST_F(TraceLogTest, AStatusDumpIsOneLineOfHexPairs) {
    const unsigned char abReply[] = {0x40, 0x42, 0xFF};
    {
        CTraceScope trace(nullptr);
        trace.StatusDump(abReply, sizeof(abReply), 1);
        trace.Dump(abReply, 0, 1, L"Empty:");        // nothing to dump
        trace.Dump(abReply, sizeof(abReply), 1, nullptr);
    }
    const std::vector<std::wstring> vecLines = TraceBodies();
    // The unnamed scope gives two lines and StatusDump the third, so the dump of length zero and
    // the one with a null label must write nothing.
    ASSERT_EQ(vecLines.size(), 3u);
    EXPECT_EQ(vecLines[2], L"  Binary Status Reply:40 42 FF");
}

TEST_F(TraceLogTest, OtherDumpModesAppendRawBytesToABinFile) {
    // The label passed to Dump becomes the file's base name. The file is deleted first because
    // dumps append, and leftover bytes would change the size checked below.
    const std::wstring strBin = L"C:\\pmtrace_dump_test.bin";
    ::DeleteFileW(strBin.c_str());
    const unsigned char abData[] = {1, 2, 3};
    {
        CTraceScope trace(L"Dump");
        trace.Dump(abData, sizeof(abData), 2, L"pmtrace_dump_test");
        trace.Dump(abData, sizeof(abData), 0, L"pmtrace_dump_test");
    }
    HANDLE hFile = ::CreateFileW(strBin.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    // Two dumps of three bytes each: the second, with another mode, adds to the first, and no
    // label or prefix is stored.
    EXPECT_EQ(::GetFileSize(hFile, nullptr), 6u);
    ::CloseHandle(hFile);
    ::DeleteFileW(strBin.c_str());
}

TEST_F(TraceLogTest, SwitchedOffNothingIsWritten) {
    CTraceLog::SetOn(false);
    {
        CTraceScope trace(L"Silent");
        trace.Write(L"nothing\n");
        trace.StatusDump("x", 1, 1);
    }
    // SetUp deleted the file, so its absence shows that the calls neither wrote to it nor created
    // it.
    EXPECT_EQ(::GetFileAttributesW(pmtest::TraceFilePath().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(TraceLogTest, TheFolderIsMadeByTheFirstLineWrittenNotByTheSwitch) {
    const std::wstring strFolder = pm::FolderOf(pmtest::TraceFilePath());
    pmtest::DeleteTraceFile();
    // Only an empty folder is removed: one that holds other files is left as it is.
    if (!::RemoveDirectoryW(strFolder.c_str()) && ::GetFileAttributesW(strFolder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "the log folder holds other files";
    }
    // Turned off and on with the folder gone, so the check that follows would catch a switch that
    // creates it.
    CTraceLog::SetOn(false);
    CTraceLog::SetOn(true);
    EXPECT_EQ(::GetFileAttributesW(strFolder.c_str()), INVALID_FILE_ATTRIBUTES);
    { CTraceScope trace(L"First line"); }
    EXPECT_NE(::GetFileAttributesW(strFolder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(pmtest::ReadTraceFile().find(L"First line"), std::wstring::npos);
}

TEST_F(TraceLogTest, TheSwitchIsTheUsersLogValue) {
    // A missing value counts as off, and any value other than 0 as on, hence the 7. For the
    // missing case dwValue is not used.
    struct Case {
        bool bPresent;
        DWORD dwValue;
        bool bOn;
    } const cases[] = {{false, 0, false}, {true, 0, false}, {true, 1, true}, {true, 7, true}};
    for (const Case& c : cases) {
        HKEY hKey = nullptr;
        // Opens the key if it exists already, so the key is there in every case and only the value
        // "log" varies.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Vorek\\HLX3", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &hKey, nullptr),
                  ERROR_SUCCESS);
        if (c.bPresent) {
            ::RegSetValueExW(hKey, L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.dwValue), sizeof(DWORD));
        } else {
            ::RegDeleteValueW(hKey, L"log");
        }
        ::RegCloseKey(hKey);
        CTraceLog::ReadSwitch();
        EXPECT_EQ(CTraceLog::IsOn(), c.bOn) << c.bPresent << " " << c.dwValue;
    }
    pmtest::SetTraceSwitch(false);
}

TEST(LineLogTest, WritesOneLinePerCallInItsThreeForms) {
    // The prefix of this log has one id instead of the trace log's two. A name and its value are
    // joined by " : ", whether the value is text or a number.
    const std::wstring strPath = pm::CLineLog::FilePath();
    ::DeleteFileW(strPath.c_str());
    pm::CLineLog::SetOn(true);
    pm::CLineLog::Write(L"***** LOG START ******");
    pm::CLineLog::Write(L"Printer", L"VOREK VK-S700");
    pm::CLineLog::Write(L"Result", -3);
    pm::CLineLog::SetOn(false);
    pm::CLineLog::Write(L"not written");

    HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD dwSize = ::GetFileSize(hFile, nullptr);
    // The size is in bytes and a UTF-16 unit takes two, so half of it is the length, byte-order
    // mark included.
    std::wstring strText(dwSize / 2, L'\0');
    DWORD dwRead = 0;
    ::ReadFile(hFile, strText.data(), dwSize, &dwRead, nullptr);
    ::CloseHandle(hFile);
    ::DeleteFileW(strPath.c_str());
    // The dot matches neither CR nor LF, so the group ends before the line end.
    const std::wregex line(L"[0-9A-F]{4,};[ 0-9]{4}[0-9]:[0-5][0-9]\\.[0-9]{3}; (.*)");
    std::vector<std::wstring> vecBodies;
    for (std::wsregex_iterator it(strText.begin(), strText.end(), line), end; it != end; ++it) {
        vecBodies.push_back((*it)[1].str());
    }
    const std::vector<std::wstring> expected = {L"***** LOG START ******", L"Printer : VOREK VK-S700", L"Result : -3"};
    EXPECT_EQ(vecBodies, expected);
    // Text mode: every line ends in CR LF, none in a bare LF.
    ASSERT_GE(strText.size(), 2u);
    EXPECT_EQ(strText.substr(strText.size() - 2), L"\r\n");
    for (size_t n = strText.find(L'\n'); n != std::wstring::npos; n = strText.find(L'\n', n + 1)) {
        EXPECT_TRUE(n > 0 && strText[n - 1] == L'\r') << "bare line feed at " << n;
    }
    // Three line feeds for four calls: the one made after the switch went off left nothing.
    EXPECT_EQ(std::count(strText.begin(), strText.end(), L'\n'), 3);
}

TEST(LineLogTest, ALineBreakInsideTheTextIsWrittenAsTextModeWritesIt) {
    const std::wstring strPath = pm::CLineLog::FilePath();
    ::DeleteFileW(strPath.c_str());
    pm::CLineLog::SetOn(true);
    pm::CLineLog::Write(L"Message", L"first\nsecond");
    pm::CLineLog::SetOn(false);
    pm::CScopedFile file(::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    const DWORD dwSize = ::GetFileSize(file.Get(), nullptr);
    std::wstring strText(dwSize / 2, L'\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strText.data(), dwSize, &dwRead, nullptr);
    // The handle was opened without FILE_SHARE_DELETE, so it must be closed before DeleteFileW can
    // remove the file.
    file.Reset();
    ::DeleteFileW(strPath.c_str());
    ASSERT_FALSE(strText.empty());
    EXPECT_EQ(strText[0], 0xFEFF);
    const size_t nBody = strText.find(L"; Message : ");
    ASSERT_NE(nBody, std::wstring::npos);
    // Compares everything up to the end of the file: the inner line feed becomes CR LF, and the
    // second half gets no prefix of its own.
    EXPECT_EQ(strText.substr(nBody + 2), L"Message : first\r\nsecond\r\n");
}

}  // namespace

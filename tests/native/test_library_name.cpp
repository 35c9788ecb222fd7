/*
 * Runs ClassifyLibraryName over a table of names and checks which of three kinds each one gets.
 * The rule behind the rows is that a name is refused when its meaning depends on the current
 * directory or drive.
 */
#include "shared/library_name.h"

#include <gtest/gtest.h>

namespace {

using pm::LibraryNameKind;

// A drive counts only as a letter, a colon and a slash of either kind: "d:/" passes, "C:" and
// "1:\" do not. A network path needs a server name right after its two backslashes, so three in a
// row are refused.
TEST(LibraryName, OnlyBareNamesAndAbsolutePathsAreLoaded) {
    const struct {
        const wchar_t* pszName;
        LibraryNameKind kind;
    } cases[] = {
        {L"BXAPI.DLL", LibraryNameKind::Bare},
        {L"qpgi10.dll", LibraryNameKind::Bare},
        {L"name without extension", LibraryNameKind::Bare},
        {L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BXAPI.DLL", LibraryNameKind::Absolute},
        {L"d:/drivers/qset32.dll", LibraryNameKind::Absolute},
        {L"\\\\server\\share\\QAUDF1.DLL", LibraryNameKind::Absolute},
        {L"\\\\?\\C:\\x\\QAUDF1.DLL", LibraryNameKind::Absolute},
        {L"", LibraryNameKind::Refused},
        {L"sub\\BXAPI.DLL", LibraryNameKind::Refused},           // below the current directory
        {L".\\BXAPI.DLL", LibraryNameKind::Refused},
        {L"..\\BXAPI.DLL", LibraryNameKind::Refused},
        {L"sub/BXAPI.DLL", LibraryNameKind::Refused},
        {L"\\BXAPI.DLL", LibraryNameKind::Refused},              // the current drive's root
        {L"C:BXAPI.DLL", LibraryNameKind::Refused},              // that drive's current folder
        {L"C:", LibraryNameKind::Refused},
        {L"1:\\BXAPI.DLL", LibraryNameKind::Refused},
        {L"\\\\\\BXAPI.DLL", LibraryNameKind::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pm::ClassifyLibraryName(c.pszName), c.kind) << testing::PrintToString(std::wstring(c.pszName));
    }
}

}  // namespace

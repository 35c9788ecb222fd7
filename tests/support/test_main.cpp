// Entry point of every Windows test program: the simulated printer of this program is an
// instance of its own, so that programs running side by side in one prefix never meet.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

int main(int argc, char** argv) {
    wchar_t szPath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring strName(szPath);
    strName = strName.substr(strName.find_last_of(L'\\') + 1);
    strName = strName.substr(0, strName.find(L'.'));
    ::SetEnvironmentVariableW(L"PMSIM_INSTANCE", strName.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

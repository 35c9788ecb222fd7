// What the version tests share: the table of modules with a version resource, as the build wrote it.
#pragma once
#include <string>

namespace pmtest {

struct ModuleVersion {
    const wchar_t* pszFile;
    const wchar_t* pszVersion;
    const wchar_t* pszDescription;
};

// The product version the build gave a module of the bin folder; empty when it has none.
std::wstring BuiltVersionOf(const std::wstring& strFile);

}  // namespace pmtest

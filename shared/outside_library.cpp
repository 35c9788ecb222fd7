#include "shared/outside_library.h"

#include "shared/library_name.h"
#include "shared/trace_log.h"

namespace pm {

CScopedModule LoadOutsideLibrary(const std::wstring& strName) {
    constexpr DWORD kProgramAndSystem = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    DWORD dwFlags = 0;
    switch (ClassifyLibraryName(strName)) {
        case LibraryNameKind::Bare:
            dwFlags = kProgramAndSystem;
            break;
        case LibraryNameKind::Absolute:
            dwFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | kProgramAndSystem;
            break;
        case LibraryNameKind::Refused: {
            CTraceScope trace(L"LoadOutsideLibrary");
            trace.Write(L"Error : not a file name nor an absolute path : \"%s\"\n", strName.c_str());
            ::SetLastError(ERROR_BAD_PATHNAME);
            return CScopedModule();
        }
    }
    CScopedModule module(::LoadLibraryExW(strName.c_str(), nullptr, dwFlags));
    if (!module.IsValid()) {
        const DWORD dwError = ::GetLastError();
        CTraceScope trace(L"LoadOutsideLibrary");
        trace.Write(L"Error : LoadLibrary %s : %lu\n", strName.c_str(), dwError);
        ::SetLastError(dwError);
    }
    return module;
}

}  // namespace pm

// Fuzz target of the device-ID readers. The first byte gives the length of a key (0 to 7 bytes
// that follow), the rest is the device ID as the library hands it over (a null may end it
// early). Besides running the readers under the sanitizers it checks:
//  - a value found is the text right after the first occurrence of the key, up to the next ';'
//    or the end, and holds no ';' and no null; a key that does not occur gives nothing;
//  - the model is the "MDL:" value, and it matches exactly its own case-folded forms, never
//    when it is empty;
//  - the readers never look past the input (it is copied to a buffer of its own size).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/binding/device_id.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

std::string Folded(std::string strText, bool bUpper) {
    for (char& c : strText) {
        if (bUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!bUpper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return strText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    const size_t nKey = std::min<size_t>(pData[0] % 8, nSize - 1);
    const std::vector<char> vecKey(pData + 1, pData + 1 + nKey);
    const std::vector<char> vecId(pData + 1 + nKey, pData + nSize);
    const std::string_view strKey(vecKey.data(), vecKey.size());
    const std::string_view strId(vecId.data(), vecId.size());
    std::string_view strText = strId.substr(0, strId.find('\0'));  // what the readers see

    bool bFound = true;
    const std::string strValue = pm::DeviceIdValue(strId, strKey, &bFound);
    const size_t nAt = strKey.empty() ? std::string_view::npos : strText.find(strKey);
    Check(bFound == (nAt != std::string_view::npos));
    if (bFound) {
        const std::string_view strRest = strText.substr(nAt + strKey.size());
        Check(strRest.substr(0, strValue.size()) == strValue);
        Check(strValue.size() == strRest.size() || strRest[strValue.size()] == ';');
        Check(strValue.find(';') == std::string::npos && strValue.find('\0') == std::string::npos);
    } else {
        Check(strValue.empty());
    }

    const std::string strModel = pm::ModelOfDeviceId(strId);
    Check(strModel == pm::DeviceIdValue(strId, "MDL:"));
    Check(pm::DeviceIdModelIs(strId, strModel) == !strModel.empty());
    Check(pm::DeviceIdModelIs(strId, Folded(strModel, true)) == !strModel.empty());
    Check(pm::DeviceIdModelIs(strId, Folded(strModel, false)) == !strModel.empty());
    Check(!pm::DeviceIdModelIs(strId, ""));
    Check(!pm::DeviceIdModelIs(strId, strModel + "X"));
    // The fuzzed key as a model: it matches only when it is the model.
    const bool bKeyIsModel = !strModel.empty() && Folded(std::string(strKey), true) == Folded(strModel, true);
    Check(pm::DeviceIdModelIs(strId, strKey) == bKeyIsModel);
    return 0;
}

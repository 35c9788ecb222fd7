// Fuzz target of the management reply reader. Besides running it under the sanitizers it checks:
//  - an accepted reply's value lies inside the input, and the payload is the value less its
//    first byte, handed out only for values longer than one byte;
//  - the reader never looks past the input (it is copied to a buffer of its own size);
//  - masking the community keeps the size and changes only community bytes to '*'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/command/snmp_packet.h"

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

bool Same(const pm::SnmpReply& a, const pm::SnmpReply& b)
{
    return a.check == b.check && a.nErrorStatus == b.nErrorStatus && a.nErrorIndex == b.nErrorIndex &&
           a.nBindings == b.nBindings && a.nValueOffset == b.nValueOffset && a.nValueLength == b.nValueLength;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::vector<uint8_t> vecInput(pData, pData + nSize);
    const pm::SnmpReply reply = pm::ParseSnmpReply(vecInput.data(), vecInput.size());
    if (reply.check == pm::SnmpReplyCheck::Ok) {
        Check(reply.nValueOffset <= nSize && reply.nValueLength <= nSize - reply.nValueOffset);
        Check(reply.nErrorStatus == 0 && reply.nErrorIndex == 0 && reply.nBindings == 1);
    }
    if (reply.check == pm::SnmpReplyCheck::ErrorStatus)
        Check(reply.nErrorStatus != 0 || reply.nErrorIndex != 0);
    size_t nOffset = 0;
    size_t nLength = 0;
    if (pm::SnmpReplyPayload(reply, nOffset, nLength)) {
        Check(reply.check == pm::SnmpReplyCheck::Ok && reply.nValueLength > 1);
        Check(nOffset == reply.nValueOffset + 1 && nLength == reply.nValueLength - 1);
    } else {
        Check(reply.check != pm::SnmpReplyCheck::Ok || reply.nValueLength <= 1);
    }

    // Reading is deterministic.
    Check(Same(reply, pm::ParseSnmpReply(vecInput.data(), vecInput.size())));

    const std::vector<uint8_t> vecMasked = pm::MaskSnmpCommunity(vecInput.data(), vecInput.size(), "vantle");
    Check(vecMasked.size() == nSize);
    for (size_t i = 0; i < nSize; ++i)
        Check(vecMasked[i] == vecInput[i] || vecMasked[i] == '*');
    size_t nCommunity = 0;
    size_t nCommunityLength = 0;
    if (pm::FindSnmpCommunity(vecInput.data(), vecInput.size(), nCommunity, nCommunityLength))
        Check(nCommunity <= nSize && nCommunityLength <= nSize - nCommunity);
    return 0;
}

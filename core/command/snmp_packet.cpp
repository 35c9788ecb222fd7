/*
 * Builds the GetRequest from lengths worked out before the first byte is written, and reads
 * answers through one bounds-checked element reader. ParseSnmpReply first has CheckElements prove
 * the whole tree well formed, then picks out parts by their number and order with Children.
 * Elements and results hold offsets into the caller's buffer, not copies, so they mean something
 * only together with that buffer. Masking needs just the start of a message to be readable, so it
 * also covers bytes the parser refuses. No state is kept between calls.
 */
#include "core/command/snmp_packet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pm {

namespace {

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagNull = 0x05;
constexpr uint8_t kTagObjectId = 0x06;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagGetRequest = 0xA0;
// Used as a mask, not as a tag: a GetResponse tagged 0xA2 passes because 0xA2 & 0xA0 is 0xA0.
constexpr uint8_t kPduBits = 0xA0;
constexpr size_t kMaxShortLength = 0x7F;

// One element as found in the bytes: its tag and where its content lies.
struct Element {
    // Written before the length is checked, so after a failed ReadElement it may be set while the
    // offsets are not.
    uint8_t nTag = 0;
    size_t nContent = 0;  // offset of the content
    size_t nLength = 0;   // content length
    size_t nEnd = 0;      // offset just past the element
};

bool HoldsElements(uint8_t nTag) { return nTag == kTagSequence || (nTag & kPduBits) == kPduBits; }

// Reads the element at nPos, which must end at or before nLimit (nLimit <= the data size).
bool ReadElement(const uint8_t* pData, size_t nPos, size_t nLimit, Element& element) {
    // The first test keeps the unsigned subtraction from wrapping; two bytes, tag and length, are
    // the smallest element.
    if (nPos >= nLimit || nLimit - nPos < 2) return false;
    element.nTag = pData[nPos++];
    const uint8_t nFirst = pData[nPos++];
    // Four length bytes reach 0xFFFFFFFF, which 64 bits hold whatever the width of size_t.
    uint64_t qwLength = 0;
    if (nFirst < 0x80) {
        qwLength = nFirst;
    } else if (nFirst >= 0x81 && nFirst <= 0x84) {
        const size_t nBytes = nFirst - 0x80u;
        if (nLimit - nPos < nBytes) return false;
        // Big-endian: 82 01 0A gives (1 << 8) | 0x0A = 266.
        for (size_t i = 0; i < nBytes; ++i) qwLength = (qwLength << 8) | pData[nPos++];
    } else {
        return false;  // 0x80 (no definite length) and longer length forms
    }
    // Compared with the bytes left instead of being added to nPos, so a huge length cannot wrap
    // past the limit.
    if (qwLength > nLimit - nPos) return false;
    element.nContent = nPos;
    element.nLength = static_cast<size_t>(qwLength);
    element.nEnd = nPos + element.nLength;
    return true;
}

// Checks that the content [nOffset, nOffset + nLength) is a run of well-formed elements whose
// own elements are well formed too, at most kMaxSnmpDepth levels deep.
bool CheckElements(const uint8_t* pData, size_t nOffset, size_t nLength, int nDepth) {
    // Bounds the recursion, and with it the stack a deeply nested reply can use. The message's own
    // content counts as level 1.
    if (nDepth > kMaxSnmpDepth) return false;
    const size_t nEnd = nOffset + nLength;
    size_t nPos = nOffset;
    while (nPos < nEnd) {
        Element element;
        // The limit is the parent's end, not the data's, so a child cannot reach into its parent's
        // sibling. Each element takes at least two bytes, so the loop ends.
        if (!ReadElement(pData, nPos, nEnd, element)) return false;
        if (HoldsElements(element.nTag) && !CheckElements(pData, element.nContent, element.nLength, nDepth + 1)) {
            return false;
        }
        nPos = element.nEnd;
    }
    return true;
}

// The children of a checked element: the first nMax go to pOut; returns how many there are.
size_t Children(const uint8_t* pData, const Element& parent, Element* pOut, size_t nMax) {
    size_t nCount = 0;
    size_t nPos = parent.nContent;
    while (nPos < parent.nEnd) {
        Element element;
        if (!ReadElement(pData, nPos, parent.nEnd, element)) break;  // cannot happen once checked
        if (nCount < nMax) pOut[nCount] = element;
        // Counts on beyond nMax so that callers can notice surplus children: a message with four
        // parts returns 4 although only three are stored.
        ++nCount;
        nPos = element.nEnd;
    }
    return nCount;
}

// With length 1 the byte at nContent is the whole value, which lets ParseSnmpReply read it
// directly.
bool IsByteInteger(const Element& element) { return element.nTag == kTagInteger && element.nLength == 1; }

}  // namespace

size_t SnmpPacketLength(size_t nCommunity, size_t nSuffix) {
    // The limit is 88. The subtraction comes only after nCommunity is known not to exceed it, so
    // it cannot wrap; adding the two lengths could.
    if (nCommunity > kMaxSnmpCommunityPlusSuffix || nSuffix > kMaxSnmpCommunityPlusSuffix - nCommunity) return 0;
    return 41 + nCommunity + nSuffix;
}

size_t MakeSnmpPacket(const uint8_t* pSuffix, size_t nSuffix, std::string_view strCommunity, uint8_t* pOut,
                      size_t nOutSize) {
    if (pOut == nullptr || (pSuffix == nullptr && nSuffix != 0)) return 0;
    const size_t nCommunity = strCommunity.size();
    const size_t nTotal = SnmpPacketLength(nCommunity, nSuffix);
    if (nTotal == 0 || nOutSize < nTotal) return 0;

    // Lengths are built from the inside out, as each one includes the headers within it. For a
    // community of 6 and a suffix of 5: nOid 20, nBinding 24, nBindingList 26, nPdu 37, nMessage
    // 50, plus 2 header bytes = nTotal 52.
    const size_t nOid = sizeof(kSnmpOidPrefix) + nSuffix;
    const size_t nBinding = 2 + nOid + 2;
    const size_t nBindingList = 2 + nBinding;
    const size_t nPdu = 9 + 2 + nBindingList;
    const size_t nMessage = 3 + 2 + nCommunity + 2 + nPdu;
    // nMessage encloses the other lengths, so once it fits in 127 the casts to one byte below lose
    // nothing.
    static_assert(kMaxSnmpCommunityPlusSuffix + 39 <= kMaxShortLength);

    // Clears the whole buffer before the inputs are copied, so neither the suffix nor the
    // community may lie inside pOut.
    std::memset(pOut, 0, nOutSize);
    size_t nPos = 0;
    const auto put = [&](uint8_t nByte) { pOut[nPos++] = nByte; };
    const auto putBytes = [&](const void* pBytes, size_t nCount) {
        // pSuffix may be null when nSuffix is 0, and memcpy must not be given a null pointer even
        // for no bytes.
        if (nCount > 0) std::memcpy(pOut + nPos, pBytes, nCount);
        nPos += nCount;
    };
    put(kTagSequence), put(static_cast<uint8_t>(nMessage));
    put(kTagInteger), put(1), put(0);
    put(kTagOctetString), put(static_cast<uint8_t>(nCommunity));
    putBytes(strCommunity.data(), nCommunity);
    put(kTagGetRequest), put(static_cast<uint8_t>(nPdu));
    put(kTagInteger), put(1), put(1);  // request id
    put(kTagInteger), put(1), put(0);  // error status
    put(kTagInteger), put(1), put(0);  // error index
    put(kTagSequence), put(static_cast<uint8_t>(nBindingList));
    put(kTagSequence), put(static_cast<uint8_t>(nBinding));
    put(kTagObjectId), put(static_cast<uint8_t>(nOid));
    putBytes(kSnmpOidPrefix, sizeof(kSnmpOidPrefix));
    putBytes(pSuffix, nSuffix);
    put(kTagNull), put(0);
    return nPos;
}

bool FindSnmpCommunity(const uint8_t* pData, size_t nSize, size_t& nOffset, size_t& nLength) {
    if (pData == nullptr) return false;
    Element message, version, community;
    // Unlike ParseSnmpReply, accepts bytes after the message and does not look at the PDU, so a
    // damaged reply still yields its community.
    if (!ReadElement(pData, 0, nSize, message) || message.nTag != kTagSequence) return false;
    if (!ReadElement(pData, message.nContent, message.nEnd, version)) return false;
    if (!ReadElement(pData, version.nEnd, message.nEnd, community) || community.nTag != kTagOctetString) return false;
    nOffset = community.nContent;
    nLength = community.nLength;
    return true;
}

std::vector<uint8_t> MaskSnmpCommunity(const uint8_t* pData, size_t nSize, std::string_view strCommunity) {
    if (pData == nullptr || nSize == 0) return {};
    std::vector<uint8_t> vecMasked(pData, pData + nSize);
    size_t nOffset = 0;
    size_t nLength = 0;
    if (FindSnmpCommunity(pData, nSize, nOffset, nLength)) {
        // Only the content is overwritten; tag and length stay, so offsets in the dump still match
        // the packet.
        std::fill_n(vecMasked.begin() + static_cast<std::ptrdiff_t>(nOffset), nLength, static_cast<uint8_t>('*'));
    }
    // Catches the text outside the community field, for instance in a value, and when no such
    // field was found.
    if (!strCommunity.empty() && strCommunity.size() <= nSize) {
        for (size_t nPos = 0; nPos + strCommunity.size() <= nSize; ++nPos) {
            // Compares with the original bytes, not the masked copy, so overlapping matches are
            // found: "aa" in "aaa" masks all three bytes.
            if (std::memcmp(pData + nPos, strCommunity.data(), strCommunity.size()) == 0) {
                std::fill_n(vecMasked.begin() + static_cast<std::ptrdiff_t>(nPos), strCommunity.size(),
                            static_cast<uint8_t>('*'));
            }
        }
    }
    return vecMasked;
}

SnmpReply ParseSnmpReply(const uint8_t* pData, size_t nSize) {
    // Starts as Malformed, so each early return that does not set check reports that.
    SnmpReply reply;
    if (pData == nullptr) return reply;
    Element message;
    if (!ReadElement(pData, 0, nSize, message) || message.nTag != kTagSequence || message.nEnd != nSize) return reply;
    // Has to come before the calls of Children, which stop quietly at a broken element and would
    // return too small a count.
    if (!CheckElements(pData, message.nContent, message.nLength, 1)) return reply;

    Element parts[3];
    if (Children(pData, message, parts, 3) != 3) return reply;
    const Element& pdu = parts[2];
    if (!IsByteInteger(parts[0]) || parts[1].nTag != kTagOctetString || (pdu.nTag & kPduBits) != kPduBits) {
        return reply;
    }
    Element fields[4];
    if (Children(pData, pdu, fields, 4) != 4) return reply;
    if (!IsByteInteger(fields[0]) || !IsByteInteger(fields[1]) || !IsByteInteger(fields[2]) ||
        fields[3].nTag != kTagSequence) {
        return reply;
    }
    reply.nErrorStatus = pData[fields[1].nContent];
    reply.nErrorIndex = pData[fields[2].nContent];
    // Tested before the bindings, so a refusal without any binding is reported as ErrorStatus,
    // with nBindings still 0.
    if (reply.nErrorStatus != 0 || reply.nErrorIndex != 0) {
        reply.check = SnmpReplyCheck::ErrorStatus;
        return reply;
    }
    Element binding;
    reply.nBindings = Children(pData, fields[3], &binding, 1);
    if (reply.nBindings != 1) {
        reply.check = SnmpReplyCheck::BindingCount;
        return reply;
    }
    if (binding.nTag != kTagSequence) return reply;  // Malformed: a binding holds its name and value
    Element first;
    const size_t nElements = Children(pData, binding, &first, 1);
    if (nElements == 0 || first.nTag != kTagObjectId) {
        reply.check = SnmpReplyCheck::NoObjectId;
        return reply;
    }
    if (nElements < 2) return reply;  // Malformed: no value
    // The last element is the value.
    size_t nPos = first.nEnd;
    // Each pass overwrites value, leaving the last element; at least two elements were counted, so
    // the loop runs at least once.
    Element value;
    while (nPos < binding.nEnd && ReadElement(pData, nPos, binding.nEnd, value)) nPos = value.nEnd;
    reply.nValueOffset = value.nContent;
    reply.nValueLength = value.nLength;
    reply.check = SnmpReplyCheck::Ok;
    return reply;
}

bool SnmpReplyPayload(const SnmpReply& reply, size_t& nOffset, size_t& nLength) {
    // Also keeps the subtraction below from wrapping for an empty value. A value at offset 40 of
    // length 10 gives offset 41 and length 9.
    if (reply.check != SnmpReplyCheck::Ok || reply.nValueLength <= 1) return false;
    nOffset = reply.nValueOffset + 1;
    nLength = reply.nValueLength - 1;
    return true;
}

}  // namespace pm

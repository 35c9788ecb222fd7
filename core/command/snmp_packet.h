// The network management packets (SNMP version 1 in BER encoding) that the command channel
// exchanges with a printer behind a print server: the GetRequest it sends and the GetResponse it
// reads. Pure byte code: no windows.h.
//
// Request layout for a community of c bytes and an object identifier suffix of n bytes (every
// length is one byte in the short form, so c + n may not exceed kMaxSnmpCommunityPlusSuffix):
//
//   30 L0                      message SEQUENCE, L0 = 39 + c + n
//     02 01 00                 version 0
//     04 c <community>
//     A0 L1                    GetRequest PDU, L1 = 32 + n
//       02 01 01               request id 1
//       02 01 00               error status 0
//       02 01 00               error index 0
//       30 L2                  variable binding list, L2 = 21 + n
//         30 L3                variable binding, L3 = 19 + n
//           06 (15 + n) 2B 06 01 04 01 AC 51 01 02 02 2C 01 01 02 01 <suffix>
//           05 00              NULL value
//
// With the six-byte default community the status query (suffix 73 74 01 00 01) is 52 bytes long
// and its byte 1 is 0x32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pm {

// The community text every request carries unless the driver's install information names
// another one (value "SnmpCommunity" under the driver's key; see CBxApiEx2). It is a shared
// secret of the print server: it is never written to the trace in clear.
inline constexpr std::string_view kDefaultSnmpCommunity = "vantle";

// The fixed object identifier prefix 1.3.6.1.4.1.5713.1.2.2.44.1.1.2.1, encoded.
inline constexpr uint8_t kSnmpOidPrefix[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xAC, 0x51, 0x01,
                                             0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};
// The suffix of the management status query.
inline constexpr uint8_t kSnmpStatusSuffix[] = {0x73, 0x74, 0x01, 0x00, 0x01};

// The largest community length plus suffix length whose lengths still fit single bytes.
constexpr size_t kMaxSnmpCommunityPlusSuffix = 0x7F - 39;
// The longest community accepted from the install information: the status query must fit.
constexpr size_t kMaxSnmpCommunity = kMaxSnmpCommunityPlusSuffix - sizeof(kSnmpStatusSuffix);

// The length of the request for these lengths, 0 when it cannot be built (a length would need
// more than one byte).
size_t SnmpPacketLength(size_t nCommunity, size_t nSuffix);

// Builds the GetRequest into pOut (zeroed first, up to nOutSize) and returns its length. Returns
// 0 and writes nothing when an argument is null while its length is not 0, the buffer is too
// small, or a length would not fit the single-byte form.
size_t MakeSnmpPacket(const uint8_t* pSuffix, size_t nSuffix, std::string_view strCommunity, uint8_t* pOut,
                      size_t nOutSize);

// Where the community text lies in a request or reply: the content of the OCTET STRING that is
// the second child of the leading SEQUENCE. False when the bytes do not start that way.
bool FindSnmpCommunity(const uint8_t* pData, size_t nSize, size_t& nOffset, size_t& nLength);

// A copy of the bytes fit for the trace: the community field of the message (when it starts as
// FindSnmpCommunity expects) and every other occurrence of strCommunity become '*'.
std::vector<uint8_t> MaskSnmpCommunity(const uint8_t* pData, size_t nSize, std::string_view strCommunity);

// Outcome of reading a GetResponse.
enum class SnmpReplyCheck {
    Ok,             // one binding whose value was found
    Malformed,      // not the message shape, or a broken element ("Packet result error")
    ErrorStatus,    // error status or error index not 0
    BindingCount,   // not exactly one binding
    NoObjectId,     // the binding's first element is not an object identifier
};

struct SnmpReply {
    SnmpReplyCheck check = SnmpReplyCheck::Malformed;
    uint8_t nErrorStatus = 0;     // valid from ErrorStatus on
    uint8_t nErrorIndex = 0;
    size_t nBindings = 0;         // valid from BindingCount on
    size_t nValueOffset = 0;      // Ok: the content of the binding's last element
    size_t nValueLength = 0;
};

// Reads a GetResponse. Every element is a tag, a length (short form below 0x80; 0x81 to 0x84
// followed by 1 to 4 big-endian bytes; 0x80 and other long forms are refused) and its content;
// elements tagged 0x30 or with both bits 0xA0 set hold elements, which must fill them exactly,
// down to a nesting depth of kMaxSnmpDepth. The message is one SEQUENCE filling the reply,
// whose children are an INTEGER of length 1, an OCTET STRING and a PDU (bits 0xA0); the PDU's
// children are three INTEGERs of length 1 and a SEQUENCE of bindings. Reads nothing outside
// pData[0, nSize).
constexpr int kMaxSnmpDepth = 16;
SnmpReply ParseSnmpReply(const uint8_t* pData, size_t nSize);

// The reply the command channel hands on: the value without its first byte when the value is
// longer than one byte. nOffset and nLength are set and true returned then; false otherwise.
bool SnmpReplyPayload(const SnmpReply& reply, size_t& nOffset, size_t& nLength);

}  // namespace pm

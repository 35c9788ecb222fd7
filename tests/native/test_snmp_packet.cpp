// The network management packets: the GetRequest byte for byte, and the GetResponse reader on
// well-formed, failing and broken replies. The simulated print server's encoder, written apart,
// must agree with the reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/command/snmp_packet.h"
#include "outside/simprinter/mgmt_agent.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The status query with the default community, as it goes on the wire.
const Bytes kStatusQuery = {
    0x30, 0x32, 0x02, 0x01, 0x00, 0x04, 0x06, 'v',  'a',  'n',  't',  'l',  'e',  0xA0, 0x25, 0x02, 0x01, 0x01,
    0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x1A, 0x30, 0x18, 0x06, 0x14, 0x2B, 0x06, 0x01, 0x04, 0x01, 0xAC,
    0x51, 0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01, 0x73, 0x74, 0x01, 0x00, 0x01, 0x05, 0x00,
};

// The buffer is filled with 0xEE and then cut to the returned length. A refused packet returns 0
// and so comes back empty.
Bytes Make(const Bytes& suffix, std::string_view community, size_t nBuffer = 256) {
    Bytes out(nBuffer, 0xEE);
    const size_t nLength = pm::MakeSnmpPacket(suffix.data(), suffix.size(), community, out.data(), out.size());
    out.resize(nLength);
    return out;
}

// The suffix is the last five bytes of the object identifier; the fifteen before it are the same
// in the packets checked here. 47 bytes of frame with a six-letter community plus 5 give the 52.
TEST(SnmpRequest, StatusQueryIsTheFixedFiftyTwoBytes) {
    const Bytes packet = Make(Bytes(std::begin(pm::kSnmpStatusSuffix), std::end(pm::kSnmpStatusSuffix)),
                              pm::kDefaultSnmpCommunity);
    ASSERT_EQ(packet.size(), 52u);
    EXPECT_EQ(packet[1], 0x32);
    EXPECT_EQ(packet, kStatusQuery);
    // The table's lengths in general: 0x2D + n, 0x20 + n, 0x15 + n, 0x13 + n, 0x0F + n; 47 + n.
    for (size_t n : {0u, 1u, 10u, 82u}) {
        SCOPED_TRACE(n);
        const Bytes p = Make(Bytes(n, 0x41), "vantle");
        ASSERT_EQ(p.size(), 47 + n);
        EXPECT_EQ(p[1], 0x2D + n);
        EXPECT_EQ(p[14], 0x20 + n);
        EXPECT_EQ(p[25], 0x15 + n);
        EXPECT_EQ(p[27], 0x13 + n);
        EXPECT_EQ(p[29], 0x0F + n);
        // The value in a request is an empty NULL element, 05 00, right behind the identifier.
        EXPECT_EQ(p[45 + n], 0x05);
        EXPECT_EQ(p[46 + n], 0x00);
    }
}

// Each letter of the community adds one byte: none gives 46, six give 52, eighteen give 64. The
// longest packet is 129 bytes, a tag and a length byte in front of 127 bytes of content. One
// letter more would need a longer length form and is refused, not cut.
TEST(SnmpRequest, OtherCommunitiesGiveValidPacketsOrNone) {
    const Bytes suffix(std::begin(pm::kSnmpStatusSuffix), std::end(pm::kSnmpStatusSuffix));
    const struct {
        std::string community;
        size_t nBuffer;
        size_t nExpected;  // 0: refused
    } cases[] = {
        {"", 256, 46},
        {"public", 256, 52},
        {"a-longer-community", 256, 64},
        {std::string(pm::kMaxSnmpCommunity, 'c'), 256, 127 + 2},     // the longest that fits
        {std::string(pm::kMaxSnmpCommunity + 1, 'c'), 256, 0},       // L0 would be 0x80
        {"vantle", 51, 0},                                          // buffer one byte short
        {"vantle", 52, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.community + " / " + std::to_string(c.nBuffer));
        // The 0xEE filling serves both outcomes: after a refusal it must be untouched, and after
        // success none of it may remain behind the packet.
        Bytes out(c.nBuffer, 0xEE);
        const size_t nLength = pm::MakeSnmpPacket(suffix.data(), suffix.size(), c.community, out.data(), out.size());
        ASSERT_EQ(nLength, c.nExpected);
        if (nLength == 0) {
            EXPECT_EQ(out, Bytes(c.nBuffer, 0xEE));  // nothing written
            continue;
        }
        // SnmpPacketLength computes the size from the two lengths alone, so it must agree with
        // what was written.
        EXPECT_EQ(nLength, pm::SnmpPacketLength(c.community.size(), suffix.size()));
        // The simulated print server reads it back: community and object identifier intact.
        sim::ManagementRequest request;
        ASSERT_TRUE(sim::ReadManagementRequest(out.data(), nLength, request));
        EXPECT_EQ(std::string(request.community.begin(), request.community.end()), c.community);
        sim::ByteVector readSuffix;
        ASSERT_TRUE(sim::ManagementSuffix(request, readSuffix));
        EXPECT_TRUE(sim::IsStatusQuerySuffix(readSuffix));
        // The rest of the buffer is zeroed.
        for (size_t i = nLength; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    }
    uint8_t buffer[64];
    // A null suffix is refused only when its length isn't 0. With length 0 it counts as an empty
    // suffix and gives the bare 47 bytes, as the last call shows.
    EXPECT_EQ(pm::MakeSnmpPacket(nullptr, 3, "vantle", buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(pm::MakeSnmpPacket(suffix.data(), suffix.size(), "vantle", nullptr, 64), 0u);
    EXPECT_EQ(pm::MakeSnmpPacket(nullptr, 0, "vantle", buffer, sizeof(buffer)), 47u);
}

TEST(SnmpRequest, CommunityIsMaskedForTheTrace) {
    Bytes masked = pm::MaskSnmpCommunity(kStatusQuery.data(), kStatusQuery.size(), "vantle");
    Bytes expected = kStatusQuery;
    // The community's text starts at 7: two bytes of outer header, three of version, then its own
    // tag and length. The packet keeps its size and the neighbouring bytes stay as they were.
    for (size_t i = 7; i < 13; ++i) expected[i] = '*';
    EXPECT_EQ(masked, expected);
    // Another community in the message is masked by its place; ours wherever it occurs.
    const Bytes other = Make({0x01}, "secret");
    // The community passed in differs from the one in the packet, so a search for the text would
    // find nothing and only the position can lead to "secret".
    masked = pm::MaskSnmpCommunity(other.data(), other.size(), "vantle");
    EXPECT_EQ(std::string(masked.begin() + 7, masked.begin() + 13), "******");
    // This isn't a message, so no position can be worked out. The known community is still found
    // by its text and masked.
    const Bytes broken = {0x01, 'v', 'a', 'n', 't', 'l', 'e', 0x02};
    EXPECT_EQ(pm::MaskSnmpCommunity(broken.data(), broken.size(), "vantle"),
              (Bytes{0x01, '*', '*', '*', '*', '*', '*', 0x02}));
    EXPECT_TRUE(pm::MaskSnmpCommunity(nullptr, 0, "vantle").empty());
}

// ---------------------------------------------------------------------------------------------
// Replies

Bytes Tlv(uint8_t nTag, const Bytes& content) {
    Bytes out{nTag};
    const size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The same twenty bytes of identifier as in the status query.
const Bytes kOid = Tlv(0x06, {0x2B, 0x06, 0x01, 0x04, 0x01, 0xAC, 0x51, 0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02,
                              0x01, 0x73, 0x74, 0x01, 0x00, 0x01});
// The reader leaves out the first byte of the value, so the payload expected from this one is 40
// 42 44 43.
const Bytes kValue = Tlv(0x04, {0x00, 0x40, 0x42, 0x44, 0x43});
const Bytes kVersion = {0x02, 0x01, 0x00};
const Bytes kCommunity = Tlv(0x04, {'v', 'a', 'n', 't', 'l', 'e'});
const Bytes kZero = {0x02, 0x01, 0x00};

// The lengths are computed from the content, so a case can change an inner part and every length
// around it still fits. What fails is then the change itself and not a wrong length.
Bytes Message(const Bytes& pduContent, uint8_t nPduTag = 0xA2) {
    return Tlv(0x30, Cat({kVersion, kCommunity, Tlv(nPduTag, pduContent)}));
}
// The request id is fixed at 1. Status and index take one byte each, and the bindings are passed
// as ready-made elements, so there may be none or several.
Bytes Pdu(const Bytes& bindings, uint8_t nStatus = 0, uint8_t nIndex = 0) {
    return Cat({{0x02, 0x01, 0x01}, {0x02, 0x01, nStatus}, {0x02, 0x01, nIndex}, Tlv(0x30, bindings)});
}
// The value is a whole element with its own tag and length, which lets a case put something other
// than an octet string there.
Bytes Binding(const Bytes& value = kValue) { return Tlv(0x30, Cat({kOid, value})); }

TEST(SnmpReply, Outcomes) {
    const Bytes wellFormed = Message(Pdu(Binding()));
    // 300 bytes of value leave a payload of 299. Every element around the value needs a long-form
    // length as well.
    const Bytes longForm = Message(Pdu(Binding(Tlv(0x04, Bytes(300, 0x5A)))));
    // The same message with every short length written in the four-byte long form.
    const Bytes longLengths = {0x30, 0x84, 0, 0, 0, 0x28, 0x02, 0x81, 0x01, 0x00, 0x04, 0x82, 0x00, 0x01, 'x',
                               0xA2, 0x83, 0, 0, 0x1A, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                               0x30, 0x0F, 0x30, 0x0D, 0x06, 0x02, 0x2B, 0x06, 0x04, 0x84, 0, 0, 0, 0x03, 0x00, 0x61, 0x62};
    // The outcomes are separate. A nonzero status or index gives ErrorStatus, even with a good
    // binding behind it; a count other than one gives BindingCount; a binding that doesn't begin
    // with an identifier gives NoObjectId. One with an identifier but no value is Malformed. The
    // PDU tag needs both bits of 0xA0: 0xE5 has them, 0x82 lacks one.
    const struct {
        const char* pszName;
        Bytes reply;
        pm::SnmpReplyCheck check;
        // Left empty both for replies that fail and for an Ok reply whose value has at most one
        // byte, as neither has a payload.
        Bytes payload;  // Ok with a payload
    } cases[] = {
        {"well formed", wellFormed, pm::SnmpReplyCheck::Ok, {0x40, 0x42, 0x44, 0x43}},
        {"long-form value", longForm, pm::SnmpReplyCheck::Ok, Bytes(299, 0x5A)},
        {"long forms 0x81-0x84", longLengths, pm::SnmpReplyCheck::Ok, {0x61, 0x62}},
        {"any PDU tag with bits 0xA0", Message(Pdu(Binding()), 0xE5), pm::SnmpReplyCheck::Ok, {0x40, 0x42, 0x44, 0x43}},
        {"binding with three elements: the last is the value",
         Message(Pdu(Tlv(0x30, Cat({kOid, {0x05, 0x00}, kValue})))), pm::SnmpReplyCheck::Ok, {0x40, 0x42, 0x44, 0x43}},
        {"one-byte value", Message(Pdu(Binding(Tlv(0x04, {0x00})))), pm::SnmpReplyCheck::Ok, {}},
        {"empty value", Message(Pdu(Binding(Tlv(0x04, {})))), pm::SnmpReplyCheck::Ok, {}},
        {"error status", Message(Pdu(Binding({0x05, 0x00}), 2, 1)), pm::SnmpReplyCheck::ErrorStatus, {}},
        {"error index alone", Message(Pdu(Binding(), 0, 1)), pm::SnmpReplyCheck::ErrorStatus, {}},
        {"two bindings", Message(Pdu(Cat({Binding(), Binding()}))), pm::SnmpReplyCheck::BindingCount, {}},
        {"no binding", Message(Pdu({})), pm::SnmpReplyCheck::BindingCount, {}},
        {"binding without object id", Message(Pdu(Tlv(0x30, Cat({kValue, kValue})))), pm::SnmpReplyCheck::NoObjectId, {}},
        {"empty binding", Message(Pdu(Tlv(0x30, {}))), pm::SnmpReplyCheck::NoObjectId, {}},
        {"binding with only its id", Message(Pdu(Tlv(0x30, kOid))), pm::SnmpReplyCheck::Malformed, {}},
        {"binding not a sequence", Message(Pdu(kValue)), pm::SnmpReplyCheck::Malformed, {}},
        {"PDU lacks the binding list", Message(Cat({kZero, kZero, kZero})), pm::SnmpReplyCheck::Malformed, {}},
        {"PDU with five fields", Message(Cat({Pdu(Binding()), kZero})), pm::SnmpReplyCheck::Malformed, {}},
        {"request id of two bytes", Message(Cat({{0x02, 0x02, 0x00, 0x01}, kZero, kZero, Tlv(0x30, Binding())})),
         pm::SnmpReplyCheck::Malformed, {}},
        {"binding list not a sequence", Message(Cat({kZero, kZero, kZero, Tlv(0x04, Binding())})),
         pm::SnmpReplyCheck::Malformed, {}},
        {"PDU tag without bits 0xA0", Message(Pdu(Binding()), 0x82), pm::SnmpReplyCheck::Malformed, {}},
        {"version of two bytes", Tlv(0x30, Cat({{0x02, 0x02, 0x00, 0x00}, kCommunity, Tlv(0xA2, Pdu(Binding()))})),
         pm::SnmpReplyCheck::Malformed, {}},
        {"community not an octet string", Tlv(0x30, Cat({kVersion, kZero, Tlv(0xA2, Pdu(Binding()))})),
         pm::SnmpReplyCheck::Malformed, {}},
        {"message with a fourth part", Tlv(0x30, Cat({kVersion, kCommunity, Tlv(0xA2, Pdu(Binding())), kZero})),
         pm::SnmpReplyCheck::Malformed, {}},
        {"message not a sequence", Tlv(0x31, Cat({kVersion, kCommunity, Tlv(0xA2, Pdu(Binding()))})),
         pm::SnmpReplyCheck::Malformed, {}},
        {"bytes after the message", Cat({wellFormed, {0x00}}), pm::SnmpReplyCheck::Malformed, {}},
        {"indefinite length 0x80", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}, pm::SnmpReplyCheck::Malformed, {}},
        {"length form 0x85", {0x30, 0x85, 0, 0, 0, 0, 0x01, 0x00}, pm::SnmpReplyCheck::Malformed, {}},
        {"four-byte length past the end", {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, pm::SnmpReplyCheck::Malformed, {}},
        {"child longer than its parent",
         Tlv(0x30, Cat({kVersion, kCommunity, {0xA2, 0x7F}, Pdu(Binding())})), pm::SnmpReplyCheck::Malformed, {}},
        {"broken element inside the value",
         Message(Pdu(Binding(Tlv(0x30, {0x04, 0x05, 0x00})))), pm::SnmpReplyCheck::Malformed, {}},
        {"empty", {}, pm::SnmpReplyCheck::Malformed, {}},
        {"one byte", {0x30}, pm::SnmpReplyCheck::Malformed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const pm::SnmpReply reply = pm::ParseSnmpReply(c.reply.data(), c.reply.size());
        ASSERT_EQ(reply.check, c.check);
        size_t nOffset = 0, nLength = 0;
        // Called after failed checks too. It must then report no payload instead of giving a
        // position into a reply that wasn't understood.
        const bool bPayload = pm::SnmpReplyPayload(reply, nOffset, nLength);
        EXPECT_EQ(bPayload, !c.payload.empty());
        if (bPayload) {
            // Offset and length refer to the caller's own bytes. The range is checked before it is
            // used, since iterators past the end would be undefined behaviour.
            ASSERT_LE(nOffset + nLength, c.reply.size());
            EXPECT_EQ(Bytes(c.reply.begin() + nOffset, c.reply.begin() + nOffset + nLength), c.payload);
        }
        if (c.check == pm::SnmpReplyCheck::ErrorStatus) {
            EXPECT_TRUE(reply.nErrorStatus != 0 || reply.nErrorIndex != 0);
        }
        if (c.check == pm::SnmpReplyCheck::BindingCount) {
            EXPECT_NE(reply.nBindings, 1u);
        }
    }
    // Both messages are temporaries that live until the end of this statement. Afterwards only the
    // two numbers may be read from the result, not positions in the bytes.
    const pm::SnmpReply error = pm::ParseSnmpReply(Message(Pdu(Binding(), 5, 3)).data(), Message(Pdu(Binding(), 5, 3)).size());
    EXPECT_EQ(error.nErrorStatus, 5);
    EXPECT_EQ(error.nErrorIndex, 3);
    // A null pointer is Malformed whatever length comes with it, and must not be read.
    EXPECT_EQ(pm::ParseSnmpReply(nullptr, 10).check, pm::SnmpReplyCheck::Malformed);
}

TEST(SnmpReply, EveryTruncationFailsAndNestingIsBounded) {
    // 200 bytes of value force the two-byte length form 81 C8, so some of the cuts fall inside a
    // length as well as between elements.
    const Bytes wellFormed = Message(Pdu(Binding(Tlv(0x04, Bytes(200, 0x11)))));
    for (size_t n = 0; n < wellFormed.size(); ++n) {
        // Each cut is copied to a buffer of its own size, so that the sanitizers see any read past it.
        const Bytes cut(wellFormed.begin(), wellFormed.begin() + static_cast<std::ptrdiff_t>(n));
        // The outer length covers the whole message, so every shorter piece, the empty one
        // included, must be refused.
        ASSERT_EQ(pm::ParseSnmpReply(cut.data(), cut.size()).check, pm::SnmpReplyCheck::Malformed) << n;
    }
    // A value nested as deep as allowed is fine; one level more is refused.
    const auto nested = [](int nLevels) {
        Bytes inner = {0x04, 0x00};
        for (int i = 0; i < nLevels; ++i) inner = Tlv(0x30, inner);
        return Message(Pdu(Binding(inner)));
    };
    // The content of the binding's value is checked at depth 5 (the message's content is depth 1).
    EXPECT_EQ(pm::ParseSnmpReply(nested(pm::kMaxSnmpDepth - 4).data(), nested(pm::kMaxSnmpDepth - 4).size()).check,
              pm::SnmpReplyCheck::Ok);
    // By the same count these sequences reach four levels beyond the limit.
    const Bytes tooDeep = nested(pm::kMaxSnmpDepth);
    EXPECT_EQ(pm::ParseSnmpReply(tooDeep.data(), tooDeep.size()).check, pm::SnmpReplyCheck::Malformed);
    // Thousands of well-formed nested sequences do not recurse without bound.
    Bytes deep = {0x05, 0x00};
    // Each round wraps the result so far. The whole stays well below 65535 bytes, so every length
    // is correct and the nesting is the only excess.
    for (int i = 0; i < 3000; ++i) deep = Tlv(0x30, deep);
    EXPECT_EQ(pm::ParseSnmpReply(deep.data(), deep.size()).check, pm::SnmpReplyCheck::Malformed);
    // The same nesting in a place where any element may stand. The message around it is correct,
    // so only the depth can be the reason for refusing it.
    const Bytes deepValue = Message(Pdu(Binding(deep)));
    EXPECT_EQ(pm::ParseSnmpReply(deepValue.data(), deepValue.size()).check, pm::SnmpReplyCheck::Malformed);
}

// The simulated print server's answers, built by its own encoder, read by the monitor's reader.
TEST(SnmpReply, SimulatedPrintServerAnswersAreReadAsMeant) {
    const Bytes query = kStatusQuery;
    sim::ManagementRequest request;
    // The answers are built from the parsed request, so nothing below makes sense if this fails;
    // hence ASSERT.
    ASSERT_TRUE(sim::ReadManagementRequest(query.data(), query.size(), request));
    // 150 is above 127, so the length is written as 81 96.
    const Bytes statusReply(150, 0x40);  // long enough for long-form lengths
    const struct {
        sim::ManagementMode mode;
        pm::SnmpReplyCheck check;
        bool bPayload;
    } cases[] = {
        {sim::ManagementMode::Answer, pm::SnmpReplyCheck::Ok, true},
        {sim::ManagementMode::ErrorStatus, pm::SnmpReplyCheck::ErrorStatus, false},
        {sim::ManagementMode::WrongStructure, pm::SnmpReplyCheck::Malformed, false},
        {sim::ManagementMode::SeveralBindings, pm::SnmpReplyCheck::BindingCount, false},
        {sim::ManagementMode::OneByteValue, pm::SnmpReplyCheck::Ok, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The status reply is passed in every mode, also in those whose answer must not yield it.
        const Bytes answer = sim::BuildManagementReply(request, c.mode, statusReply, 2, 1);
        const pm::SnmpReply reply = pm::ParseSnmpReply(answer.data(), answer.size());
        EXPECT_EQ(reply.check, c.check);
        size_t nOffset = 0, nLength = 0;
        // Stops on a mismatch, because the offset and length below mean something only when a
        // payload was found.
        ASSERT_EQ(pm::SnmpReplyPayload(reply, nOffset, nLength), c.bPayload);
        // The whole status reply comes back although the reader leaves out the value's first byte.
        // The simulated server therefore has to put one byte in front of it.
        if (c.bPayload) EXPECT_EQ(Bytes(answer.begin() + nOffset, answer.begin() + nOffset + nLength), statusReply);
        // The community the print server echoes is found for masking.
        size_t nCommunity = 0, nCommunityLength = 0;
        // Finding the community doesn't depend on the outcome above. It must succeed even for the
        // answer whose structure is wrong, since such a message may be traced too.
        ASSERT_TRUE(pm::FindSnmpCommunity(answer.data(), answer.size(), nCommunity, nCommunityLength));
        EXPECT_EQ(std::string(answer.begin() + nCommunity, answer.begin() + nCommunity + nCommunityLength), "vantle");
    }
}

}  // namespace

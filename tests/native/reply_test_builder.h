// Builders of printer status replies for the decoder tests: binary replies field by field and
// ASCII replies field by field, with the hooks the tests need for malformed shapes (a length byte
// that disagrees with the data, a field-area length of choice, raw bytes, a missing end mark).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pmtest {

using Bytes = std::vector<uint8_t>;

// One binary ink entry; bExtra is sent only with entry size 4.
struct InkEntry {
    uint8_t bCode;
    uint8_t bColour;
    uint8_t bRemain;
    uint8_t bExtra = 0;
};

class CBinaryReply {
public:
    CBinaryReply& Status(uint8_t bCode) { return Field(0x01, {bCode}); }
    CBinaryReply& Error(uint8_t bCode) { return Field(0x02, {bCode}); }
    CBinaryReply& Warnings(const Bytes& vecCodes) { return Field(0x04, vecCodes); }
    CBinaryReply& PaperPath(const Bytes& vecPath) { return Field(0x06, vecPath); }
    CBinaryReply& RcFlags(uint32_t dwValue) { return Field(0x0E, BigEndian(dwValue)); }
    CBinaryReply& Logo(uint32_t dwValue) { return Field(0x24, BigEndian(dwValue)); }

    // Ink field: the entry size byte, then the entries (four bytes each when bEntrySize is 4).
    CBinaryReply& Inks(const std::vector<InkEntry>& vecEntries, uint8_t bEntrySize = 3)
    {
        Bytes vecData{bEntrySize};
        for (const InkEntry& entry : vecEntries) {
            vecData.insert(vecData.end(), {entry.bCode, entry.bColour, entry.bRemain});
            if (bEntrySize == 4)
                vecData.push_back(entry.bExtra);
        }
        return Field(0x0F, vecData);
    }

    // Job field: kind, identifier (little-endian), name bytes.
    CBinaryReply& Job(uint8_t bKind, uint32_t dwJobId, std::string_view strName)
    {
        Bytes vecData{bKind, static_cast<uint8_t>(dwJobId), static_cast<uint8_t>(dwJobId >> 8),
                      static_cast<uint8_t>(dwJobId >> 16), static_cast<uint8_t>(dwJobId >> 24)};
        vecData.insert(vecData.end(), strName.begin(), strName.end());
        return Field(0x19, vecData);
    }

    // Paper remaining: type 0x21, the length byte (3 unless told), the 3 data bytes.
    CBinaryReply& PaperRemain(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t bLengthByte = 3)
    {
        return Raw({0x21, bLengthByte, b0, b1, b2});
    }

    // A field whose length byte is the data's size.
    CBinaryReply& Field(uint8_t bType, const Bytes& vecData)
    {
        return FieldWithLength(bType, static_cast<uint8_t>(vecData.size()), vecData);
    }

    // A field whose length byte is given separately from the data that follows it.
    CBinaryReply& FieldWithLength(uint8_t bType, uint8_t bLengthByte, const Bytes& vecData)
    {
        m_vecArea.push_back(bType);
        m_vecArea.push_back(bLengthByte);
        return Raw(vecData);
    }

    CBinaryReply& Raw(const Bytes& vecBytes)
    {
        m_vecArea.insert(m_vecArea.end(), vecBytes.begin(), vecBytes.end());
        return *this;
    }

    // The field-area length written in the reply, instead of the bytes' count.
    CBinaryReply& AreaLength(uint16_t wLength)
    {
        m_oAreaLength = wLength;
        return *this;
    }

    size_t AreaSize() const { return m_vecArea.size(); }

    Bytes Build() const
    {
        const std::string_view strHeader = "@BDC ST2\r\n";
        Bytes vecReply(strHeader.begin(), strHeader.end());
        const uint16_t wLength = m_oAreaLength.value_or(static_cast<uint16_t>(m_vecArea.size()));
        vecReply.push_back(static_cast<uint8_t>(wLength));
        vecReply.push_back(static_cast<uint8_t>(wLength >> 8));
        vecReply.insert(vecReply.end(), m_vecArea.begin(), m_vecArea.end());
        return vecReply;
    }

private:
    static Bytes BigEndian(uint32_t dwValue)
    {
        return {static_cast<uint8_t>(dwValue >> 24), static_cast<uint8_t>(dwValue >> 16),
                static_cast<uint8_t>(dwValue >> 8), static_cast<uint8_t>(dwValue)};
    }

    Bytes m_vecArea;
    std::optional<uint16_t> m_oAreaLength;
};

class CAsciiReply {
public:
    CAsciiReply& Status(uint8_t bCode) { return Text("ST:" + Hex(bCode) + ";"); }
    CAsciiReply& Error(uint8_t bCode) { return Text("ER:" + Hex(bCode) + ";"); }

    // "IQ:" and the two-character tokens as given ("NA", "5A", ...).
    CAsciiReply& Iq(const std::vector<std::string>& vecTokens)
    {
        std::string strField = "IQ:";
        for (const std::string& strToken : vecTokens)
            strField += strToken;
        return Text(strField + ";");
    }

    // "WR:" and the codes as hex pairs, separated by strSeparator.
    CAsciiReply& Warnings(const Bytes& vecCodes, std::string_view strSeparator = ",")
    {
        std::string strField = "WR:";
        for (size_t nIndex = 0; nIndex < vecCodes.size(); ++nIndex)
            strField += (nIndex ? std::string(strSeparator) : std::string()) + Hex(vecCodes[nIndex]);
        return Text(strField + ";");
    }

    // "INK:" and four-digit groups, separated by strSeparator.
    CAsciiReply& InkGroups(const std::vector<uint16_t>& vecGroups, std::string_view strSeparator = ",")
    {
        std::string strField = "INK:";
        for (size_t nIndex = 0; nIndex < vecGroups.size(); ++nIndex)
            strField += (nIndex ? std::string(strSeparator) : std::string()) + Hex(vecGroups[nIndex] >> 8) +
                        Hex(vecGroups[nIndex] & 0xFF);
        return Text(strField + ";");
    }

    CAsciiReply& Text(std::string_view strText)
    {
        m_vecBody.insert(m_vecBody.end(), strText.begin(), strText.end());
        return *this;
    }

    // The reply with the end mark (none when bMark is nullopt).
    Bytes Build(std::optional<uint8_t> bMark = 0x0C) const
    {
        const std::string_view strHeader = "@BDC ST\r\n";
        Bytes vecReply(strHeader.begin(), strHeader.end());
        vecReply.insert(vecReply.end(), m_vecBody.begin(), m_vecBody.end());
        if (bMark)
            vecReply.push_back(*bMark);
        return vecReply;
    }

private:
    static std::string Hex(unsigned nValue)
    {
        char szText[3];
        std::snprintf(szText, sizeof(szText), "%02X", nValue & 0xFF);
        return szText;
    }

    Bytes m_vecBody;
};

}  // namespace pmtest

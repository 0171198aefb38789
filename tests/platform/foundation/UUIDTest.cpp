/*
 * Checks the text form of a UUID against known bytes, then the random generator over many draws.
 * The random test looks at the text for the fixed version and variant digits, and at the raw bytes
 * for bits that never change.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using foundation::UUID;

TEST(UUID, TextIsUpperCaseHexadecimalGrouped8_4_4_4_12) {
    struct Case {
        UUID::Bytes bytes;
        const char* text;
    };
    const Case cases[] = {
        {{}, "00000000-0000-0000-0000-000000000000"},
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e,
          0x0f},
         "00010203-0405-0607-0809-0A0B0C0D0E0F"},
        {{0xe6, 0x21, 0xe1, 0xf8, 0xc3, 0x6c, 0x49, 0x5a, 0x93, 0xfc, 0x0c, 0x24, 0x7a, 0x3e, 0x6e,
          0x5f},
         "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
          0xff},
         "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(UUID(each.bytes).uuidString(), each.text);
    }
}

// Version and variant bits are fixed; every other bit must be seen both set and clear, which
// catches a generator that leaves part of the identifier unfilled.
TEST(UUID, RandomIdentifiersAreVersion4AndUseAllTheirRandomBits) {
    const std::regex canonical(
        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<UUID> seen;
    // everSet collects the bits seen as 1 and everClear those seen as 0, so a bit present in both
    // has taken both values.
    UUID::Bytes everSet{}, everClear{};
    for (int draw = 0; draw < 2000; ++draw) {
        auto uuid = UUID::random();
        ASSERT_TRUE(uuid);
        ASSERT_TRUE(std::regex_match(uuid->uuidString(), canonical)) << uuid->uuidString();
        seen.insert(*uuid);
        for (std::size_t index = 0; index < 16; ++index) {
            everSet[index] |= uuid->bytes()[index];
            // The complement is computed as an int, so it is cut back to eight bits.
            everClear[index] |= static_cast<std::uint8_t>(~uuid->bytes()[index]);
        }
    }
    // A set drops duplicates, so a smaller size would mean that an identifier was repeated.
    EXPECT_EQ(seen.size(), 2000u);
    for (std::size_t index = 0; index < 16; ++index) {
        // Byte 6 has the version 0100 in its upper half, leaving 0x0F to vary; byte 8 starts with
        // the variant bits 10, leaving 0x3F. Over 2000 draws, a truly random bit has practically
        // no chance of keeping one value.
        std::uint8_t varying = index == 6 ? 0x0F : index == 8 ? 0x3F : 0xFF;
        EXPECT_EQ(everSet[index] & everClear[index], varying) << "byte " << index;
    }
}

}  // namespace

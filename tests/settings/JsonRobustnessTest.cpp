// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsSamples.h"
#include "settings/ConfigCodec.h"
#include "settings/ConfigDecodeError.h"
#include "settings/JsonSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace kavio {
namespace {

// Checks the JSON layer with ordinary and with damaged input. The first test converts optionals
// and QString directly through nlohmann::json; the second feeds randomly edited texts to
// ConfigCodec::decode and decodeOld, which must either return or throw ConfigDecodeError. An
// exception of another type leaves the loop and fails the test.
TEST(JsonSupport, OptionalIsNullWhenNoneAndQStringIsUtf8)
{
    nlohmann::json none = std::optional<QString>{};
    EXPECT_TRUE(none.is_null());
    nlohmann::json some = std::optional<QString>{QStringLiteral("Ärger")};
    EXPECT_EQ(some.dump(), "\"Ärger\"");
    EXPECT_EQ(none.get<std::optional<QString>>(), std::nullopt);
    EXPECT_EQ(some.get<std::optional<QString>>(), QStringLiteral("Ärger"));
    EXPECT_EQ(nlohmann::json(7).get<std::optional<int>>(), 7);
}

// Damaged files never crash the decoders and never escape them with
// anything but ConfigDecodeError; whatever still decodes survives a round
// trip unchanged.
TEST(JsonRobustness, RandomlyDamagedFilesAreRejectedCleanly)
{
    // The seed is fixed and the standard defines the sequence of mt19937, so each run makes the
    // same edits and a failure can be repeated. All draws share this generator, so adding one
    // changes the edits that follow.
    std::mt19937 random(20261219);
    const std::string significant = "{}[]\":,0123456789.-eEtfn\\ ";
    const auto damage = [&](std::string text) {
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < edits && !text.empty(); ++i) {
            const std::size_t at = random() % text.size();
            const char c = random() % 2 ? significant[random() % significant.size()] : static_cast<char>(random());
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            default:
                text.insert(at, 1, c);
                break;
            }
        }
        return text;
    };
    const std::string old = test::oldConfig().dump();
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string config = damage(test::fullConfigJson);
        try {
            const Config c = ConfigCodec::decode(config);
            // Damage can change a value and still leave a readable file, so the tree is compared
            // with its own round trip and not with fullConfig().
            EXPECT_EQ(ConfigCodec::decode(ConfigCodec::encode(c)), c) << config;
            ++decoded;
        } catch (const ConfigDecodeError&) {
        }
        const std::string oldText = damage(old);
        try {
            ConfigCodec::decodeOld(oldText);
        } catch (const ConfigDecodeError&) {
        }
    }
    // Some damage only touches text inside strings; those files still load.
    EXPECT_GT(decoded, 0);
}

} // namespace
} // namespace kavio

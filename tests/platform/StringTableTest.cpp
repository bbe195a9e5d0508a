// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StringTable.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kavio {
namespace {

struct LookupCase {
    const char* table;
    const char* key;
    const char* expected;
};

class StringLookup : public ::testing::TestWithParam<LookupCase> { };

TEST_P(StringLookup, GivesTheTextOrTheKey)
{
    const auto& c = GetParam();
    EXPECT_EQ(StringTable::text(c.table, c.key), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Tables, StringLookup,
                         ::testing::Values(LookupCase{"TestTable", "Greeting", "Hello"},
                                           LookupCase{"TestTable", "greeting", "greeting"}, // keys are exact
                                           LookupCase{"TestTable", "Missing key", "Missing key"}, // missing: the key
                                           LookupCase{"TestTable", "", ""}, // the closing entry is no key
                                           LookupCase{"NoSuchTable", "Greeting", "Greeting"},
                                           LookupCase{"WrongTypes", "Number", "Number"}, // not text: skipped
                                           LookupCase{"WrongTypes", "Text", "fine"}));

TEST(StringTable, DamagedTableIsLoggedAndEmpty)
{
    test::LogCapture capture;
    EXPECT_EQ(StringTable::text("Damaged", "Greeting"), "Greeting");
    EXPECT_TRUE(capture.containsError("Can't read string table Damaged"));
}

TEST(StringTable, FormatsPlaceholdersInOnePass)
{
    EXPECT_EQ(StringTable::format("TestTable", "Track %1 of %2", 3, 12), "Track 3 of 12");
    EXPECT_EQ(StringTable::format("TestTable", "Can't open %1", QStringLiteral("a.mp3")), "Can't open the file a.mp3");
    // An argument holding a placeholder is not filled again.
    EXPECT_EQ(StringTable::format("TestTable", "Pair", QStringLiteral("%2"), "b"), "%2 and b");
    // A missing key still takes the arguments.
    EXPECT_EQ(StringTable::format("TestTable", "Only %1", 1.5), "Only 1.5");
}

TEST(StringTable, CountsTakeTheSingularFormForOne)
{
    struct Case {
        const char* key;
        long long count;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"MetaDataPanelTitleKey", 1, "Edit tags of one file"},
             {"MetaDataPanelTitleKey", 2, "Edit tags of 2 files"},
             {"MetaDataPanelTitleKey", 0, "Edit tags of 0 files"},
             {"MetaDataPanelTitleKey", 1000, "Edit tags of 1000 files"},
             // Without a ".one" form the number goes into the one text.
             {"OpenPanel.Filter.Files", 1, "Files"},
         }) {
        EXPECT_EQ(StringTable::plural(StringTable::main, c.key, c.count), c.expected) << c.key << " " << c.count;
    }
}

TEST(StringTable, ShippedTablesLoadAndFollowTheOneLineLayout)
{
    for (const char* name : {"Main", "ClassicSkinStrings", "MediaLibrary"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(":/strings/%1.json").arg(QLatin1String(name)));
        // Reading any key loads the library's resources.
        StringTable::contains(QString::fromLatin1(name), "x");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ASSERT_TRUE(doc.isObject());
        const auto object = doc.object();
        ASSERT_TRUE(object.contains(""));
        for (auto it = object.begin(); it != object.end(); ++it) {
            EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
            if (!it.key().isEmpty()) {
                EXPECT_TRUE(StringTable::contains(QString::fromLatin1(name), it.key()));
            }
        }
    }
}

} // namespace
} // namespace kavio

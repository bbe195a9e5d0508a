// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UrlAddress.h"
#include "dialogs/UrlPanel.h"
#include "dialogs/UrlPanelView.h"
#include "settings/Config.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace kavio {
namespace {

TEST(UrlAddress, ParsesTypedAddresses)
{
    struct Case {
        const char* text;
        std::optional<QString> address;
    };
    const Case cases[] = {
        {"radio.example.com/live", QStringLiteral("http://radio.example.com/live")},
        {"HTTPS://Radio.example.com/a", QStringLiteral("https://radio.example.com/a")},
        {"http://example.com/a b", QStringLiteral("http://example.com/a%20b")},
        {"http://example.com/a%20b", QStringLiteral("http://example.com/a%20b")},
        {"http://[::1]:8000/stream", QStringLiteral("http://[::1]:8000/stream")},
        {"  http://example.com/x  ", QStringLiteral("http://example.com/x")},
        {"http://user:pw@example.com/x", QStringLiteral("http://user:pw@example.com/x")},
        {"ftp://example.com/x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript://alert", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"http://", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlAddress::address(QString::fromUtf8(c.text)), c.address) << c.text;
}

TEST(UrlAddress, HistoryTextDropsUserInfoOnly)
{
    EXPECT_EQ(UrlAddress::historyText(QStringLiteral("http://user:pw@example.com/x")), "http://example.com/x");
    EXPECT_EQ(UrlAddress::historyText(QStringLiteral("example.com/a b")), "example.com/a b");
    EXPECT_EQ(UrlAddress::historyText(QStringLiteral("not a url at all")), "not a url at all");
}

struct Outcome {
    std::optional<QStringList> cancelled;
    std::optional<std::pair<QStringList, QString>> finished;
    int finishedCalls = 0;
};

void watch(UrlPanel& panel, Outcome& outcome)
{
    panel.setPanelCancelled([&outcome](const QStringList& h) { outcome.cancelled = h; });
    panel.setPanelFinished([&outcome](const QStringList& h, const QString& a) {
        outcome.finished = {{h, a}};
        ++outcome.finishedCalls;
    });
}

void type(UrlPanel& panel, const QString& text)
{
    auto* edit = panel.view()->comboBox()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
}

TEST(UrlPanel, OpenReportsAddressAndHistoryThroughExec)
{
    UrlPanel panel;
    panel.addHistoryItems({QStringLiteral("http://a.example/"), QStringLiteral("http://a.example/"), QString()});
    EXPECT_EQ(panel.historyItems(), QStringList{QStringLiteral("http://a.example/")});
    Outcome outcome;
    watch(panel, outcome);
    QTimer::singleShot(0, &panel, [&panel] {
        type(panel, QStringLiteral("b.example/x y"));
        QTest::mouseClick(panel.view()->openButton(), Qt::LeftButton);
    });
    EXPECT_EQ(panel.exec(), 1);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.finished->second, "http://b.example/x%20y");
    EXPECT_EQ(outcome.finished->first,
              (QStringList{QStringLiteral("http://a.example/"), QStringLiteral("b.example/x y")}));
}

TEST(UrlPanel, ReturnOpensAndAddsOnce)
{
    UrlPanel panel;
    Outcome outcome;
    watch(panel, outcome);
    panel.show();
    type(panel, QStringLiteral("http://c.example/"));
    QTest::keyClick(panel.view()->comboBox()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->first, QStringList{QStringLiteral("http://c.example/")});
    EXPECT_EQ(outcome.finishedCalls, 1) << "the address is opened once";
    EXPECT_EQ(panel.result(), 1);
}

// Run modally as the host runs it, Return opens the address once.
TEST(UrlPanel, ReturnInTheModalRunOpensOnce)
{
    UrlPanel panel;
    Outcome outcome;
    watch(panel, outcome);
    QTimer::singleShot(0, &panel, [&panel] {
        type(panel, QStringLiteral("d.example/live"));
        QTest::keyClick(panel.view()->comboBox()->lineEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(panel.runModal(), 1);
    EXPECT_EQ(outcome.finishedCalls, 1);
    EXPECT_FALSE(outcome.cancelled);
}

TEST(UrlPanel, CancelKeepsTypedTextOutOfHistory)
{
    UrlPanel panel;
    panel.addHistoryItems({QStringLiteral("old")});
    Outcome outcome;
    watch(panel, outcome);
    panel.show();
    type(panel, QStringLiteral("http://typed.example/"));
    QTest::mouseClick(panel.view()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(outcome.finished);
    ASSERT_TRUE(outcome.cancelled);
    EXPECT_EQ(*outcome.cancelled, QStringList{QStringLiteral("old")});
    EXPECT_EQ(panel.result(), 0);
    // Buttons never take the focus, so a click can't end the edit first.
    EXPECT_EQ(panel.view()->openButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(panel.view()->cancelButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(panel.view()->resetButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(panel.view()->comboBox()->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(panel.view()->comboBox()->completer(), nullptr);
}

TEST(UrlPanel, EscapeMeansCancel)
{
    UrlPanel panel;
    Outcome outcome;
    watch(panel, outcome);
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.finished);
}

TEST(UrlPanel, EmptyTextClosesWithoutCallbacksAndBadSchemeStaysOpen)
{
    UrlPanel panel;
    Outcome outcome;
    watch(panel, outcome);
    panel.show();
    type(panel, QStringLiteral("ftp://files.example/"));
    QTest::mouseClick(panel.view()->openButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.view()->errorLabel()->isHidden());
    EXPECT_EQ(panel.view()->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(panel.historyItems().isEmpty());

    type(panel, QString());
    QTest::mouseClick(panel.view()->openButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.result(), 1);
    EXPECT_FALSE(outcome.finished);
    EXPECT_FALSE(outcome.cancelled);
}

TEST(UrlPanel, UserInfoNeverReachesHistory)
{
    UrlPanel panel;
    Outcome outcome;
    watch(panel, outcome);
    panel.show();
    type(panel, QStringLiteral("http://me:secret@d.example/s"));
    QTest::mouseClick(panel.view()->openButton(), Qt::LeftButton);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->second, "http://me:secret@d.example/s");
    EXPECT_EQ(outcome.finished->first, QStringList{QStringLiteral("http://d.example/s")});
}

TEST(UrlPanel, ResetClearsOnlyWhenConfirmed)
{
    for (bool confirm : {true, false}) {
        UrlPanel panel;
        panel.addHistoryItems({QStringLiteral("one"), QStringLiteral("two")});
        int asked = 0;
        panel.setConfirmReset([&](QWidget*) {
            ++asked;
            return confirm;
        });
        Outcome outcome;
        watch(panel, outcome);
        panel.show();
        type(panel, QStringLiteral("kept"));
        QTest::mouseClick(panel.view()->resetButton(), Qt::LeftButton);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(panel.view()->comboBox()->currentText(), "kept");
        QTest::mouseClick(panel.view()->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(outcome.cancelled);
        EXPECT_EQ(*outcome.cancelled, confirm ? QStringList{} : (QStringList{"one", "two"})) << confirm;
    }
}

TEST(UrlPanel, ResetConfirmationDialogIsAnswered)
{
    UrlPanel panel;
    panel.addHistoryItems({QStringLiteral("one")});
    panel.show();
    QTimer::singleShot(0, [] {
        auto* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::mouseClick(panel.view()->resetButton(), Qt::LeftButton);
    EXPECT_EQ(panel.historyItems(), QStringList{QStringLiteral("one")});
}

TEST(UrlPanel, TitleFollowsRequest)
{
    UrlPanel panel;
    const QString add = panel.windowTitle();
    panel.setClearPlaylistWhenAddItems(true);
    EXPECT_NE(panel.windowTitle(), add);
    panel.setClearPlaylistWhenAddItems(false);
    EXPECT_EQ(panel.windowTitle(), add);
}

TEST(UrlPanel, UserInfoInAnOldHistoryIsDroppedAsItIsRead)
{
    Config config;
    config.urlRecentItems = QStringList{QStringLiteral("http://me:secret@a.example/live"),
                                        QStringLiteral("https://token@b.example:8000/s?x=1"),
                                        QStringLiteral("c.example/plain"), QStringLiteral("http://a.example/live")};
    UrlPanel panel;
    panel.useHistoryOf(config, {});
    const QStringList expected{QStringLiteral("http://a.example/live"), QStringLiteral("https://b.example:8000/s?x=1"),
                               QStringLiteral("c.example/plain")};
    EXPECT_EQ(panel.historyItems(), expected);
    panel.show();
    QTest::mouseClick(panel.view()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(config.urlRecentItems);
    EXPECT_EQ(*config.urlRecentItems, expected);
}

TEST(UrlPanel, HistoryRoundTripsThroughConfig)
{
    Config config;
    QStringList opened;
    for (int i = 0; i < 32; ++i) {
        UrlPanel panel;
        panel.useHistoryOf(config, [&opened](const QString& a) { opened.append(a); });
        panel.show();
        type(panel, QStringLiteral("http://s%1.example/").arg(i % 30));
        QTest::mouseClick(panel.view()->openButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(config.urlRecentItems);
    EXPECT_EQ(config.urlRecentItems->size(), 30);
    EXPECT_EQ(opened.size(), 32);

    nlohmann::ordered_json json;
    to_json(json, config);
    Config decoded;
    from_json(nlohmann::json::parse(json.dump()), decoded);
    EXPECT_EQ(decoded.urlRecentItems, config.urlRecentItems);

    UrlPanel panel;
    panel.useHistoryOf(decoded, {});
    EXPECT_EQ(panel.historyItems(), *config.urlRecentItems);
    panel.setConfirmReset([](QWidget*) { return true; });
    panel.show();
    QTest::mouseClick(panel.view()->resetButton(), Qt::LeftButton);
    QTest::mouseClick(panel.view()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(decoded.urlRecentItems);
    EXPECT_TRUE(decoded.urlRecentItems->isEmpty());
}

} // namespace
} // namespace kavio

// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML export's page that no program opens: the user is told where it
// was written and can save a copy elsewhere.
#include "PanelDriver.h"
#include "dialogs/HtmlExportAlert.h"
#include "playback/HtmlPlaylist.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QAbstractButton* buttonNamed(QMessageBox& alert, const char* name)
{
    for (QAbstractButton* button : alert.buttons())
        if (button->objectName() == QLatin1String(name))
            return button;
    return nullptr;
}

class HtmlExportAlertTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void TearDown() override { HtmlPlaylist::setOpener({}); }
    std::filesystem::path dir_ = makeTempDir("htmlexport");
};

// Here no program opens pages (the test platform has no launcher): the
// export hands the page to the application's opener, which finds none and
// tells the user; the alert names the path,
// and Save As writes the same page where the user chose.
TEST_F(HtmlExportAlertTest, APageNoProgramOpenedIsToldAndCanBeSavedElsewhere)
{
    const QString page = QString::fromStdString((dir_ / "kvhtml_tmp.html").string());
    PlaylistItem item;
    item.path = QStringLiteral("/music/a.mp3");
    item.title = QStringLiteral("First");
    ASSERT_TRUE(HtmlPlaylist({item}).writePage(page));
    const QString copy = QString::fromStdString((dir_ / "mine.html").string());

    HtmlPlaylist::setOpener(&HtmlExportAlert::openInBrowser);
    QString told, informative;
    PanelDriver driver([&](QWidget* modal) {
        auto* alert = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->objectName(), "HtmlPageUnopenedAlert");
        told = alert->text();
        informative = alert->informativeText();
        QAbstractButton* saveAs = buttonNamed(*alert, "SaveAs");
        ASSERT_NE(saveAs, nullptr);
        EXPECT_FALSE(saveAs->text().isEmpty());
        // The save chooser comes next.
        auto* next = new PanelDriver([&, alert](QWidget* chooser) {
            if (chooser == alert)
                return;
            chooseFile(chooser, copy);
        });
        QObject::connect(alert, &QObject::destroyed, [next] { delete next; });
        saveAs->click();
    });
    LogCapture capture;
    HtmlPlaylist::openInBrowser(page);
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(informative, page);
    EXPECT_TRUE(capture.containsError("No program opens the exported page"));
    EXPECT_EQ(contents(copy), contents(page));
    EXPECT_FALSE(contents(copy).isEmpty());

    // OK alone writes nothing elsewhere.
    const QString untouched = QString::fromStdString((dir_ / "none.html").string());
    PanelDriver ok([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click(); });
    HtmlExportAlert::showUnopened(page);
    EXPECT_EQ(ok.runs(), 1);
    EXPECT_FALSE(QFile::exists(untouched));
}

} // namespace
} // namespace kavio::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PanelDriver.h"
#include "dialogs/ProgressPanel.h"
#include "medialibrary/MLNameAlert.h"
#include "medialibrary/MLUICommon.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace kavio::test {
namespace {

// Counts the progress panels that became visible.
class ShownPanels : public QObject {
public:
    // A filter on the application object is offered the events of every receiver, so panels that
    // the UI creates itself are counted without a pointer to them.
    ShownPanels() { qApp->installEventFilter(this); }
    ~ShownPanels() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends Show each time a widget becomes visible, so a panel shown twice would count
        // twice.
        if (event->type() == QEvent::Show && dynamic_cast<ProgressPanel*>(watched))
            ++count;
        // False passes the event on to its receiver, so counting leaves the panel's behaviour
        // alone.
        return false;
    }
};

// Returns without a verdict when the rounds run out, so callers check the state afterwards. A
// round with nothing pending doesn't wait, so this is no way to wait for a timer.
void runUntil(const std::function<bool()>& done)
{
    // Each round handles what is posted; the panels' requests need a few.
    for (int i = 0; i < 1000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(MLUICommonTest, ASecondShowIsIgnoredAndCancelRunsTheFirstAction)
{
    MLUICommon ui;
    ShownPanels shown;
    std::vector<int> actions;
    ui.showProgress([&] { actions.push_back(1); });
    // If this call replaced the first, actions would end as {2}; if it opened a second panel, the
    // count would be 2.
    ui.showProgress([&] { actions.push_back(2); });
    QString title;
    PanelDriver driver([&](QWidget* modal) {
        auto* panel = dynamic_cast<ProgressPanel*>(modal);
        // A failed ASSERT leaves only the lambda; the test body goes on to its own checks.
        ASSERT_NE(panel, nullptr);
        title = panel->windowTitle();
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    });
    runUntil([&] { return driver.runs() == 1 && !QApplication::activeModalWidget(); });
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(actions, std::vector<int>{1});
    EXPECT_EQ(title, "Adding files to the library");
    ui.hideProgress();
    runUntil([&] { return ui.progressPanel() == nullptr; });
    EXPECT_EQ(ui.progressPanel(), nullptr);
}

TEST(MLUICommonTest, AHideFromAnotherThreadRightAfterTheShowLeavesNoPanelOpen)
{
    MLUICommon ui;
    // join() returns before this thread handles any event, so both calls are over when the loop
    // below first looks for a panel.
    std::thread([&] {
        ui.showProgress([] {});
        ui.hideProgress();
    }).join();
    QPointer<ProgressPanel> seen;
    runUntil([&] {
        if (ui.progressPanel())
            seen = ui.progressPanel();
        // Never done on purpose: all 1000 rounds run, so a panel that opens late is noticed too.
        return false;
    });
    EXPECT_EQ(ui.progressPanel(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A QPointer turns null when its object is deleted. It is also null if no panel was ever seen,
    // so both outcomes pass.
    EXPECT_TRUE(seen.isNull()) << "the panel is deleted once hidden";
}

struct NameCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* initial;
    const char* typed; // null: leave the field as it is
    bool confirm;
    // nullopt stands for a cancelled alert, an empty string for a confirmed empty field.
    std::optional<QString> expected;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class MLNameAlertTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(MLNameAlertTest, GivesTheFieldsTextOnlyWhenConfirmed)
{
    const NameCase c = GetParam();
    MLUICommon ui;
    QString placeholder;
    QString shownInitial;
    // Must exist before askName(), which doesn't return until the alert has been answered.
    PanelDriver driver([&](QWidget* modal) {
        auto* alert = dynamic_cast<MLNameAlert*>(modal);
        ASSERT_NE(alert, nullptr);
        placeholder = alert->field()->placeholderText();
        shownInitial = alert->field()->text();
        if (c.typed)
            alert->field()->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(c.confirm ? alert->okButton() : alert->cancelButton(), Qt::LeftButton);
    });
    const auto name = ui.askName("Rename playlist", QString::fromUtf8(c.initial));
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(shownInitial, QString::fromUtf8(c.initial));
    EXPECT_EQ(placeholder, "Enter a name");
}

// The cases also pin down that text isn't trimmed ("  spaced  " comes back with its blanks) and
// that "New", typed and then cancelled, is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, MLNameAlertTest,
                         ::testing::Values(NameCase{"Typed", "", "Road trip", true, QString("Road trip")},
                                           NameCase{"Kept", "Old", nullptr, true, QString("Old")},
                                           NameCase{"EmptiedIsEmptyNotNone", "Old", "", true, QString("")},
                                           NameCase{"Unchanged", "Old", "  spaced  ", true, QString("  spaced  ")},
                                           NameCase{"Cancelled", "Old", "New", false, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MLNameAlertEscapeTest, EscapeCancels)
{
    MLUICommon ui;
    PanelDriver driver([&](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    // The field holds "x" when Escape arrives, so nullopt shows that the initial text isn't handed
    // back.
    EXPECT_EQ(ui.askName("New playlist", "x"), std::nullopt);
    EXPECT_EQ(driver.runs(), 1);
}

} // namespace
} // namespace kavio::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OpenPanel.h"
#include "dialogs/PanelDriver.h"
#include "dialogs/SavePanel.h"
#include "medialibrary/MLSelector.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

enum class Button { choose, create, cancel, escape };
// With none the test expects no panel at all, which the step count checks at the end; the other
// two say how an opened panel is closed.
enum class PanelEnd { confirm, cancel, none };

struct SelectCase {
    // Becomes the suffix of the generated test name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    Button button;
    PanelEnd panel;
    const char* typed; // the file name typed into the panel
    const char* expected; // file name of the result; null: none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectCase; reports then show the case name instead of raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class MLSelectorTest : public ::testing::TestWithParam<SelectCase> {
protected:
    // Qt's own widget dialogs are needed because the drivers cast the modal widget to QMessageBox
    // or QFileDialog and operate it; a platform dialog would offer no such widgets.
    static void SetUpTestSuite() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
};

TEST_P(MLSelectorTest, ReturnsAFileOnlyWhenAPanelIsConfirmed)
{
    const SelectCase c = GetParam();
    const auto dir = makeTempDir("selector");
    const QString folder = QString::fromStdString(dir.string());
    {
        // The inner scope closes the file before the selector runs, leaving an empty file on disk
        // for ChooseExisting to pick.
        QFile existing(folder + "/Existing.kmldb");
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    MLSelector selector("kmldb", std::make_unique<OpenPanel>(), std::make_unique<SavePanel>());

    QString alertText;
    QStringList buttonTexts;
    QString panelTitle;
    // Starts as true so that the create cases fail if no accessory view is found, not just if it
    // is visible.
    bool accessoryVisible = true;
    int step = 0;
    PanelDriver alertDriver([&](QWidget* modal) {
        auto* alert = qobject_cast<QMessageBox*>(modal);
        // A failed ASSERT inside a lambda leaves only the lambda; the test body carries on.
        ASSERT_NE(alert, nullptr);
        alertText = alert->text();
        for (QAbstractButton* b : alert->buttons())
            buttonTexts << b->text();
        // Escape goes to the alert itself as a key press, so this path ends before any button is
        // looked up.
        if (c.button == Button::escape) {
            QTest::keyClick(alert, Qt::Key_Escape);
            return;
        }
        const char* wanted = c.button == Button::choose   ? "Choose..."
                             : c.button == Button::create ? "Create..."
                                                          : "Cancel";
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == wanted)
                b->click();
    });
    // The panel opens right after the alert has gone.
    std::unique_ptr<PanelDriver> panelDriver;
    // selectLibrary() blocks in nested event loops, so the second driver has to be created from a
    // timer that fires inside them. Ticks do nothing until the alert driver has run once.
    QTimer arm;
    arm.setInterval(1);
    QObject::connect(&arm, &QTimer::timeout, [&] {
        if (alertDriver.runs() == 0 || panelDriver)
            return;
        arm.stop();
        panelDriver = std::make_unique<PanelDriver>([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ++step;
            panelTitle = dialog->windowTitle();
            // Visibility is read while the dialog is open, since isVisible() is false for a child
            // of a hidden window.
            for (QWidget* child : dialog->findChildren<QWidget*>())
                if (dynamic_cast<SavePanelAccessoryView*>(child))
                    accessoryVisible = child->isVisible();
            dialog->setDirectory(folder);
            // The else branch also takes PanelEnd::none, so an unexpected panel is dismissed and
            // then shows up as step 1 instead of 0.
            if (c.panel == PanelEnd::confirm)
                chooseFile(dialog, folder + "/" + c.typed);
            else
                dialog->reject();
        });
    });
    arm.start();

    const auto result = selector.selectLibrary();
    EXPECT_EQ(alertText, "Which media library should Kavio open?");
    EXPECT_EQ(buttonTexts.size(), 3);
    if (c.expected) {
        // Stops the test here when the result is empty, before the next line dereferences it.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, folder + "/" + c.expected);
    } else {
        // The streamed text is evaluated only when the check fails, which is when the result holds
        // a value.
        EXPECT_FALSE(result.has_value()) << result->toStdString();
    }
    EXPECT_EQ(step, c.panel == PanelEnd::none ? 0 : 1);
    if (c.button == Button::choose && c.panel != PanelEnd::none) {
        EXPECT_EQ(panelTitle, "Open a library");
    }
    if (c.button == Button::create && c.panel != PanelEnd::none) {
        EXPECT_EQ(panelTitle, "Create a library");
        EXPECT_FALSE(accessoryVisible);
    }
}

// CreateNamed types "Fresh" and expects "Fresh.kmldb", so it also checks that the extension is
// added; ChooseExisting expects its name back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, MLSelectorTest,
                         ::testing::Values(SelectCase{"ChooseExisting", Button::choose, PanelEnd::confirm,
                                                      "Existing.kmldb", "Existing.kmldb"},
                                           SelectCase{"ChooseCancelled", Button::choose, PanelEnd::cancel, "", nullptr},
                                           SelectCase{"CreateNamed", Button::create, PanelEnd::confirm, "Fresh",
                                                      "Fresh.kmldb"},
                                           SelectCase{"CreateCancelled", Button::create, PanelEnd::cancel, "", nullptr},
                                           SelectCase{"Cancel", Button::cancel, PanelEnd::none, "", nullptr},
                                           SelectCase{"Escape", Button::escape, PanelEnd::none, "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kavio::test

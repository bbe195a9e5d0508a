// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SelectorWrapper.h"
#include "dialogs/TextFieldEditKeys.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace kavio {
namespace {

TEST(SelectorWrapper, RunsTheClosureWithItsSenderAndReplacesAnEarlierOne)
{
    QAction action("Play");
    int first = 0;
    QAction* seen = nullptr;
    SelectorWrapper::attach(&action, [&](QAction*) { ++first; });
    action.trigger();
    EXPECT_EQ(first, 1);
    SelectorWrapper::attach(&action, [&](QAction* sender) { seen = sender; });
    action.trigger();
    EXPECT_EQ(first, 1); // replaced, not added
    EXPECT_EQ(seen, &action);

    QPushButton button("Stop");
    QAbstractButton* clicked = nullptr;
    SelectorWrapper::attach(&button, [&](QAbstractButton* sender) { clicked = sender; });
    button.click();
    EXPECT_EQ(clicked, &button);
}

TEST(TextFieldEditKeys, RecognisesTheFiveCtrlKeysOnly)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool edit;
    };
    const Case cases[] = {
        {Qt::Key_X, Qt::ControlModifier, true},
        {Qt::Key_C, Qt::ControlModifier, true},
        {Qt::Key_V, Qt::ControlModifier, true},
        {Qt::Key_Z, Qt::ControlModifier, true},
        {Qt::Key_A, Qt::ControlModifier, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, true}, // other modifiers not looked at
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_C, Qt::NoModifier, false},
        {Qt::Key_C, Qt::AltModifier, false},
        {Qt::Key_S, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(TextFieldEditKeys::isEditKey(event), c.edit) << c.key << " " << c.mods.toInt();
    }
}

// A window with a line edit, a button and menu-style actions bound to the
// edit keys, as the menu bar binds them.
class EditKeysWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextFieldEditKeys::install();
        TextFieldEditKeys::install(); // once only
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        for (const auto& key : {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_V),
                                QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Z),
                                QKeySequence(Qt::CTRL | Qt::Key_A)}) {
            auto* action = new QAction(&window);
            action->setShortcut(key);
            QObject::connect(action, &QAction::triggered, [this] { ++stolen; });
            window.addAction(action);
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QLineEdit* field = new QLineEdit("hello world");
    QPushButton* button = new QPushButton("b");
    int stolen = 0;
};

TEST_F(EditKeysWindow, MenuShortcutsWorkElsewhereButNotInAFocusedField)
{
    ASSERT_EQ(qApp->findChildren<TextFieldEditKeys*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(stolen, 1) << "the shortcut must be live outside text fields";

    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello world");
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "hello worldhello world");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "hello world");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "hello world");
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(stolen, 1);

    // A read-only field keeps the keys too (paste then does nothing).
    field->setText("fixed");
    field->setReadOnly(true);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "fixed");
    EXPECT_EQ(stolen, 1);
}

} // namespace
} // namespace kavio

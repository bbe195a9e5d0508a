// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the modal panel a command opens: polls the event loop of that
// panel's modal run until a modal widget is up, then hands it over.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kavio::test {

class PanelDriver {
public:
    // `drive` runs once, inside the modal run, with the modal widget.
    explicit PanelDriver(std::function<void(QWidget*)> drive)
        : drive_(std::move(drive))
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            timer_.stop();
            ++runs_;
            drive_(modal);
        });
        timer_.start();
    }
    ~PanelDriver() { timer_.stop(); }

    // How many modal panels were driven (0: the command opened none).
    int runs() const { return runs_; }

private:
    std::function<void(QWidget*)> drive_;
    QTimer timer_;
    int runs_ = 0;
};

// Chooses `path` in a widget-based file dialog and confirms, as a user
// typing the name and pressing Return would.
inline void chooseFile(QWidget* modal, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "not a file dialog";
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr) << "not the widget-based dialog";
    nameField->setText(path);
    QTest::keyClick(nameField, Qt::Key_Return);
}

} // namespace kavio::test

namespace kavio::test {

// A double click as the window system delivers it: press, release, double
// click, release (QTest's own sends the double-click event alone).
inline void doubleClick(QWidget* widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

} // namespace kavio::test

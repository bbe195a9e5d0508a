// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of every test program: each run gets fresh, private XDG and
// HOME folders so no test touches the user's files, and a QApplication on
// the offscreen platform unless the environment names another.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    kavio::test::prepareEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kavio");
    QCoreApplication::setApplicationName("Kavio");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

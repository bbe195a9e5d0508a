// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of every test program: each run gets fresh, private XDG and
// HOME folders so no test touches the user's files. The programs of Qt code
// also get the application object their code needs (KAVIO_TEST_APP: 1 a
// QCoreApplication, 2 a QGuiApplication, 3 a QApplication), on the
// offscreen platform unless the environment names another; the programs of
// the code without Qt get none and link no Qt.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#if KAVIO_TEST_APP == 3
#include <QApplication>
using TestApplication = QApplication;
#elif KAVIO_TEST_APP == 2
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#elif KAVIO_TEST_APP == 1
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    kavio::test::prepareEnvironment();
#if KAVIO_TEST_APP
    TestApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kavio");
    QCoreApplication::setApplicationName("Kavio");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

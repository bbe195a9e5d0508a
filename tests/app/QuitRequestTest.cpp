#include "app/QuitRequest.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace kavio {
namespace {

// As the program starts: requests are held until the event loop runs. The
// request comes from inside the loop of a dialog the start-up waits on, as a
// quit signal read there does.
TEST(QuitRequest, AQuitAskedWhileAStartUpDialogWaitsDismissesItAndEndsTheEventLoopOnceItRuns)
{
    QuitRequest::holdUntilEventLoop();
    EXPECT_FALSE(QuitRequest::pending());

    QDialog dialog;
    // Failure guards only: they end a dialog or a loop the request didn't.
    QTimer dialogGuard;
    dialogGuard.setSingleShot(true);
    QObject::connect(&dialogGuard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(42); });
    dialogGuard.start(30000);
    QTimer::singleShot(0, &dialog, [] { QuitRequest::request(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "the waiting dialog is dismissed";
    dialogGuard.stop();
    EXPECT_TRUE(QuitRequest::pending()) << "and the quit waits for the event loop";

    QTimer loopGuard;
    loopGuard.setSingleShot(true);
    QObject::connect(&loopGuard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    loopGuard.start(30000);
    QuitRequest::eventLoopStarts();
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the held quit ends the event loop as soon as it runs";
    EXPECT_FALSE(QuitRequest::pending());
}

} // namespace
} // namespace kavio

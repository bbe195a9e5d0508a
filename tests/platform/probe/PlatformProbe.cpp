// A second process for the platform tests: `single-instance ARGS...`
// claims the player's bus name the way a launch does and exits with the
// role it got (10 primary, 11 forwarded, 12 standalone).
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("single-instance")) {
        kavio::SingleInstance instance;
        return 10 + static_cast<int>(instance.claim(args.mid(1), QDir::currentPath()));
    }
    return 2;
}

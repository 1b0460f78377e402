#include "app/launch.h"

Launch launchFromArguments(int argc, const QStringList &arguments)
{
    // value(): an argc that claims more than the list holds reads as no argument, not a crash.
    const QString mode = argc >= 2 ? arguments.value(1).toLower() : QString();

    Launch launch;
    if (mode == QLatin1String("/s")) {
        launch.mode = Launch::FullScreen;
    } else if (mode == QLatin1String("/p")) {
        launch.mode = Launch::Preview;
        // Not a decimal number, or too large for an int: 0.
        launch.hostWindow = arguments.value(2).toInt(nullptr, 10);
    }
    return launch;
}

#include "app/launch.h"
#include "platform/platform.h"
#include "saver/tolvek1.h"
#include "saver/tolvek2.h"
#include "saver/tolvek3.h"

#include <QApplication>
#include <QDesktopWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tolvek Qt"));
    // A host's stop request ends the loop like a close, so the windows below clear their flags.
    Platform::quitOnStopRequests();
    const QStringList arguments = QCoreApplication::arguments();
    const Launch launch = launchFromArguments(argc, arguments);

    int result = 0;
    switch (launch.mode) {
    case Launch::FullScreen: {
        QDesktopWidget desktop;
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const int screens = desktop.screenCount();
        // Every window is built before the first one is placed and shown.
        Tolvek1 *windows = new Tolvek1[screens];
        for (int i = 0; i < screens; ++i) {
            windows[i].setGeometry(desktop.screenGeometry(i));
            windows[i].showFullScreen();
        }
        QT_WARNING_POP
        result = application.exec();
        delete[] windows;
        break;
    }
    case Launch::Preview: {
        Tolvek2 preview(launch.hostWindow);
        preview.show();
        result = application.exec();
        break;
    }
    case Launch::About: {
        Tolvek3 about;
        about.show();
        result = application.exec();
        break;
    }
    }
    return result;
}

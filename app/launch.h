#ifndef LAUNCH_H
#define LAUNCH_H

#include <QStringList>

// What the screen-saver host asked for on the command line.
struct Launch
{
    enum Mode { FullScreen, Preview, About };

    Mode mode = About;
    int hostWindow = 0; // the preview pane's window handle; 0 when unusable
};

// `argc` is the count left after QApplication took its own options; `arguments` is
// QCoreApplication::arguments().
Launch launchFromArguments(int argc, const QStringList &arguments);

#endif // LAUNCH_H

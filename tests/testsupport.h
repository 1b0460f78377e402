#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

// Helpers for tests that run the real Tolvek.scr in a process of its own.

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QVector>
#include <QtTest>

#include "saver/sandcolors.h"
#ifndef Q_OS_WIN
#include "xconnection.h"
#endif

namespace TestSupport {

// Whether `pixel` shows one of the grain colours (its top byte is ignored).
inline bool isSand(QRgb pixel)
{
    for (QRgb sand : sandColors) {
        if ((pixel & 0xFFFFFF) == sand)
            return true;
    }
    return false;
}

// Copies the built Tolvek.scr into `dir` (its Tolvek.ini then lives there) and returns the copy.
inline QString copySaver(const QString &dir)
{
    const QString built = qEnvironmentVariable("TOLVEK_SCR");
    const QString copy = QDir(dir).filePath(QStringLiteral("Tolvek.scr"));
    if (built.isEmpty() || !QFile::copy(built, copy))
        return QString();
    return copy;
}

inline QString iniPath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("Tolvek.ini"));
}

// Reads a flag the way another process would: a settings object of its own on the file.
inline bool readFlag(const QString &dir, const QString &key)
{
    QSettings settings(iniPath(dir), QSettings::IniFormat);
    return settings.value(key).toBool();
}

// The screens of the three-screen test display (TOLVEK_MULTI_DISPLAY), side by side, as
// scripts/test.sh starts it.
inline QList<QRect> multiScreens()
{
    return {QRect(0, 0, 1280, 900), QRect(1280, 0, 800, 900), QRect(2080, 0, 800, 900)};
}

// This process's environment, with `display` as DISPLAY.
inline QProcessEnvironment displayEnvironment(const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

// The environment for a saver on the three-screen test display, or an empty one when the
// test run has no such display.
inline QProcessEnvironment multiScreenEnvironment()
{
    const QString display = qEnvironmentVariable("TOLVEK_MULTI_DISPLAY");
    if (display.isEmpty())
        return QProcessEnvironment();
    QProcessEnvironment environment = displayEnvironment(display);
    environment.insert(QStringLiteral("QT_XCB_NO_XRANDR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// Waits until `process` has ended; false when it is still running after `timeoutMs`.
inline bool waitForEnd(QProcess &process, int timeoutMs = 20000)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

#ifndef Q_OS_WIN
// An X connection that also answers in Qt's types.
class XWindows : public XConnection
{
public:
    using XConnection::XConnection;

    // The children of `window` from bottom to top; `parent` gets its parent (0 when it
    // names no window).
    QVector<xcb_window_t> children(xcb_window_t window, xcb_window_t *parent = nullptr)
    {
        QVector<xcb_window_t> result;
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (parent)
            *parent = tree ? tree->parent : 0;
        if (tree) {
            const xcb_window_t *ids = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                result.append(ids[i]);
        }
        std::free(tree);
        return result;
    }

    // Position in its parent and size; a null rectangle when `drawable` names none.
    QRect geometry(xcb_drawable_t drawable)
    {
        xcb_get_geometry_reply_t *reply
            = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, drawable), nullptr);
        const QRect rect = reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
        std::free(reply);
        return rect;
    }
};
#endif

// Runs xdotool on the display of `environment` and returns what it printed. Its exit code is
// not judged: a key that ends the saver sends its release to a window that is gone, and
// xdotool then fails after the key did its work. Tests judge by what the saver did.
inline QString xdotool(const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Presses `key` in `window`. A fresh server with no window manager has PointerRoot focus, on
// which `xdotool key --window` fails: the window gets the focus first.
inline void pressKey(const QString &window, const QString &key,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, environment);
    xdotool({QStringLiteral("key"), key}, environment);
}

// An Xvfb of the test's own, so that no other test's window can take its keyboard focus.
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;
    ~PrivateDisplay() { stop(); }

    // Starts the server; false, with the reason in `error`, when it does not come up.
    bool start(const QString &screen, QString *error)
    {
        server.setStandardErrorFile(QProcess::nullDevice());
        // The server writes its display number to standard output once it accepts clients.
        server.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                QStringLiteral("0"), screen});
        if (!server.waitForStarted()) {
            *error = server.errorString();
            return false;
        }
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(30000))
            number += server.readAllStandardOutput();
        if (!number.contains('\n')) {
            *error = QStringLiteral("Xvfb did not tell its display");
            stop();
            return false;
        }
        display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    void stop()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(10000)) {
            server.kill();
            server.waitForFinished();
        }
    }

    QString name() const { return display; }

private:
    QProcess server;
    QString display;
};

} // namespace TestSupport

#endif // TESTSUPPORT_H

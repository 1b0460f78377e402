#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

// Helpers shared by the tests: deadlines, the real Tolvek.scr in a process of its own, its
// flags and displays. Builds for Windows too; the X11 parts stay behind Q_OS_WIN.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtTest>

#include "saver/sandcolors.h"
#ifndef Q_OS_WIN
#include "xconnection.h"
#endif

namespace TestSupport {

// Deadlines, generous: the machines are shared, and the sanitizer builds are slow.
// For a saver, a window or a tool that first has to start.
const int startDeadline = 20000;
// For what should happen within about a second once its cause is there.
const int endDeadline = 10000;
// For the saver on the nested three-screen display, which is slower to draw than Xvfb.
const int multiScreenDeadline = 30000;

// Names the application as main() does: the about dialog's title shows the name.
inline void nameApplicationAsSaver()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tolvek Qt"));
}

// The class of `meta`, named `className` and derived from `base`, adds one method of its own
// after the bases' methods, the private slot slotTimer(), and no property, enumerator or class
// information.
inline void verifyOwnSlotTimerOnly(
    const QMetaObject &meta, const char *className, const QMetaObject *base)
{
    QCOMPARE(meta.className(), className);
    QCOMPARE(meta.superClass(), base);
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 1);
    const QMetaMethod own = meta.method(meta.methodOffset());
    QCOMPARE(own.methodSignature(), QByteArray("slotTimer()"));
    QCOMPARE(own.methodType(), QMetaMethod::Slot);
    QCOMPARE(own.access(), QMetaMethod::Private);
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());
}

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

// Writes `bytes` as the whole of the file at `path`.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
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

// The screens of the three-screen test display (TOLVEK_MULTI_DISPLAY) in order, from
// TOLVEK_MULTI_SCREENS ("WxH+X+Y WxH+X+Y ..."), which scripts/common.sh sets along with it;
// empty when it is not set. A part of another form gives a null rectangle, which no screen
// matches.
inline QList<QRect> multiScreens()
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    QList<QRect> screens;
    const QStringList parts
        = qEnvironmentVariable("TOLVEK_MULTI_SCREENS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QRegularExpressionMatch match = form.match(part);
        screens.append(match.hasMatch()
                ? QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                    match.captured(1).toInt(), match.captured(2).toInt())
                : QRect());
    }
    return screens;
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
inline bool waitForEnd(QProcess &process, int timeoutMs = startDeadline)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

// Whether a process's standard error holds a report of AddressSanitizer, LeakSanitizer or
// UndefinedBehaviorSanitizer.
inline bool hasSanitizerReport(const QByteArray &errors)
{
    return errors.contains("ERROR: AddressSanitizer") || errors.contains("ERROR: LeakSanitizer")
        || errors.contains("runtime error:");
}

// A saver process started from its own copy, so that its Tolvek.ini lies beside it; killed
// if it still runs when the object goes.
class SaverProcess
{
public:
    explicit SaverProcess(const QString &copy) : copy(copy) { }
    SaverProcess(const SaverProcess &) = delete;
    SaverProcess &operator=(const SaverProcess &) = delete;
    ~SaverProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // With this process's environment when `environment` is empty.
    bool start(const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment())
    {
        if (!environment.isEmpty())
            process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QFileInfo(copy).absolutePath());
        process.start(copy, arguments);
        return process.waitForStarted();
    }

    bool isRunning() const { return process.state() != QProcess::NotRunning; }

    QString copy;
    QProcess process;
};

// The saver ends by itself within `timeout` ms, normally, with `exitCode` and no report of
// a sanitizer. What it wrote to standard error is appended to `errors` when given.
inline void verifyEnds(
    QProcess &process, int exitCode, int timeout = endDeadline, QByteArray *errors = nullptr)
{
    const bool ended = waitForEnd(process, timeout);
    const QByteArray written = process.readAllStandardError();
    if (errors)
        *errors += written;
    QVERIFY2(ended, "the saver is still running");
    QVERIFY2(!hasSanitizerReport(written), written.constData());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, written.constData());
    QCOMPARE(process.exitCode(), exitCode);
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
    if (!tool.waitForFinished(startDeadline)) {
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

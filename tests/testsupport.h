#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

// Helpers for tests that run the real Tolvek.scr in a process of its own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QtTest>

namespace TestSupport {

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

// The environment for a saver on the three-screen test display, or an empty one when the
// test run has no such display.
inline QProcessEnvironment multiScreenEnvironment()
{
    const QString display = qEnvironmentVariable("TOLVEK_MULTI_DISPLAY");
    if (display.isEmpty())
        return QProcessEnvironment();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_XCB_NO_XRANDR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// Waits until `process` has ended; false when it is still running after `timeoutMs`.
inline bool waitForEnd(QProcess &process, int timeoutMs = 20000)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

} // namespace TestSupport

#endif // TESTSUPPORT_H

#include "saver/flagfile.h"

#include <QFileInfo>
#include <QLockFile>

namespace FlagFile {

namespace {

// QSettings' own: a lock older than this is taken as left behind.
const int staleLockMs = 30000;
// QLockFile tries again after 100, 200, 400 ms..., the last sleep cut to the time left: this
// gives up after 0.6 s.
const int lockWaitMs = 600;

// Something at `path` that is neither nothing nor a regular file (a link is followed).
bool isOdd(const QFileInfo &info)
{
    // exists() follows links, so a dangling link is something that is not a regular file.
    if (!info.exists())
        return info.isSymLink();
    return !info.isFile();
}

} // namespace

QString whyNotRead(const QString &path)
{
    if (isOdd(QFileInfo(path)))
        return path + QStringLiteral(" is not a regular file");
    return QString();
}

QString whyNotWritten(const QString &path)
{
    const QString why = whyNotRead(path);
    if (!why.isEmpty())
        return why;
    const QString lockPath = path + QStringLiteral(".lock");
    const QFileInfo lock(lockPath);
    if (!lock.exists() && !lock.isSymLink())
        return QString();
    // QSettings' lock loop would wait for good on a lock that it can neither take nor remove.
    if (lock.isSymLink() || !lock.isFile())
        return lockPath + QStringLiteral(" is not a regular file");
    QLockFile probe(lockPath);
    probe.setStaleLockTime(staleLockMs);
    if (!probe.tryLock(lockWaitMs))
        return lockPath + QStringLiteral(" stays locked");
    probe.unlock();
    return QString();
}

void warnSkipped(const QString &why, bool write)
{
    const QString line
        = QStringLiteral("Tolvek: %1: flags %2")
              .arg(why, write ? QStringLiteral("not written") : QStringLiteral("read as false"));
    static QString last;
    if (line == last)
        return;
    last = line;
    qWarning("%s", qPrintable(line));
}

} // namespace FlagFile

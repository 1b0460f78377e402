#ifndef FLAGFILE_H
#define FLAGFILE_H

#include <QString>

// Checks made before a settings object touches the flag file, so that an odd file or lock at
// its path neither blocks the saver nor gets replaced. Each returns why the file must be left
// alone, or an empty string when the access may go ahead.
namespace FlagFile {

// A read may open only a regular file (or a link to one), or find nothing at all.
QString whyNotRead(const QString &path);

// A write, in addition, must not wait for long on QSettings' lock file.
QString whyNotWritten(const QString &path);

// Says on standard error, in one line, that a read or write was skipped and why; a line is
// not repeated until another one has come between.
void warnSkipped(const QString &why, bool write);

} // namespace FlagFile

#endif // FLAGFILE_H

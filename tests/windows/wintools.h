#ifndef WINTOOLS_H
#define WINTOOLS_H

// Helpers for the tests that build Windows files with the MinGW cross tools and read them back.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace WinTools {

// The cross tools come from Debian's binutils-mingw-w64-i686 and g++-mingw-w64-i686.
inline QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// Runs `program` to its end; returns its error output (and standard output) when it failed.
inline bool run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    *output = QString::fromLocal8Bit(process.readAll());
    if (!finished)
        output->prepend(QStringLiteral("did not finish: "));
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Little-endian reads from a byte block; any read past the end clears ok() and yields zeros.
class Reader
{
public:
    explicit Reader(const QByteArray &data, int pos = 0) : m_data(data), m_pos(pos) { }

    bool ok() const { return m_ok; }
    int pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    void seek(int pos) { m_pos = pos; }
    // Resource and version structures start on 32-bit boundaries of the block.
    void align4() { m_pos = (m_pos + 3) & ~3; }

    quint8 u8() { return quint8(take(1).at(0)); }
    quint16 u16()
    {
        const QByteArray b = take(2);
        return b.size() == 2 ? quint16(quint8(b[0]) | quint8(b[1]) << 8) : 0;
    }
    quint32 u32()
    {
        const quint32 low = u16();
        return low | quint32(u16()) << 16;
    }
    QByteArray bytes(int count) { return take(count); }

    // A UTF-16 string up to its terminating null (which is read too).
    QString utf16z()
    {
        QString text;
        for (quint16 c; m_ok && (c = u16()) != 0;)
            text.append(QChar(c));
        return text;
    }

    // An 8-bit string up to its terminating null, as the PE import tables hold them.
    QByteArray latin1z()
    {
        QByteArray text;
        for (quint8 c; m_ok && (c = u8()) != 0;)
            text.append(char(c));
        return text;
    }

private:
    QByteArray take(int count)
    {
        if (!m_ok || count < 0 || m_pos < 0 || count > m_data.size() - m_pos) {
            m_ok = false;
            return QByteArray(qMax(count, 0), '\0');
        }
        const QByteArray part = m_data.mid(m_pos, count);
        m_pos += count;
        return part;
    }

    const QByteArray m_data;
    int m_pos;
    bool m_ok = true;
};

} // namespace WinTools

#endif // WINTOOLS_H

// The Windows-only platform source builds for the real target, 32-bit x86 Windows: MinGW's
// compiler builds platform/platform_win.cpp against MinGW's own headers, without warnings, and
// links it with tests/windows/driver.cpp (which calls every platform function) into an .exe
// that is then read back here. Nothing is run: this machine has no Windows.

#include "windows/wintools.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Maps a relative virtual address of the image to its place in the file, through the sections.
int fileOffset(const QByteArray &exe, int sectionTable, int sections, quint32 rva)
{
    WinTools::Reader reader(exe, sectionTable);
    for (int i = 0; i < sections; ++i) {
        reader.bytes(8); // name
        const quint32 virtualSize = reader.u32();
        const quint32 virtualAddress = reader.u32();
        const quint32 rawSize = reader.u32();
        const quint32 rawOffset = reader.u32();
        reader.bytes(16); // relocations, line numbers, characteristics
        if (reader.ok() && rva >= virtualAddress
            && rva - virtualAddress < qMax(virtualSize, rawSize))
            return int(rawOffset + (rva - virtualAddress));
    }
    return -1;
}

// The functions that a PE32 image imports by name, each as "DLL!function", the DLL's name in
// upper case.
bool readImports(const QByteArray &exe, QSet<QByteArray> *imports)
{
    WinTools::Reader header(exe, 0x3C);
    header.seek(int(header.u32()) + 6);
    const int sections = header.u16();
    header.bytes(12);
    const int optionalSize = header.u16();
    header.bytes(2);
    const int optional = header.pos();
    header.seek(optional + 104); // PE32: the second data directory, the import table
    const quint32 importRva = header.u32();
    const int sectionTable = optional + optionalSize;
    if (!header.ok() || importRva == 0)
        return false;

    WinTools::Reader descriptors(exe, fileOffset(exe, sectionTable, sections, importRva));
    while (descriptors.ok()) {
        const quint32 lookupRva = descriptors.u32();
        descriptors.bytes(8); // time stamp, forwarder chain
        const quint32 nameRva = descriptors.u32();
        const quint32 addressRva = descriptors.u32();
        if (nameRva == 0)
            return descriptors.ok();
        const QByteArray dll
            = WinTools::Reader(exe, fileOffset(exe, sectionTable, sections, nameRva))
                  .latin1z()
                  .toUpper();
        WinTools::Reader thunks(
            exe, fileOffset(exe, sectionTable, sections, lookupRva ? lookupRva : addressRva));
        for (quint32 thunk = thunks.u32(); thunks.ok() && thunk != 0; thunk = thunks.u32()) {
            if (thunk & 0x80000000u)
                continue; // imported by number
            WinTools::Reader name(exe, fileOffset(exe, sectionTable, sections, thunk) + 2);
            imports->insert(dll + '!' + name.latin1z());
            if (!name.ok())
                return false;
        }
        if (!thunks.ok())
            return false;
    }
    return false;
}

} // namespace

class tst_WindowsBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void peHeader();
    void imports_data();
    void imports();

private:
    QTemporaryDir m_dir;
    QByteArray m_exe;
};

void tst_WindowsBuild::initTestCase()
{
    const QString source = qEnvironmentVariable("TOLVEK_SOURCE_DIR");
    QVERIFY(!source.isEmpty());
    QVERIFY(m_dir.isValid());
    // No skip: scripts/test.sh installs the cross compiler, and a missing one must fail the run.
    const QString compiler = WinTools::tool("i686-w64-mingw32-g++");
    QVERIFY2(!compiler.isEmpty(),
        "i686-w64-mingw32-g++ is not on PATH (Debian package g++-mingw-w64-i686)");

    const QDir root(source);
    const QStringList flags
        = {"-std=c++17", "-O2", "-Wall", "-Wextra", "-Werror", "-I", root.path()};
    QString output;
    // Any output fails the check, a linker warning too; compiler warnings are errors.
    const auto build = [&](const QStringList &arguments) {
        return WinTools::run(compiler, flags + arguments, &output) && output.isEmpty();
    };
    const QString object = m_dir.filePath("platform_win.o");
    const QString exe = m_dir.filePath("driver.exe");
    QVERIFY2(build({"-c", root.filePath("platform/platform_win.cpp"), "-o", object}),
        qPrintable(output));
    // Linked statically, so that the driver also runs on a Windows without MinGW's DLLs.
    QVERIFY2(build({root.filePath("tests/windows/driver.cpp"), object, "-o", exe, "-static",
                 "-luser32"}),
        qPrintable(output));

    QFile file(exe);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_exe = file.readAll();
}

void tst_WindowsBuild::peHeader()
{
    WinTools::Reader reader(m_exe);
    QCOMPARE(reader.bytes(2), QByteArray("MZ"));
    reader.seek(0x3C);
    reader.seek(int(reader.u32()));
    QCOMPARE(reader.bytes(4), QByteArray("PE\0\0", 4));
    QCOMPARE(reader.u16(), quint16(0x014C)); // IMAGE_FILE_MACHINE_I386
    reader.bytes(16); // sections, time stamp, symbols, optional header size
    const quint16 characteristics = reader.u16();
    QVERIFY(characteristics & 0x0002); // IMAGE_FILE_EXECUTABLE_IMAGE
    QVERIFY(characteristics & 0x0100); // IMAGE_FILE_32BIT_MACHINE
    QCOMPARE(reader.u16(), quint16(0x010B)); // PE32, not PE32+
    QVERIFY(reader.ok());
}

void tst_WindowsBuild::imports_data()
{
    QTest::addColumn<QByteArray>("function");
    // The wide-character variant: Windows is told through the Unicode entry.
    QTest::newRow("SystemParametersInfoW") << QByteArray("SystemParametersInfoW");
    QTest::newRow("SetParent") << QByteArray("SetParent");
    QTest::newRow("GetClientRect") << QByteArray("GetClientRect");
    QTest::newRow("IsWindow") << QByteArray("IsWindow");
}

// The platform functions reach user32 itself.
void tst_WindowsBuild::imports()
{
    QFETCH(QByteArray, function);
    QSet<QByteArray> imports;
    QVERIFY2(readImports(m_exe, &imports), "the import table does not parse");
    QByteArray found;
    for (const QByteArray &import : qAsConst(imports)) {
        if (import.startsWith("USER32.DLL!"))
            found += import + ' ';
    }
    QVERIFY2(imports.contains("USER32.DLL!" + function), found.constData());
}

QTEST_GUILESS_MAIN(tst_WindowsBuild)
#include "tst_windowsbuild.moc"

// The run-state flags in Tolvek.ini: in this process through a canvas whose settings file
// lies in a temporary folder, and across processes through copies of this test executable
// that run flag functions on the Tolvek.ini beside themselves.

#include "eventwatch.h"
#include "saver/qtmovar.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

const int noGrains = 0;

// A canvas whose settings file is wherever the test says.
class FlagCanvas : public QtMovar
{
    Q_OBJECT

public:
    explicit FlagCanvas(const QString &path, QWidget *parent = nullptr) : QtMovar(noGrains, parent)
    {
        settingsPath = path;
    }
};

// A flag call's answer: "0\n" or "1\n" for a read, nothing for a write.
using Call = std::function<QByteArray(QtMovar &)>;

QByteArray answer(bool value)
{
    return value ? "1\n" : "0\n";
}

// The five flag functions by name, as the helper process and the data tables know them.
QMap<QString, Call> flagCalls()
{
    QMap<QString, Call> calls;
    calls.insert(QStringLiteral("read1"), [](QtMovar &c) { return answer(c.readMovar1()); });
    calls.insert(QStringLiteral("read3"), [](QtMovar &c) { return answer(c.readMovar3()); });
    for (const bool value : {true, false}) {
        const QString suffix = value ? QStringLiteral("=true") : QStringLiteral("=false");
        calls.insert("write1" + suffix, [value](QtMovar &c) {
            c.writeMovar1(value);
            return QByteArray();
        });
        calls.insert("write2" + suffix, [value](QtMovar &c) {
            c.writeMovar2(value);
            return QByteArray();
        });
        calls.insert("write3" + suffix, [value](QtMovar &c) {
            c.writeMovar3(value);
            return QByteArray();
        });
    }
    return calls;
}

const char helperSwitch[] = "--flag-call";

// Helper mode: `tst_flags --flag-call NAME...` runs the named calls, in order, on a canvas
// whose settings file is the ordinary one beside this executable.
int runHelper(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList names = QCoreApplication::arguments().mid(2);
    const QMap<QString, Call> calls = flagCalls();
    QtMovar canvas(noGrains);
    QByteArray output;
    for (const QString &name : names) {
        if (!calls.contains(name))
            return 2;
        output += calls.value(name)(canvas);
    }
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    std::fflush(stdout);
    return 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class TestFlags : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingFileReadsFalse();
    void firstWriteCreatesFile_data();
    void firstWriteCreatesFile();
    void writesKeepOtherKeys();
    void latestWriteStands();
    void handEditedValues_data();
    void handEditedValues();
    void folderInPlaceOfFile();
    void garbageFile_data();
    void garbageFile();
    void settingsParent_data();
    void settingsParent();

    void otherProcessSeesWrite_data();
    void otherProcessSeesWrite();
    void processesWriteDifferentKeys();
    void missingFileReadsFalseInOtherProcess();
    void unwritable_data();
    void unwritable();
    void garbageFileInOtherProcess_data();
    void garbageFileInOtherProcess();

private:
    // A copy of this executable in `dir`.
    QString copyHelper(const QString &dir);
    // Runs the named calls in a helper process, as the user nobody when `dropRoot` is set.
    // Returns its answers, or a text that tells why there are none.
    QByteArray runHelperProcess(
        const QString &exe, const QStringList &calls, bool dropRoot = false);
    // Sets up a file and folder that the helper cannot write; the helper's path, or empty
    // with `skipReason` set when this machine cannot show it.
    QString prepareUnwritable(const QByteArray &content, bool folderWritable);
    static bool asNobody();

    QScopedPointer<QTemporaryDir> dir;
    QString ini;
    QString skipReason;
};

void TestFlags::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    ini = TestSupport::iniPath(dir->path());
    skipReason.clear();
}

void TestFlags::cleanup()
{
    // Some rows take the write permissions away; the folder must still go.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(dir->path(), owner);
    if (QFileInfo(ini).isFile())
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    dir.reset();
}

void TestFlags::missingFileReadsFalse()
{
    FlagCanvas canvas(ini);
    QCOMPARE(canvas.readMovar1(), false);
    QCOMPARE(canvas.readMovar3(), false);
    QVERIFY(!QFile::exists(ini));
    // Not even a lock file or a temporary file is left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

void TestFlags::firstWriteCreatesFile_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("Movar1 true") << "write1=true" << QByteArray("[General]\nMovar1=true\n");
    QTest::newRow("Movar1 false") << "write1=false" << QByteArray("[General]\nMovar1=false\n");
    QTest::newRow("Movar2 true") << "write2=true" << QByteArray("[General]\nMovar2=true\n");
    QTest::newRow("Movar3 true") << "write3=true" << QByteArray("[General]\nMovar3=true\n");
    QTest::newRow("Movar3 false") << "write3=false" << QByteArray("[General]\nMovar3=false\n");
}

void TestFlags::firstWriteCreatesFile()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, content);
    FlagCanvas canvas(ini);
    flagCalls().value(call)(canvas);
    // The file is complete when the write function returns.
    QCOMPARE(readAll(ini), content);
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList(QStringLiteral("Tolvek.ini")));
}

void TestFlags::writesKeepOtherKeys()
{
    FlagCanvas canvas(ini);
    canvas.writeMovar1(true);
    canvas.writeMovar2(true);
    canvas.writeMovar3(false);
    QCOMPARE(readAll(ini), QByteArray("[General]\nMovar1=true\nMovar2=true\nMovar3=false\n"));
    QCOMPARE(canvas.readMovar1(), true);
    QCOMPARE(canvas.readMovar3(), false);
}

void TestFlags::latestWriteStands()
{
    // Two canvases share the file: one boolean per kind, not a count.
    FlagCanvas first(ini);
    FlagCanvas second(ini);
    first.writeMovar1(true);
    second.writeMovar1(true);
    first.writeMovar1(false);
    QCOMPARE(second.readMovar1(), false);
    second.writeMovar3(true);
    QCOMPARE(first.readMovar3(), true);
    QCOMPARE(first.readMovar1(), false);
}

void TestFlags::handEditedValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("FALSE") << QByteArray("FALSE") << false;
    QTest::newRow("fAlSe") << QByteArray("fAlSe") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("yes") << QByteArray("yes") << true;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("TRUE") << QByteArray("TRUE") << true;
    QTest::newRow("no (any other text)") << QByteArray("no") << true;
    QTest::newRow("00") << QByteArray("00") << true;
}

void TestFlags::handEditedValues()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, expected);
    QVERIFY(TestSupport::writeFile(ini, "[General]\nMovar1=" + text + "\nMovar3=" + text + "\n"));
    FlagCanvas canvas(ini);
    QCOMPARE(canvas.readMovar1(), expected);
    QCOMPARE(canvas.readMovar3(), expected);
}

void TestFlags::folderInPlaceOfFile()
{
    // A write that cannot reach the file changes nothing; the canvas says on standard error
    // that Tolvek.ini is not a regular file and its flags were not written.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Tolvek.ini")));
    FlagCanvas canvas(ini);
    canvas.writeMovar1(true);
    canvas.writeMovar3(true);
    QCOMPARE(canvas.readMovar1(), false);
    QCOMPARE(canvas.readMovar3(), false);
    QVERIFY(QFileInfo(ini).isDir());
    QCOMPARE(
        QDir(ini).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestFlags::garbageFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected"); // 0 or 1 when the text says so, -1 for "whatever"

    QByteArray random(64 * 1024, '\0');
    QRandomGenerator generator(20240601);
    for (char &byte : random)
        byte = char(generator.bounded(256));
    QTest::newRow("random bytes") << random << -1;
    QTest::newRow("NUL bytes") << QByteArray(4096, '\0') << -1;
    QTest::newRow("one long line without newline") << QByteArray(4 * 1024 * 1024, 'x') << -1;
    QTest::newRow("long value") << QByteArray("[General]\nMovar1=") + QByteArray(1 << 20, 'y') << 1;
    QTest::newRow("long section name") << "[" + QByteArray(1 << 20, 'G') + "]\nMovar1=true\n" << 0;
    QTest::newRow("no newline at end") << QByteArray("[General]\nMovar1=true") << 1;
    QTest::newRow("unclosed section") << QByteArray("[General\nMovar1=true\n") << -1;
    QTest::newRow("unclosed quote") << QByteArray("[General]\nMovar1=\"true\n") << -1;
    QTest::newRow("CR line ends") << QByteArray("[General]\rMovar1=true\r") << 1;
}

void TestFlags::garbageFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QVERIFY(TestSupport::writeFile(ini, content));
    FlagCanvas canvas(ini);
    const bool read = canvas.readMovar1();
    if (expected >= 0)
        QCOMPARE(read, bool(expected));
    QCOMPARE(readAll(ini), content); // reading never writes

    // A write either works or leaves the file as it was.
    for (const bool value : {true, false}) {
        const QByteArray before = readAll(ini);
        canvas.writeMovar1(value);
        if (canvas.readMovar1() != value)
            QCOMPARE(readAll(ini), before);
    }
}

void TestFlags::settingsParent_data()
{
    QTest::addColumn<QString>("call");
    for (const char *call : {"read1", "read3", "write1=true", "write2=true", "write3=true"})
        QTest::newRow(call) << QString::fromLatin1(call);
}

void TestFlags::settingsParent()
{
    QFETCH(QString, call);
    // Like the about dialog's canvas, which lies in a group box.
    QWidget box;
    FlagCanvas canvas(ini, &box);
    const QObjectList boxChildren = box.children();
    const QObjectList canvasChildren = canvas.children();
    TestSupport::ChildWatch boxWatch(&box);
    TestSupport::ChildWatch canvasWatch(&canvas);

    flagCalls().value(call)(canvas);

    // One short-lived object came to the canvas's parent and left it before the return.
    QCOMPARE(boxWatch.objects(true).size(), 1);
    QCOMPARE(boxWatch.objects(false), boxWatch.objects(true));
    QCOMPARE(box.children(), boxChildren);
    QVERIFY(canvasWatch.objects(true).isEmpty());
    QCOMPARE(canvas.children(), canvasChildren);

    // A canvas without a parent, like the full-screen and preview windows, gives it none.
    FlagCanvas topLevel(ini);
    TestSupport::ChildWatch topWatch(&topLevel);
    flagCalls().value(call)(topLevel);
    QVERIFY(topWatch.objects(true).isEmpty());
}

QString TestFlags::copyHelper(const QString &target)
{
    const QString copy = QDir(target).filePath(QStringLiteral("tst_flags"));
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
        return QString();
    return copy;
}

QByteArray TestFlags::runHelperProcess(const QString &exe, const QStringList &calls, bool dropRoot)
{
    QProcess process;
    process.setWorkingDirectory(QFileInfo(exe).absolutePath());
    QStringList arguments = QStringList(QLatin1String(helperSwitch)) + calls;
    if (dropRoot) {
        arguments
            = QStringList({"--reuid=nobody", "--regid=nogroup", "--clear-groups", exe}) + arguments;
        process.start(QStringLiteral("setpriv"), arguments);
    } else {
        process.start(exe, arguments);
    }
    if (!process.waitForStarted(TestSupport::startDeadline) || !TestSupport::waitForEnd(process)) {
        process.kill();
        process.waitForFinished();
        return "helper did not finish: " + calls.join(' ').toUtf8();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "helper failed (" + QByteArray::number(process.exitCode())
            + "): " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

void TestFlags::missingFileReadsFalseInOtherProcess()
{
    const QString exe = copyHelper(dir->path());
    QVERIFY(!exe.isEmpty());
    QCOMPARE(runHelperProcess(exe, {"read1", "read3"}), QByteArray("0\n0\n"));
    QVERIFY(!QFile::exists(ini));
}

void TestFlags::otherProcessSeesWrite_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Movar1 true") << "write1=true"
                                 << "read1" << QByteArray("1\n");
    QTest::newRow("Movar1 false") << "write1=false"
                                  << "read1" << QByteArray("0\n");
    QTest::newRow("Movar3 true") << "write3=true"
                                 << "read3" << QByteArray("1\n");
    QTest::newRow("Movar3 false") << "write3=false"
                                  << "read3" << QByteArray("0\n");
}

void TestFlags::otherProcessSeesWrite()
{
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(QByteArray, expected);
    const QString exe = copyHelper(dir->path());
    QVERIFY(!exe.isEmpty());
    // The opposite value first, so the read shows the second process's write.
    const bool value = write.endsWith(QLatin1String("true"));
    QString opposite = write;
    opposite.replace(value ? "true" : "false", value ? "false" : "true");
    QCOMPARE(runHelperProcess(exe, {opposite}), QByteArray());
    QCOMPARE(runHelperProcess(exe, {write}), QByteArray());
    QCOMPARE(runHelperProcess(exe, {read}), expected);
    // And this process, with a settings object of its own, sees the same.
    QCOMPARE(TestSupport::readFlag(dir->path(), "Movar" + read.right(1)), value);
}

void TestFlags::processesWriteDifferentKeys()
{
    const QString exe = copyHelper(dir->path());
    QVERIFY(!exe.isEmpty());
    QCOMPARE(runHelperProcess(exe, {"write1=true"}), QByteArray());
    QCOMPARE(runHelperProcess(exe, {"write3=true"}), QByteArray());
    QCOMPARE(runHelperProcess(exe, {"write2=true"}), QByteArray());
    QCOMPARE(readAll(ini), QByteArray("[General]\nMovar1=true\nMovar2=true\nMovar3=true\n"));
    QCOMPARE(runHelperProcess(exe, {"write1=false"}), QByteArray());
    QCOMPARE(runHelperProcess(exe, {"read1", "read3"}), QByteArray("0\n1\n"));
}

QString TestFlags::prepareUnwritable(const QByteArray &content, bool folderWritable)
{
    // Root ignores file modes, so there the helper runs as nobody.
    if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        skipReason = QStringLiteral("running as root without setpriv: root writes any file");
        return QString();
    }
    const QString exe = copyHelper(dir->path());
    if (exe.isEmpty())
        return QString();
    if (!content.isNull()) {
        if (!TestSupport::writeFile(ini, content))
            return QString();
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    QFile::Permissions folderMode = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (folderWritable)
        folderMode |= QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    QFile::setPermissions(dir->path(), folderMode);
    const QByteArray probe = asNobody() ? runHelperProcess(exe, {"read3"}, true) : "0\n";
    if (probe != "0\n" && probe != "1\n") {
        skipReason = QStringLiteral("the user nobody cannot run a helper in ") + dir->path();
        return QString();
    }
    return exe;
}

bool TestFlags::asNobody()
{
    return ::geteuid() == 0;
}

void TestFlags::unwritable_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QByteArray>("reads");
    QTest::addColumn<bool>("sameProcess"); // the reads in the process that wrote

    struct Case
    {
        const char *name;
        QByteArray content;
        bool folderWritable;
        const char *write;
        QByteArray reads;
    };
    const QByteArray movar1 = "[General]\nMovar1=true\n";
    const Case cases[] = {
        {"read-only file, same key", movar1, true, "write1=false", "1\n0\n"},
        {"read-only file, other key", movar1, true, "write3=true", "1\n0\n"},
        {"read-only file, hand-edited", "[General]\nMovar3=yes\n", true, "write3=false", "0\n1\n"},
        {"read-only folder, no file", QByteArray(), false, "write1=true", "0\n0\n"},
        {"read-only folder and file", movar1, false, "write1=false", "1\n0\n"},
    };
    for (const bool sameProcess : {false, true}) {
        for (const Case &c : cases) {
            const QByteArray name = QByteArray(c.name) + (sameProcess ? ", one process" : "");
            QTest::newRow(name.constData())
                << c.content << c.folderWritable << QString::fromLatin1(c.write) << c.reads
                << sameProcess;
        }
    }
}

void TestFlags::unwritable()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folderWritable);
    QFETCH(QString, write);
    QFETCH(QByteArray, reads);
    QFETCH(bool, sameProcess);
    const QString exe = prepareUnwritable(content, folderWritable);
    if (!skipReason.isEmpty())
        QSKIP(qPrintable(skipReason));
    QVERIFY(!exe.isEmpty());

    QByteArray output;
    if (sameProcess) {
        output = runHelperProcess(exe, {write, "read1", "read3"}, asNobody());
    } else {
        QVERIFY2(runHelperProcess(exe, {write}, asNobody()).isEmpty(),
            "a failed write must neither be reported nor end the process");
        output = runHelperProcess(exe, {"read1", "read3"}, asNobody());
    }
    QVERIFY2(output.size() == 4, output.constData());
    if (content.isNull())
        QVERIFY(!QFile::exists(ini));
    else
        QCOMPARE(readAll(ini), content);
    if (sameProcess && !content.isNull())
        QEXPECT_FAIL("",
            "QSettings keeps a change that it could not write to a non-empty file in "
            "its per-process cache, and later reads in that process return it",
            Continue);
    QCOMPARE(output, reads);
}

void TestFlags::garbageFileInOtherProcess_data()
{
    garbageFile_data();
}

void TestFlags::garbageFileInOtherProcess()
{
    // A reader that crashed or hung would not end in time with its answer.
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    const QString exe = copyHelper(dir->path());
    QVERIFY(!exe.isEmpty());
    QVERIFY(TestSupport::writeFile(ini, content));
    const QByteArray read = runHelperProcess(exe, {"read1"});
    QVERIFY2(read == "0\n" || read == "1\n", read.constData());
    if (expected >= 0)
        QCOMPARE(read, QByteArray::number(expected) + "\n");
    QCOMPARE(readAll(ini), content);
    QCOMPARE(runHelperProcess(exe, {"write1=true"}), QByteArray());
    if (runHelperProcess(exe, {"read1"}) != "1\n")
        QCOMPARE(readAll(ini), content);
}

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], helperSwitch) == 0)
        return runHelper(argc, argv);
    QApplication application(argc, argv);
    TestFlags test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flags.moc"

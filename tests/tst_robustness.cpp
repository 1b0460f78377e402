// Tolvek.scr as a whole, under what a host or a user may do to it: stop requests by signal,
// odd things at the settings file's path, the root window as a pane, and a scaled display.
// Every case runs the real process on an X server of the test's own and judges it by what it
// did: whether it showed its window, ended, its exit code, its flag, and the file left behind.

#include "testsupport.h"
#include "xconnection.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Divisible by 2 and by 1.5, so a scaled preview can fill it exactly.
const int paneWidth = 150;
const int paneHeight = 108;
// For a saver that first has to start, or to end once its cause is there.
const int deadline = 20000;
// Long enough for two polls of a preview, or for a signal to have done its work.
const int runOn = 2500;

// The test's own view of its X server, with what these cases ask of it.
class XServer : public TestSupport::XWindows
{
public:
    explicit XServer(const QString &display)
        : TestSupport::XWindows(display.toLocal8Bit().constData())
    { }

    // A mapped pane, as a host would make it.
    xcb_window_t createPane()
    {
        const xcb_window_t pane = xcb_generate_id(connection);
        const uint32_t values[] = {0x808080, 1};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, pane, root(), 20, 20, paneWidth,
            paneHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen()->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection, pane);
        sync();
        return pane;
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(connection, window);
        sync();
    }

    // The top-level windows of process `pid` mapped since the last call.
    QVector<xcb_window_t> takeMapsOf(quint32 pid)
    {
        sync();
        QVector<xcb_window_t> mapped;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY) {
                const xcb_window_t window
                    = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                if (pidOf(window) == pid)
                    mapped.append(window);
            }
            std::free(event);
        }
        return mapped;
    }
};

bool hasSanitizerReport(const QByteArray &errors)
{
    return errors.contains("ERROR: AddressSanitizer") || errors.contains("ERROR: LeakSanitizer")
        || errors.contains("runtime error:");
}

// What lies at `path`, so that a change of it shows: its type, inode and device number, and
// for a link, the target and what lies there.
QString describe(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("nothing");
    QString text = QStringLiteral("mode %1 inode %2 device %3 size %4")
                       .arg(info.st_mode & S_IFMT, 0, 8)
                       .arg(quint64(info.st_ino))
                       .arg(quint64(info.st_rdev))
                       .arg(S_ISREG(info.st_mode) ? qint64(info.st_size) : 0);
    if (S_ISLNK(info.st_mode)) {
        const QString target = QFileInfo(path).symLinkTarget();
        text += QStringLiteral(" -> ") + target + QStringLiteral(": ") + describe(target);
    }
    return text;
}

// The run-state flag of each mode's window.
QString flagOf(const QStringList &arguments)
{
    const QString mode = arguments.value(0);
    if (mode == QLatin1String("/s"))
        return QStringLiteral("Movar1");
    if (mode == QLatin1String("/p"))
        return QStringLiteral("Movar2");
    return QStringLiteral("Movar3");
}

// A signal ignored in this process for as long as the object lives, so that a child started
// meanwhile begins with it ignored, as one started by nohup does.
class IgnoredSignal
{
public:
    explicit IgnoredSignal(int number) : number(number)
    {
        if (number)
            previous = std::signal(number, SIG_IGN);
    }
    ~IgnoredSignal()
    {
        if (number)
            std::signal(number, previous);
    }
    IgnoredSignal(const IgnoredSignal &) = delete;
    IgnoredSignal &operator=(const IgnoredSignal &) = delete;

private:
    int number;
    void (*previous)(int) = SIG_DFL;
};

// What a row does to the settings file's path before the saver starts.
enum class Setup {
    None,
    Fifo, // Tolvek.ini is a FIFO
    Device, // a character device (like /dev/null) of the test's own
    DeviceLink, // a symbolic link to such a device
    Socket, // a Unix socket that the test listens on
    FolderLink, // a symbolic link to a folder
    LockFolder, // Tolvek.ini.lock is a folder
    FreshLock, // Tolvek.ini.lock is an empty file, kept fresh: never stale
};

// After the saver has ended: what happens when a preview starts next.
enum class Next {
    Nothing,
    PreviewRuns, // it runs on, polling: no flag was left true
    PreviewCloses, // it closes itself at its first poll: a flag was left true
};

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Next)

class TestRobustness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endsCleanly_data();
    void endsCleanly();

private:
    QProcessEnvironment environment(const QString &extra) const;
    // Prepares `setup` at the settings path in `dir`; false with `skip` set when this
    // machine cannot make it.
    bool prepare(Setup setup, const QString &dir, QString *skip);
    bool previewRunsAfter(const QTemporaryDir &dir, const QString &exe, Next next);

    TestSupport::PrivateDisplay server;
    int socketFd = -1;
};

void TestRobustness::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    QVERIFY(!qEnvironmentVariable("TOLVEK_SCR").isEmpty());
    QString error;
    QVERIFY2(server.start(QStringLiteral("1024x768x24"), &error), qPrintable(error));
    // The stop signals reach the savers with their ordinary effect, whatever this test
    // inherited; a row that wants one ignored says so.
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        std::signal(number, SIG_DFL);
}

void TestRobustness::cleanupTestCase()
{
    server.stop();
}

QProcessEnvironment TestRobustness::environment(const QString &extra) const
{
    QProcessEnvironment environment = TestSupport::displayEnvironment(server.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No GLX: the saver paints images, and Mesa's driver leaks under LeakSanitizer.
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (!extra.isEmpty())
        environment.insert(
            extra.section(QLatin1Char('='), 0, 0), extra.section(QLatin1Char('='), 1));
    return environment;
}

bool TestRobustness::prepare(Setup setup, const QString &dir, QString *skip)
{
    const QString ini = TestSupport::iniPath(dir);
    const QByteArray iniName = QFile::encodeName(ini);
    const QByteArray device = QFile::encodeName(QDir(dir).filePath(QStringLiteral("null")));
    switch (setup) {
    case Setup::None:
        return true;
    case Setup::Fifo:
        return ::mkfifo(iniName.constData(), 0666) == 0;
    case Setup::Device:
    case Setup::DeviceLink: {
        // A device node of the test's own: should the saver replace it, nothing else suffers.
        const QByteArray node = setup == Setup::Device ? iniName : device;
        if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            *skip = QStringLiteral("no device nodes can be made here: ")
                + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return setup == Setup::Device || ::symlink(device.constData(), iniName.constData()) == 0;
    }
    case Setup::Socket: {
        sockaddr_un address;
        std::memset(&address, 0, sizeof address);
        address.sun_family = AF_UNIX;
        if (size_t(iniName.size()) >= sizeof address.sun_path) {
            *skip = QStringLiteral("the temporary folder's path is too long for a socket");
            return false;
        }
        std::memcpy(address.sun_path, iniName.constData(), size_t(iniName.size()));
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return socketFd != -1
            && ::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(socketFd, 4) == 0;
    }
    case Setup::FolderLink:
        return QDir(dir).mkdir(QStringLiteral("folder"))
            && QFile::link(QDir(dir).filePath(QStringLiteral("folder")), ini);
    case Setup::LockFolder:
        return QDir(dir).mkdir(QStringLiteral("Tolvek.ini.lock"));
    case Setup::FreshLock: {
        QFile lock(ini + QStringLiteral(".lock"));
        return lock.open(QIODevice::WriteOnly);
    }
    }
    return false;
}

void TestRobustness::endsCleanly_data()
{
    QTest::addColumn<QStringList>("arguments"); // "PANE" and "ROOT" stand for those windows
    QTest::addColumn<QString>("extraEnvironment");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("ignored"); // a signal ignored from the start, then sent: no effect
    QTest::addColumn<int>("stop"); // the signal that ends it; 0: the pane is destroyed
    QTest::addColumn<int>("exitCode"); // -1: killed
    QTest::addColumn<Next>("next");

    const QStringList full {"/s"};
    const QStringList about {"/c"};
    const QStringList preview {"/p", "PANE"};
    const Setup none = Setup::None;

    // Stop requests end the loop the ordinary way: windows destroyed, flag cleared, exit 0.
    QTest::newRow("full screen, SIGTERM, then a preview runs")
        << full << QString() << none << 0 << SIGTERM << 0 << Next::PreviewRuns;
    QTest::newRow("full screen, SIGINT")
        << full << QString() << none << 0 << SIGINT << 0 << Next::Nothing;
    QTest::newRow("full screen, SIGHUP")
        << full << QString() << none << 0 << SIGHUP << 0 << Next::Nothing;
    QTest::newRow("about, SIGTERM, then a preview runs")
        << about << QString() << none << 0 << SIGTERM << 0 << Next::PreviewRuns;
    QTest::newRow("about, SIGINT")
        << about << QString() << none << 0 << SIGINT << 0 << Next::Nothing;
    QTest::newRow("preview, SIGTERM")
        << preview << QString() << none << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("preview, SIGHUP")
        << preview << QString() << none << 0 << SIGHUP << 0 << Next::Nothing;
    // A signal ignored when the process started stays ignored.
    QTest::newRow("full screen, SIGHUP ignored from the start")
        << full << QString() << none << SIGHUP << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("about, SIGINT ignored from the start")
        << about << QString() << none << SIGINT << SIGTERM << 0 << Next::Nothing;
    // SIGKILL cannot be caught: the flag stays true, and the next preview closes itself.
    QTest::newRow("full screen, SIGKILL leaves its flag")
        << full << QString() << none << 0 << SIGKILL << -1 << Next::PreviewCloses;

    // Odd things at the settings path: never waited on, never replaced, read as false.
    QTest::newRow("full screen, Tolvek.ini a FIFO")
        << full << QString() << Setup::Fifo << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("about, Tolvek.ini a FIFO")
        << about << QString() << Setup::Fifo << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("preview, Tolvek.ini a FIFO, pane destroyed")
        << preview << QString() << Setup::Fifo << 0 << 0 << 0 << Next::Nothing;
    QTest::newRow("full screen, Tolvek.ini a device")
        << full << QString() << Setup::Device << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("preview, Tolvek.ini a device")
        << preview << QString() << Setup::Device << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("full screen, Tolvek.ini a link to a device")
        << full << QString() << Setup::DeviceLink << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("about, Tolvek.ini a socket")
        << about << QString() << Setup::Socket << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("full screen, Tolvek.ini a link to a folder")
        << full << QString() << Setup::FolderLink << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("full screen, Tolvek.ini.lock a folder")
        << full << QString() << Setup::LockFolder << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("about, Tolvek.ini.lock a folder")
        << about << QString() << Setup::LockFolder << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("full screen, Tolvek.ini.lock empty and fresh")
        << full << QString() << Setup::FreshLock << 0 << SIGTERM << 0 << Next::Nothing;
    QTest::newRow("preview, Tolvek.ini.lock empty and fresh, pane destroyed")
        << preview << QString() << Setup::FreshLock << 0 << 0 << 0 << Next::Nothing;

    // The root window is no pane: nothing shown, exit code 1.
    QTest::newRow("preview in the root window")
        << QStringList {"/p", "ROOT"} << QString() << none << 0 << 0 << 1 << Next::Nothing;

    // The pane's size is in device pixels: the preview fills it exactly at any scale.
    QTest::newRow("preview, scale factor 2")
        << preview << QStringLiteral("QT_SCALE_FACTOR=2") << none << 0 << 0 << 0 << Next::Nothing;
    QTest::newRow("preview, scale factor 1.5") << preview << QStringLiteral("QT_SCALE_FACTOR=1.5")
                                               << none << 0 << SIGTERM << 0 << Next::Nothing;
}

void TestRobustness::endsCleanly()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, extraEnvironment);
    QFETCH(Setup, setup);
    QFETCH(int, ignored);
    QFETCH(int, stop);
    QFETCH(int, exitCode);
    QFETCH(Next, next);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString exe = TestSupport::copySaver(dir.path());
    QVERIFY(!exe.isEmpty());
    const QString ini = TestSupport::iniPath(dir.path());
    const QString lock = ini + QStringLiteral(".lock");
    QString skip;
    const bool prepared = prepare(setup, dir.path(), &skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY(prepared);
    const QString iniBefore = describe(ini);
    const QString lockBefore = describe(lock);
    const bool oddFile
        = setup != Setup::None && setup != Setup::LockFolder && setup != Setup::FreshLock;
    const bool oddLock = setup == Setup::LockFolder || setup == Setup::FreshLock;
    // A fresh lock never goes stale as long as this test keeps touching it.
    QTimer toucher;
    if (setup == Setup::FreshLock) {
        connect(&toucher, &QTimer::timeout,
            [&lock] { ::utimes(QFile::encodeName(lock).constData(), nullptr); });
        toucher.start(2000);
    }

    XServer x(server.name());
    QVERIFY(x.isOpen());
    QVERIFY(x.watchTopLevelMaps());
    const bool inPane = arguments.contains(QStringLiteral("PANE"));
    const xcb_window_t pane = inPane ? x.createPane() : 0;
    arguments.replaceInStrings(QStringLiteral("PANE"), QString::number(pane));
    arguments.replaceInStrings(QStringLiteral("ROOT"), QString::number(x.root()));

    QProcess saver;
    saver.setProcessEnvironment(environment(extraEnvironment));
    saver.setWorkingDirectory(dir.path());
    {
        IgnoredSignal ignore(ignored);
        saver.start(exe, arguments);
        QVERIFY(saver.waitForStarted());
    }
    const quint32 pid = quint32(saver.processId());
    const auto ended = [&saver] { return saver.state() == QProcess::NotRunning; };
    QByteArray errors;
    const auto errorsSoFar = [&saver, &errors] {
        errors += saver.readAllStandardError();
        return errors;
    };

    QVector<xcb_window_t> mapped;
    if (exitCode == 1) {
        // Refused: ends by itself, and every window mapped meanwhile is seen while it exists.
        QElapsedTimer timer;
        timer.start();
        while (!ended() && timer.elapsed() < deadline) {
            mapped += x.takeMapsOf(pid);
            QTest::qWait(5);
        }
        mapped += x.takeMapsOf(pid);
        QVERIFY2(ended(), "the preview did not end by itself");
        QVERIFY2(mapped.isEmpty(), "the preview mapped a window of its own");
    } else if (inPane) {
        QTRY_VERIFY_WITH_TIMEOUT(x.children(pane).size() == 1 || ended(), deadline);
        QVERIFY2(!ended(), errorsSoFar().constData());
        const xcb_window_t window = x.children(pane).first();
        QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(window), deadline);
        QCOMPARE(x.geometry(window), QRect(0, 0, paneWidth, paneHeight));
        // Its polls come and go, and it runs on.
        QTest::qWait(runOn);
        QVERIFY(!ended());
        QCOMPARE(x.geometry(window), QRect(0, 0, paneWidth, paneHeight));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!(mapped += x.takeMapsOf(pid)).isEmpty() || ended(), deadline);
        QVERIFY2(!ended(), errorsSoFar().constData());
    }

    const QString flag = flagOf(arguments);
    // A FIFO or a device is never opened by this test either.
    if (exitCode != 1 && !oddFile)
        QCOMPARE(TestSupport::readFlag(dir.path(), flag), !oddLock);

    if (ignored) {
        QCOMPARE(::kill(pid_t(pid), ignored), 0);
        QTest::qWait(runOn);
        QVERIFY2(!ended(), "an ignored signal ended the saver");
    }

    if (exitCode != 1) {
        if (stop)
            QCOMPARE(::kill(pid_t(pid), stop), 0);
        else
            x.destroy(pane);
    }
    QTRY_VERIFY_WITH_TIMEOUT(ended(), deadline);
    errorsSoFar();
    QVERIFY2(!hasSanitizerReport(errors), errors.constData());
    if (exitCode < 0) {
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
    } else {
        QVERIFY2(saver.exitStatus() == QProcess::NormalExit, errors.constData());
        QCOMPARE(saver.exitCode(), exitCode);
    }

    if (oddFile || oddLock) {
        // What was at the path is still there, untouched, and no file was made beside it;
        // the saver said why it left it.
        QCOMPARE(describe(ini), iniBefore);
        QCOMPARE(describe(lock), lockBefore);
        const QByteArray reason = oddFile ? "Tolvek.ini is not a regular file"
            : setup == Setup::LockFolder  ? "Tolvek.ini.lock is not a regular file"
                                          : "Tolvek.ini.lock stays locked";
        QVERIFY2(errors.contains(reason), errors.constData());
        QCOMPARE(errors.count(QByteArray("Tolvek: ")), errors.count(reason));
    } else {
        QCOMPARE(TestSupport::readFlag(dir.path(), flag), exitCode < 0);
    }
    if (socketFd != -1) {
        ::close(socketFd);
        socketFd = -1;
    }

    if (next != Next::Nothing)
        QVERIFY(previewRunsAfter(dir, exe, next));
}

// Starts a preview in a fresh pane next to the saver that has ended: it runs on through its
// polls, or closes itself at its first poll.
bool TestRobustness::previewRunsAfter(const QTemporaryDir &dir, const QString &exe, Next next)
{
    XServer x(server.name());
    const xcb_window_t pane = x.createPane();
    QProcess preview;
    preview.setProcessEnvironment(environment(QString()));
    preview.setWorkingDirectory(dir.path());
    preview.start(exe, {"/p", QString::number(pane)});
    if (!preview.waitForStarted())
        return false;
    const auto ended = [&preview] { return preview.state() == QProcess::NotRunning; };
    bool ok = false;
    [&] {
        if (next == Next::PreviewCloses) {
            QTRY_VERIFY_WITH_TIMEOUT(ended(), deadline);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(x.children(pane).size() == 1 || ended(), deadline);
            QTest::qWait(2 * runOn);
            QVERIFY2(!ended(), "the preview closed itself");
            x.destroy(pane);
            QTRY_VERIFY_WITH_TIMEOUT(ended(), deadline);
        }
        const QByteArray errors = preview.readAllStandardError();
        QVERIFY2(!hasSanitizerReport(errors), errors.constData());
        QCOMPARE(preview.exitStatus(), QProcess::NormalExit);
        QCOMPARE(preview.exitCode(), 0);
        QVERIFY(!TestSupport::readFlag(dir.path(), QStringLiteral("Movar2")));
        ok = true;
    }();
    if (!ended()) {
        preview.kill();
        preview.waitForFinished();
    }
    return ok;
}

QTEST_GUILESS_MAIN(TestRobustness)
#include "tst_robustness.moc"

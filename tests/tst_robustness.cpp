// Tolvek.scr as a whole, under what a host or a user may do to it: stop requests by signal,
// odd things at the settings file's path, the root window as a pane, and a scaled display.
// Every case runs the real process on an X server of the test's own and judges it by what it
// did: whether it showed its window, ended, its exit code, its flag, and the file left behind.

#include "previewpane.h"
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
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using TestSupport::startDeadline;

namespace {

// Divisible by 2 and by 1.5, so a scaled preview can fill it exactly.
const int paneWidth = 150;
const int paneHeight = 108;
// Long enough for two polls of a preview, or for a signal to have done its work.
const int runOn = 2500;

// The command lines of the three modes; "PANE" stands for a pane that the test makes, and
// "ROOT" for the root window.
const QStringList full {"/s"};
const QStringList about {"/c"};
const QStringList preview {"/p", "PANE"};

// Runs a step that checks with QVERIFY and QCOMPARE, and leaves the test function when the
// step failed.
#define STEP(step)                                                                                 \
    do {                                                                                           \
        step;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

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
};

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

// How a row ends a saver that runs on.
enum class Stop {
    Sigterm,
    DestroyPane, // the host destroys the preview's pane
};

// How the saver ended.
enum class Ending {
    Clean, // by itself, with exit code 0
    Killed,
};

// One saver run: its folder and copy, the pane it may live in, the process, and what it has
// written to standard error so far.
struct Run
{
    QTemporaryDir dir;
    QString exe;
    QString flag;
    std::unique_ptr<XServer> x;
    xcb_window_t pane = 0;
    std::unique_ptr<TestSupport::SaverProcess> saver;
    QByteArray errors;
    quint32 pid = 0;

    bool ended() const { return !saver->isRunning(); }
    const QByteArray &errorsSoFar()
    {
        errors += saver->process.readAllStandardError();
        return errors;
    }
};

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Next)
Q_DECLARE_METATYPE(Stop)
Q_DECLARE_METATYPE(Ending)

class TestRobustness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Stop requests end the loop the ordinary way: windows destroyed, flag cleared, exit 0.
    void stopSignals_data();
    void stopSignals();
    void ignoredSignals_data();
    void ignoredSignals();
    void oddSettingsPaths_data();
    void oddSettingsPaths();
    void refusedPanes_data();
    void refusedPanes();
    void scaleFactors_data();
    void scaleFactors();

private:
    QProcessEnvironment environment(const QString &extra) const;
    // Prepares `setup` at the settings path in `dir`; false with `skip` set when this
    // machine cannot make it.
    bool prepare(Setup setup, const QString &dir, QString *skip);

    // Starts the saver of the run with `arguments`, in which "PANE" and "ROOT" stand for those
    // windows; `extra` is a VARIABLE=value for its environment, `ignored` a signal that it
    // starts with ignored.
    void start(QStringList arguments, const QString &extra = QString(), int ignored = 0);
    // The saver shows its window, in its pane when it has one, and runs on.
    void verifyShown();
    // Both: the saver started and shows its window.
    void startShown(const QStringList &arguments, const QString &extra = QString(), int ignored = 0)
    {
        STEP(start(arguments, extra, ignored));
        verifyShown();
    }
    bool flag() const { return TestSupport::readFlag(run->dir.path(), run->flag); }
    void send(int signal) { QCOMPARE(::kill(pid_t(run->pid), signal), 0); }
    void stop(Stop how);
    void verifyEnd(Ending ending);
    void verifyPreviewAfter(Next next);

    TestSupport::PrivateDisplay server;
    std::unique_ptr<Run> run;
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

void TestRobustness::init()
{
    run.reset(new Run);
    QVERIFY(run->dir.isValid());
    run->exe = TestSupport::copySaver(run->dir.path());
    QVERIFY(!run->exe.isEmpty());
}

void TestRobustness::cleanup()
{
    run.reset();
    if (socketFd != -1) {
        ::close(socketFd);
        socketFd = -1;
    }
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

void TestRobustness::start(QStringList arguments, const QString &extra, int ignored)
{
    run->x.reset(new XServer(server.name()));
    XServer &x = *run->x;
    QVERIFY(x.isOpen());
    QVERIFY(x.watchTopLevelMaps());
    if (arguments.contains(QStringLiteral("PANE")))
        run->pane = x.createPane();
    arguments.replaceInStrings(QStringLiteral("PANE"), QString::number(run->pane));
    arguments.replaceInStrings(QStringLiteral("ROOT"), QString::number(x.root()));
    run->flag = flagOf(arguments);

    run->saver.reset(new TestSupport::SaverProcess(run->exe));
    {
        IgnoredSignal ignore(ignored);
        QVERIFY(run->saver->start(arguments, environment(extra)));
    }
    run->pid = quint32(run->saver->process.processId());
}

void TestRobustness::verifyShown()
{
    XServer &x = *run->x;
    if (run->pane) {
        const xcb_window_t pane = run->pane;
        QTRY_VERIFY_WITH_TIMEOUT(x.children(pane).size() == 1 || run->ended(), startDeadline);
        QVERIFY2(!run->ended(), run->errorsSoFar().constData());
        const xcb_window_t window = x.children(pane).first();
        QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(window), startDeadline);
        QCOMPARE(x.geometry(window), QRect(0, 0, paneWidth, paneHeight));
        // Its polls come and go, and it runs on.
        QTest::qWait(runOn);
        QVERIFY(!run->ended());
        QCOMPARE(x.geometry(window), QRect(0, 0, paneWidth, paneHeight));
    } else {
        // Every evaluation of the condition takes the maps since the last one.
        std::vector<xcb_window_t> mapped;
        const auto mappedOrEnded = [&] {
            for (const xcb_window_t window : x.takeMapsOf(run->pid))
                mapped.push_back(window);
            return !mapped.empty() || run->ended();
        };
        QTRY_VERIFY_WITH_TIMEOUT(mappedOrEnded(), startDeadline);
        QVERIFY2(!run->ended(), run->errorsSoFar().constData());
    }
}

void TestRobustness::stop(Stop how)
{
    if (how == Stop::DestroyPane)
        run->x->destroy(run->pane);
    else
        send(SIGTERM);
}

void TestRobustness::verifyEnd(Ending ending)
{
    QTRY_VERIFY_WITH_TIMEOUT(run->ended(), startDeadline);
    const QByteArray &errors = run->errorsSoFar();
    QVERIFY2(!TestSupport::hasSanitizerReport(errors), errors.constData());
    if (ending == Ending::Killed) {
        QCOMPARE(run->saver->process.exitStatus(), QProcess::CrashExit);
    } else {
        QVERIFY2(run->saver->process.exitStatus() == QProcess::NormalExit, errors.constData());
        QCOMPARE(run->saver->process.exitCode(), 0);
    }
}

void TestRobustness::stopSignals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<Next>("next");

    const Ending clean = Ending::Clean;

    QTest::newRow("full screen, SIGTERM, then a preview runs")
        << full << SIGTERM << clean << Next::PreviewRuns;
    QTest::newRow("full screen, SIGINT") << full << SIGINT << clean << Next::Nothing;
    QTest::newRow("full screen, SIGHUP") << full << SIGHUP << clean << Next::Nothing;
    QTest::newRow("about, SIGTERM, then a preview runs")
        << about << SIGTERM << clean << Next::PreviewRuns;
    QTest::newRow("about, SIGINT") << about << SIGINT << clean << Next::Nothing;
    QTest::newRow("preview, SIGTERM") << preview << SIGTERM << clean << Next::Nothing;
    QTest::newRow("preview, SIGHUP") << preview << SIGHUP << clean << Next::Nothing;
    // SIGKILL cannot be caught: the flag stays true, and the next preview closes itself.
    QTest::newRow("full screen, SIGKILL leaves its flag")
        << full << SIGKILL << Ending::Killed << Next::PreviewCloses;
}

void TestRobustness::stopSignals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);
    QFETCH(Ending, ending);
    QFETCH(Next, next);

    STEP(startShown(arguments));
    QCOMPARE(flag(), true);
    STEP(send(signal));
    STEP(verifyEnd(ending));
    QCOMPARE(flag(), ending == Ending::Killed);
    if (next != Next::Nothing)
        verifyPreviewAfter(next);
}

void TestRobustness::ignoredSignals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("ignored"); // ignored from the start, then sent: no effect

    // A signal ignored when the process started stays ignored.
    QTest::newRow("full screen, SIGHUP ignored from the start") << full << SIGHUP;
    QTest::newRow("about, SIGINT ignored from the start") << about << SIGINT;
}

void TestRobustness::ignoredSignals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, ignored);

    STEP(startShown(arguments, QString(), ignored));
    QCOMPARE(flag(), true);
    STEP(send(ignored));
    QTest::qWait(runOn);
    QVERIFY2(!run->ended(), "an ignored signal ended the saver");
    STEP(send(SIGTERM));
    STEP(verifyEnd(Ending::Clean));
    QCOMPARE(flag(), false);
}

void TestRobustness::oddSettingsPaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Stop>("stop");

    const Stop sigterm = Stop::Sigterm;

    // Never waited on, never replaced, read as false.
    QTest::newRow("full screen, Tolvek.ini a FIFO") << full << Setup::Fifo << sigterm;
    QTest::newRow("about, Tolvek.ini a FIFO") << about << Setup::Fifo << sigterm;
    QTest::newRow("preview, Tolvek.ini a FIFO, pane destroyed")
        << preview << Setup::Fifo << Stop::DestroyPane;
    QTest::newRow("full screen, Tolvek.ini a device") << full << Setup::Device << sigterm;
    QTest::newRow("preview, Tolvek.ini a device") << preview << Setup::Device << sigterm;
    QTest::newRow("full screen, Tolvek.ini a link to a device")
        << full << Setup::DeviceLink << sigterm;
    QTest::newRow("about, Tolvek.ini a socket") << about << Setup::Socket << sigterm;
    QTest::newRow("full screen, Tolvek.ini a link to a folder")
        << full << Setup::FolderLink << sigterm;
    QTest::newRow("full screen, Tolvek.ini.lock a folder") << full << Setup::LockFolder << sigterm;
    QTest::newRow("about, Tolvek.ini.lock a folder") << about << Setup::LockFolder << sigterm;
    QTest::newRow("full screen, Tolvek.ini.lock empty and fresh")
        << full << Setup::FreshLock << sigterm;
    QTest::newRow("preview, Tolvek.ini.lock empty and fresh, pane destroyed")
        << preview << Setup::FreshLock << Stop::DestroyPane;
}

void TestRobustness::oddSettingsPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(Setup, setup);
    QFETCH(Stop, stop);

    const QString ini = TestSupport::iniPath(run->dir.path());
    const QString lock = ini + QStringLiteral(".lock");
    QString skip;
    const bool prepared = prepare(setup, run->dir.path(), &skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY(prepared);
    const QString iniBefore = describe(ini);
    const QString lockBefore = describe(lock);
    const bool oddLock = setup == Setup::LockFolder || setup == Setup::FreshLock;
    // A fresh lock never goes stale as long as this test keeps touching it.
    QTimer toucher;
    if (setup == Setup::FreshLock) {
        connect(&toucher, &QTimer::timeout,
            [&lock] { ::utimes(QFile::encodeName(lock).constData(), nullptr); });
        toucher.start(2000);
    }

    STEP(startShown(arguments));
    // A FIFO or a device is never opened by this test either.
    if (oddLock)
        QCOMPARE(flag(), false);
    STEP(this->stop(stop));
    STEP(verifyEnd(Ending::Clean));

    // What was at the path is still there, untouched, and no file was made beside it; the
    // saver said why it left it.
    QCOMPARE(describe(ini), iniBefore);
    QCOMPARE(describe(lock), lockBefore);
    const QByteArray reason = !oddLock ? "Tolvek.ini is not a regular file"
        : setup == Setup::LockFolder   ? "Tolvek.ini.lock is not a regular file"
                                       : "Tolvek.ini.lock stays locked";
    const QByteArray &errors = run->errors;
    QVERIFY2(errors.contains(reason), errors.constData());
    QCOMPARE(errors.count(QByteArray("Tolvek: ")), errors.count(reason));
}

void TestRobustness::refusedPanes_data()
{
    QTest::addColumn<QStringList>("arguments");

    // The root window is no pane.
    QTest::newRow("preview in the root window") << QStringList {"/p", "ROOT"};
}

// Nothing shown, and an end by itself with the refusal's exit code.
void TestRobustness::refusedPanes()
{
    QFETCH(QStringList, arguments);

    STEP(start(arguments));
    // Every window mapped meanwhile is seen while it exists.
    std::vector<xcb_window_t> mapped;
    const auto takeMaps = [this, &mapped] {
        for (const xcb_window_t window : run->x->takeMapsOf(run->pid))
            mapped.push_back(window);
    };
    QElapsedTimer timer;
    timer.start();
    while (!run->ended() && timer.elapsed() < startDeadline) {
        takeMaps();
        QTest::qWait(5);
    }
    takeMaps();
    QVERIFY2(run->ended(), "the preview did not end by itself");
    QVERIFY2(mapped.empty(), "the preview mapped a window of its own");
    TestSupport::verifyEnds(
        run->saver->process, TestSupport::refusedPaneExitCode, startDeadline, &run->errors);
    QVERIFY2(!TestSupport::hasSanitizerReport(run->errors), run->errors.constData());
    QCOMPARE(flag(), false);
}

void TestRobustness::scaleFactors_data()
{
    QTest::addColumn<QString>("factor");
    QTest::addColumn<Stop>("stop");

    // The pane's size is in device pixels: the preview fills it exactly at any scale.
    QTest::newRow("preview, scale factor 2") << QStringLiteral("2") << Stop::DestroyPane;
    QTest::newRow("preview, scale factor 1.5") << QStringLiteral("1.5") << Stop::Sigterm;
}

void TestRobustness::scaleFactors()
{
    QFETCH(QString, factor);
    QFETCH(Stop, stop);

    STEP(startShown(preview, QStringLiteral("QT_SCALE_FACTOR=") + factor));
    QCOMPARE(flag(), true);
    STEP(this->stop(stop));
    STEP(verifyEnd(Ending::Clean));
    QCOMPARE(flag(), false);
}

// Starts a preview in a fresh pane next to the saver that has ended: it runs on through its
// polls, or closes itself at its first poll.
void TestRobustness::verifyPreviewAfter(Next next)
{
    XServer x(server.name());
    const xcb_window_t pane = x.createPane();
    TestSupport::SaverProcess preview(run->exe);
    QVERIFY(preview.start({"/p", QString::number(pane)}, environment(QString())));
    if (next == Next::PreviewRuns) {
        QTRY_VERIFY_WITH_TIMEOUT(
            x.children(pane).size() == 1 || !preview.isRunning(), startDeadline);
        QTest::qWait(2 * runOn);
        QVERIFY2(preview.isRunning(), "the preview closed itself");
        x.destroy(pane);
    }
    TestSupport::verifyEnds(preview.process, 0, startDeadline);
    QVERIFY(!TestSupport::readFlag(run->dir.path(), QStringLiteral("Movar2")));
}

QTEST_GUILESS_MAIN(TestRobustness)
#include "tst_robustness.moc"

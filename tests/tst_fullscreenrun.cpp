// The real Tolvek.scr "/s" in a process of its own on the three-screen display, watched
// through an X connection of this test and through the folder of its Tolvek.ini.

#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using TestSupport::multiScreenDeadline;

const QList<QRect> screens = TestSupport::multiScreens();
// Where the pointer rests while a saver starts: on screen 0, away from every test move.
const QPoint parking(5, 5);

// One connection of the test to the saver's display.
class Display
{
public:
    enum Kind { Create, Map, Unmap, Destroy, Pong };
    struct Record
    {
        Kind kind;
        xcb_window_t window;
        uint32_t token; // of a ping
        QRect geometry; // of a new window
    };

    bool open(const QString &name)
    {
        x.reset(new TestSupport::XWindows(name.toLocal8Bit().constData()));
        connection = x->connection;
        if (!x->isOpen())
            return false;
        root = x->root();
        // Creations, mappings and destructions of top-levels, and the answers to pings, which
        // Qt sends to the root window for its structure-notify listeners.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        protocolsAtom = x->atom("WM_PROTOCOLS");
        pingAtom = x->atom("_NET_WM_PING");
        return sync();
    }

    bool sync() { return x->sync(); }

    // Reads what the server has sent, waiting up to `ms` for the first event.
    void pump(int ms)
    {
        xcb_flush(connection);
        if (takeAll() == 0 && ms > 0) {
            pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&fd, 1, ms);
            takeAll();
        }
    }

    uint32_t pidOf(xcb_window_t window) { return x->pidOf(window); }

    QRect geometry(xcb_window_t window) { return x->geometry(window); }

    // The viewable top-level windows of process `pid`, in stacking order.
    QList<xcb_window_t> viewableWindowsOf(uint32_t pid)
    {
        QList<xcb_window_t> result;
        for (const xcb_window_t window : x->children(root)) {
            if (x->isViewable(window) && x->pidOf(window) == pid)
                result.append(window);
        }
        return result;
    }

    // Warps the pointer; the server sends a motion event to the window under it.
    void warp(const QPoint &to)
    {
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, int16_t(to.x()), int16_t(to.y()));
        xcb_flush(connection);
    }

    // The top-level window under the pointer, or none over the bare root window.
    xcb_window_t windowUnderPointer()
    {
        xcb_query_pointer_reply_t *reply
            = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
        const xcb_window_t child = reply ? reply->child : XCB_NONE;
        std::free(reply);
        return child;
    }

    QPoint pointer()
    {
        xcb_query_pointer_reply_t *reply
            = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
        QPoint result(-1, -1);
        if (reply)
            result = QPoint(reply->root_x, reply->root_y);
        std::free(reply);
        return result;
    }

    // Sends `window`'s client a _NET_WM_PING and waits for its answer on the root window:
    // by then the client has read every event that the server sent it before the ping.
    bool ping(xcb_window_t window)
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocolsAtom;
        message.data.data32[0] = pingAtom;
        message.data.data32[1] = ++lastToken;
        message.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char *>(&message));
        const QDeadlineTimer deadline(multiScreenDeadline);
        while (!deadline.hasExpired()) {
            for (const Record &record : qAsConst(records)) {
                if (record.kind == Pong && record.token == lastToken)
                    return true;
                if (record.kind == Destroy && record.window == window)
                    return false;
            }
            pump(50);
        }
        return false;
    }

    // Two pings in a row: the events before them have also been delivered to the widgets.
    bool settle(xcb_window_t window) { return ping(window) && ping(window); }

    bool hasXfixes() { return x->hasXfixes(); }

    // The ARGB pixels of the cursor that the pointer shows now.
    QVector<uint32_t> cursorImage()
    {
        const std::vector<uint32_t> pixels = x->cursorImage();
        return QVector<uint32_t>(pixels.begin(), pixels.end());
    }

    // What the display shows in `rect`, as 0x00RRGGBB values.
    QImage grab(const QRect &rect)
    {
        const std::vector<uint32_t> pixels
            = x->rootImage(rect.x(), rect.y(), rect.width(), rect.height());
        if (pixels.empty())
            return QImage();
        return QImage(reinterpret_cast<const uchar *>(pixels.data()), rect.width(), rect.height(),
            QImage::Format_RGB32)
            .copy();
    }

    QRect createdGeometry(xcb_window_t window) const
    {
        for (const Record &record : records) {
            if (record.kind == Create && record.window == window)
                return record.geometry;
        }
        return QRect();
    }

    QList<Record> records;

private:
    int takeAll()
    {
        int taken = 0;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            take(event);
            std::free(event);
            ++taken;
        }
        return taken;
    }

    void take(xcb_generic_event_t *event)
    {
        switch (event->response_type & ~0x80) {
        case XCB_CREATE_NOTIFY: {
            const auto *create = reinterpret_cast<xcb_create_notify_event_t *>(event);
            add(Create, create->window, 0,
                QRect(create->x, create->y, create->width, create->height));
            break;
        }
        case XCB_MAP_NOTIFY:
            add(Map, reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
            break;
        case XCB_UNMAP_NOTIFY:
            add(Unmap, reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY:
            add(Destroy, reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->window == root && message->type == protocolsAtom
                && message->data.data32[0] == pingAtom)
                add(Pong, message->data.data32[2], message->data.data32[1]);
            break;
        }
        default:
            break;
        }
    }

    void add(Kind kind, xcb_window_t window, uint32_t token = 0, const QRect &geometry = QRect())
    {
        records.append({kind, window, token, geometry});
    }

    std::unique_ptr<TestSupport::XWindows> x;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t protocolsAtom = XCB_ATOM_NONE;
    xcb_atom_t pingAtom = XCB_ATOM_NONE;
    uint32_t lastToken = 0;
};

// Counts the times that a new Tolvek.ini was put in place in one folder.
class IniWrites
{
public:
    explicit IniWrites(const QString &dir)
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            inotify_add_watch(fd, QFile::encodeName(dir).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~IniWrites()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool isValid() const { return fd >= 0; }

    // The writes so far: QSettings saves a new file and links it in as the first one, or
    // renames it over the old one.
    int count()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t length;
        while ((length = ::read(fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len
                    && qstrcmp(event->name, "Tolvek.ini") == 0)
                    ++files;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return files;
    }

private:
    int fd = -1;
    int files = 0;
};

} // namespace

class TestFullScreenRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneWindowPerScreen();
    void blankCursorOnEveryScreen();
    void sandFallsOnEveryScreen();
    void twelfthMoveCloses_data();
    void twelfthMoveCloses();
    void keyOrButtonCloses_data();
    void keyOrButtonCloses();
    void killedSaverLeavesFlag();

private:
    bool start();
    // Waits for the saver's three windows to be mapped and to answer.
    bool waitForWindows();
    // Waits for the saver to end; false when it did not end in time.
    bool waitForEnd();
    bool flag() { return TestSupport::readFlag(dir->path(), QStringLiteral("Movar1")); }
    QString output();

    QProcessEnvironment environment;
    Display display;
    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<IniWrites> writes;
    QScopedPointer<QProcess> saver;
    QList<xcb_window_t> windows; // in the order they were mapped
    QList<QRect> createdAt; // their geometries when they were made
    int writesBeforeFirstMap = -1;
};

void TestFullScreenRun::initTestCase()
{
    environment = TestSupport::multiScreenEnvironment();
    if (environment.isEmpty())
        QSKIP("no three-screen display (TOLVEK_MULTI_DISPLAY)");
    if (screens.isEmpty())
        QSKIP("no screens of the three-screen display (TOLVEK_MULTI_SCREENS)");
    QCOMPARE(screens.size(), 3);
    QVERIFY2(display.open(environment.value(QStringLiteral("DISPLAY"))),
        "cannot connect to the three-screen display");
    // The three screens side by side.
    QRect desktop;
    for (const QRect &screen : screens)
        desktop |= screen;
    QCOMPARE(
        display.grab(QRect(desktop.topLeft(), QSize(desktop.width(), 1))).width(), desktop.width());
}

void TestFullScreenRun::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    writes.reset(new IniWrites(dir->path()));
    QVERIFY(writes->isValid());
    windows.clear();
    createdAt.clear();
    writesBeforeFirstMap = -1;
    // The windows appear under a still pointer: that alone gives them no move.
    display.warp(parking);
    QVERIFY(display.sync());
    QCOMPARE(display.pointer(), parking);
    display.pump(0);
    display.records.clear();
}

void TestFullScreenRun::cleanup()
{
    if (saver && saver->state() != QProcess::NotRunning) {
        saver->kill();
        saver->waitForFinished();
    }
    saver.reset();
    writes.reset();
    dir.reset();
}

bool TestFullScreenRun::start()
{
    const QString exe = TestSupport::copySaver(dir->path());
    if (exe.isEmpty())
        return false;
    writes->count(); // the copy itself is no flag write
    saver.reset(new QProcess);
    saver->setProcessEnvironment(environment);
    saver->setWorkingDirectory(dir->path());
    saver->start(exe, {QStringLiteral("/s")});
    return saver->waitForStarted(multiScreenDeadline);
}

bool TestFullScreenRun::waitForWindows()
{
    const uint32_t pid = uint32_t(saver->processId());
    const QDeadlineTimer deadline(multiScreenDeadline);
    while (windows.size() < 3 && !deadline.hasExpired() && saver->state() == QProcess::Running) {
        display.pump(50);
        QCoreApplication::processEvents();
        for (const Display::Record &record : qAsConst(display.records)) {
            if (record.kind != Display::Map || windows.contains(record.window)
                || display.pidOf(record.window) != pid)
                continue;
            // Every flag write before the first window is shown has already happened.
            if (windows.isEmpty())
                writesBeforeFirstMap = writes->count();
            windows.append(record.window);
            createdAt.append(display.createdGeometry(record.window));
        }
    }
    if (windows.size() != 3) {
        qWarning() << "the saver mapped" << windows.size() << "windows" << output();
        return false;
    }
    return display.settle(windows.first());
}

bool TestFullScreenRun::waitForEnd()
{
    const QDeadlineTimer deadline(multiScreenDeadline);
    while (saver->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        saver->waitForFinished(50);
        display.pump(0);
    }
    display.pump(0);
    return saver->state() == QProcess::NotRunning;
}

QString TestFullScreenRun::output()
{
    return saver ? QString::fromLocal8Bit(saver->readAllStandardError()) : QString();
}

void TestFullScreenRun::oneWindowPerScreen()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(start());
    QVERIFY(waitForWindows());

    // Window i covers screen i, shown in index order, each placed before it was shown: Qt
    // makes a widget's native window when it is first shown.
    QCOMPARE(createdAt, screens);
    QList<QRect> viewable;
    for (const xcb_window_t window : display.viewableWindowsOf(uint32_t(saver->processId())))
        viewable.append(display.geometry(window));
    std::sort(viewable.begin(), viewable.end(),
        [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
    QCOMPARE(viewable, screens);

    // All three were built, each setting the flag, before the first one was shown.
    QCOMPARE(writesBeforeFirstMap, 3);
    QCOMPARE(flag(), true);
    QCOMPARE(writes->count(), 3);

    TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}, environment);
    QVERIFY2(waitForEnd(), "the saver did not end after a key press");
    QCOMPARE(saver->exitStatus(), QProcess::NormalExit);
    QVERIFY2(saver->exitCode() == 0, qPrintable(output()));

    // Destroyed last to first, each clearing the flag.
    const QDeadlineTimer deadline(multiScreenDeadline);
    QList<xcb_window_t> destroyed;
    while (destroyed.size() < 3 && !deadline.hasExpired()) {
        destroyed.clear();
        for (const Display::Record &record : qAsConst(display.records)) {
            if (record.kind == Display::Destroy && windows.contains(record.window))
                destroyed.append(record.window);
        }
        display.pump(50);
    }
    QCOMPARE(destroyed, QList<xcb_window_t>({windows.at(2), windows.at(1), windows.at(0)}));
    QCOMPARE(writes->count(), 6);
    QCOMPARE(flag(), false);
}

void TestFullScreenRun::blankCursorOnEveryScreen()
{
    if (!display.hasXfixes())
        QSKIP("the display has no XFIXES extension");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    // Over the bare root window the pointer shows a cursor that can be seen.
    if (display.windowUnderPointer() == XCB_NONE) {
        const QVector<uint32_t> rootCursor = display.cursorImage();
        QVERIFY(!rootCursor.isEmpty());
        QVERIFY(std::any_of(
            rootCursor.begin(), rootCursor.end(), [](uint32_t argb) { return argb >> 24; }));
    }

    QVERIFY(start());
    QVERIFY(waitForWindows());
    for (int i = 0; i < 3; ++i) {
        // Three moves, well below the twelve that would end the saver.
        display.warp(screens.at(i).center());
        QVERIFY(display.settle(windows.at(i)));
        const QVector<uint32_t> cursor = display.cursorImage();
        QVERIFY(!cursor.isEmpty());
        QVERIFY2(std::all_of(cursor.begin(), cursor.end(), [](uint32_t argb) { return !argb; }),
            qPrintable(QStringLiteral("a visible cursor over screen %1").arg(i)));
    }
    QCOMPARE(saver->state(), QProcess::Running);
    TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("space")}, environment);
    QVERIFY(waitForEnd());
    QVERIFY2(saver->exitCode() == 0, qPrintable(output()));
}

void TestFullScreenRun::sandFallsOnEveryScreen()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(start());
    QVERIFY(waitForWindows());
    // Grains reach the bottom rows of every screen and stay there in their colours.
    for (int i = 0; i < 3; ++i) {
        const QRect bottom(screens.at(i).x(), screens.at(i).bottom() - 3, screens.at(i).width(), 4);
        const auto sandCount = [&] {
            const QImage rows = display.grab(bottom);
            int count = 0;
            for (int y = 0; y < rows.height(); ++y) {
                for (int x = 0; x < rows.width(); ++x) {
                    count += TestSupport::isSand(rows.pixel(x, y));
                }
            }
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sandCount() >= 100, multiScreenDeadline);
    }
    QCOMPARE(saver->state(), QProcess::Running);
    TestSupport::xdotool({QStringLiteral("click"), QStringLiteral("1")}, environment);
    QVERIFY(waitForEnd());
    QVERIFY2(saver->exitCode() == 0, qPrintable(output()));
}

void TestFullScreenRun::twelfthMoveCloses_data()
{
    // Each row: the screen of each of the twelve moves.
    QTest::addColumn<QList<int>>("moves");
    QTest::newRow("one screen") << QList<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("six and six on two screens") << QList<int>({0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
    QTest::newRow("to and fro between two screens")
        << QList<int>({1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
    QTest::newRow("all three screens") << QList<int>({2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0});
}

void TestFullScreenRun::twelfthMoveCloses()
{
    QFETCH(QList<int>, moves);
    QVERIFY(start());
    QVERIFY(waitForWindows());

    for (int i = 0; i < moves.size(); ++i) {
        const QRect screen = screens.at(moves.at(i));
        // Distinct points: a warp onto the pointer's own place moves nothing.
        const QPoint to(screen.x() + 100 + 37 * i, 200 + 23 * i);
        display.warp(to);
        if (i < 11) {
            const QString ended = QStringLiteral("ended after %1 moves").arg(i + 1);
            QVERIFY2(display.settle(windows.at(moves.at(i))), qPrintable(ended));
            QCOMPARE(display.pointer(), to);
            QVERIFY2(saver->state() == QProcess::Running, qPrintable(ended));
            QCOMPARE(display.viewableWindowsOf(uint32_t(saver->processId())).size(), 3);
            QCOMPARE(flag(), true);
        }
    }
    QVERIFY2(waitForEnd(), "the saver did not end at the twelfth move");
    QCOMPARE(saver->exitStatus(), QProcess::NormalExit);
    QVERIFY2(saver->exitCode() == 0, qPrintable(output()));
    QCOMPARE(flag(), false);
}

void TestFullScreenRun::keyOrButtonCloses_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::newRow("key Escape") << QStringList({"key", "Escape"});
    QTest::newRow("key a") << QStringList({"key", "a"});
    QTest::newRow("key Shift") << QStringList({"key", "Shift_L"});
    QTest::newRow("left button") << QStringList({"click", "1"});
    QTest::newRow("middle button") << QStringList({"click", "2"});
    QTest::newRow("right button") << QStringList({"click", "3"});
    QTest::newRow("back button") << QStringList({"click", "8"});
}

void TestFullScreenRun::keyOrButtonCloses()
{
    QFETCH(QStringList, input);
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(start());
    QVERIFY(waitForWindows());
    QCOMPARE(flag(), true);
    // The pointer has not moved: the count plays no part.
    TestSupport::xdotool(input, environment);
    QVERIFY2(waitForEnd(), "the saver did not end at once");
    QCOMPARE(saver->exitStatus(), QProcess::NormalExit);
    QVERIFY2(saver->exitCode() == 0, qPrintable(output()));
    QCOMPARE(flag(), false);
}

void TestFullScreenRun::killedSaverLeavesFlag()
{
    QVERIFY(start());
    QVERIFY(waitForWindows());
    QCOMPARE(flag(), true);
    const auto pid = uint32_t(saver->processId());
    saver->kill();
    QVERIFY(waitForEnd());
    QCOMPARE(saver->exitStatus(), QProcess::CrashExit);
    // Nothing cleared it; the server took the windows away.
    QCOMPARE(flag(), true);
    QCOMPARE(writes->count(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(display.viewableWindowsOf(pid).isEmpty(), multiScreenDeadline);
}

QTEST_GUILESS_MAIN(TestFullScreenRun)

#include "tst_fullscreenrun.moc"

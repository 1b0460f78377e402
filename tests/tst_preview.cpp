// The preview window in a host's pane on X11: placement, the flag poll, the native-event
// rule, and how the preview ends. The panes are real X windows: a QWindow of the test, or a
// window of the previewhost program, which the test can destroy or kill.
//
// A preview that closes in this process calls QCoreApplication::quit(), which makes every
// later QEventLoop::exec() return at once; so this test waits only with QTRY_* and qWait,
// which process events without a loop of their own, and never with QSignalSpy::wait().

#include "eventwatch.h"
#include "platform/platform.h"
#include "previewpane.h"
#include "saver/tolvek2.h"
#include "testsupport.h"
#include "xcbevents.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <xcb/xcb.h>

using TestSupport::endDeadline;
using TestSupport::Event;
using TestSupport::EventCounter;
using TestSupport::refusedPaneExitCode;
using TestSupport::SaverProcess;
using TestSupport::startDeadline;
using TestSupport::verifyEnds;

namespace {

const int paneWidth = TestSupport::previewPaneWidth;
const int paneHeight = TestSupport::previewPaneHeight;

// The test's own view of the X server, with what the preview tests ask of it.
class XServer : public TestSupport::XWindows
{
public:
    xcb_window_t parentOf(xcb_window_t window)
    {
        xcb_window_t parent = 0;
        children(window, &parent);
        return parent;
    }

    bool isWindow(quint32 id) { return mapState(id) >= 0; }

    xcb_pixmap_t createPixmap()
    {
        const xcb_pixmap_t pixmap = xcb_generate_id(connection);
        xcb_create_pixmap(connection, screen()->root_depth, pixmap, root(), paneWidth, paneHeight);
        sync();
        return pixmap;
    }

    xcb_window_t createInputOnlyWindow()
    {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, 0, window, root(), 0, 0, paneWidth, paneHeight, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection, window);
        sync();
        return window;
    }
};

// Panes lie outside the screen: on the display that parallel tests share, they never cover
// another test's windows, nor are they covered. Nothing here needs them to be seen.
const int paneX = -1000;
const int paneY = -1000;

// A pane of this process: a plain QWindow, mapped.
std::unique_ptr<QWindow> makePane()
{
    auto pane = std::make_unique<QWindow>();
    pane->setFlags(Qt::FramelessWindowHint);
    pane->setGeometry(paneX, paneY, paneWidth, paneHeight);
    pane->show();
    QGuiApplication::sync();
    if (!XServer().isViewable(pane->winId()))
        return nullptr;
    return pane;
}

int handleOf(const QWindow *pane)
{
    return int(pane->winId());
}

// The previewhost program: a pane in another process, which the test destroys or kills.
class HostProcess
{
public:
    bool start()
    {
        const QString program = qEnvironmentVariable("TOLVEK_PREVIEW_HOST");
        process.start(program,
            {QString::number(paneWidth), QString::number(paneHeight), QString::number(paneX),
                QString::number(paneY)});
        if (!process.waitForStarted())
            return false;
        const QByteArray line = readLine();
        bool ok = false;
        pane = line.trimmed().toUInt(&ok);
        return ok && pane != 0;
    }

    // Destroys the pane; the host stays connected to the X server.
    bool destroyPane()
    {
        process.write("destroy\n");
        return readLine().trimmed() == "destroyed";
    }

    // Ends the host at once: the X server closes its connection and destroys its windows.
    void kill()
    {
        process.kill(); // SIGKILL
        process.waitForFinished();
    }

    ~HostProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel();
        if (!process.waitForFinished())
            kill();
    }

    quint32 pane = 0;

private:
    QByteArray readLine()
    {
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < startDeadline)
            process.waitForReadyRead(100);
        return process.readLine();
    }

    QProcess process;
};

void writeFlags(const QString &iniFile, const QVariantMap &flags)
{
    QSettings settings(iniFile, QSettings::IniFormat);
    for (auto it = flags.cbegin(); it != flags.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Opens the preview's native-event hook to the test.
class PreviewProbe : public Tolvek2
{
public:
    using Tolvek2::nativeEvent;
    using Tolvek2::Tolvek2;
};

// After show(): the preview's X window is mapped, a child of the pane.
bool isShownInPane(QWidget &preview, const QWindow *pane)
{
    QGuiApplication::sync();
    XServer x;
    return preview.isVisible() && x.parentOf(preview.winId()) == pane->winId()
        && x.isViewable(preview.winId());
}

// The preview's two timers: the frame timer (interval 0) and the poll timer (1000 ms).
QTimer *childTimer(QObject *preview, int interval)
{
    const QList<QTimer *> timers
        = preview->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTimer *timer : timers) {
        if (timer->interval() == interval)
            return timer;
    }
    return nullptr;
}

// Emits a timer's timeout() once, as the event loop would.
bool fire(QTimer *timer)
{
    return QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

} // namespace

class tst_Preview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // In this process.
    void metaObject();
    void builtBeforeShow();
    void destructorClearsMovar2();
    void paneWrapperGoesWithPreview();
    void nativeMessageRule_data();
    void nativeMessageRule();
    void nativeEvent_data();
    void nativeEvent();
    void poll_data();
    void poll();
    void timersStayBound();
    void animatesWhilePolling();

    // The saver in a process of its own.
    void embedsInPane();
    void endsWithHost_data();
    void endsWithHost();
    void closesOnFlag_data();
    void closesOnFlag();
    void keepsRunning_data();
    void keepsRunning();
    void badHandle_data();
    void badHandle();

private:
    // The Tolvek.ini of previews made in this process: beside the test's own copy.
    QString appIni() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Tolvek.ini");
    }
};

void tst_Preview::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(XServer().isOpen());
    QVERIFY(!qEnvironmentVariable("TOLVEK_SCR").isEmpty());
    QVERIFY(QFileInfo(qEnvironmentVariable("TOLVEK_PREVIEW_HOST")).isExecutable());
}

void tst_Preview::init()
{
    QFile::remove(appIni());
}

void tst_Preview::cleanup()
{
    QFile::remove(appIni());
}

void tst_Preview::metaObject()
{
    const QMetaObject &preview = Tolvek2::staticMetaObject;
    // One method of its own, the poll slot.
    TestSupport::verifyOwnSlotTimerOnly(preview, "Tolvek2", &QtMovar::staticMetaObject);
    if (QTest::currentTestFailed())
        return;

    // The canvas base's slot of the same name keeps its own, lower index.
    const int baseSlot = QtWidget::staticMetaObject.indexOfMethod("slotTimer()");
    QVERIFY(baseSlot >= 0);
    QVERIFY(baseSlot < preview.methodOffset());
    QCOMPARE(preview.indexOfMethod("slotTimer()"), preview.methodOffset());
    QCOMPARE(preview.method(baseSlot).enclosingMetaObject(), &QtWidget::staticMetaObject);
}

void tst_Preview::builtBeforeShow()
{
    XServer x;
    const auto pane = makePane();
    QVERIFY(pane);
    const QSize paneSize = x.geometry(pane->winId()).size();
    QCOMPARE(paneSize, QSize(paneWidth, paneHeight));

    Tolvek2 preview(handleOf(pane.get()));
    // Nothing has run the event loop since: no poll has happened.
    QGuiApplication::sync();
    QVERIFY(!preview.isVisible());
    QCOMPARE(preview.pos(), QPoint(0, 0));
    QCOMPARE(preview.size(), paneSize);
    QCOMPARE(x.parentOf(preview.winId()), xcb_window_t(pane->winId()));
    QVERIFY(TestSupport::readFlag(QCoreApplication::applicationDirPath(), "Movar2"));
    QVERIFY(!TestSupport::readFlag(QCoreApplication::applicationDirPath(), "Movar1"));
    QVERIFY(!TestSupport::readFlag(QCoreApplication::applicationDirPath(), "Movar3"));

    QTimer *frame = childTimer(&preview, 0);
    QTimer *poll = childTimer(&preview, 1000);
    QVERIFY(frame);
    QVERIFY(poll);
    QVERIFY(frame->isActive());
    QVERIFY(poll->isActive());
    QVERIFY(!poll->isSingleShot());
    QCOMPARE(preview.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);

    // Qt sizes a hidden native window when it is shown; that happens before the loop runs,
    // and so before the first poll.
    preview.show();
    QGuiApplication::sync();
    QCOMPARE(x.parentOf(preview.winId()), xcb_window_t(pane->winId()));
    QCOMPARE(x.geometry(preview.winId()), QRect(QPoint(0, 0), paneSize));
    QVERIFY(x.isViewable(preview.winId()));
    QCOMPARE(x.children(pane->winId()).size(), 1);
}

void tst_Preview::destructorClearsMovar2()
{
    const auto pane = makePane();
    QVERIFY(pane);
    {
        Tolvek2 preview(handleOf(pane.get()));
        QVERIFY(TestSupport::readFlag(QCoreApplication::applicationDirPath(), "Movar2"));
    }
    QVERIFY(QFile::exists(appIni()));
    QVERIFY(!TestSupport::readFlag(QCoreApplication::applicationDirPath(), "Movar2"));
}

// The foreign window that stands for the pane goes with the preview's window.
void tst_Preview::paneWrapperGoesWithPreview()
{
    const auto pane = makePane();
    QVERIFY(pane);
    const int windows = QGuiApplication::allWindows().size();
    {
        Tolvek2 preview(handleOf(pane.get()));
        // The preview's own window and the pane's stand-in.
        QCOMPARE(QGuiApplication::allWindows().size(), windows + 2);
        QCOMPARE(preview.windowHandle()->parent()->winId(), pane->winId());
    }
    QTRY_COMPARE(QGuiApplication::allWindows().size(), windows);
}

void tst_Preview::nativeMessageRule_data()
{
    QTest::addColumn<Platform::Message>("message");
    QTest::addColumn<bool>("handled");

    QTest::newRow("null message") << Platform::Message::None << false;
    QTest::newRow("destroy") << Platform::Message::Destroy << true;
    QTest::newRow("system command") << Platform::Message::SysCommand << true;
    QTest::newRow("close request") << Platform::Message::Close << false;
    QTest::newRow("any other") << Platform::Message::Other << false;
}

void tst_Preview::nativeMessageRule()
{
    QFETCH(Platform::Message, message);
    QFETCH(bool, handled);

    const auto pane = makePane();
    QVERIFY(pane);
    Tolvek2 preview(handleOf(pane.get()));
    EventCounter closes(&preview, QEvent::Close);
    QCOMPARE(preview.handleMessage(message), handled);
    QCOMPARE(closes.count, handled ? 1 : 0);
}

void tst_Preview::nativeEvent_data()
{
    QTest::addColumn<QByteArray>("eventType");
    QTest::addColumn<Event>("event");
    QTest::addColumn<bool>("handled");

    const QByteArray xcb("xcb_generic_event_t");
    QTest::newRow("null message") << xcb << Event::Null << false;
    QTest::newRow("destroy of own window") << xcb << Event::DestroyOwn << true;
    QTest::newRow("destroy of another window") << xcb << Event::DestroyOther << false;
    QTest::newRow("unmap of own window") << xcb << Event::UnmapOwn << false;
    QTest::newRow("windows message")
        << QByteArray("windows_generic_MSG") << Event::DestroyOwn << false;
}

void tst_Preview::nativeEvent()
{
    QFETCH(QByteArray, eventType);
    QFETCH(Event, event);
    QFETCH(bool, handled);

    const auto pane = makePane();
    QVERIFY(pane);
    PreviewProbe preview(handleOf(pane.get()));
    EventCounter closes(&preview, QEvent::Close);
    QByteArray bytes = TestSupport::eventBytes(event, xcb_window_t(preview.winId()));
    void *pointer = bytes.isNull() ? nullptr : bytes.data();
    const long untouched = 0x5a5a5a5a;
    long result = untouched;
    QCOMPARE(preview.nativeEvent(eventType, pointer, &result), handled);
    QCOMPARE(closes.count, handled ? 1 : 0);
    QCOMPARE(result, untouched);
}

void tst_Preview::poll_data()
{
    QTest::addColumn<QVariantMap>("flags");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("reads");

    QTest::newRow("no file") << QVariantMap() << false << 2;
    QTest::newRow("both false") << QVariantMap {{"Movar1", false}, {"Movar3", false}} << false << 2;
    QTest::newRow("Movar1 true") << QVariantMap {{"Movar1", true}, {"Movar3", false}} << true << 1;
    QTest::newRow("Movar1 and Movar3 true")
        << QVariantMap {{"Movar1", true}, {"Movar3", true}} << true << 1;
    QTest::newRow("Movar3 true") << QVariantMap {{"Movar1", false}, {"Movar3", true}} << true << 2;
    QTest::newRow("Movar3 true, no Movar1") << QVariantMap {{"Movar3", true}} << true << 2;
    QTest::newRow("Movar2 true") << QVariantMap {{"Movar2", true}} << false << 2;
    QTest::newRow("hand-edited 1 and FALSE")
        << QVariantMap {{"Movar1", "1"}, {"Movar3", "FALSE"}} << true << 1;
}

// One poll: every flag read makes a settings object whose parent is the preview's parent,
// so counting the children that the parent gains tells how many flags the poll read.
void tst_Preview::poll()
{
    QFETCH(QVariantMap, flags);
    QFETCH(bool, closes);
    QFETCH(int, reads);

    const auto pane = makePane();
    QVERIFY(pane);
    QWidget parent;
    QPointer<Tolvek2> preview = new Tolvek2(handleOf(pane.get()), &parent);
    QTimer *poll = childTimer(preview, 1000);
    QVERIFY(poll);

    // The preview itself wrote Movar2 true; start from the row's file alone.
    QFile::remove(appIni());
    if (!flags.isEmpty())
        writeFlags(appIni(), flags);
    const QByteArray before = fileContents(appIni());

    EventCounter settingsMade(&parent, QEvent::ChildAdded);
    EventCounter closeEvents(preview, QEvent::Close);
    QVERIFY(fire(poll));
    QCOMPARE(closeEvents.count, closes ? 1 : 0);
    QCOMPARE(settingsMade.count, reads);
    // Reading writes nothing, and makes no file where there was none.
    QCOMPARE(fileContents(appIni()), before);

    if (!closes) {
        // Polls go on, each with the same outcome.
        QVERIFY(fire(poll));
        QVERIFY(fire(poll));
        QCOMPARE(closeEvents.count, 0);
        QCOMPARE(settingsMade.count, 3 * reads);
    }
}

// The frame timer steps the canvas and never polls; the poll timer polls and never steps.
void tst_Preview::timersStayBound()
{
    const auto pane = makePane();
    QVERIFY(pane);
    Tolvek2 preview(handleOf(pane.get()));
    preview.show();
    QVERIFY(isShownInPane(preview, pane.get()));
    QTimer *frame = childTimer(&preview, 0);
    QTimer *poll = childTimer(&preview, 1000);
    QVERIFY(frame);
    QVERIFY(poll);

    // With Movar1 true, a poll would close the preview.
    writeFlags(appIni(), {{"Movar1", true}});
    EventCounter closes(&preview, QEvent::Close);

    const QImage beforeFrame = preview.getImage()->copy();
    QVERIFY(fire(frame));
    QVERIFY(fire(frame));
    QVERIFY(fire(frame));
    QVERIFY(*preview.getImage() != beforeFrame);
    QCOMPARE(closes.count, 0);

    const QImage beforePoll = preview.getImage()->copy();
    QVERIFY(fire(poll));
    QCOMPARE(closes.count, 1);
    QCOMPARE(*preview.getImage(), beforePoll);
}

void tst_Preview::animatesWhilePolling()
{
    const auto pane = makePane();
    QVERIFY(pane);
    Tolvek2 preview(handleOf(pane.get()));
    QTimer *poll = childTimer(&preview, 1000);
    QVERIFY(poll);
    EventCounter closes(&preview, QEvent::Close);
    // A picture of the canvas at every poll, taken after the poll itself.
    QVector<QImage> atPolls;
    connect(poll, &QTimer::timeout, this, [&] { atPolls.append(preview.getImage()->copy()); });

    preview.show();
    QVERIFY(isShownInPane(preview, pane.get()));
    QTRY_VERIFY_WITH_TIMEOUT(atPolls.size() >= 4, startDeadline);
    QCOMPARE(closes.count, 0);
    QVERIFY(preview.isVisible());
    for (int i = 1; i < atPolls.size(); ++i)
        QVERIFY2(atPolls.at(i) != atPolls.at(i - 1), qPrintable(QString::number(i)));
    // What the canvas shows is its image (grain colours keep a top byte of 0 in the image).
    const QImage shown = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage &image = *preview.getImage();
    QCOMPARE(shown.size(), QSize(paneWidth, paneHeight));
    QCOMPARE(image.size(), shown.size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(shown.pixel(x, y) & 0xffffff, image.pixel(x, y) & 0xffffff);
    }
}

void tst_Preview::embedsInPane()
{
    XServer x;
    QTemporaryDir dir;
    SaverProcess saver(TestSupport::copySaver(dir.path()));
    QVERIFY(!saver.copy.isEmpty());
    auto pane = makePane();
    QVERIFY(pane);
    const xcb_window_t paneId = pane->winId();
    const QSize paneSize = x.geometry(paneId).size();

    QVERIFY(saver.start({"/p", QString::number(paneId)}));
    QTRY_COMPARE_WITH_TIMEOUT(x.children(paneId).size(), 1, startDeadline);
    const xcb_window_t window = x.children(paneId).first();
    QCOMPARE(x.pidOf(window), quint32(saver.process.processId()));
    QVERIFY(TestSupport::readFlag(dir.path(), "Movar2"));
    QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(window), startDeadline);
    QCOMPARE(x.geometry(window), QRect(QPoint(0, 0), paneSize));
    QCOMPARE(saver.process.state(), QProcess::Running);

    pane.reset();
    QGuiApplication::sync();
    verifyEnds(saver.process, 0, endDeadline);
    QVERIFY(QFile::exists(TestSupport::iniPath(dir.path())));
    QVERIFY(!TestSupport::readFlag(dir.path(), "Movar2"));
}

void tst_Preview::endsWithHost_data()
{
    QTest::addColumn<bool>("killHost");
    QTest::newRow("pane destroyed") << false;
    QTest::newRow("host killed") << true;
}

void tst_Preview::endsWithHost()
{
    QFETCH(bool, killHost);

    XServer x;
    QTemporaryDir dir;
    SaverProcess saver(TestSupport::copySaver(dir.path()));
    QVERIFY(!saver.copy.isEmpty());
    HostProcess host;
    QVERIFY(host.start());

    QVERIFY(saver.start({"/p", QString::number(host.pane)}));
    QTRY_COMPARE_WITH_TIMEOUT(x.children(host.pane).size(), 1, startDeadline);
    const xcb_window_t window = x.children(host.pane).first();
    QCOMPARE(x.pidOf(window), quint32(saver.process.processId()));
    QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(window), startDeadline);
    QCOMPARE(x.geometry(window), QRect(0, 0, paneWidth, paneHeight));

    if (killHost)
        host.kill();
    else
        QVERIFY(host.destroyPane());
    verifyEnds(saver.process, 0, endDeadline);
    QVERIFY(!TestSupport::readFlag(dir.path(), "Movar2"));
}

void tst_Preview::closesOnFlag_data()
{
    QTest::addColumn<QString>("leftTrue");
    QTest::addColumn<bool>("startFullScreen");

    // An instance that ended without its destructors left its flag true.
    QTest::newRow("Movar1 left true") << QStringLiteral("Movar1") << false;
    QTest::newRow("Movar3 left true") << QStringLiteral("Movar3") << false;
    QTest::newRow("full-screen saver starts") << QString() << true;
}

void tst_Preview::closesOnFlag()
{
    QFETCH(QString, leftTrue);
    QFETCH(bool, startFullScreen);

    XServer x;
    QTemporaryDir dir;
    SaverProcess preview(TestSupport::copySaver(dir.path()));
    QVERIFY(!preview.copy.isEmpty());
    if (!leftTrue.isEmpty())
        writeFlags(TestSupport::iniPath(dir.path()), {{leftTrue, true}});
    const auto pane = makePane();
    QVERIFY(pane);

    QVERIFY(preview.start({"/p", QString::number(pane->winId())}));
    if (!startFullScreen) {
        // The first poll closes it, about a second after it started.
        verifyEnds(preview.process, 0, startDeadline);
        QVERIFY(TestSupport::readFlag(dir.path(), leftTrue));
        QVERIFY(!TestSupport::readFlag(dir.path(), "Movar2"));
        return;
    }

    QTRY_COMPARE_WITH_TIMEOUT(x.children(pane->winId()).size(), 1, startDeadline);
    QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(x.children(pane->winId()).first()), startDeadline);
    SaverProcess fullScreen(preview.copy);
    QVERIFY(fullScreen.start({"/s"}));
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::readFlag(dir.path(), "Movar1"), startDeadline);
    verifyEnds(preview.process, 0, endDeadline);
    QVERIFY(!TestSupport::readFlag(dir.path(), "Movar2"));
    // The full-screen saver never looks at the preview's flag, and runs on.
    QCOMPARE(fullScreen.process.state(), QProcess::Running);
}

void tst_Preview::keepsRunning_data()
{
    QTest::addColumn<QVariantMap>("flags");
    QTest::newRow("no file") << QVariantMap();
    QTest::newRow("both false") << QVariantMap {{"Movar1", false}, {"Movar3", false}};
    // Another preview's flag, or a stale one: a preview never reads it.
    QTest::newRow("Movar2 true") << QVariantMap {{"Movar2", true}};
}

void tst_Preview::keepsRunning()
{
    QFETCH(QVariantMap, flags);

    XServer x;
    QTemporaryDir dir;
    SaverProcess saver(TestSupport::copySaver(dir.path()));
    QVERIFY(!saver.copy.isEmpty());
    if (!flags.isEmpty())
        writeFlags(TestSupport::iniPath(dir.path()), flags);
    auto pane = makePane();
    QVERIFY(pane);

    QVERIFY(saver.start({"/p", QString::number(pane->winId())}));
    QTRY_COMPARE_WITH_TIMEOUT(x.children(pane->winId()).size(), 1, startDeadline);
    const xcb_window_t window = x.children(pane->winId()).first();
    QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(window), startDeadline);
    // Several polls come and go.
    QTest::qWait(3500);
    QCOMPARE(saver.process.state(), QProcess::Running);
    QVERIFY(x.isViewable(window));
    QVERIFY(TestSupport::readFlag(dir.path(), "Movar2"));

    pane.reset();
    QGuiApplication::sync();
    verifyEnds(saver.process, 0, endDeadline);
    QVERIFY(!TestSupport::readFlag(dir.path(), "Movar2"));
}

void tst_Preview::badHandle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("free id") << QStringLiteral("12345");
    QTest::newRow("pixmap") << QStringLiteral("pixmap");
    QTest::newRow("input-only window") << QStringLiteral("input-only");
    QTest::newRow("not a number") << QStringLiteral("abc");
    QTest::newRow("negative") << QStringLiteral("-7");
    QTest::newRow("too large") << QStringLiteral("99999999999");
    QTest::newRow("missing") << QString();
}

// A handle that names no window the preview can live in: it never maps a window, and ends
// by itself with exit code 1.
void tst_Preview::badHandle()
{
    QFETCH(QString, kind);

    XServer x;
    QVERIFY(x.isOpen());
    QStringList arguments {"/p"};
    if (kind == QLatin1String("pixmap")) {
        const xcb_pixmap_t pixmap = x.createPixmap();
        QVERIFY(x.geometry(pixmap).isValid());
        QVERIFY(!x.isWindow(pixmap));
        arguments << QString::number(pixmap);
    } else if (kind == QLatin1String("input-only")) {
        arguments << QString::number(x.createInputOnlyWindow());
    } else if (!kind.isNull()) {
        if (kind == QLatin1String("12345"))
            QVERIFY(!x.geometry(12345).isValid());
        arguments << kind;
    }

    QTemporaryDir dir;
    SaverProcess saver(TestSupport::copySaver(dir.path()));
    QVERIFY(!saver.copy.isEmpty());
    QVERIFY(x.watchTopLevelMaps());
    QVERIFY(saver.start(arguments));
    const quint32 pid = quint32(saver.process.processId());

    // Every window mapped meanwhile on this display is looked at while it still exists.
    std::vector<xcb_window_t> mappedBySaver;
    QElapsedTimer timer;
    timer.start();
    while (saver.process.state() != QProcess::NotRunning && timer.elapsed() < startDeadline) {
        for (xcb_window_t window : x.takeMapsOf(pid))
            mappedBySaver.push_back(window);
        saver.process.waitForFinished(5);
    }
    for (xcb_window_t window : x.takeMapsOf(pid))
        mappedBySaver.push_back(window);

    verifyEnds(saver.process, refusedPaneExitCode, endDeadline);
    QVERIFY2(mappedBySaver.empty(), "the preview mapped a window of its own");
    // Movar2 was written true and false again, as for any preview.
    QVERIFY(QFile::exists(TestSupport::iniPath(dir.path())));
    QVERIFY(!TestSupport::readFlag(dir.path(), "Movar2"));
}

QTEST_MAIN(tst_Preview)
#include "tst_preview.moc"

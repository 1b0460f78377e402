// Tolvek.scr as a whole, in each of its modes, on an X server of the test's own: full screen
// ends on a key, the about dialog on Escape, and a preview without a pane ends by itself.

#include "testsupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Counts the top-level windows that get mapped on a display from the moment it is built.
class MapWatcher
{
public:
    explicit MapWatcher(const QByteArray &display) : x(display.constData())
    {
        if (!x.isOpen())
            return;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t *error = xcb_request_check(x.connection,
            xcb_change_window_attributes_checked(x.connection, x.root(), XCB_CW_EVENT_MASK, &mask));
        watching = !error;
        std::free(error);
    }

    bool isWatching() const { return watching; }

    int maps()
    {
        x.sync();
        while (xcb_generic_event_t *event = xcb_poll_for_event(x.connection)) {
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
                ++mapped;
            std::free(event);
        }
        return mapped;
    }

private:
    TestSupport::XConnection x;
    bool watching = false;
    int mapped = 0;
};

} // namespace

class TestModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullScreenEndsOnKey();
    void aboutEndsOnEscape_data();
    void aboutEndsOnEscape();
    void previewWithoutPaneEnds_data();
    void previewWithoutPaneEnds();

private:
    QProcessEnvironment environment() const;
    bool startSaver(QProcess &saver, const QTemporaryDir &dir, const QStringList &arguments);
    QString xdotool(const QStringList &arguments)
    {
        return TestSupport::xdotool(arguments, environment());
    }
    QString visibleWindowOf(QProcess &saver);

    TestSupport::PrivateDisplay server;
};

void TestModes::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");

    QString error;
    QVERIFY2(server.start(QStringLiteral("1024x768x24"), &error), qPrintable(error));
}

void TestModes::cleanupTestCase()
{
    server.stop();
}

QProcessEnvironment TestModes::environment() const
{
    QProcessEnvironment environment = TestSupport::displayEnvironment(server.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

bool TestModes::startSaver(QProcess &saver, const QTemporaryDir &dir, const QStringList &arguments)
{
    const QString exe = TestSupport::copySaver(dir.path());
    if (exe.isEmpty())
        return false;
    saver.setProcessEnvironment(environment());
    saver.setWorkingDirectory(dir.path());
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(exe, arguments);
    return saver.waitForStarted();
}

// The first mapped window of the saver, or an empty string when it has none after 20 s.
QString TestModes::visibleWindowOf(QProcess &saver)
{
    const QString pid = QString::number(saver.processId());
    QString windows;
    for (int tries = 0; tries < 200 && windows.isEmpty(); ++tries) {
        if (saver.state() == QProcess::NotRunning)
            break;
        windows = xdotool({"search", "--onlyvisible", "--pid", pid});
        if (windows.isEmpty())
            QTest::qWait(100);
    }
    return windows.section(QLatin1Char('\n'), 0, 0);
}

void TestModes::fullScreenEndsOnKey()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MapWatcher watcher(server.name().toLocal8Bit());
    QVERIFY(watcher.isWatching());
    QProcess saver;
    QVERIFY(startSaver(saver, dir, {"/s"}));

    const QString window = visibleWindowOf(saver);
    QVERIFY2(!window.isEmpty(), "the full-screen window did not appear");
    QCOMPARE(xdotool({"getwindowgeometry", "--shell", window}).split('\n').mid(1, 4),
        QStringList({"X=0", "Y=0", "WIDTH=1024", "HEIGHT=768"}));
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "a"});

    QVERIFY(TestSupport::waitForEnd(saver));
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saver.exitCode(), 0);
    QVERIFY(watcher.maps() >= 1);
}

void TestModes::aboutEndsOnEscape_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no argument") << QStringList();
    QTest::newRow("/c") << QStringList {"/c"};
}

void TestModes::aboutEndsOnEscape()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess saver;
    QVERIFY(startSaver(saver, dir, arguments));

    const QString window = visibleWindowOf(saver);
    QVERIFY2(!window.isEmpty(), "the about dialog did not appear");
    QCOMPARE(xdotool({"getwindowname", window}), QStringLiteral("Tolvek Qt"));
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "Escape"});

    QVERIFY(TestSupport::waitForEnd(saver));
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saver.exitCode(), 0);
}

void TestModes::previewWithoutPaneEnds_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("/p 0") << QStringList {"/p", "0"};
    QTest::newRow("/p abc") << QStringList {"/p", "abc"};
}

void TestModes::previewWithoutPaneEnds()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MapWatcher watcher(server.name().toLocal8Bit());
    QVERIFY(watcher.isWatching());
    QProcess saver;
    QVERIFY(startSaver(saver, dir, arguments));

    const bool ended = TestSupport::waitForEnd(saver);
    if (!ended) {
        saver.kill();
        saver.waitForFinished();
    }
    QVERIFY2(ended, "the preview kept running without a pane");
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saver.exitCode(), 1);
    QCOMPARE(watcher.maps(), 0);
}

QTEST_GUILESS_MAIN(TestModes)
#include "tst_modes.moc"

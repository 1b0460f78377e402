// Tolvek.scr as a whole, in each of its modes, on an X server of the test's own: full screen
// ends on a key, the about dialog on Escape, and a preview without a pane ends by itself.

#include "testsupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs copies of Tolvek.scr as child processes on a private Xvfb display, which is started once in
// initTestCase and stopped in cleanupTestCase, and drives them with xdotool. Each test copies the
// saver into a temporary directory, starts it through startSaver with the arguments under test,
// finds its window with visibleWindowOf, and sends a key. Full screen must cover the 1024x768
// screen and exit with 0 on a key, and the about dialog must exit with 0 on Escape. A preview
// without a usable handle must exit with 1 and map no top-level window, which an XConnection
// opened before the start watches.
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
    // The private display's environment with QT_QPA_PLATFORM set to xcb; both the saver and
    // xdotool get it.
    QProcessEnvironment environment() const;
    bool startSaver(TestSupport::SaverProcess &saver, const QStringList &arguments);
    QString xdotool(const QStringList &arguments)
    {
        return TestSupport::xdotool(arguments, environment());
    }
    QString visibleWindowOf(QProcess &saver);

    // Shared by every test of the class.
    TestSupport::PrivateDisplay server;
};

void TestModes::initTestCase()
{
    // A skip in initTestCase skips every test of the class.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");

    QString error;
    // The 1024x768 size is the geometry that fullScreenEndsOnKey expects of the full-screen
    // window.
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

bool TestModes::startSaver(TestSupport::SaverProcess &saver, const QStringList &arguments)
{
    // An empty path means copySaver failed, so this returns false and the caller's QVERIFY fails
    // instead of starting nothing.
    if (saver.copy.isEmpty())
        return false;
    saver.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return saver.start(arguments, environment());
}

// The first mapped window of the saver, or an empty string when it has none after 20 s.
QString TestModes::visibleWindowOf(QProcess &saver)
{
    const QString pid = QString::number(saver.processId());
    QString windows;
    // 200 tries with 100 ms waits make the 20 s limit, and a saver that has already exited ends
    // the loop at once.
    for (int tries = 0; tries < 200 && windows.isEmpty(); ++tries) {
        if (saver.state() == QProcess::NotRunning)
            break;
        windows = xdotool({"search", "--onlyvisible", "--pid", pid});
        if (windows.isEmpty())
            QTest::qWait(100);
    }
    // xdotool prints one window id per line, and only the first is kept; with no output the result
    // is empty.
    return windows.section(QLatin1Char('\n'), 0, 0);
}

void TestModes::fullScreenEndsOnKey()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestSupport::XConnection x(server.name().toLocal8Bit().constData());
    // The watch starts before the saver does, so its first map is seen.
    QVERIFY(x.watchTopLevelMaps());
    TestSupport::SaverProcess saver(TestSupport::copySaver(dir.path()));
    QVERIFY(startSaver(saver, {"/s"}));

    const QString window = visibleWindowOf(saver.process);
    QVERIFY2(!window.isEmpty(), "the full-screen window did not appear");
    // The --shell output begins with WINDOW=, and mid(1, 4) takes the X, Y, WIDTH and HEIGHT lines
    // after it.
    QCOMPARE(xdotool({"getwindowgeometry", "--shell", window}).split('\n').mid(1, 4),
        QStringList({"X=0", "Y=0", "WIDTH=1024", "HEIGHT=768"}));
    // --sync waits until the focus has moved, so the key reaches the saver.
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "a"});

    QVERIFY(TestSupport::waitForEnd(saver.process));
    QCOMPARE(saver.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saver.process.exitCode(), 0);
    QVERIFY(x.takeMappedTopLevels().size() >= 1);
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
    TestSupport::SaverProcess saver(TestSupport::copySaver(dir.path()));
    QVERIFY(startSaver(saver, arguments));

    const QString window = visibleWindowOf(saver.process);
    QVERIFY2(!window.isEmpty(), "the about dialog did not appear");
    // The title tells the dialog apart from any other window of the process.
    QCOMPARE(xdotool({"getwindowname", window}), QStringLiteral("Tolvek Qt"));
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "Escape"});

    QVERIFY(TestSupport::waitForEnd(saver.process));
    QCOMPARE(saver.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saver.process.exitCode(), 0);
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
    TestSupport::XConnection x(server.name().toLocal8Bit().constData());
    QVERIFY(x.watchTopLevelMaps());
    TestSupport::SaverProcess saver(TestSupport::copySaver(dir.path()));
    QVERIFY(startSaver(saver, arguments));

    const bool ended = TestSupport::waitForEnd(saver.process);
    QVERIFY2(ended, "the preview kept running without a pane");
    QCOMPARE(saver.process.exitStatus(), QProcess::NormalExit);
    // Exit code 1 sets this end apart from the 0 of the modes that a key ends.
    QCOMPARE(saver.process.exitCode(), 1);
    QCOMPARE(int(x.takeMappedTopLevels().size()), 0);
}

QTEST_GUILESS_MAIN(TestModes)
#include "tst_modes.moc"

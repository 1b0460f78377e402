// The real Windows Tolvek.scr under Wine, started by the project's own Win32 host
// (tests/windows/winhost.cpp) as a screen-saver host would start it. The host checks what
// user32 shows and prints it as "name value" lines; this test reads them, sends real X input
// with xdotool and looks at the X server: the sand on the screen and the cursor.
//
// Run by scripts/test-windows.sh. Environment: TOLVEK_WINE, Wine's loader; TOLVEK_WINE_SAVER,
// a folder with Tolvek.scr and winhost.exe; WINEPREFIX and WINESERVER, a prefix of the run's
// own and its server; DISPLAY, one screen; TOLVEK_MULTI_DISPLAY, the three-screen display.
// Without TOLVEK_WINE every test is skipped.

#include "previewpane.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>

using TestSupport::endDeadline;

namespace {

// For a Wine process that first has to start, on a loaded machine.
const int startDeadline = 120000;
// For a host to run one whole case by itself.
const int hostDeadline = 240000;
// For the saver to end, and its host after it, once the input that ends it is sent.
const int inputDeadline = 60000;

// "x,y wxh", as the host prints rectangles; a null rectangle when it is not one.
QRect parseRect(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return QRect();
    return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
        match.captured(4).toInt());
}

QList<QRect> sortedRects(const QStringList &texts)
{
    QList<QRect> rects;
    for (const QString &text : texts)
        rects.append(parseRect(text));
    std::sort(rects.begin(), rects.end(), [](const QRect &a, const QRect &b) {
        return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
    });
    return rects;
}

// What Wine's processes get: Qt's variables of this run would steer the saver's own Qt too.
QProcessEnvironment wineEnvironment(const QString &display)
{
    QProcessEnvironment environment = TestSupport::displayEnvironment(display);
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("QT_")))
            environment.remove(name);
    }
    return environment;
}

// Runs a Wine tool (wine reg, wineserver) to its end; false when it failed or did not end.
bool runTool(const QString &program, const QStringList &arguments, const QString &display,
    int deadline = startDeadline)
{
    QProcess tool;
    tool.setProcessEnvironment(wineEnvironment(display));
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(deadline)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QString wineServer()
{
    return qEnvironmentVariable("WINESERVER", QStringLiteral("wineserver"));
}

// Ends every process of the prefix and its server.
void killWine(const QString &display)
{
    runTool(wineServer(), {QStringLiteral("-k")}, display);
}

// winhost.exe under Wine running one command; its lines as they come.
class Host
{
public:
    Host(const QString &display, const QStringList &arguments) : display(display)
    {
        process.setProcessEnvironment(wineEnvironment(display));
        process.setStandardErrorFile(QProcess::nullDevice());
        const QString folder = qEnvironmentVariable("TOLVEK_WINE_SAVER");
        process.start(qEnvironmentVariable("TOLVEK_WINE"),
            QStringList(QDir(folder).filePath(QStringLiteral("winhost.exe"))) + arguments);
    }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // A host that did not end leaves the saver it started: both go with the prefix's server.
    ~Host()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        killWine(display);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Waits for the line `line`; false when the host ended or the deadline passed first.
    bool waitFor(const QString &line, int deadline = startDeadline)
    {
        const QDeadlineTimer timer(deadline);
        for (int seen = 0;; ++seen) {
            while (seen >= lines.size()) {
                if (process.state() == QProcess::NotRunning || timer.hasExpired())
                    return false;
                process.waitForReadyRead(100);
                take();
            }
            if (lines.at(seen) == line)
                return true;
        }
    }

    // Waits for the host to end; true when it ended by itself with every check held.
    bool finish(int deadline = hostDeadline)
    {
        if (process.state() != QProcess::NotRunning)
            process.waitForFinished(deadline);
        take();
        return process.state() == QProcess::NotRunning
            && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool isRunning() const { return process.state() != QProcess::NotRunning; }

    QStringList values(const QString &name) const
    {
        QStringList found;
        const QString prefix = name + QLatin1Char(' ');
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                found.append(line.mid(prefix.size()));
        }
        return found;
    }

    QString value(const QString &name) const
    {
        const QStringList found = values(name);
        return found.isEmpty() ? QString() : found.first();
    }

    // Everything it said, for the messages of failed checks.
    QByteArray transcript()
    {
        take();
        return (QStringLiteral("winhost said:\n  ") + lines.join(QStringLiteral("\n  ")))
            .toLocal8Bit();
    }

private:
    void take()
    {
        partial += process.readAllStandardOutput();
        for (int end; (end = partial.indexOf('\n')) >= 0; partial.remove(0, end + 1))
            lines.append(QString::fromLocal8Bit(partial.left(end)).trimmed());
    }

    const QString display;
    QProcess process;
    QStringList lines;
    QByteArray partial;
};

int sandIn(TestSupport::XConnection &x, const QRect &rect)
{
    const std::vector<uint32_t> pixels
        = x.rootImage(rect.x(), rect.y(), rect.width(), rect.height());
    return int(std::count_if(pixels.begin(), pixels.end(), TestSupport::isSand));
}

bool cursorIsBlank(TestSupport::XConnection &x)
{
    const std::vector<uint32_t> cursor = x.cursorImage();
    return !cursor.empty()
        && std::all_of(cursor.begin(), cursor.end(), [](uint32_t argb) { return argb == 0; });
}

} // namespace

class tst_Wine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void preview_data();
    void preview();
    void badHandle_data();
    void badHandle();
    void aboutEnds_data();
    void aboutEnds();
    void aboutSize_data();
    void aboutSize();
    void fullScreen_data();
    void fullScreen();
    void cleanupTestCase();

private:
    // Wine keeps its monitors from the start of its server: another display needs a new one.
    void useDisplay(const QString &display);
    bool setDpi(int dpi);
    QString saverPath() const;
    // Moves the pointer to `to` and gives the saver time to take the move on its own.
    void moveTo(const QString &display, const QPoint &to);

    QString m_folder;
    QString m_display;
    QString m_multiDisplay;
    QString m_wineDisplay;
};

void tst_Wine::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("TOLVEK_WINE"))
        QSKIP("not under Wine: scripts/test-windows.sh runs these with TOLVEK_WINE");
    m_folder = qEnvironmentVariable("TOLVEK_WINE_SAVER");
    m_display = qEnvironmentVariable("DISPLAY");
    m_multiDisplay = qEnvironmentVariable("TOLVEK_MULTI_DISPLAY");
    QVERIFY2(QFile::exists(QDir(m_folder).filePath(QStringLiteral("Tolvek.scr"))),
        "TOLVEK_WINE_SAVER names no folder with Tolvek.scr");
    QVERIFY2(QFile::exists(QDir(m_folder).filePath(QStringLiteral("winhost.exe"))),
        "TOLVEK_WINE_SAVER names no folder with winhost.exe");
    QVERIFY2(!m_display.isEmpty(), "no DISPLAY");
    QVERIFY2(!m_multiDisplay.isEmpty(), "no three-screen display (TOLVEK_MULTI_DISPLAY)");
    QVERIFY2(!TestSupport::multiScreens().isEmpty(),
        "no screens of the three-screen display (TOLVEK_MULTI_SCREENS)");
    QVERIFY2(!qEnvironmentVariableIsEmpty("WINEPREFIX"), "no WINEPREFIX of the run's own");
    QVERIFY2(
        !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is needed");
}

void tst_Wine::cleanupTestCase()
{
    if (!m_wineDisplay.isEmpty())
        killWine(m_wineDisplay);
}

void tst_Wine::useDisplay(const QString &display)
{
    if (display == m_wineDisplay)
        return;
    killWine(display);
    m_wineDisplay = display;
}

// Written for the processes started next; waiting for the server to end leaves none running
// that started with the old setting.
bool tst_Wine::setDpi(int dpi)
{
    const bool written = runTool(qEnvironmentVariable("TOLVEK_WINE"),
        {QStringLiteral("reg"), QStringLiteral("add"),
            QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
            QStringLiteral("LogPixels"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
            QStringLiteral("/d"), QString::number(dpi), QStringLiteral("/f")},
        m_wineDisplay);
    runTool(wineServer(), {QStringLiteral("-w")}, m_wineDisplay);
    return written;
}

// As Wine names it: on its drive Z:, the Unix root.
QString tst_Wine::saverPath() const
{
    QString path = QDir(m_folder).canonicalPath() + QStringLiteral("/Tolvek.scr");
    return QStringLiteral("Z:") + path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

void tst_Wine::moveTo(const QString &display, const QPoint &to)
{
    TestSupport::xdotool(
        {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())},
        TestSupport::displayEnvironment(display));
    // Moves that pile up unread in the saver's queue are merged by Wine into one.
    QTest::qWait(500);
}

void tst_Wine::preview_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("WM_SYSCOMMAND") << QStringLiteral("syscommand");
    QTest::newRow("pane destroyed") << QStringLiteral("destroy");
    QTest::newRow("Movar1 turns true") << QStringLiteral("movar1");
    QTest::newRow("Movar3 turns true") << QStringLiteral("movar3");
}

void tst_Wine::preview()
{
    QFETCH(QString, action);
    useDisplay(m_display);
    Host host(m_display, {QStringLiteral("preview"), saverPath(), action});
    QVERIFY2(host.finish(), host.transcript());
    // The preview is the pane's child at (0, 0) with the pane's client size.
    const QRect pane = parseRect(host.value(QStringLiteral("pane")));
    QCOMPARE(pane, QRect(0, 0, TestSupport::previewPaneWidth, TestSupport::previewPaneHeight));
    QCOMPARE(parseRect(host.value(QStringLiteral("preview"))), pane);
    QCOMPARE(host.value(QStringLiteral("movar2-running")), QStringLiteral("1"));
    QCOMPARE(host.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(host.value(QStringLiteral("movar2-after")), QStringLiteral("0"));
    // The flags are polled once a second.
    const int endedAfter = host.value(QStringLiteral("ended-after-ms")).toInt();
    qInfo("ended %d ms after its cause", endedAfter);
    QVERIFY2(endedAfter < endDeadline, qPrintable(QString::number(endedAfter)));
}

void tst_Wine::badHandle_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("0") << QStringLiteral("zero");
    QTest::newRow("a destroyed window") << QStringLiteral("destroyed");
}

void tst_Wine::badHandle()
{
    QFETCH(QString, which);
    useDisplay(m_display);
    Host host(m_display, {QStringLiteral("badhandle"), saverPath(), which});
    QVERIFY2(host.finish(), host.transcript());
    QCOMPARE(host.value(QStringLiteral("shown")), QStringLiteral("0"));
    QCOMPARE(host.value(QStringLiteral("exit")), QStringLiteral("1"));
    QCOMPARE(host.value(QStringLiteral("movar2-after")), QStringLiteral("0"));
    const int endedAfter = host.value(QStringLiteral("ended-after-ms")).toInt();
    QVERIFY2(endedAfter < endDeadline, qPrintable(QString::number(endedAfter)));
}

void tst_Wine::aboutEnds_data()
{
    // An xdotool key name, or empty for a click on OK.
    QTest::addColumn<QString>("key");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("Return") << QStringLiteral("Return");
    QTest::newRow("Enter") << QStringLiteral("KP_Enter");
    QTest::newRow("OK clicked") << QString();
}

void tst_Wine::aboutEnds()
{
    QFETCH(QString, key);
    useDisplay(m_display);
    Host host(m_display, {QStringLiteral("about"), saverPath()});
    QVERIFY2(host.waitFor(QStringLiteral("READY")), host.transcript());
    QCOMPARE(host.value(QStringLiteral("movar3-running")), QStringLiteral("1"));
    const QString window = host.value(QStringLiteral("xwindow"));
    QVERIFY2(window.toULongLong() != 0, host.transcript());
    if (key.isEmpty()) {
        // OK is the one button, at the bottom right of the dialog.
        const QRect client = parseRect(host.value(QStringLiteral("client")));
        QVERIFY2(!client.isNull(), host.transcript());
        const QPoint ok = client.bottomRight() - QPoint(50, 24);
        const QProcessEnvironment environment = TestSupport::displayEnvironment(m_display);
        TestSupport::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                 QString::number(ok.x()), QString::number(ok.y())},
            environment);
        TestSupport::xdotool({QStringLiteral("click"), QStringLiteral("1")}, environment);
    } else {
        TestSupport::pressKey(window, key, TestSupport::displayEnvironment(m_display));
    }
    QVERIFY2(host.finish(inputDeadline), host.transcript());
    QCOMPARE(host.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(host.value(QStringLiteral("flag-after")), QStringLiteral("0"));
}

void tst_Wine::aboutSize_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::newRow("96 DPI") << 96 << QSize(432, 336);
    QTest::newRow("120 DPI") << 120 << QSize(540, 420);
}

void tst_Wine::aboutSize()
{
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    useDisplay(m_display);
    struct Restore
    {
        tst_Wine *test;
        ~Restore() { test->setDpi(96); }
    } restore {this};
    QVERIFY(setDpi(dpi));
    Host host(m_display, {QStringLiteral("about"), saverPath()});
    QVERIFY2(host.waitFor(QStringLiteral("READY")), host.transcript());
    QCOMPARE(host.value(QStringLiteral("dpi")).toInt(), dpi);
    QCOMPARE(QSize(host.value(QStringLiteral("client-width")).toInt(),
                 host.value(QStringLiteral("client-height")).toInt()),
        size);
    QCOMPARE(host.value(QStringLiteral("movar3-running")), QStringLiteral("1"));
    TestSupport::pressKey(host.value(QStringLiteral("xwindow")), QStringLiteral("Escape"),
        TestSupport::displayEnvironment(m_display));
    QVERIFY2(host.finish(inputDeadline), host.transcript());
    QCOMPARE(host.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(host.value(QStringLiteral("flag-after")), QStringLiteral("0"));
}

void tst_Wine::fullScreen_data()
{
    QTest::addColumn<bool>("threeScreens");
    // "key", "click" or "moves": the twelfth mouse move.
    QTest::addColumn<QString>("ending");
    for (const bool three : {false, true}) {
        const char *where = three ? "three screens" : "one screen";
        QTest::addRow("%s, a key", where) << three << QStringLiteral("key");
        QTest::addRow("%s, a click", where) << three << QStringLiteral("click");
        QTest::addRow("%s, the twelfth mouse move", where) << three << QStringLiteral("moves");
    }
}

void tst_Wine::fullScreen()
{
    QFETCH(bool, threeScreens);
    QFETCH(QString, ending);
    const QString display = threeScreens ? m_multiDisplay : m_display;
    TestSupport::XConnection x(display.toLocal8Bit().constData());
    QVERIFY2(x.isOpen(), qPrintable(display));
    QVERIFY(x.hasXfixes());
    QList<QRect> screens = TestSupport::multiScreens();
    if (!threeScreens)
        screens = {QRect(0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels)};
    useDisplay(display);
    // The pointer rests on the last screen while the windows appear, so every move below is a
    // move. The moves that end the saver stay on that screen: under Wine a move into another
    // window of the saver is not counted (see README).
    const QRect home = screens.last();
    const QProcessEnvironment environment = TestSupport::displayEnvironment(display);
    const QPoint parking = home.topLeft() + QPoint(5, 5);
    TestSupport::xdotool(
        {QStringLiteral("mousemove"), QString::number(parking.x()), QString::number(parking.y())},
        environment);
    // Over the bare root window the cursor can be seen: the check below can fail.
    QTRY_VERIFY_WITH_TIMEOUT(!cursorIsBlank(x), endDeadline);

    Host host(display, {QStringLiteral("saver"), saverPath()});
    QVERIFY2(host.waitFor(QStringLiteral("READY")), host.transcript());
    // One window per monitor, at its geometry.
    QCOMPARE(sortedRects(host.values(QStringLiteral("monitor"))), screens);
    QCOMPARE(sortedRects(host.values(QStringLiteral("window"))), screens);
    QCOMPARE(host.value(QStringLiteral("movar1-running")), QStringLiteral("1"));
    // As processes started before and while it runs read it.
    QCOMPARE(host.value(QStringLiteral("spi-before")), QStringLiteral("0"));
    QCOMPARE(host.value(QStringLiteral("spi-running")), QStringLiteral("1"));

    for (const QRect &screen : qAsConst(screens))
        QTRY_VERIFY2_WITH_TIMEOUT(sandIn(x, screen) >= 100,
            qPrintable(QStringLiteral("no sand at %1,%2").arg(screen.x()).arg(screen.y())),
            inputDeadline);

    // The cursor is blank where the pointer rests, and, for the endings that count no moves,
    // over every other screen too.
    QTRY_VERIFY2_WITH_TIMEOUT(
        cursorIsBlank(x), "a visible cursor where the pointer rests", endDeadline);
    if (ending != QLatin1String("moves")) {
        for (const QRect &screen : qAsConst(screens)) {
            if (screen == home)
                continue;
            moveTo(display, screen.center());
            QTRY_VERIFY2_WITH_TIMEOUT(cursorIsBlank(x),
                qPrintable(
                    QStringLiteral("a visible cursor at %1,%2").arg(screen.x()).arg(screen.y())),
                endDeadline);
        }
    }
    QVERIFY2(host.isRunning() && host.value(QStringLiteral("exit")).isEmpty(), host.transcript());

    if (ending == QLatin1String("key")) {
        TestSupport::pressKey(
            host.value(QStringLiteral("xwindow")), QStringLiteral("space"), environment);
    } else if (ending == QLatin1String("click")) {
        TestSupport::xdotool({QStringLiteral("click"), QStringLiteral("1")}, environment);
    } else {
        // Eleven moves to distinct points leave it running: its windows stay mapped and its
        // flag true; the twelfth ends it.
        for (int i = 0; i < 11; ++i)
            moveTo(display, home.topLeft() + QPoint(100 + 23 * i, 150 + 17 * i));
        QTest::qWait(3000);
        QVERIFY2(host.value(QStringLiteral("exit")).isEmpty(), host.transcript());
        for (const QString &window : host.values(QStringLiteral("xwindow")))
            QVERIFY2(x.isViewable(window.toUInt()), qPrintable(window));
        QVERIFY(TestSupport::readFlag(m_folder, QStringLiteral("Movar1")));
        moveTo(display, home.topLeft() + QPoint(400, 500));
    }
    QVERIFY2(host.finish(inputDeadline), host.transcript());
    QCOMPARE(host.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(host.value(QStringLiteral("flag-after")), QStringLiteral("0"));
    QCOMPARE(host.value(QStringLiteral("spi-after")), QStringLiteral("0"));
    qInfo("SPI_GETSCREENSAVERRUNNING before, while, after: %s, %s, %s",
        qPrintable(host.value(QStringLiteral("spi-before"))),
        qPrintable(host.value(QStringLiteral("spi-running"))),
        qPrintable(host.value(QStringLiteral("spi-after"))));
}

QTEST_GUILESS_MAIN(tst_Wine)
#include "tst_wine.moc"

// The about dialog as the real Tolvek.scr shows it: how the process ends, how a preview of
// another process sees it, and what it looks like on screen.
//
// The test runs itself on an X server of its own: started without TOLVEK_ABOUT_DISPLAY, it
// starts an Xvfb, runs itself again with DISPLAY set to it, and stops the server. So no
// window of another test covers the dialog, takes its clicks or receives its keys.

#include "saver/qtmovar.h"
#include "saver/tolvek3.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

const char privateDisplayVariable[] = "TOLVEK_ABOUT_DISPLAY";

// Text in white: no grain colour comes this close to white.
bool isWhitish(QRgb pixel)
{
    return qRed(pixel) >= 0xF0 && qGreen(pixel) >= 0xF0 && qBlue(pixel) >= 0xF0;
}

template<typename Predicate>
int countPixels(const QImage &image, const QRect &area, Predicate predicate)
{
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (predicate(image.pixel(x, y)))
                ++count;
        }
    }
    return count;
}

bool aboutFlag(const QString &dir)
{
    return TestSupport::readFlag(dir, QStringLiteral("Movar3"));
}

// The X window of the dialog that `process` shows, once it is mapped; empty if none appears.
QString dialogWindow(const QProcess &process)
{
    const QStringList search = {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
        QStringLiteral("--pid"), QString::number(process.processId())};
    QDeadlineTimer deadline(TestSupport::startDeadline);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        const QString found = TestSupport::xdotool(search);
        if (!found.isEmpty())
            return found.split(QLatin1Char('\n')).first();
        QTest::qWait(100);
    }
    return QString();
}

// Whether the X window `window` has a child window (a preview placed into it).
bool hasChildWindow(WId window)
{
    TestSupport::XConnection x;
    return x.childCount(xcb_window_t(window)) > 0;
}

// The outer run: an Xvfb for the inner run of this executable, and that run's result.
int runOnPrivateDisplay(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    TestSupport::PrivateDisplay server;
    QString error;
    if (!server.start(QStringLiteral("1280x1024x24"), &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }

    QProcess tests;
    const QString display = server.name();
    QProcessEnvironment environment = TestSupport::displayEnvironment(display);
    environment.insert(QLatin1String(privateDisplayVariable), display);
    tests.setProcessEnvironment(environment);
    tests.setProcessChannelMode(QProcess::ForwardedChannels);
    tests.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!tests.waitForFinished(280000)) {
        std::fprintf(stderr, "the tests did not end\n");
        tests.kill();
        tests.waitForFinished();
    }

    server.stop();
    return tests.exitStatus() == QProcess::NormalExit ? tests.exitCode() : 1;
}

} // namespace

class TestAboutProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ends_data();
    void ends();
    void previewCloses_data();
    void previewCloses();
    void screenshot();

private:
    // Where an about dialog of this display and DPI puts its parts, in dialog coordinates;
    // measured on a dialog of this process, which shares Tolvek.scr's code, style and fonts.
    QSize dialogSize;
    QRect canvasRect;
    QVector<QRect> captionRects;
    QPoint okCentre;

    void clickOk(const QString &window);
};

void TestAboutProcess::initTestCase()
{
    QVERIFY2(
        !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is needed");
    QVERIFY(!qEnvironmentVariableIsEmpty("TOLVEK_SCR"));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    Tolvek3 reference;
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    dialogSize = reference.size();
    QCOMPARE(dialogSize, QSize(432, 336));
    canvasRect = QRect(reference.canvas->mapTo(&reference, QPoint()), reference.canvas->size());
    auto *captions = qobject_cast<QGridLayout *>(reference.canvas->layout());
    QVERIFY(captions);
    for (int row = 0; row < captions->rowCount(); ++row) {
        QWidget *label = captions->itemAtPosition(row, 0)->widget();
        captionRects.append(QRect(label->mapTo(&reference, QPoint()), label->size()));
    }
    QCOMPARE(captionRects.size(), 5);
    const auto boxes = reference.findChildren<QDialogButtonBox *>();
    QCOMPARE(boxes.size(), 1);
    QPushButton *ok = boxes.first()->button(QDialogButtonBox::Ok);
    QVERIFY(ok);
    okCentre = ok->mapTo(&reference, ok->rect().center());
}

void TestAboutProcess::clickOk(const QString &window)
{
    TestSupport::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
        QStringLiteral("--window"), window, QString::number(okCentre.x()),
        QString::number(okCentre.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void TestAboutProcess::ends_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("action"); // "click" on OK, or the key to press

    const QStringList none;
    const QStringList configure = {QStringLiteral("/c")};
    QTest::newRow("no argument, ok click") << none << QStringLiteral("click");
    QTest::newRow("no argument, enter") << none << QStringLiteral("KP_Enter");
    QTest::newRow("no argument, return") << none << QStringLiteral("Return");
    QTest::newRow("no argument, escape") << none << QStringLiteral("Escape");
    QTest::newRow("/c, ok click") << configure << QStringLiteral("click");
    QTest::newRow("/c, enter") << configure << QStringLiteral("KP_Enter");
    QTest::newRow("/c, return") << configure << QStringLiteral("Return");
    QTest::newRow("/c, escape") << configure << QStringLiteral("Escape");
}

void TestAboutProcess::ends()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, action);

    QTemporaryDir dir;
    const QString saver = TestSupport::copySaver(dir.path());
    QVERIFY(!saver.isEmpty());
    QProcess about;
    about.start(saver, arguments);
    QVERIFY(about.waitForStarted());
    const QString window = dialogWindow(about);
    QVERIFY2(!window.isEmpty(), "no dialog window appeared");
    // Set while the dialog was built, before it was shown.
    QVERIFY(aboutFlag(dir.path()));
    // Untitled: the title bar shows the application name.
    QCOMPARE(TestSupport::xdotool({QStringLiteral("getwindowname"), window}),
        QStringLiteral("Tolvek Qt"));

    if (action == QLatin1String("click"))
        clickOk(window);
    else
        TestSupport::pressKey(window, action);

    QVERIFY2(TestSupport::waitForEnd(about), "the dialog did not end");
    QCOMPARE(about.exitStatus(), QProcess::NormalExit);
    QCOMPARE(about.exitCode(), 0);
    QVERIFY(!aboutFlag(dir.path()));
}

void TestAboutProcess::previewCloses_data()
{
    QTest::addColumn<bool>("previewFirst");

    QTest::newRow("preview started while the dialog is open") << false;
    QTest::newRow("preview running when the dialog opens") << true;
}

void TestAboutProcess::previewCloses()
{
    QFETCH(bool, previewFirst);

    // The host's preview pane.
    QWidget host;
    host.setGeometry(20, 20, 200, 150);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QTemporaryDir dir;
    const QString saver = TestSupport::copySaver(dir.path());
    QVERIFY(!saver.isEmpty());
    QProcess preview;
    QProcess about;
    const QStringList previewArguments = {QStringLiteral("/p"), QString::number(host.winId())};

    if (previewFirst) {
        preview.start(saver, previewArguments);
        QVERIFY(preview.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(hasChildWindow(host.winId()), 20000);
        // Two polls without the flag leave it running: what ends it below is the dialog.
        QTest::qWait(2500);
        QCOMPARE(preview.state(), QProcess::Running);
    }

    about.start(saver, QStringList());
    QVERIFY(about.waitForStarted());
    const QString window = dialogWindow(about);
    QVERIFY2(!window.isEmpty(), "no dialog window appeared");
    // Set while the dialog was built, before it was shown.
    QVERIFY(aboutFlag(dir.path()));

    if (!previewFirst) {
        preview.start(saver, previewArguments);
        QVERIFY(preview.waitForStarted());
    }
    QVERIFY2(TestSupport::waitForEnd(preview, 10000), "the preview did not close");
    QCOMPARE(preview.exitStatus(), QProcess::NormalExit);
    // 0: it closed itself in its pane (a preview without a pane ends with 1).
    QCOMPARE(preview.exitCode(), 0);

    QCOMPARE(about.state(), QProcess::Running);
    QVERIFY(aboutFlag(dir.path()));
    TestSupport::pressKey(window, QStringLiteral("Escape"));
    QVERIFY2(TestSupport::waitForEnd(about), "the dialog did not end");
    QCOMPARE(about.exitCode(), 0);
    QVERIFY(!aboutFlag(dir.path()));
}

void TestAboutProcess::screenshot()
{
    QTemporaryDir dir;
    const QString saver = TestSupport::copySaver(dir.path());
    QVERIFY(!saver.isEmpty());
    QProcess about;
    about.start(saver, QStringList());
    QVERIFY(about.waitForStarted());
    const QString window = dialogWindow(about);
    QVERIFY2(!window.isEmpty(), "no dialog window appeared");

    // Grab until the canvas shows grains; the captions are drawn in the same frame.
    QImage shot;
    const auto drawn = [&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
        return countPixels(shot, canvasRect, TestSupport::isSand) > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn(), 10000);
    QVERIFY(shot.save(QDir(dir.path()).filePath(QStringLiteral("about.png"))));
    const QString keep = qEnvironmentVariable("TOLVEK_SCREENSHOT_DIR");
    if (!keep.isEmpty())
        QVERIFY(shot.save(QDir(keep).filePath(QStringLiteral("about.png"))));

    QCOMPARE(shot.size(), QSize(432, 336));
    QCOMPARE(shot.size(), dialogSize);
    // 500 grains on the canvas, and no grain colour anywhere else.
    const int sand = countPixels(shot, canvasRect, TestSupport::isSand);
    QVERIFY2(sand >= 100, qPrintable(QStringLiteral("%1 sand pixels").arg(sand)));
    QCOMPARE(countPixels(shot, QRect(QPoint(), shot.size()), TestSupport::isSand),
        countPixels(shot, canvasRect, TestSupport::isSand));

    // White text in every caption row and nowhere else on the canvas.
    int white = 0;
    for (int row = 0; row < captionRects.size(); ++row) {
        const int inRow = countPixels(shot, captionRects.at(row), isWhitish);
        QVERIFY2(inRow > 0, qPrintable(QStringLiteral("no white text in row %1").arg(row)));
        white += inRow;
    }
    QCOMPARE(countPixels(shot, canvasRect, isWhitish), white);

    // The canvas is live: the grains go on falling.
    const QImage first = shot.copy(canvasRect);
    QTRY_VERIFY_WITH_TIMEOUT(drawn() && shot.copy(canvasRect) != first, 10000);

    TestSupport::pressKey(window, QStringLiteral("Escape"));
    QVERIFY2(TestSupport::waitForEnd(about), "the dialog did not end");
    QCOMPARE(about.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty(privateDisplayVariable))
        return runOnPrivateDisplay(argc, argv);
    QApplication application(argc, argv);
    TestSupport::nameApplicationAsSaver();
    TestAboutProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about_process.moc"

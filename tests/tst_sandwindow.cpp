// A full-screen sized canvas of 10000 grains in a real window on the X display, left to run
// until sand has piled up on its bottom rows.

#include "saver/qtmovar.h"
#include "saver/sandcolors.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QtTest>

#include <iterator>

namespace {

const QSet<QRgb> sand(std::begin(sandColors), std::end(sandColors));
const int pileRows = 3;

bool bottomRowsFull(const QImage &shot)
{
    for (int y = shot.height() - pileRows; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!sand.contains(shot.pixel(x, y) & 0xFFFFFF))
                return false;
        }
    }
    return true;
}

} // namespace

class TestSandWindow : public QObject
{
    Q_OBJECT

private slots:
    void sandPilesUp();
};

void TestSandWindow::sandPilesUp()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display in DISPLAY");
    QtMovar canvas(10000);
    canvas.setGeometry(40, 40, 400, 300);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));

    // The pile needs a few hundred ticks; sanitizer builds are slow, so wait generously.
    QImage shot;
    for (int poll = 0; poll < 600; ++poll) {
        QTest::qWait(200);
        shot = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (bottomRowsFull(shot))
            break;
    }
    const QString file = QDir::current().filePath(QStringLiteral("sand.png"));
    QVERIFY(shot.save(file));
    qInfo("screenshot: %s", qPrintable(file));

    QCOMPARE(shot.size(), QSize(400, 300));
    QVERIFY2(bottomRowsFull(shot), "the bottom rows did not fill with sand");
    QSet<QRgb> seen;
    int grains = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb value = shot.pixel(x, y) & 0xFFFFFF;
            if (value == 0)
                continue;
            QVERIFY2(sand.contains(value), qPrintable(QString::number(value, 16)));
            seen.insert(value);
            ++grains;
        }
    }
    QCOMPARE(seen, sand); // all six colours show
    QVERIFY(grains >= pileRows * 400);
}

QTEST_MAIN(TestSandWindow)
#include "tst_sandwindow.moc"

// The canvas's grains: scattered at each restart and resize, owned and deleted by the canvas.

#include "sandfixture.h"

#include <QHash>
#include <QResizeEvent>
#include <QSet>
#include <QTime>
#include <QtTest>

#include <numeric>

using Sand::TestCanvas;

namespace {

// Resizes a hidden canvas and hands it the resize event the toolkit would deliver.
void resizeTo(TestCanvas &canvas, int width, int height)
{
    // The old size is read before resizing so the event can carry both sizes, and the event is
    // sent by hand because a hidden widget's resize() delivers none.
    const QSize old = canvas.size();
    canvas.resize(width, height);
    QResizeEvent event(canvas.size(), old);
    // sendEvent is synchronous, so the canvas has handled the resize by the time this returns, and
    // callers check the grains straight after.
    QCoreApplication::sendEvent(&canvas, &event);
}

// Checks what every restart must leave: `grainCount` distinct grains of this canvas, each on
// a pixel of the image, and nothing but their colours on black.
void verifyScatter(const TestCanvas &canvas)
{
    const QImage *image = canvas.getImage();
    // Exactly grainCount entries: a restart may neither leave extra grains nor fall short.
    QCOMPARE(canvas.grains.size(), canvas.grainCount);
    // The pointers go into a set, so one grain object standing in two entries makes the set
    // smaller than the list, which the count check at the end catches.
    QSet<QvMovar *> distinct;
    for (QvMovar *grain : canvas.grains) {
        QVERIFY(grain);
        distinct.insert(grain);
        // Each grain must point back at this canvas and have it as its QObject parent.
        QCOMPARE(grain->canvas, static_cast<const QtMovar *>(&canvas));
        QCOMPARE(grain->parent(), static_cast<const QObject *>(&canvas));
        // Each coordinate must lie in 0 <= x < width and 0 <= y < height, and a failure prints the
        // bad value.
        QVERIFY2(grain->x >= 0 && grain->x < image->width(), qPrintable(QString::number(grain->x)));
        QVERIFY2(
            grain->y >= 0 && grain->y < image->height(), qPrintable(QString::number(grain->y)));
        QVERIFY(Sand::colorIndex(grain->color) >= 0);
    }
    QCOMPARE(distinct.size(), canvas.grains.size());
    QCOMPARE(*image, canvas.grainsOnBlack());
}

// A child of the canvas that, when the canvas's base deletes its children, counts the grains
// still among them.
class ChildWatcher : public QObject
{
public:
    // The watcher's parent is the canvas, so it sits in the canvas's child list and is deleted
    // along with the other children.
    ChildWatcher(QObject *parent, int *grainsSeen) : QObject(parent), grainsSeen(grainsSeen) { }
    ~ChildWatcher() override
    {
        // This runs while the base destructor deletes the children, so a QvMovar still in the list
        // here was not removed by the canvas's own destructor.
        for (QObject *child : parent()->children()) {
            // The watcher skips itself and null entries and counts only objects that cast to
            // QvMovar, so other children such as a timer are ignored.
            if (child && child != this && qobject_cast<QvMovar *>(child))
                ++*grainsSeen;
        }
    }

private:
    int *grainsSeen;
};

} // namespace

class TestQtMovar : public QObject
{
    Q_OBJECT

private slots:
    void neverResized();
    void seedsFromTimeOfDay();
    void metaObject();
    void restart_data();
    void restart();
    void sameSeedSameScatter();
    void noGrainSurvivesRestart();
    void nullEntrySkipped();
    void zeroGrains();
    void twoGrainsOnOnePixel();
    void firstShowScatters();
    void resizeClearsPile();
    void emptySize_data();
    void emptySize();
    void destroyDeletesEachGrainOnce();
};

void TestQtMovar::neverResized()
{
    TestCanvas canvas(20);
    // Construction alone places no grains, as a list, as children or anything else; grainCount is
    // still kept for later.
    QVERIFY(canvas.grains.isEmpty());
    QCOMPARE(canvas.grainCount, 20);
    QVERIFY(canvas.findChildren<QvMovar *>().isEmpty());
}

void TestQtMovar::seedsFromTimeOfDay()
{
    // Construction is bracketed by two clock readings, and every millisecond value between them is
    // tried as the seed.
    const int before = QTime::currentTime().msecsSinceStartOfDay();
    TestCanvas canvas(20);
    const int after = QTime::currentTime().msecsSinceStartOfDay();
    // The first number drawn after construction identifies the seed, so it is taken before
    // anything else can draw.
    const int first = sandRand();
    // If the day rolled over, after is smaller than before and the loop below would try no seed at
    // all.
    if (after < before)
        QSKIP("midnight passed while the canvas was built");
    bool found = false;
    for (int seed = before; seed <= after && !found; ++seed)
        found = Sand::draws(uint(seed), 1).first() == first;
    QVERIFY2(found, "the generator was not seeded with the time of day in milliseconds");
}

void TestQtMovar::metaObject()
{
    TestCanvas canvas(3);
    // QtMovar's method count equals QtWidget's, so it declares no methods of its own and slotTimer
    // is reached through the base.
    QCOMPARE(QtMovar::staticMetaObject.className(), "QtMovar");
    QCOMPARE(QtMovar::staticMetaObject.superClass(), &QtWidget::staticMetaObject);
    QCOMPARE(QtMovar::staticMetaObject.methodCount(), QtWidget::staticMetaObject.methodCount());
    QVERIFY(QtMovar::staticMetaObject.indexOfSlot("slotTimer()") >= 0);
    QCOMPARE(canvas.qt_metacast("QtMovar"), static_cast<void *>(&canvas));
    QCOMPARE(canvas.qt_metacast("QtWidget"), static_cast<void *>(&canvas));
    // A null class name gives a null pointer, not a match.
    QCOMPARE(canvas.qt_metacast(nullptr), static_cast<void *>(nullptr));
}

void TestQtMovar::restart_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("size");
    QTest::newRow("preview: 20 grains on 40 x 30") << 20 << QSize(40, 30);
    QTest::newRow("about: 500 grains on 120 x 90") << 500 << QSize(120, 90);
    QTest::newRow("full screen: 10000 grains on 400 x 300") << 10000 << QSize(400, 300);
    // When a side is 1, that side's % gives 0 for every grain, so all grains share the row or the
    // column; on 1 x 1 all five share one pixel.
    QTest::newRow("5 grains on one pixel") << 5 << QSize(1, 1);
    QTest::newRow("7 grains on one row") << 7 << QSize(9, 1);
    QTest::newRow("7 grains on one column") << 7 << QSize(1, 9);
}

void TestQtMovar::restart()
{
    QFETCH(int, count);
    QFETCH(QSize, size);
    TestCanvas canvas(count);
    canvas.setBlack(size.width(), size.height());
    canvas.getImage()->fill(0x12345678); // whatever was there goes

    // The draws are what the restart is expected to take, in order: three per grain plus one more,
    // so 20 grains need 61.
    const QVector<int> r = Sand::draws(99, 3 * count + 1);
    canvas.restart();
    verifyScatter(canvas);
    // Three draws per grain: row, column, colour; nothing else.
    for (int i = 0; i < count; ++i) {
        const QvMovar *grain = canvas.grains.at(i);
        // Grain i's row is draw 3i % height, its column is draw 3i+1 % width and its colour is
        // draw 3i+2 % 6; grain 1, for example, uses draws 3, 4 and 5.
        QCOMPARE(grain->y, r[3 * i] % size.height());
        QCOMPARE(grain->x, r[3 * i + 1] % size.width());
        QCOMPARE(grain->color, Sand::colors[r[3 * i + 2] % 6]);
    }
    // The next number must be draw 3 * count, which proves the restart drew nothing beyond its
    // three per grain.
    QCOMPARE(sandRand(), r[3 * count]);
}

void TestQtMovar::sameSeedSameScatter()
{
    TestCanvas first(500);
    TestCanvas second(500);
    first.setBlack(64, 48);
    second.setBlack(64, 48);
    // Reseeding with the same value before each restart gives both canvases the same sequence, so
    // their images and grains must match entry for entry.
    sandSeed(31337);
    first.restart();
    sandSeed(31337);
    second.restart();
    QCOMPARE(*second.getImage(), *first.getImage());
    for (int i = 0; i < 500; ++i) {
        QCOMPARE(second.grains.at(i)->x, first.grains.at(i)->x);
        QCOMPARE(second.grains.at(i)->y, first.grains.at(i)->y);
        QCOMPARE(second.grains.at(i)->color, first.grains.at(i)->color);
    }
}

void TestQtMovar::noGrainSurvivesRestart()
{
    TestCanvas canvas(30);
    canvas.setBlack(20, 10);
    canvas.restart();
    // QPointer turns null when its grain is destroyed, so deletion can be seen without touching
    // freed memory.
    QVector<QPointer<QvMovar>> old;
    QVector<int> deletionOrder;
    for (int i = 0; i < canvas.grains.size(); ++i) {
        old.append(canvas.grains.at(i));
        // Each lambda records its grain's index on destruction, which gives the order of deletion.
        connect(canvas.grains.at(i), &QObject::destroyed, this,
            [&deletionOrder, i] { deletionOrder.append(i); });
    }

    canvas.restart();
    for (const QPointer<QvMovar> &grain : old)
        QVERIFY(grain.isNull());
    QVector<int> inOrder(30);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(deletionOrder, inOrder); // index 0 first
    verifyScatter(canvas);
    // Afterwards exactly 30 QvMovar children remain: the old grains have left the child list and
    // only the new ones are in it.
    QCOMPARE(canvas.findChildren<QvMovar *>().size(), 30);
}

void TestQtMovar::nullEntrySkipped()
{
    TestCanvas canvas(6);
    canvas.setBlack(5, 5);
    canvas.restart();
    // The grain is deleted by hand and its entry set to null, and the restart must cope with the
    // null entry and still end with six valid grains.
    delete canvas.grains.at(2);
    canvas.grains[2] = nullptr;
    canvas.restart();
    verifyScatter(canvas);
}

void TestQtMovar::zeroGrains()
{
    TestCanvas canvas(0);
    canvas.setBlack(10, 8);
    // A coloured pixel is put in first, so the comparison below shows the restart blackens the
    // image even when it has no grains to place.
    canvas.setPixel(3, 3, Sand::colors[1]);
    const QVector<int> r = Sand::draws(5150, 1);
    canvas.restart();
    QVERIFY(canvas.grains.isEmpty());
    QCOMPARE(sandRand(), r[0]); // the generator was not touched
    QImage black(10, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(*canvas.getImage(), black);
}

void TestQtMovar::twoGrainsOnOnePixel()
{
    TestCanvas canvas(2);
    canvas.setBlack(1, 1);
    // The seed makes the two colour draws, numbers 2 and 5, differ modulo 6; on 1 x 1 both grains
    // land on (0, 0), and only differing colours show which grain was painted last.
    const uint seed = Sand::findSeed(6, [](const QVector<int> &r) { return r[2] % 6 != r[5] % 6; });
    const QVector<int> r = Sand::draws(seed, 6);
    canvas.restart();
    QCOMPARE(canvas.pixel(0, 0), Sand::colors[r[5] % 6]); // the higher index
    QVERIFY(canvas.grains.at(0)->color != canvas.pixel(0, 0));
}

void TestQtMovar::firstShowScatters()
{
    TestCanvas canvas(20);
    // On a hidden widget resize() delivers no resize event; the toolkit holds the event until the
    // widget is shown, so no grains exist yet.
    canvas.resize(40, 30);
    QVERIFY(canvas.grains.isEmpty());
    canvas.show();
    // Showing delivers the held resize, which sizes the image and scatters the grains.
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QCOMPARE(canvas.getImage()->size(), QSize(40, 30));
    QCOMPARE(canvas.grains.size(), 20);
}

void TestQtMovar::resizeClearsPile()
{
    TestCanvas canvas(20);
    resizeTo(canvas, 40, 30);
    verifyScatter(canvas);
    // The image pointer is kept to show that the next resize reuses the same QImage object.
    QImage *image = canvas.getImage();

    // A pile on the bottom rows, as ticks would leave it.
    for (int y = 25; y < 30; ++y) {
        // Rows 25 to 29 are coloured as a pile, and verifyScatter after the resize compares the
        // whole image, so none of the pile may survive.
        for (int x = 0; x < 40; ++x)
            canvas.setPixel(x, y, Sand::colors[(x + y) % 6]);
    }
    QVector<QPointer<QvMovar>> old;
    for (QvMovar *grain : qAsConst(canvas.grains))
        old.append(grain);

    // At a new size the image object stays the same but becomes 50 x 20, and every old grain is
    // deleted.
    resizeTo(canvas, 50, 20);
    QCOMPARE(canvas.getImage(), image);
    QCOMPARE(image->size(), QSize(50, 20));
    verifyScatter(canvas);
    for (const QPointer<QvMovar> &grain : old)
        QVERIFY(grain.isNull());

    // A resize event that keeps the size starts afresh all the same.
    for (int x = 0; x < 50; ++x)
        canvas.setPixel(x, 19, Sand::colors[x % 6]);
    const QvMovar *before = canvas.grains.first();
    QPointer<const QvMovar> watch(before);
    resizeTo(canvas, 50, 20);
    // The event at an unchanged size still deletes the old grains and scatters new ones, wiping
    // the coloured row 19.
    QVERIFY(watch.isNull());
    verifyScatter(canvas);
}

void TestQtMovar::emptySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("zero width") << QSize(0, 30);
    QTest::newRow("zero height") << QSize(40, 0);
    QTest::newRow("zero both") << QSize(0, 0);
}

void TestQtMovar::emptySize()
{
    QFETCH(QSize, size);
    TestCanvas canvas(20);
    resizeTo(canvas, 40, 30);
    QPointer<QvMovar> old = canvas.grains.first();

    // r[0] is what the generator should give next if the resize draws nothing.
    const QVector<int> r = Sand::draws(8086, 1);
    resizeTo(canvas, size.width(), size.height());
    // A size with no pixels leaves a null image, and the grains are deleted without being
    // replaced.
    QVERIFY(canvas.getImage()->isNull());
    QVERIFY(canvas.grains.isEmpty());
    QVERIFY(old.isNull());
    QCOMPARE(sandRand(), r[0]); // nothing drawn for an image without pixels

    // On the null image, restart and tick must leave the grain list empty.
    canvas.restart();
    QVERIFY(canvas.grains.isEmpty());
    canvas.tick(4);
    QVERIFY(canvas.grains.isEmpty());

    // A size with pixels again brings grainCount fresh grains.
    resizeTo(canvas, 40, 30);
    QCOMPARE(canvas.getImage()->size(), QSize(40, 30));
    verifyScatter(canvas);
}

void TestQtMovar::destroyDeletesEachGrainOnce()
{
    // The canvas is on the heap so it can be deleted mid-test and its destructor watched.
    auto *canvas = new TestCanvas(50);
    int grainsSeen = 0;
    new ChildWatcher(canvas, &grainsSeen); // made before the grains, so deleted before them
    canvas->setBlack(20, 20);
    canvas->restart();

    // Destroyed signals are counted per grain, so 50 keys each with a count of 1 means every grain
    // went exactly once.
    QHash<QObject *, int> deletions;
    QVector<int> order;
    for (int i = 0; i < canvas->grains.size(); ++i) {
        QObject *grain = canvas->grains.at(i);
        connect(grain, &QObject::destroyed, this, [&deletions, &order, grain, i] {
            ++deletions[grain];
            order.append(i);
        });
    }
    // Deleting the canvas must remove the grains itself, in index order, before the base class
    // deletes its children; grainsSeen shows this.
    delete canvas;

    QCOMPARE(deletions.size(), 50);
    for (int count : qAsConst(deletions))
        QCOMPARE(count, 1);
    QVector<int> inOrder(50);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(order, inOrder);
    QCOMPARE(grainsSeen, 0); // the toolkit's deletion of children found no grain
}

QTEST_MAIN(TestQtMovar)
#include "tst_qtmovar.moc"

// One tick of the canvas: the move phase, the slices repainted on a pool of the tick's own,
// and the restart when a grain rested in the two top rows.

#include "sandfixture.h"

#include <QtTest>

using Sand::TestCanvas;

namespace {

// Slice sizes worked out independently, in 64 bits: slice i is [i*n/k, (i+1)*n/k).
QVector<int> sliceSizes(int n, int k)
{
    // Each size is the difference of two floors, (i+1)*n/k minus i*n/k, worked in qint64 so the
    // products cannot overflow. For n=20, k=8: slice 0 is 20/8-0 = 2 and slice 1 is 40/8-20/8 =
    // 5-2 = 3. When k is 0 or less the loop never runs, so the result is empty.
    QVector<int> sizes;
    for (qint64 i = 0; i < k; ++i)
        sizes.append(int((i + 1) * n / k - i * n / k));
    return sizes;
}

// Three grains: 'a' and 'b' fall straight, 'c' slides right past the wall below it.
const QStringList threeGrains = {"......", ".a..b.", "......", "..c...", "..#...", "######"};

void addThreeGrains(TestCanvas &canvas)
{
    // The picture is set first and the grains are then added at their letters' places, with x
    // first: 'a' is at (1,1), 'b' at (4,1) and 'c' at (2,3). Colour indices 0, 1 and 2 show as
    // 'a', 'b' and 'c'.
    canvas.setPicture(threeGrains);
    canvas.addGrain(1, 1, Sand::colors[0]);
    canvas.addGrain(4, 1, Sand::colors[1]);
    canvas.addGrain(2, 3, Sand::colors[2]);
}

// Every grain on a pixel of the image, every pixel empty or a sand colour, and every grain's
// pixel showing a sand colour (the tick painted it, or a restart did).
void verifyInvariants(const TestCanvas &canvas, int count)
{
    const QImage *image = canvas.getImage();
    // A restart replaces the grains with the same number of new ones, so the count must hold after
    // every tick.
    QCOMPARE(canvas.grains.size(), count);
    for (const QvMovar *grain : canvas.grains) {
        QVERIFY(grain->x >= 0 && grain->x < image->width());
        QVERIFY(grain->y >= 0 && grain->y < image->height());
        // A grain whose pixel was cleared and never painted again fails here.
        QVERIFY(Sand::colorIndex(canvas.pixel(grain->x, grain->y)) >= 0);
    }
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const QRgb value = canvas.pixel(x, y);
            // The whole image is scanned, so a pixel left with a value outside the sand colours is
            // reported with its coordinates and its value as eight hex digits.
            if (value != Sand::empty && Sand::colorIndex(value) < 0)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 holds %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(value, 8, 16, QLatin1Char('0'))));
        }
    }
}

// Checks that the grains are the scatter that draws r[first...] give, three per grain.
void verifyScatterFrom(const TestCanvas &canvas, const QVector<int> &r, int first)
{
    const QImage *image = canvas.getImage();
    for (int i = 0; i < canvas.grains.size(); ++i) {
        const QvMovar *grain = canvas.grains.at(i);
        // Grain i reads its three values from r[first + 3i]: y, then x, then the colour modulo 6.
        // For first = 12, grain 1 uses r[15], r[16] and r[17].
        QCOMPARE(grain->y, r[first + 3 * i] % image->height());
        QCOMPARE(grain->x, r[first + 3 * i + 1] % image->width());
        QCOMPARE(grain->color, Sand::colors[r[first + 3 * i + 2] % 6]);
    }
    // The image must show only the new grains on black, so nothing painted before the restart may
    // survive it.
    QCOMPARE(*image, canvas.grainsOnBlack());
}

} // namespace

// QtTest runs each private slot as a test, and a slot named with "_data" supplies the rows of the
// slot of the same name.
class TestTick : public QObject
{
    Q_OBJECT

private slots:
    void slices_data();
    void slices();
    void runnables_data();
    void runnables();
    void paintRange();
    void runnableRunsItsRange();
    void tickPaints_data();
    void tickPaints();
    void tickWithoutSlices_data();
    void tickWithoutSlices();
    void tickWithoutSlicesStillRestarts_data();
    void tickWithoutSlicesStillRestarts();
    void emptyCanvas_data();
    void emptyCanvas();
    void restAtTopStillMovesEveryGrain();
    void severalReportsOneRestart_data();
    void severalReportsOneRestart();
    void poolOnlyDuringTick();
    void observerSeesPhaseEnds();
    void observerToldOfRestart_data();
    void observerToldOfRestart();
    void paintedOverRestingPixel();
    void twoSlicesOnePixel();
    void soak_data();
    void soak();
};

void TestTick::slices_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<QVector<int>>("sizes");

    // For n=20 and k=8 the floors alternate, so the sizes run 2, 3, 2, 3.
    QTest::newRow("preview, 8 slices") << 20 << 8 << QVector<int> {2, 3, 2, 3, 2, 3, 2, 3};
    QTest::newRow("full screen, 3 slices") << 10000 << 3 << QVector<int> {3333, 3333, 3334};
    QTest::newRow("about, 6 slices") << 500 << 6 << QVector<int> {83, 83, 84, 83, 83, 84};
    // Slice i holds a grain only when (i+1)*3/8 passes an integer that i*3/8 did not. For slice 2
    // that is 9/8 = 1 against 6/8 = 0.
    QTest::newRow("3 grains, 8 slices: slices 2, 5 and 7 hold them")
        << 3 << 8 << QVector<int> {0, 0, 1, 0, 0, 1, 0, 1};
    // Twenty grains over 32 slices give 20 slices of one grain and 12 empty ones.
    QTest::newRow("preview, 32 slices: 12 empty")
        << 20 << 32
        << QVector<int> {0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0,
               1, 0, 1, 1, 0, 1, 1};
    QTest::newRow("full screen, 4 slices") << 10000 << 4 << QVector<int> {2500, 2500, 2500, 2500};
    QTest::newRow("one slice holds all") << 20 << 1 << QVector<int> {20};
    QTest::newRow("no grains, 4 slices") << 0 << 4 << QVector<int> {0, 0, 0, 0};
    // A slice count of zero or less yields no slices at all, with no division by it.
    QTest::newRow("0 slices: none") << 20 << 0 << QVector<int> {};
    QTest::newRow("-1 slices: none") << 20 << -1 << QVector<int> {};
    // The largest product is 214748 * 10000 = 2147480000, just under the int maximum of
    // 2147483647. The sizes come from sliceSizes, because the list is too long to write out.
    QTest::newRow("full screen, 214748 slices: the running sum still fits")
        << 10000 << 214748 << sliceSizes(10000, 214748);
}

void TestTick::slices()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(QVector<int>, sizes);

    const QVector<QtMovar::Slice> result = QtMovar::slices(n, k);
    QCOMPARE(result.size(), sizes.size());
    int begin = 0;
    for (int i = 0; i < result.size(); ++i) {
        // The slices must be contiguous, with no grain skipped or painted twice between
        // neighbours.
        QCOMPARE(result.at(i).from, begin); // each slice starts where the last ended
        QCOMPARE(result.at(i).to - result.at(i).from, sizes.at(i));
        // Every size is the floor or the ceiling of n/k. The division by k happens only inside the
        // loop, which does not run when k is 0 or less.
        QVERIFY(sizes.at(i) == n / k || sizes.at(i) == (n + k - 1) / k);
        begin = result.at(i).to;
    }
    // An empty result has no last slice, so the end is checked only when slices exist.
    if (!result.isEmpty())
        QCOMPARE(result.last().to, n);
    // The expected row is also checked against the independent formula, so a typing error in a
    // hand-written row fails here.
    QCOMPARE(sizes, sliceSizes(n, k));
}

void TestTick::runnables_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::newRow("preview, 8 slices") << 20 << 8;
    QTest::newRow("no grains, 8 slices: 8 empty runnables") << 0 << 8;
    QTest::newRow("3 grains, 8 slices") << 3 << 8;
    QTest::newRow("one slice") << 5 << 1;
    QTest::newRow("0 slices: none") << 5 << 0;
    QTest::newRow("-1 slices: none") << 5 << -1;
}

void TestTick::runnables()
{
    QFETCH(int, n);
    QFETCH(int, k);
    TestCanvas canvas;
    canvas.setBlack(10, 10);
    // Grains are placed at x = i % 10 on row 5. Positions repeat once n passes 10, which does not
    // matter because only their count feeds the slices.
    for (int i = 0; i < n; ++i)
        canvas.addGrain(i % 10, 5, Sand::colors[0]);

    const TestCanvas::Runnables runnables = canvas.makeRunnables(k);
    const QVector<QtMovar::Slice> expected = QtMovar::slices(n, k);
    // A negative k gives no runnables, not a negative count.
    QCOMPARE(int(runnables.size()), qMax(k, 0));
    for (int i = 0; i < int(runnables.size()); ++i) {
        const QtMovar::QtRunnableMovar *runnable = runnables.at(i).get();
        // Each runnable points back at the canvas through its QtMovar base.
        QCOMPARE(runnable->canvas, static_cast<QtMovar *>(&canvas));
        QCOMPARE(runnable->from, expected.at(i).from);
        QCOMPARE(runnable->to, expected.at(i).to);
        QVERIFY(!runnable->autoDelete()); // the tick deletes them, never the pool
    }
}

void TestTick::paintRange()
{
    TestCanvas canvas;
    canvas.setPicture({".....", "....."});
    for (int i = 0; i < 5; ++i)
        canvas.addGrain(i, 0, Sand::colors[i]);
    // Two grains share one pixel, so the painting order decides which colour shows.
    canvas.addGrain(2, 1, Sand::colors[0]);
    canvas.addGrain(2, 1, Sand::colors[5]);

    // Ranges are half-open, so [1, 3) paints grains 1 and 2 and nothing else. Painting only writes
    // pixels and clears none.
    canvas.paintRange(1, 3);
    QCOMPARE(canvas.picture(), QStringList({".bc..", "....."}));
    // An empty range and a reversed one both paint nothing.
    canvas.paintRange(4, 4);
    canvas.paintRange(4, 2);
    QCOMPARE(canvas.picture(), QStringList({".bc..", "....."}));
    canvas.paintRange(5, 7); // increasing order: the higher index ends on top
    QCOMPARE(canvas.picture(), QStringList({".bc..", "..f.."}));
}

void TestTick::runnableRunsItsRange()
{
    TestCanvas canvas;
    canvas.setPicture({"....."});
    for (int i = 0; i < 5; ++i)
        canvas.addGrain(i, 0, Sand::colors[i]);
    // Over [2, 4) only grains 2 and 3 are painted, giving 'c' and 'd'.
    QtMovar::QtRunnableMovar runnable(&canvas, 2, 4);
    QVERIFY(!runnable.autoDelete());
    QCOMPARE(runnable.canvas, static_cast<QtMovar *>(&canvas));
    // run() is called on this thread, with no pool, so the range logic is checked apart from
    // threading.
    runnable.run();
    QCOMPARE(canvas.picture(), QStringList({"..cd."}));
}

void TestTick::tickPaints_data()
{
    QTest::addColumn<int>("k");
    QTest::newRow("one slice paints all") << 1;
    QTest::newRow("2 slices") << 2;
    QTest::newRow("3 slices") << 3;
    QTest::newRow("8 slices, 3 grains") << 8;
    QTest::newRow("32 slices") << 32;
}

void TestTick::tickPaints()
{
    QFETCH(int, k);
    TestCanvas canvas(3);
    addThreeGrains(canvas);
    const QVector<int> r = Sand::draws(1234, 4);

    // Every slice count from 1 to 32 must give the same picture, so the split does not change the
    // result.
    canvas.tick(k);
    // 'c' slid on its first step: it stays where it was and shows where it went.
    QCOMPARE(canvas.picture(),
        QStringList({"......", "......", ".a..b.", "..c...", "..#c..", "######"}));
    // The tick must use exactly three values of the sequence, one per grain, so the next value
    // returned is r[3].
    QCOMPARE(sandRand(), r[3]); // one step draw per grain, no restart
    QCOMPARE(canvas.grains.size(), 3);
}

void TestTick::tickWithoutSlices_data()
{
    QTest::addColumn<int>("k");
    QTest::newRow("0 slices") << 0;
    QTest::newRow("-1 slices") << -1;
}

void TestTick::tickWithoutSlices()
{
    QFETCH(int, k);
    TestCanvas canvas(3);
    addThreeGrains(canvas);
    // With no runnables the move phase still runs, but nothing is painted afterwards.
    canvas.tick(k);
    // Cleared pixels stay cleared and the new places stay unpainted.
    QCOMPARE(canvas.picture(),
        QStringList({"......", "......", "......", "..c...", "..#...", "######"}));
    // Grain 'c' still moved to (3,4), though its new pixel shows nothing.
    QCOMPARE(QPoint(canvas.grains.at(2)->x, canvas.grains.at(2)->y), QPoint(3, 4));
    // No pool remains after the tick, even though none was needed.
    QCOMPARE(canvas.poolChildren(), 0);
}

void TestTick::tickWithoutSlicesStillRestarts_data()
{
    // The same non-positive slice counts are reused.
    tickWithoutSlices_data();
}

void TestTick::tickWithoutSlicesStillRestarts()
{
    QFETCH(int, k);
    TestCanvas canvas(4);
    canvas.setBlack(8, 1); // one row: every grain rests on row 0
    for (int i = 0; i < 4; ++i)
        canvas.addGrain(i, 0, Sand::colors[i]);
    // QPointer turns null once the restart deletes the grain.
    QPointer<QvMovar> old = canvas.grains.first();
    // Each of the four resting grains uses three values to move, and the restart uses three per
    // new grain, so 24 values in all.
    const QVector<int> r = Sand::draws(2024, 4 * 3 + 4 * 3);

    canvas.tick(k);
    QVERIFY(old.isNull());
    QCOMPARE(canvas.grains.size(), 4);
    // The scatter reads from r[12], after the 12 values that the moves used.
    verifyScatterFrom(canvas, r, 4 * 3);
}

void TestTick::emptyCanvas_data()
{
    QTest::addColumn<int>("k");
    QTest::newRow("1 slice") << 1;
    QTest::newRow("4 slices") << 4;
    QTest::newRow("8 slices") << 8;
}

void TestTick::emptyCanvas()
{
    QFETCH(int, k);
    // The canvas is built for 20 grains, but none exist until a restart.
    TestCanvas canvas(20); // never restarted: no grains yet
    canvas.setPicture({"..a.", "#..."});

    // With no grains, each of the k runnables gets an empty range.
    const TestCanvas::Runnables runnables = canvas.makeRunnables(k);
    QCOMPARE(int(runnables.size()), k);
    for (const auto &runnable : runnables)
        QCOMPARE(runnable->from, runnable->to);

    const QVector<int> r = Sand::draws(7, 1);
    // The log is cleared, so only children added by the tick are counted.
    canvas.clearChildLog();
    canvas.tick(k);
    // The 'a' pixel has no grain behind it, so the tick leaves it alone.
    QCOMPARE(canvas.picture(), QStringList({"..a.", "#..."}));
    QVERIFY(canvas.grains.isEmpty());
    QCOMPARE(canvas.childrenAdded(), 1); // the pool, and no restart
    // Nothing was drawn from the sequence, so its first value is still next.
    QCOMPARE(sandRand(), r[0]);
}

void TestTick::restAtTopStillMovesEveryGrain()
{
    // Grain 0 rests on row 1 and reports; grains 1 to 4 fall freely.
    TestCanvas canvas(5);
    // Grain 0 is walled in on both sides and below, so it cannot leave row 1.
    canvas.setPicture({"......", "#a#...", "###...", "###...", "###...", "###..."});
    canvas.addGrain(1, 1, Sand::colors[0]);
    canvas.addGrain(3, 0, Sand::colors[1]);
    canvas.addGrain(4, 1, Sand::colors[2]);
    canvas.addGrain(5, 2, Sand::colors[3]);
    canvas.addGrain(3, 3, Sand::colors[4]);
    QVector<QPointer<QvMovar>> old;
    for (QvMovar *grain : qAsConst(canvas.grains))
        old.append(grain);

    // Moves: 3 draws for grain 0 (steps, column, colour), 1 for each other; then the restart.
    const int moveDraws = 3 + 4;
    // Seven values for the moves, fifteen for the scatter of five grains, and one more to check
    // what comes next.
    const QVector<int> r = Sand::draws(555, moveDraws + 5 * 3 + 1);
    canvas.clearChildLog();
    canvas.tick(4);

    for (const QPointer<QvMovar> &grain : old)
        QVERIFY(grain.isNull());
    // One pool plus five new grains: the single resting grain led to just one restart.
    QCOMPARE(canvas.childrenAdded(), 1 + 5); // the pool and one restart
    // Only the fresh scatter shows; its draws come after every grain's move.
    verifyScatterFrom(canvas, r, moveDraws);
    // The next value is r[22], since 7 + 15 values were used.
    QCOMPARE(sandRand(), r[moveDraws + 15]);
}

void TestTick::severalReportsOneRestart_data()
{
    QTest::addColumn<int>("k");
    QTest::newRow("1 slice") << 1;
    QTest::newRow("8 slices") << 8;
}

void TestTick::severalReportsOneRestart()
{
    QFETCH(int, k);
    TestCanvas canvas(6);
    canvas.setBlack(6, 1); // one row: all six rest on row 0 and report
    for (int i = 0; i < 6; ++i)
        canvas.addGrain(i, 0, Sand::colors[i]);
    // Eighteen values for the moves, eighteen for one restart, and one to check: 37 in all.
    const QVector<int> r = Sand::draws(4711, 6 * 3 + 6 * 3 + 1);
    canvas.clearChildLog();
    canvas.tick(k);
    // Six grains report, but only one restart happens, adding six grains rather than 36.
    QCOMPARE(canvas.childrenAdded(), 1 + 6);
    verifyScatterFrom(canvas, r, 6 * 3);
    // The next value is r[36], so no second scatter drew from the sequence.
    QCOMPARE(sandRand(), r[36]);
}

void TestTick::poolOnlyDuringTick()
{
    TestCanvas canvas(3);
    addThreeGrains(canvas);
    QCOMPARE(canvas.poolChildren(), 0);
    canvas.clearChildLog();
    canvas.tick(4);
    // One child came and went: the pool.
    QCOMPARE(canvas.childLog().size(), 2);
    QVERIFY(canvas.childLog().at(0).added);
    QVERIFY(!canvas.childLog().at(1).added);
    QCOMPARE(canvas.childLog().at(1).child, canvas.childLog().at(0).child);
    QCOMPARE(canvas.poolChildren(), 0);
    // No QThreadPool is left among the canvas's children after the tick.
    QVERIFY(canvas.findChildren<QThreadPool *>().isEmpty());

    // With a restart the grains change while the pool is still a child; it goes last.
    TestCanvas resting(3);
    resting.setBlack(3, 1);
    for (int i = 0; i < 3; ++i)
        resting.addGrain(i, 0, Sand::colors[i]);
    resting.clearChildLog();
    resting.tick(4);
    const QList<TestSupport::ChildWatch::Entry> &log = resting.childLog();
    // The pool's addition, three entries for old grains and three for new ones, then the pool's
    // removal.
    QCOMPARE(log.size(), 1 + 3 + 3 + 1);
    QObject *pool = log.first().child;
    QVERIFY(log.first().added);
    for (int i = 1; i < log.size() - 1; ++i) {
        QVERIFY(log.at(i).child != pool);
        // The pool stays a child while the grains change, so the restart runs before the pool is
        // removed.
        QCOMPARE(resting.poolChildrenAt.at(i), 1);
    }
    QCOMPARE(log.last().child, pool);
    QVERIFY(!log.last().added);
    QCOMPARE(resting.poolChildren(), 0);
}

namespace {

// Records what the canvas shows at each point the tick reports.
class PhaseRecorder : public QtMovar::TickObserver
{
public:
    explicit PhaseRecorder(const TestCanvas *canvas) : canvas(canvas) { }
    // Records the point, the picture and the pool count at the moment the tick reports it.
    void reached(QtMovar::TickPoint point) override
    {
        points.append(point);
        pictures.append(canvas->picture());
        pools.append(canvas->poolChildren());
    }

    // Read through this pointer only; the test owns the canvas.
    const TestCanvas *canvas;
    QVector<QtMovar::TickPoint> points;
    QVector<QStringList> pictures;
    QVector<int> pools;
};

} // namespace

void TestTick::observerSeesPhaseEnds()
{
    TestCanvas canvas(3);
    addThreeGrains(canvas);
    PhaseRecorder recorder(&canvas);
    canvas.tick(3, &recorder);

    using Point = QtMovar::TickPoint;
    // The points come in this order, with RestartDone reported even when there is no restart.
    QCOMPARE(recorder.points, QVector<Point>({Point::Moved, Point::Painted, Point::RestartDone}));
    const QStringList moved = {"......", "......", "......", "..c...", "..#...", "######"};
    const QStringList painted = {"......", "......", ".a..b.", "..c...", "..#c..", "######"};
    // Once the move phase ends, 'a' and 'b' are cleared and not yet painted. With no restart, the
    // picture at RestartDone is the painted one.
    QCOMPARE(recorder.pictures, QVector<QStringList>({moved, painted, painted}));
    QCOMPARE(recorder.pools, QVector<int>({0, 1, 1})); // the pool goes after the restart step
    QCOMPARE(canvas.picture(), painted);
}

namespace {

// Records the points the tick reports, and "restarting" where it says it starts afresh.
class RestartRecorder : public QtMovar::TickObserver
{
public:
    void reached(QtMovar::TickPoint point) override
    {
        // Indexing by int(point) relies on Moved, Painted and RestartDone having the values 0, 1
        // and 2.
        const char *const names[] = {"Moved", "Painted", "RestartDone"};
        told.append(QLatin1String(names[int(point)]));
    }
    // A separate entry, so its place between the points can be compared.
    void restarting() override { told.append(QStringLiteral("restarting")); }

    QStringList told;
};

} // namespace

void TestTick::observerToldOfRestart_data()
{
    QTest::addColumn<bool>("oneRow");
    QTest::addColumn<QStringList>("told");

    QTest::newRow("three grains fall: no restart")
        << false << QStringList {"Moved", "Painted", "RestartDone"};
    QTest::newRow("one row: the grains rest at the top")
        << true << QStringList {"Moved", "Painted", "restarting", "RestartDone"};
}

void TestTick::observerToldOfRestart()
{
    QFETCH(bool, oneRow);
    QFETCH(QStringList, told);
    TestCanvas canvas(3);
    // On one row, the grains rest at the top and a restart follows. Otherwise the three grains
    // fall and no restart happens.
    if (oneRow) {
        canvas.setBlack(6, 1);
        for (int i = 0; i < 3; ++i)
            canvas.addGrain(i, 0, Sand::colors[i]);
    } else {
        addThreeGrains(canvas);
    }
    RestartRecorder recorder;
    canvas.tick(2, &recorder);
    QCOMPARE(recorder.told, told);
}

void TestTick::paintedOverRestingPixel()
{
    TestCanvas canvas(1);
    // The 'b' pixel has no grain, so it stands for sand already at rest.
    canvas.setPicture({".", "a", "b", ".", "#"});
    canvas.addGrain(0, 1, Sand::colors[0]);
    canvas.tick(2);
    // It stepped into the resting 'b' above the gap and was painted over it.
    QCOMPARE(canvas.picture(), QStringList({".", ".", "a", ".", "#"}));
    // The second tick moves the grain into the gap above the wall and clears row 2.
    canvas.tick(2);
    QCOMPARE(canvas.picture(), QStringList({".", ".", ".", "a", "#"}));
}

void TestTick::twoSlicesOnePixel()
{
    TestCanvas canvas(2);
    // The two slices may paint in either order, so many rounds give each order a chance to show.
    for (int round = 0; round < 50; ++round) {
        // The previous round's grains are deleted, so exactly two grains start each round.
        qDeleteAll(canvas.grains);
        canvas.grains.clear();
        canvas.setPicture({".", "a", ".", "#"});
        canvas.addGrain(0, 1, Sand::colors[0]);
        canvas.addGrain(0, 1, Sand::colors[3]);
        canvas.tick(2); // one grain in each slice, both end on (0, 2)
        const QRgb value = canvas.pixel(0, 2);
        // Either colour may win, but no other value may show.
        QVERIFY(value == Sand::colors[0] || value == Sand::colors[3]);
        // The moves cleared the starting pixel, and neither slice painted it again.
        QCOMPARE(canvas.pixel(0, 1), Sand::empty);
    }
}

void TestTick::soak_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("ticks");
    // Sizes range from large to degenerate, with slice counts that divide the grains unevenly.
    QTest::newRow("full screen on 400 x 300, 8 slices") << 10000 << QSize(400, 300) << 8 << 60;
    QTest::newRow("about on 120 x 90, 3 slices") << 500 << QSize(120, 90) << 3 << 300;
    QTest::newRow("preview on 40 x 30, 32 slices") << 20 << QSize(40, 30) << 32 << 300;
    QTest::newRow("tall 3 x 1000, 4 slices") << 200 << QSize(3, 1000) << 4 << 300;
    QTest::newRow("one row") << 20 << QSize(9, 1) << 2 << 50;
    QTest::newRow("one column") << 20 << QSize(1, 40) << 2 << 200;
    // Three grains on one pixel must all stay on it and keep it painted.
    QTest::newRow("one pixel") << 3 << QSize(1, 1) << 2 << 20;
}

void TestTick::soak()
{
    QFETCH(int, count);
    QFETCH(QSize, size);
    QFETCH(int, k);
    QFETCH(int, ticks);
    TestCanvas canvas(count);
    canvas.setBlack(size.width(), size.height());
    // A fixed seed makes a failing tick repeatable.
    sandSeed(42);
    // The restart scatters the grains before the first tick.
    canvas.restart();
    for (int i = 0; i < ticks; ++i) {
        canvas.tick(k);
        verifyInvariants(canvas, count);
        // A failed check inside the helper only returns from the helper, so the failure is caught
        // here, the test stops, and the tick is named.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after tick %1").arg(i + 1)));
        // The pool must be gone after every tick, not just the first.
        QCOMPARE(canvas.poolChildren(), 0);
    }
}

// QTEST_MAIN supplies main(), and the moc include is needed because TestTick is declared in this
// file.
QTEST_MAIN(TestTick)
#include "tst_tick.moc"

// The grain's rules on small hand-drawn canvases: spawning, painting, the emptiness test,
// falling, sliding, resting and the steps of one move.

#include "sandfixture.h"

#include <QtTest>

using Sand::TestCanvas;

namespace {

// Where a grain stands after resting: spawned anew on row 0.
const QPoint respawned(-1, -1);

// A picture one column wide and `height` rows high, empty but for the marked rows.
QStringList column(int height, const QMap<int, QChar> &marks)
{
    // Unmarked rows get '.', the empty pixel, so height 3 with mark {1: 'a'} gives ".", "a", ".".
    QStringList rows;
    for (int y = 0; y < height; ++y)
        rows.append(QString(marks.value(y, QLatin1Char('.'))));
    return rows;
}

// Three columns, 60 rows, a grain 'a' at (1, 2). Column 1 below the grain is full but for
// the row `ownGap` rows below it; the open side column is full below the grain but for the
// row `sideGap` rows below it, and the pixel beside the grain on that side is empty; the other
// side is full. A gap of 0 means no gap.
QStringList lookAheadPicture(bool rightSide, int ownGap, int sideGap)
{
    // With 60 rows there is room for a gap 50 rows below the grain, on row 52.
    const int height = 60;
    const int grainRow = 2;
    const int open = rightSide ? 2 : 0;
    const int closed = rightSide ? 0 : 2;
    QStringList rows;
    for (int y = 0; y < height; ++y) {
        QString row(QStringLiteral("..."));
        if (y == grainRow) {
            row[1] = QLatin1Char('a');
            // Beside the grain, the closed side is full and the open side is left empty.
            row[closed] = QLatin1Char('#');
        } else if (y > grainRow) {
            row[closed] = QLatin1Char('#');
            // Row grainRow + 0 is the grain's own row, which this branch never reaches, so a gap
            // of 0 leaves the column below full.
            if (y != grainRow + ownGap)
                row[1] = QLatin1Char('#');
            if (y != grainRow + sideGap)
                row[open] = QLatin1Char('#');
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

class TestQvMovar : public QObject
{
    Q_OBJECT

private slots:
    void construct();
    void metaObject();
    void spawn_data();
    void spawn();
    void paint();
    void emptiness_data();
    void emptiness();
    void sideTestsAtTheEdges();
    void leftFree_data();
    void leftFree();
    void move_data();
    void move();
    void lookAhead_data();
    void lookAhead();
    void stepCount_data();
    void stepCount();
    void stepsOfOneMove_data();
    void stepsOfOneMove();
    void intoOccupiedPixelAboveGap();
};

void TestQvMovar::construct()
{
    TestCanvas canvas;
    QObject parent;
    // A new grain stands at (0, 0) with background 0xFF000000, the one value the emptiness tests
    // treat as empty.
    QvMovar grain(&canvas, &parent);
    QCOMPARE(grain.x, 0);
    QCOMPARE(grain.y, 0);
    QCOMPARE(grain.background, QRgb(0xFF000000));
    QCOMPARE(grain.canvas, static_cast<QtMovar *>(&canvas));
    QCOMPARE(grain.parent(), &parent);

    // The QObject parent is optional.
    QvMovar orphan(&canvas);
    QCOMPARE(orphan.parent(), static_cast<QObject *>(nullptr));
}

void TestQvMovar::metaObject()
{
    TestCanvas canvas;
    QvMovar grain(&canvas);
    QCOMPARE(grain.metaObject()->className(), "QvMovar");
    QCOMPARE(grain.metaObject()->superClass(), &QObject::staticMetaObject);
    // QvMovar declares no methods of its own, and it does not cast to the canvas class.
    QCOMPARE(grain.metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
    QCOMPARE(grain.qt_metacast("QvMovar"), static_cast<void *>(&grain));
    QCOMPARE(grain.qt_metacast("QObject"), static_cast<void *>(&grain));
    QCOMPARE(grain.qt_metacast(nullptr), static_cast<void *>(nullptr));
    QCOMPARE(grain.qt_metacast("QtMovar"), static_cast<void *>(nullptr));
}

void TestQvMovar::spawn_data()
{
    QTest::addColumn<int>("draw");
    QTest::addColumn<QRgb>("color");
    // A colour draw modulo 6 picks one of six colours, each with a top byte of 0.
    QTest::newRow("0 gives EDC9AF") << 0 << QRgb(0x00EDC9AF);
    QTest::newRow("1 gives F4A460") << 1 << QRgb(0x00F4A460);
    QTest::newRow("2 gives E1A95F") << 2 << QRgb(0x00E1A95F);
    QTest::newRow("3 gives C2B280") << 3 << QRgb(0x00C2B280);
    QTest::newRow("4 gives C19A6B") << 4 << QRgb(0x00C19A6B);
    QTest::newRow("5 gives 967117") << 5 << QRgb(0x00967117);
}

void TestQvMovar::spawn()
{
    QFETCH(int, draw);
    QFETCH(QRgb, color);
    const int width = 7;
    TestCanvas canvas;
    canvas.setBlack(width, 5);
    // The grain starts at (0, 0) with colour 0, so every field the spawn sets is seen to change.
    QvMovar *grain = canvas.addGrain(0, 0, 0);

    // A seed whose second number gives the colour and whose first number would give another
    // colour and another column than the second: so the column must come first.
    const uint seed = Sand::findSeed(2, [&](const QVector<int> &r) {
        return r[1] % 6 == draw && r[0] % 6 != draw && r[0] % width != r[1] % width;
    });
    const QVector<int> r = Sand::draws(seed, 3);
    // The argument 3 becomes the row; only the column and the colour are drawn.
    grain->spawn(3);

    QCOMPARE(grain->x, r[0] % width);
    QCOMPARE(grain->y, 3);
    QCOMPARE(grain->color, color);
    QCOMPARE(sandRand(), r[2]); // exactly two numbers drawn
    // Spawning paints nothing.
    QCOMPARE(
        canvas.picture(), QStringList({".......", ".......", ".......", ".......", "......."}));
}

void TestQvMovar::paint()
{
    TestCanvas canvas;
    canvas.setPicture({"...", "..#", "..."});
    QvMovar *grain = canvas.addGrain(0, 1, Sand::colors[2]);
    // Painting writes the grain's colour into its own pixel, (0, 1), and changes nothing else.
    grain->paint();
    QCOMPARE(canvas.picture(), QStringList({"...", "c.#", "..."}));
    QCOMPARE(canvas.pixel(0, 1), QRgb(0x00E1A95F)); // top byte 0

    // Paint overwrites whatever the pixel held.
    grain->x = 2;
    grain->paint();
    QCOMPARE(canvas.picture(), QStringList({"...", "c.c", "..."}));
}

void TestQvMovar::emptiness_data()
{
    QTest::addColumn<QChar>("value");
    QTest::addColumn<bool>("empty");
    // Only the exact value 0xFF000000 counts as empty; any change in any byte, as in the rows
    // below, makes a pixel occupied.
    QTest::newRow("0xFF000000 is empty") << QChar(QLatin1Char('.')) << true;
    QTest::newRow("0x00000000 is occupied") << QChar(QLatin1Char('z')) << false;
    QTest::newRow("0xFE000000 is occupied") << QChar(QLatin1Char('k')) << false;
    QTest::newRow("0xFF000001 is occupied") << QChar(QLatin1Char('n')) << false;
    QTest::newRow("a sand colour is occupied") << QChar(QLatin1Char('a')) << false;
    QTest::newRow("grey is occupied") << QChar(QLatin1Char('#')) << false;
}

void TestQvMovar::emptiness()
{
    QFETCH(QChar, value);
    QFETCH(bool, empty);
    const QString v(value);
    TestCanvas canvas;
    // The grain at (1, 1) has the tested value on both sides and across both rows below, so every
    // test sees only that value.
    canvas.setPicture({"...", v + "a" + v, v + v + v, v + v + v});
    QvMovar *grain = canvas.addGrain(1, 1, Sand::colors[0]);

    QCOMPARE(grain->leftFree(), empty);
    QCOMPARE(grain->rightFree(), empty);
    QCOMPARE(grain->columnBlocked(0), !empty);
    QCOMPARE(grain->columnBlocked(1), !empty);
    QCOMPARE(grain->columnBlocked(2), !empty);
    QCOMPARE(grain->isBlocked(), !empty);
    QCOMPARE(grain->x, 1); // a straight fall or a rest: no slide
}

void TestQvMovar::sideTestsAtTheEdges()
{
    TestCanvas canvas;
    canvas.setPicture({"...", "a.a", "...", "..."});
    QvMovar *right = canvas.addGrain(2, 1, Sand::colors[0]);
    // The grain on the last column has nothing to its right, so right is never free there.
    QVERIFY(!right->rightFree()); // no column beyond the last
    QVERIFY(right->leftFree());
    QvMovar *left = canvas.addGrain(0, 1, Sand::colors[0]);
    // A grain on column 0 checks its right side as usual.
    QVERIFY(left->rightFree());

    // The window below the bottom row has no rows: blocked, whatever is beside.
    QvMovar *bottom = canvas.addGrain(1, 3, Sand::colors[0]);
    QVERIFY(bottom->columnBlocked(1));
    QVERIFY(bottom->columnBlocked(0));
    // On row height - 2 the window is the last row alone.
    QvMovar *low = canvas.addGrain(1, 2, Sand::colors[0]);
    QVERIFY(!low->columnBlocked(1));
    // Filling that last row blocks the window.
    canvas.setPixel(1, 3, Sand::wall);
    QVERIFY(low->columnBlocked(1));
}

void TestQvMovar::leftFree_data()
{
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QPoint>("grain");
    QTest::addColumn<bool>("free");

    QTest::newRow("left empty: free") << QStringList {"...", ".a.", "..."} << QPoint(1, 1) << true;
    QTest::newRow("left a grain: not free")
        << QStringList {"...", "ba.", "..."} << QPoint(1, 1) << false;
    QTest::newRow("last column, left empty: free")
        << QStringList {"...", "..a", "..."} << QPoint(2, 1) << true;
    // Column 0 has the image's edge on its left, a wall. In memory the pixel before it is the
    // last of the row above, or on row 0 none of the image's.
    QTest::newRow("column 0 of row 0: not free")
        << QStringList {"a..", "...", "..."} << QPoint(0, 0) << false;
    QTest::newRow("column 0, the row above ends empty: not free")
        << QStringList {"...", "a..", "..."} << QPoint(0, 1) << false;
    QTest::newRow("column 0, the row above ends in a grain: not free")
        << QStringList {"..b", "a..", "..."} << QPoint(0, 1) << false;
    QTest::newRow("one column, row 1 under an empty pixel: not free")
        << QStringList {".", "a", "."} << QPoint(0, 1) << false;
}

void TestQvMovar::leftFree()
{
    QFETCH(QStringList, picture);
    QFETCH(QPoint, grain);
    QFETCH(bool, free);

    TestCanvas canvas;
    canvas.setPicture(picture);
    QvMovar *probe = canvas.addGrain(grain.x(), grain.y(), Sand::colors[0]);
    QCOMPARE(probe->leftFree(), free);
    QCOMPARE(canvas.picture(), picture); // a side test changes nothing
}

void TestQvMovar::move_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<bool>("restAtTop");

    // Every grain here is 'a'; all images are under 450 rows, so one step per move.
    QTest::newRow("one row: rests on row 0 and reports")
        << QStringList {".a."} << QPoint(1, 0) << QStringList {".a."} << respawned << true;
    QTest::newRow("one column: falls straight")
        << QStringList {"a", ".", "."} << QPoint(0, 0) << QStringList {".", ".", "."}
        << QPoint(0, 1) << false;
    QTest::newRow("row 0: falls straight")
        << QStringList {".a.", "...", "..."} << QPoint(1, 0) << QStringList {"...", "...", "..."}
        << QPoint(1, 1) << false;
    // With a single column there is nowhere to slide, so a blocked grain rests.
    QTest::newRow("one column: never slides, rests")
        << QStringList {".", ".", "a", "#", "#"} << QPoint(0, 2)
        << QStringList {".", ".", "a", "#", "#"} << respawned << false;
    QTest::newRow("bottom row rests with empty neighbours")
        << QStringList {"...", "...", "...", ".a."} << QPoint(1, 3)
        << QStringList {"...", "...", "...", ".a."} << respawned << false;
    QTest::newRow("bottom row rests with full neighbours")
        << QStringList {"...", "...", "###", "#a#"} << QPoint(1, 3)
        << QStringList {"...", "...", "###", "#a#"} << respawned << false;
    // A rest on row 1 reports even when row 1 is also the bottom row.
    QTest::newRow("rest on the bottom row 1 reports")
        << QStringList {"...", ".a."} << QPoint(1, 1) << QStringList {"...", ".a."} << respawned
        << true;
    QTest::newRow("rest on row 1 reports")
        << QStringList {"...", "#a#", "###", "###"} << QPoint(1, 1)
        << QStringList {"...", "#a#", "###", "###"} << respawned << true;
    // Rests on rows 0 and 1 report; a rest on row 2 does not.
    QTest::newRow("rest on row 2 does not report")
        << QStringList {"...", "...", "#a#", "###", "###"} << QPoint(1, 2)
        << QStringList {"...", "...", "#a#", "###", "###"} << respawned << false;
    QTest::newRow("straight fall clears its pixel")
        << QStringList {"...", "...", ".a.", "...", "###"} << QPoint(1, 2)
        << QStringList {"...", "...", "...", "...", "###"} << QPoint(1, 3) << false;
    // Only the column counts for a straight fall: the pixel just below is full, yet the empty
    // pixel under it lets the grain drop one row, into the occupied pixel.
    QTest::newRow("falls straight when a lower pixel of its column is empty")
        << QStringList {"...", ".a.", "###", "#.#"} << QPoint(1, 1)
        << QStringList {"...", "...", "###", "#.#"} << QPoint(1, 2) << false;
    // A slide moves the grain one row down and one column across without clearing its old pixel;
    // when both sides are open, right wins.
    QTest::newRow("both sides open: slides right, leaves its colour behind")
        << QStringList {"...", "...", ".a.", ".#.", ".#."} << QPoint(1, 2)
        << QStringList {"...", "...", ".a.", ".#.", ".#."} << QPoint(2, 3) << false;
    QTest::newRow("right pixel occupied: slides left")
        << QStringList {"...", "...", ".a#", ".#.", ".#."} << QPoint(1, 2)
        << QStringList {"...", "...", ".a#", ".#.", ".#."} << QPoint(0, 3) << false;
    QTest::newRow("right column full: slides left")
        << QStringList {"...", "...", ".a.", ".##", ".##"} << QPoint(1, 2)
        << QStringList {"...", "...", ".a.", ".##", ".##"} << QPoint(0, 3) << false;
    QTest::newRow("both side pixels occupied, columns open: rests")
        << QStringList {"...", "...", "#a#", ".#.", ".#."} << QPoint(1, 2)
        << QStringList {"...", "...", "#a#", ".#.", ".#."} << respawned << false;
    // The right column is open below row 3, so the grain slides to (2, 3) even though that pixel
    // holds a wall.
    QTest::newRow("diagonal occupied above a gap: slides into it")
        << QStringList {"...", "...", ".a.", ".##", ".#."} << QPoint(1, 2)
        << QStringList {"...", "...", ".a.", ".##", ".#."} << QPoint(2, 3) << false;
    QTest::newRow("rightmost column: slides left, never right")
        << QStringList {"...", "...", "..a", "..#", "..#"} << QPoint(2, 2)
        << QStringList {"...", "...", "..a", "..#", "..#"} << QPoint(1, 3) << false;
    QTest::newRow("rightmost column, left closed: rests")
        << QStringList {"...", "...", ".#a", "..#", "..#"} << QPoint(2, 2)
        << QStringList {"...", "...", ".#a", "..#", "..#"} << respawned << false;
    // A grain on column 0 never slides left, so with its right side full it rests.
    QTest::newRow("column 0, right closed: rests, never left")
        << QStringList {"...", "...", "a#.", "#..", "#.."} << QPoint(0, 2)
        << QStringList {"...", "...", "a#.", "#..", "#.."} << respawned << false;
    QTest::newRow("column 0: slides right")
        << QStringList {"...", "...", "a..", "#..", "#.."} << QPoint(0, 2)
        << QStringList {"...", "...", "a..", "#..", "#.."} << QPoint(1, 3) << false;
    QTest::newRow("row height-2, last row free: falls to the bottom")
        << QStringList {"...", "...", ".a.", "#.#"} << QPoint(1, 2)
        << QStringList {"...", "...", "...", "#.#"} << QPoint(1, 3) << false;
    QTest::newRow("row height-2, last row full: rests")
        << QStringList {"...", "...", ".a.", "###"} << QPoint(1, 2)
        << QStringList {"...", "...", ".a.", "###"} << respawned << false;
    QTest::newRow("row height-2 slides to the last row")
        << QStringList {"...", "...", ".a.", "##."} << QPoint(1, 2)
        << QStringList {"...", "...", ".a.", "##."} << QPoint(2, 3) << false;
    // 0x00000000 below counts as occupied, like every value except the empty one.
    QTest::newRow("0x00000000 below is occupied: rests")
        << QStringList {"...", "...", ".a.", "zzz", "zzz"} << QPoint(1, 2)
        << QStringList {"...", "...", ".a.", "zzz", "zzz"} << respawned << false;
    // On 1 x 1, row 0 is also the bottom, so the grain rests and reports; a rest clears nothing,
    // so the 'a' stays.
    QTest::newRow("one pixel: rests and reports")
        << QStringList {"a"} << QPoint(0, 0) << QStringList {"a"} << respawned << true;
}

void TestQvMovar::move()
{
    QFETCH(QStringList, before);
    QFETCH(QPoint, start);
    QFETCH(QStringList, after);
    QFETCH(QPoint, end);
    QFETCH(bool, restAtTop);

    TestCanvas canvas;
    canvas.setPicture(before);
    QvMovar *grain = canvas.addGrain(start.x(), start.y(), Sand::colors[0]);
    // Four draws cover the longest case: the step count, then a column and a colour on a rest, and
    // one more to show nothing else was drawn.
    const QVector<int> r = Sand::draws(4242, 4);

    QCOMPARE(grain->move(), restAtTop);
    QCOMPARE(canvas.picture(), after); // move() clears, but never paints
    // On a rest the new column is r[1] % width, so r[1] = 7 on a 3-wide picture would give column
    // 1.
    if (end == respawned) {
        // Step count, then column and colour of the new start.
        QCOMPARE(QPoint(grain->x, grain->y), QPoint(r[1] % before.first().size(), 0));
        QCOMPARE(grain->color, Sand::colors[r[2] % 6]);
        QCOMPARE(sandRand(), r[3]);
    } else {
        QCOMPARE(QPoint(grain->x, grain->y), end);
        QCOMPARE(grain->color, Sand::colors[0]);
        // Without a rest, only the step count is drawn.
        QCOMPARE(sandRand(), r[1]);
    }
}

void TestQvMovar::lookAhead_data()
{
    QTest::addColumn<bool>("rightSide");
    QTest::addColumn<int>("ownGap");
    QTest::addColumn<int>("sideGap");
    QTest::addColumn<QPoint>("end");

    // Gaps are counted in rows below the grain; 0 means no gap (the grain's own row).
    QTest::newRow("own gap 1 row below: falls") << true << 1 << 0 << QPoint(1, 3);
    // Both the grain's column and a side column are examined over the 49 rows below: a gap 49 rows
    // down is seen, and one 50 rows down is not.
    QTest::newRow("own gap 49 rows below: falls") << true << 49 << 0 << QPoint(1, 3);
    // The own column is blocked within sight, the right pixel beside is empty and the right gap is
    // 1 row down, so the grain slides to (2, 3).
    QTest::newRow("own gap 50 rows below: slides right") << true << 50 << 1 << QPoint(2, 3);
    QTest::newRow("own gap 50 rows below, sides full: rests") << true << 50 << 0 << respawned;
    QTest::newRow("right gap 49 rows below: slides right") << true << 0 << 49 << QPoint(2, 3);
    QTest::newRow("right gap 50 rows below: rests") << true << 0 << 50 << respawned;
    QTest::newRow("left gap 49 rows below: slides left") << false << 0 << 49 << QPoint(0, 3);
    // Both gaps are 50 rows down, out of sight, so neither the column nor the left side is open
    // and the grain rests.
    QTest::newRow("left gap 50 rows below: rests") << false << 50 << 50 << respawned;
}

void TestQvMovar::lookAhead()
{
    QFETCH(bool, rightSide);
    QFETCH(int, ownGap);
    QFETCH(int, sideGap);
    QFETCH(QPoint, end);

    TestCanvas canvas;
    canvas.setPicture(lookAheadPicture(rightSide, ownGap, sideGap));
    QvMovar *grain = canvas.addGrain(1, 2, Sand::colors[0]);
    // 60 rows give one step: r[0] is the step count and, on a rest, r[1] % 3 is the new column.
    const QVector<int> r = Sand::draws(77, 2);
    QVERIFY(!grain->move());
    if (end == respawned)
        QCOMPARE(QPoint(grain->x, grain->y), QPoint(r[1] % 3, 0));
    else
        QCOMPARE(QPoint(grain->x, grain->y), end);
}

void TestQvMovar::stepCount_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("modulus");
    QTest::addColumn<int>("remainder");
    QTest::addColumn<int>("steps");

    // The step draw is picked by its remainder modulo `modulus`.
    QTest::newRow("449 rows, odd draw: 1 step") << 449 << 2 << 1 << 1;
    // The counts fit steps = 1 + draw % (height / 450 + 1): 1080 rows give 1080 / 450 = 2, so
    // modulus 3, and a draw of 2 mod 3 gives 3 steps; under 450 rows the count is always 1.
    QTest::newRow("449 rows, draw 2 mod 3: 1 step") << 449 << 3 << 2 << 1;
    QTest::newRow("450 rows, even draw: 1 step") << 450 << 2 << 0 << 1;
    QTest::newRow("450 rows, odd draw: 2 steps") << 450 << 2 << 1 << 2;
    QTest::newRow("899 rows, draw 5 mod 6: 2 steps") << 899 << 6 << 5 << 2;
    QTest::newRow("900 rows, draw 2 mod 3: 3 steps") << 900 << 3 << 2 << 3;
    QTest::newRow("1080 rows, draw 0 mod 3: 1 step") << 1080 << 3 << 0 << 1;
    QTest::newRow("1080 rows, draw 1 mod 3: 2 steps") << 1080 << 3 << 1 << 2;
    QTest::newRow("1080 rows, draw 2 mod 3: 3 steps") << 1080 << 3 << 2 << 3;
    QTest::newRow("1350 rows, draw 3 mod 4: 4 steps") << 1350 << 4 << 3 << 4;
}

void TestQvMovar::stepCount()
{
    QFETCH(int, height);
    QFETCH(int, modulus);
    QFETCH(int, remainder);
    QFETCH(int, steps);

    TestCanvas canvas;
    // One column with the grain on row 0 and nothing below, so each step is a straight fall and
    // the row reached equals the step count.
    canvas.setPicture(column(height, {{0, QLatin1Char('a')}}));
    QvMovar *grain = canvas.addGrain(0, 0, Sand::colors[0]);
    // The seed is the first whose first draw has the row's remainder.
    const uint seed
        = Sand::findSeed(1, [&](const QVector<int> &r) { return r[0] % modulus == remainder; });
    const QVector<int> r = Sand::draws(seed, 2);

    QVERIFY(!grain->move());
    QCOMPARE(QPoint(grain->x, grain->y), QPoint(0, steps));
    QCOMPARE(canvas.picture(), column(height, {}));
    QCOMPARE(sandRand(), r[1]); // the step count is the only draw
}

void TestQvMovar::stepsOfOneMove_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("endRow");
    QTest::addColumn<bool>("respawns");
    QTest::addColumn<bool>("restAtTop");

    // 450 rows, one column, two steps in the move.
    const QChar a = QLatin1Char('a');
    const QChar wall = QLatin1Char('#');
    // Step one falls from 447 to 448 and clears 447; step two sees only the wall on 449, rests and
    // respawns on row 0, and the grain was never painted on 448.
    QTest::newRow("falls a row, rests: leaves nothing where it rests")
        << column(450, {{447, a}, {449, wall}}) << 447 << column(450, {{449, wall}}) << 0 << true
        << false;
    // Step one reaches row 449, the bottom, and step two rests there.
    QTest::newRow("reaches the bottom on its first step, rests on the second")
        << column(450, {{448, a}}) << 448 << column(450, {}) << 0 << true << false;
    // A rest does not end the move: the respawned grain falls from row 0 to row 1 on the second
    // step, and the 'a' on row 449 stays.
    QTest::newRow("rests on its first step, falls from row 0 on the second")
        << column(450, {{449, a}}) << 449 << column(450, {{449, a}}) << 1 << true << false;
    QMap<int, QChar> full;
    for (int y = 2; y < 450; ++y)
        full.insert(y, wall);
    QMap<int, QChar> fullWithGrain = full;
    fullWithGrain.insert(0, a);
    // Step one falls from row 0 to row 1; step two finds rows 2 to 50 full, rests on row 1 and so
    // reports.
    QTest::newRow("falls to row 1, rests there on its second step: reports")
        << column(450, fullWithGrain) << 0 << column(450, full) << 0 << true << true;
}

void TestQvMovar::stepsOfOneMove()
{
    QFETCH(QStringList, before);
    QFETCH(int, startRow);
    QFETCH(QStringList, after);
    QFETCH(int, endRow);
    QFETCH(bool, respawns);
    QFETCH(bool, restAtTop);

    TestCanvas canvas;
    canvas.setPicture(before);
    QvMovar *grain = canvas.addGrain(0, startRow, Sand::colors[0]);
    const uint seed = Sand::findSeed(3, [](const QVector<int> &r) {
        return r[0] % 2 == 1 && r[2] % 6 != 0; // two steps; a new colour on a rest
    });
    const QVector<int> r = Sand::draws(seed, 3);

    QCOMPARE(grain->move(), restAtTop);
    QCOMPARE(canvas.picture(), after);
    QCOMPARE(QPoint(grain->x, grain->y), QPoint(0, endRow));
    // A respawn replaces colour 0 with a drawn colour, and the seed makes that colour differ.
    QCOMPARE(grain->color, respawns ? Sand::colors[r[2] % 6] : Sand::colors[0]);
}

void TestQvMovar::intoOccupiedPixelAboveGap()
{
    TestCanvas canvas;
    // The wall on row 2 sits above the empty row 3, so the grain's column counts as open.
    canvas.setPicture({".", "a", "#", ".", "#"});
    QvMovar *grain = canvas.addGrain(0, 1, Sand::colors[0]);

    QVERIFY(!grain->move());
    QCOMPARE(QPoint(grain->x, grain->y), QPoint(0, 2)); // inside the resting pixel
    QCOMPARE(canvas.picture(), QStringList({".", ".", "#", ".", "#"}));

    // From inside the wall the column is still open at row 3, so the grain falls again.
    QVERIFY(!grain->move());
    QCOMPARE(QPoint(grain->x, grain->y), QPoint(0, 3));
    // The resting pixel was cleared on the way out.
    QCOMPARE(canvas.picture(), QStringList({".", ".", ".", ".", "#"}));
}

QTEST_MAIN(TestQvMovar)
#include "tst_qvmovar.moc"

#ifndef SANDFIXTURE_H
#define SANDFIXTURE_H

// A canvas for grain tests: its image is drawn by hand as rows of characters, grains are
// placed by hand, and a tick takes the thread count as an argument.
//
// Picture characters: '.' empty (0xFF000000), 'a'..'f' the six sand colours in order,
// '#' some other occupied pixel, 'z' 0x00000000, 'k' 0xFE000000, 'n' 0xFF000001.

#include "eventwatch.h"
#include "saver/qtmovar.h"
#include "saver/qvmovar.h"
#include "saver/sandrandom.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

namespace Sand {

const QRgb empty = 0xFF000000;
const QRgb colors[6] = {0x00EDC9AF, 0x00F4A460, 0x00E1A95F, 0x00C2B280, 0x00C19A6B, 0x00967117};
const QRgb wall = 0x00808080;

inline QRgb valueOf(QChar c)
{
    const char ch = c.toLatin1();
    if (ch >= 'a' && ch <= 'f')
        return colors[ch - 'a'];
    switch (ch) {
    case '.':
        return empty;
    case 'z':
        return 0x00000000;
    case 'k':
        return 0xFE000000;
    case 'n':
        return 0xFF000001;
    default:
        return wall;
    }
}

inline QChar charOf(QRgb value)
{
    for (int i = 0; i < 6; ++i) {
        if (value == colors[i])
            return QLatin1Char(char('a' + i));
    }
    switch (value) {
    case empty:
        return QLatin1Char('.');
    case 0x00000000:
        return QLatin1Char('z');
    case 0xFE000000:
        return QLatin1Char('k');
    case 0xFF000001:
        return QLatin1Char('n');
    case wall:
        return QLatin1Char('#');
    default:
        return QLatin1Char('?');
    }
}

inline int colorIndex(QRgb value)
{
    for (int i = 0; i < 6; ++i) {
        if (value == colors[i])
            return i;
    }
    return -1;
}

// The first `count` numbers the generator yields after `seed`, leaving it re-seeded with
// `seed`, so that the code under test draws the same numbers next.
inline QVector<int> draws(uint seed, int count)
{
    QVector<int> numbers;
    sandSeed(seed);
    for (int i = 0; i < count; ++i)
        numbers.append(sandRand());
    sandSeed(seed);
    return numbers;
}

// The first seed from 1 up whose first draws satisfy `wanted`.
template<typename Predicate>
uint findSeed(int count, Predicate wanted)
{
    for (uint seed = 1;; ++seed) {
        if (wanted(draws(seed, count)))
            return seed;
    }
}

class TestCanvas : public QtMovar
{
public:
    explicit TestCanvas(int count = 0, QWidget *parent = nullptr)
        : QtMovar(count, parent), childWatch(this, [this](const TestSupport::ChildWatch::Entry &) {
            poolChildrenAt.append(poolChildren());
        })
    { }

    using QtMovar::grainCount;
    using QtMovar::grains;
    using QtMovar::makeRunnables;
    using QtMovar::moveGrains;
    using QtMovar::runAndWait;
    using QtMovar::Runnables;
    using QtMovar::tick;

    // Gives the canvas a black image of w x h without a resize event and without grains.
    void setBlack(int w, int h)
    {
        *image = QImage(w, h, QImage::Format_RGB32);
        image->fill(Qt::black);
    }

    // Gives the canvas the drawn picture; every row must have the same length.
    void setPicture(const QStringList &rows)
    {
        setBlack(rows.isEmpty() ? 0 : rows.first().size(), rows.size());
        for (int y = 0; y < rows.size(); ++y) {
            for (int x = 0; x < rows.at(y).size(); ++x)
                setPixel(x, y, valueOf(rows.at(y).at(x)));
        }
    }

    QStringList picture() const
    {
        QStringList rows;
        for (int y = 0; y < image->height(); ++y) {
            QString row;
            for (int x = 0; x < image->width(); ++x)
                row.append(charOf(pixel(x, y)));
            rows.append(row);
        }
        return rows;
    }

    QRgb pixel(int x, int y) const
    {
        return reinterpret_cast<const QRgb *>(image->constScanLine(y))[x];
    }

    void setPixel(int x, int y, QRgb value)
    {
        reinterpret_cast<QRgb *>(image->scanLine(y))[x] = value;
    }

    // A grain placed by hand, owned like the canvas's own grains; paints nothing.
    QvMovar *addGrain(int x, int y, QRgb color)
    {
        QvMovar *grain = new QvMovar(this, this);
        grain->x = x;
        grain->y = y;
        grain->color = color;
        grains.append(grain);
        return grain;
    }

    // The image that the grains leave when painted in index order on black, as a restart
    // leaves it.
    QImage grainsOnBlack() const
    {
        QImage expected(image->size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        for (const QvMovar *grain : grains)
            reinterpret_cast<QRgb *>(expected.scanLine(grain->y))[grain->x] = grain->color;
        return expected;
    }

    int poolChildren() const
    {
        return findChildren<QThreadPool *>(QString(), Qt::FindDirectChildrenOnly).size();
    }

    // The child events of the canvas since clearChildLog(), for checking what a tick adds and
    // removes.
    const QList<TestSupport::ChildWatch::Entry> &childLog() const { return childWatch.entries; }
    // The QThreadPool children of the canvas when each event of childLog() came.
    QVector<int> poolChildrenAt;

    void clearChildLog()
    {
        childWatch.clear();
        poolChildrenAt.clear();
    }

    // Children added to the canvas since the log was last cleared: a tick adds its pool, and
    // each restart adds one child per grain.
    int childrenAdded() const
    {
        int count = 0;
        for (const TestSupport::ChildWatch::Entry &entry : childLog())
            count += entry.added ? 1 : 0;
        return count;
    }

private:
    TestSupport::ChildWatch childWatch;
};

} // namespace Sand

#endif // SANDFIXTURE_H

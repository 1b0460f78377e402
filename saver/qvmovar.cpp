#include "qvmovar.h"

#include "qtmovar.h"
#include "sandrandom.h"

#include <QColor>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {

const QRgb sandColors[6] = {0xEDC9AF, 0xF4A460, 0xE1A95F, 0xC2B280, 0xC19A6B, 0x967117};

// Look-ahead below a grain: rows y + 1 up to, not including, y + 50.
const int lookAhead = 50;

inline const QRgb *pixelRow(const QImage *image, int row)
{
    return reinterpret_cast<const QRgb *>(image->constScanLine(row));
}

inline QRgb *writableRow(QImage *image, int row)
{
    return reinterpret_cast<QRgb *>(image->scanLine(row));
}

// One whole 32-bit store that stays defined when two threads hit one pixel. The row comes
// from constScanLine(), which neither detaches nor touches the image object.
inline void storePixel(const QImage *image, int x, int y, QRgb value)
{
    QRgb *pixel = const_cast<QRgb *>(pixelRow(image, y)) + x;
#if defined(_MSC_VER)
    _InterlockedExchange(reinterpret_cast<volatile long *>(pixel), long(value));
#else
    __atomic_store_n(pixel, value, __ATOMIC_RELAXED);
#endif
}

} // namespace

QvMovar::QvMovar(QtMovar *canvas, QObject *parent)
    : QObject(parent), x(0), y(0), background(QColor(Qt::black).rgb()), color(0), canvas(canvas)
{ }

void QvMovar::spawn(const int &row)
{
    const QImage *image = canvas->getImage();
    x = sandRand() % image->width();
    y = row;
    color = sandColors[sandRand() % 6];
}

void QvMovar::paint()
{
    storePixel(canvas->getImage(), x, y, color);
}

bool QvMovar::leftFree()
{
    return pixelRow(canvas->getImage(), y)[x - 1] == background;
}

bool QvMovar::rightFree()
{
    const QImage *image = canvas->getImage();
    if (x >= image->width() - 1)
        return false;
    return pixelRow(image, y)[x + 1] == background;
}

bool QvMovar::columnBlocked(const int &column)
{
    const QImage *image = canvas->getImage();
    const int end = qMin(image->height(), y + lookAhead);
    if (y + 1 >= end)
        return true;
    const qsizetype stride = image->bytesPerLine() / qsizetype(sizeof(QRgb));
    const QRgb *pixel = pixelRow(image, y + 1) + column;
    for (int row = y + 1; row < end; ++row, pixel += stride) {
        if (*pixel == background)
            return false;
    }
    return true;
}

bool QvMovar::isBlocked()
{
    if (y >= canvas->getImage()->height() - 1)
        return true;
    if (!columnBlocked(x))
        return false;
    if (rightFree() && !columnBlocked(x + 1)) {
        ++x;
        return false;
    }
    if (x > 0 && leftFree() && !columnBlocked(x - 1)) {
        --x;
        return false;
    }
    return true;
}

bool QvMovar::move()
{
    QImage *image = canvas->getImage();
    const int steps = sandRand() % (image->height() / 450 + 1) + 1;
    bool restedAtTop = false;
    for (int step = 0; step < steps; ++step) {
        if (isBlocked()) {
            if (y <= 1)
                restedAtTop = true;
            spawn(0);
        } else {
            writableRow(image, y)[x] = background;
            ++y;
        }
    }
    return restedAtTop;
}

#include "saver/qvmovar.h"

#include "saver/lookahead.h"
#include "saver/qtmovar.h"
#include "saver/sandcolors.h"
#include "saver/sandrandom.h"

#include <QColor>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {

inline const QRgb *pixelRow(const QImage *image, int row)
{
    return reinterpret_cast<const QRgb *>(image->constScanLine(row));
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

// Free grain slots, first freed first reused; blocks are kept for the process's life.
class GrainSlots
{
public:
    void *take()
    {
        if (!head)
            addBlock();
        Slot *slot = head;
        head = slot->next;
        if (!head)
            tail = nullptr;
        return slot;
    }

    void give(void *pointer)
    {
        Slot *slot = static_cast<Slot *>(pointer);
        slot->next = nullptr;
        if (tail)
            tail->next = slot;
        else
            head = slot;
        tail = slot;
    }

private:
    union Slot
    {
        Slot *next;
        alignas(QvMovar) char bytes[sizeof(QvMovar)];
    };
    static const int blockSlots = 4096;

    void addBlock()
    {
        Slot *block = static_cast<Slot *>(::operator new(sizeof(Slot) * blockSlots));
        for (int i = 0; i < blockSlots; ++i)
            give(block + i);
    }

    Slot *head = nullptr;
    Slot *tail = nullptr;
};

GrainSlots &grainSlots()
{
    // Never destroyed: a grain may be deleted during the program's exit.
    static GrainSlots *freeSlots = new GrainSlots;
    return *freeSlots;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TOLVEK_ASAN)
// AddressSanitizer sees a freed grain's use only in memory of its own.
const bool useSlots = false;
#else
const bool useSlots = true;
#endif

} // namespace

void *QvMovar::operator new(std::size_t size)
{
    return useSlots && size == sizeof(QvMovar) ? grainSlots().take() : ::operator new(size);
}

void QvMovar::operator delete(void *pointer, std::size_t size)
{
    if (!pointer)
        return;
    if (useSlots && size == sizeof(QvMovar))
        grainSlots().give(pointer);
    else
        ::operator delete(pointer);
}

QvMovar::QvMovar(QtMovar *canvas, QObject *parent)
    : QObject(parent), x(0), y(0), background(QColor(Qt::black).rgb()), color(0), canvas(canvas)
{ }

void QvMovar::spawn(const int &row)
{
    const QImage *image = canvas->getImage();
    x = sandRand() % image->width();
    y = row;
    color = sandColors[sandRand() % sandColorCount];
}

void QvMovar::paint()
{
    storePixel(canvas->getImage(), x, y, color);
}

namespace {

using Pixels = QvMovar::Pixels;

// The pixels of an image that is only read: constScanLine() neither detaches nor copies it.
Pixels readOnly(const QImage *image)
{
    return {const_cast<QRgb *>(pixelRow(image, 0)), image->bytesPerLine() / qsizetype(sizeof(QRgb)),
        image->width(), image->height()};
}

inline bool columnBlockedAt(const Pixels &p, int y, int column, QRgb background)
{
    const int end = qMin(p.height, y + lookAhead);
    if (y + 1 >= end)
        return true;
    const QRgb *pixel = p.row(y + 1) + column;
    for (int row = y + 1; row < end; ++row, pixel += p.stride) {
        if (*pixel == background)
            return false;
    }
    return true;
}

inline bool rightFreeAt(const Pixels &p, int x, int y, QRgb background)
{
    return x < p.width - 1 && p.row(y)[x + 1] == background;
}

// Column 0 has the image's edge on its left, a wall: the pixel before it in memory is the last
// of the row above, or on row 0 none of the image's.
inline bool leftFreeAt(const Pixels &p, int x, int y, QRgb background)
{
    return x > 0 && p.row(y)[x - 1] == background;
}

// Changes x when it picks a slide.
inline bool isBlockedAt(const Pixels &p, int &x, int y, QRgb background)
{
    if (y >= p.height - 1)
        return true;
    if (!columnBlockedAt(p, y, x, background))
        return false;
    if (rightFreeAt(p, x, y, background) && !columnBlockedAt(p, y, x + 1, background)) {
        ++x;
        return false;
    }
    if (leftFreeAt(p, x, y, background) && !columnBlockedAt(p, y, x - 1, background)) {
        --x;
        return false;
    }
    return true;
}

} // namespace

QvMovar::Pixels QvMovar::Pixels::of(QImage *image)
{
    // These pixels are written: the image must own them alone, as scanLine() would make it.
    image->detach();
    return readOnly(image);
}

bool QvMovar::leftFree()
{
    return leftFreeAt(readOnly(canvas->getImage()), x, y, background);
}

bool QvMovar::rightFree()
{
    return rightFreeAt(readOnly(canvas->getImage()), x, y, background);
}

bool QvMovar::columnBlocked(const int &column)
{
    return columnBlockedAt(readOnly(canvas->getImage()), y, column, background);
}

bool QvMovar::isBlocked()
{
    return isBlockedAt(readOnly(canvas->getImage()), x, y, background);
}

bool QvMovar::move()
{
    return move(Pixels::of(canvas->getImage()));
}

bool QvMovar::move(const Pixels &pixels)
{
    const int steps = sandRand() % maxSteps(pixels.height) + 1;
    bool restedAtTop = false;
    for (int step = 0; step < steps; ++step) {
        if (isBlockedAt(pixels, x, y, background)) {
            if (y <= 1)
                restedAtTop = true;
            spawn(0);
        } else {
            pixels.row(y)[x] = background;
            ++y;
        }
    }
    return restedAtTop;
}

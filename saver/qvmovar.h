#ifndef QVMOVAR_H
#define QVMOVAR_H

#include <QObject>
#include <QRgb>
#include <QtGlobal>

#include <cstddef>

class QImage;
class QtMovar;

// One falling grain. The canvas image is the whole pile: a pixel is free only when it holds
// exactly `background`.
class QvMovar : public QObject
{
    Q_OBJECT

public:
    explicit QvMovar(QtMovar *canvas, QObject *parent = nullptr);

    // Grains come from blocks of their own, handed out in the order they were freed, so that
    // the grains a restart makes lie side by side in index order: the move and paint phases
    // then read them as one stream (not under AddressSanitizer, which checks grains in memory
    // of their own). GUI thread only, as for every grain's making and deleting.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer, std::size_t size);

    void spawn(const int &row);
    void paint();
    bool leftFree();
    bool rightFree();
    bool columnBlocked(const int &column);
    bool isBlocked();
    bool move();

    // Where the pixels of an image lie, read from it once: a tick's moves then cost no calls
    // into the image. Valid until the image is detached, resized or replaced.
    struct Pixels
    {
        static Pixels of(QImage *image);
        QRgb *row(int y) const { return bits + y * stride; }

        QRgb *bits;
        qsizetype stride;
        int width;
        int height;
    };
    // move() on its canvas's image, as seen through `pixels`.
    bool move(const Pixels &pixels);

    // A grain may take more steps in one move on a taller image, so that crossing a tall
    // screen does not take so many more ticks: one step more for every full this many rows.
    static constexpr int rowsPerExtraStep = 450;
    // The most steps one move() takes on an image of this many rows.
    static int maxSteps(const int &height) { return height / rowsPerExtraStep + 1; }

    int x;
    int y;
    QRgb background;
    QRgb color;
    QtMovar *canvas;
};

#endif // QVMOVAR_H

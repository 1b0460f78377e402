#ifndef QVMOVAR_H
#define QVMOVAR_H

#include <QObject>
#include <QRgb>

class QtMovar;

// One falling grain. The canvas image is the whole pile: a pixel is free only when it holds
// exactly `background`.
class QvMovar : public QObject
{
    Q_OBJECT

public:
    explicit QvMovar(QtMovar *canvas, QObject *parent = nullptr);

    void spawn(const int &row);
    void paint();
    bool leftFree();
    bool rightFree();
    bool columnBlocked(const int &column);
    bool isBlocked();
    bool move();

    // The most steps one move() takes on an image of this many rows: one more for every
    // full 450 rows.
    static int maxSteps(const int &height) { return height / 450 + 1; }

    int x;
    int y;
    QRgb background;
    QRgb color;
    QtMovar *canvas;
};

#endif // QVMOVAR_H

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

    int x;
    int y;
    QRgb background;
    QRgb color;
    QtMovar *canvas;
};

#endif // QVMOVAR_H

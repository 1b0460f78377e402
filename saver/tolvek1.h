#ifndef TOLVEK1_H
#define TOLVEK1_H

#include "saver/qtmovar.h"

// The full-screen saver window of one screen. Ends the saver on a key, a mouse button or
// the twelfth mouse movement over all screens together (counted in eight bits: the first
// eleven of every 256 do nothing).
class Tolvek1 : public QtMovar
{
    Q_OBJECT

public:
    explicit Tolvek1(QWidget *parent = nullptr);
    ~Tolvek1() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // TOLVEK1_H

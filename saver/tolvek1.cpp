#include "saver/tolvek1.h"

#include "platform/platform.h"

#include <QCursor>

namespace {

const int fullScreenGrains = 10000;

// Windows that appear under a pointer get moves of their own, with no hand on the mouse: the
// first this many moves pass, the one after them (the twelfth) ends the saver.
const int movesLetPass = 11;

// Mouse moves seen by all full-screen windows together, since program start. Eight bits on
// purpose: the count wraps after 256 moves, and the first movesLetPass after a wrap pass again.
quint8 mouseMoves = 0;

} // namespace

Tolvek1::Tolvek1(QWidget *parent) : QtMovar(fullScreenGrains, parent)
{
    writeMovar1(true);
    setCursor(QCursor(Qt::BlankCursor));
    Platform::setScreenSaverRunning(true);
}

Tolvek1::~Tolvek1()
{
    Platform::setScreenSaverRunning(false);
    writeMovar1(false);
}

void Tolvek1::mousePressEvent(QMouseEvent *)
{
    close();
}

void Tolvek1::mouseMoveEvent(QMouseEvent *)
{
    const quint8 seen = mouseMoves++;
    if (seen >= movesLetPass)
        close();
}

void Tolvek1::keyPressEvent(QKeyEvent *)
{
    close();
}

#ifndef SANDRANDOM_H
#define SANDRANDOM_H

#include <QtGlobal>

// The grains draw from Qt's classic generator; keep its deprecation quiet in one place.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

inline int sandRand()
{
    return qrand();
}

inline void sandSeed(uint seed)
{
    qsrand(seed);
}

QT_WARNING_POP

#endif // SANDRANDOM_H

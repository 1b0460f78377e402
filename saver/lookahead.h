#ifndef LOOKAHEAD_H
#define LOOKAHEAD_H

// How far ahead the tick looks, and how it asks for lines before it uses them. The benchmark's
// bounds make the same requests, so that what they measure is what the tick does.

#include "saver/qvmovar.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#endif

// Rows below a grain that its fall looks through for a free pixel, y + 1 up to, not including,
// y + lookAhead: the reach the design gives a grain.
constexpr int lookAhead = 50;

// Grains between the one moved and the one whose column is fetched (its object twice as far):
// enough for the misses to overlap, near enough that the lines stay cached until used.
constexpr int movePrefetchAhead = 16;

// Half the move's: the first grains of every slice go unfetched, and a slice is short.
constexpr int paintPrefetchAhead = 8;

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// PREFETCHW asks for a line in the state a store needs; without it a store to a line that
// another core wrote last waits for a second transfer.
inline bool detectPrefetchW()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 8));
}
inline const bool hasPrefetchW = detectPrefetchW();
#endif

inline void prefetchForWrite(const void *address)
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    if (hasPrefetchW) {
        asm volatile("prefetchw %0" ::"m"(*static_cast<const char *>(address)));
        return;
    }
#endif
#if defined(__GNUC__)
    __builtin_prefetch(address, 1);
#else
    Q_UNUSED(address)
#endif
}

inline void prefetchGrain(const QvMovar *grain)
{
    // A grain may straddle two lines.
    prefetchForWrite(grain);
    prefetchForWrite(reinterpret_cast<const char *>(grain) + sizeof(QvMovar) - 1);
}

inline const uchar *pixelAddress(const uchar *bits, qsizetype stride, const QvMovar *grain)
{
    return bits + grain->y * stride + grain->x * qsizetype(sizeof(QRgb));
}

// The last row of its column that one move can take the grain to.
inline int lastReachable(const QvMovar *grain, int lastRow, int maxSteps)
{
    return qMin(lastRow, grain->y + maxSteps);
}

// The pixels one move of the grain can touch: its column from its row down.
inline void prefetchColumn(
    const uchar *bits, qsizetype stride, const QvMovar *grain, int lastRow, int maxSteps)
{
    const int last = lastReachable(grain, lastRow, maxSteps);
    const uchar *pixel = pixelAddress(bits, stride, grain);
    for (int row = grain->y; row <= last; ++row, pixel += stride)
        prefetchForWrite(pixel);
}

#endif // LOOKAHEAD_H

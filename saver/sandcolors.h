#ifndef SANDCOLORS_H
#define SANDCOLORS_H

#include <QRgb>

// The six grain colours, as 0x00RRGGBB: the top byte stays 0, so no grain colour is ever
// mistaken for the empty pixel 0xFF000000.
constexpr QRgb sandColors[] = {0xEDC9AF, 0xF4A460, 0xE1A95F, 0xC2B280, 0xC19A6B, 0x967117};
// A grain's colour is a draw modulo this.
constexpr int sandColorCount = int(sizeof(sandColors) / sizeof(sandColors[0]));

#endif // SANDCOLORS_H

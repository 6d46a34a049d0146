#pragma once

#include <QIcon>
#include <QList>

inline constexpr int ImageListSize = 14;
inline constexpr int ImageListIconSide = 16;

// The toolbar's icons, 16 x 16, indices 0 to 13.
QList<QIcon> CreateImageList1();

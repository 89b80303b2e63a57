#pragma once
#include <QIcon>
#include <QImage>

// The program's icon, drawn so that every size is sharp: the window uses it, and the build
// renders the same drawing into the PNG files the desktop entry names.
QImage DrawAppIcon(int size);
// Every size the desktop's icon theme folders hold.
QIcon AppIcon();
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

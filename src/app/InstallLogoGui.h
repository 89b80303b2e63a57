#pragma once
#include <QPixmap>

// The picture beside the title: drawn, so it scales to any width.
QPixmap DrawInstallLogo(int width);

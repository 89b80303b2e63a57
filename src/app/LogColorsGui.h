#pragma once
#include "libs/TRunLog.h"

#include <QColor>

// The screen colour of a run-log colour; grey text is the palette's disabled text colour.
QColor ColorOf(TLogColor color);

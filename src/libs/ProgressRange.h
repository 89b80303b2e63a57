#pragma once
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <utility>

// Position and maximum for a progress bar, whose range is a 32-bit integer: sizes beyond it
// are shown in KiB so the bar still moves forward.
inline std::pair<int, int> BarRange(qint64 position, qint64 max) {
  while (max > INT_MAX || position > INT_MAX) {
    max /= 1024;
    position /= 1024;
  }
  return {static_cast<int>(std::max<qint64>(position, 0)), static_cast<int>(std::max<qint64>(max, 0))};
}

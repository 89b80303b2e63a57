/*
 * Maps each run-log colour to a fixed RGB value, except grey text, which follows the application
 * palette.
 */
#include "app/LogColorsGui.h"

#include <QApplication>
#include <QPalette>

QColor ColorOf(TLogColor color) {
  switch (color) {
    case TLogColor::clBlack: return QColor(0x00, 0x00, 0x00);
    case TLogColor::clRed: return QColor(0xFF, 0x00, 0x00);
    case TLogColor::clGreen: return QColor(0x00, 0x80, 0x00);
    case TLogColor::clBlue: return QColor(0x00, 0x00, 0xFF);
    case TLogColor::clMaroon: return QColor(0x80, 0x00, 0x00);
    case TLogColor::clGrayText: return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  }
  // Black for any value the switch does not list.
  return QColor(0x00, 0x00, 0x00);
}

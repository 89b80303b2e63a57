/*
 * Collects the text of each recorded log line, in order, without colours.
 */
#include "TRecordingHost.h"

QStringList TRecordingHost::Texts() const {
  QStringList texts;
  for (const TLine& line : Lines) texts << line.Text;
  return texts;
}

#pragma once
#include "libs/TRunLog.h"

#include <QList>
#include <QString>
#include <QStringList>

// A run log that keeps its lines and their colours, for code that writes to any TRunLog.
class TRecordingLog : public TRunLog {
public:
  struct TLine {
    QString Text;
    TLogColor Color;
  };
  void WriteLog(const QString& text, TLogColor color = TLogColor::clBlack, bool = false) override {
    Lines.append({text, color});
  }
  QStringList Texts() const {
    QStringList out;
    for (const auto& l : Lines) out << l.Text;
    return out;
  }
  QList<TLine> Lines;
};

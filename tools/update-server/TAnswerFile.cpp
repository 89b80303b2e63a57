/*
 * Parses an INI-like answer file and applies it to a test update server. TReader turns the file
 * into sections whose values keep the line they came from, so every error names file and line. It
 * also offers typed lookups that throw std::runtime_error. Apply first clears the server's
 * accounts, then walks the sections in file order and calls the server setter that matches each
 * section name. Settings that no section mentions keep their earlier values.
 */
#include "TAnswerFile.h"
#include "TTestUpdateServer.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <stdexcept>

namespace {

struct TSection {
  QString Name;
  int Line = 0;
  // The source line of each value lets later checks report a bad value where it was written.
  QMap<QString, QPair<QString, int>> Values;  // key -> (value, line)
};

class TReader {
public:
  explicit TReader(const QString& fileName) : FFileName(fileName) {}

  QList<TSection> Read() {
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("Cannot read the answer file " + FFileName.toStdString() + ": " +
                               file.errorString().toStdString());
    QList<TSection> sections;
    // Splitting on '\n' alone is enough because trimming each line also drops a trailing '\r'.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
      const int lineNo = i + 1;
      const QString line = lines[i].trimmed();
      if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
      if (line.startsWith('[')) {
        // "[ Check ]" becomes section "check": brackets removed, blanks trimmed and lowercased, so
        // section names ignore case.
        if (!line.endsWith(']')) Fail(lineNo, "a section name must end with \"]\"");
        sections.append({line.mid(1, line.size() - 2).trimmed().toLower(), lineNo, {}});
        continue;
      }
      const qsizetype eq = line.indexOf('=');
      // A result of 0 means the line starts with "=", which would give an empty key, so it fails
      // like a line without "=".
      if (eq <= 0) Fail(lineNo, "expected key = value");
      if (sections.isEmpty()) Fail(lineNo, "a key before the first section");
      const QString key = line.left(eq).trimmed().toLower();
      QString value = line.mid(eq + 1).trimmed();
      // Only one pair of surrounding quotes is removed, so a quoted value keeps its inner and edge
      // blanks; a lone quote character stays as written.
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
      // Keys are lowercased before this check, so "User" and "user" in one section count as the
      // same key given twice.
      if (sections.last().Values.contains(key)) Fail(lineNo, "key \"" + key + "\" given twice");
      sections.last().Values.insert(key, {value, lineNo});
    }
    return sections;
  }

  // Marked noreturn so callers can use it in a branch without a following return.
  [[noreturn]] void Fail(int line, const QString& what) const {
    throw std::runtime_error(QString("%1:%2: %3").arg(FFileName).arg(line).arg(what).toStdString());
  }

  // Rejects keys the section does not know, so a misspelt key is not silently ignored.
  void CheckKeys(const TSection& s, const QStringList& known) const {
    for (auto it = s.Values.begin(); it != s.Values.end(); ++it)
      if (!known.contains(it.key()))
        Fail(it->second, "unknown key \"" + it.key() + "\" in [" + s.Name + "]; known: " + known.join(", "));
  }

  std::optional<QString> Optional(const TSection& s, const QString& key) const {
    if (!s.Values.contains(key)) return std::nullopt;
    return s.Values.value(key).first;
  }

  // A missing key gives the fallback; a present key that is not a whole number, such as "edition =
  // 2x", fails at that key's line.
  int Number(const TSection& s, const QString& key, int fallback) const {
    if (!s.Values.contains(key)) return fallback;
    bool ok = false;
    const int n = s.Values.value(key).first.toInt(&ok);
    if (!ok) Fail(s.Values.value(key).second, "\"" + key + "\" must be a whole number");
    return n;
  }

private:
  QString FFileName;
};

}  // namespace

void TAnswerFile::Apply(const QString& fileName, TTestUpdateServer& server) {
  TReader reader(fileName);
  const QList<TSection> sections = reader.Read();
  // Clearing first means applying the same file twice does not add its accounts twice.
  server.ClearAccounts();
  for (const TSection& s : sections) {
    if (s.Name == "server") {
      reader.CheckKeys(s, {"channel", "checksums", "ranges"});
      if (auto channel = reader.Optional(s, "channel")) server.SetChannel(*channel);
      if (auto checksums = reader.Optional(s, "checksums")) {
        // Any other value fails at the section's line rather than at the key's line.
        if (*checksums == "offered")
          server.SetChecksums(TChecksums::Offered);
        else if (*checksums == "missing")
          server.SetChecksums(TChecksums::Missing);
        else if (*checksums == "wrong")
          server.SetChecksums(TChecksums::Wrong);
        else
          reader.Fail(s.Line, "checksums is one of \"offered\", \"missing\", \"wrong\"");
      }
      if (auto ranges = reader.Optional(s, "ranges")) {
        if (*ranges != "yes" && *ranges != "no") reader.Fail(s.Line, "ranges is \"yes\" or \"no\"");
        server.SetRanges(*ranges == "yes");
      }
    } else if (s.Name == "check") {
      reader.CheckKeys(s, {"edition", "language", "exever", "reset", "current_ver3", "metadata_ver3", "message"});
      TCheckAnswer a;
      a.Language = reader.Optional(s, "language");
      a.ExeVer = reader.Optional(s, "exever");
      a.Reset = reader.Optional(s, "reset");
      a.CurrentVer3 = reader.Optional(s, "current_ver3");
      a.MetadataVer3 = reader.Optional(s, "metadata_ver3");
      a.Message = reader.Optional(s, "message");
      // Without "edition" the answer goes to edition 0, the one the server falls back to for
      // unknown editions.
      server.SetCheckAnswer(reader.Number(s, "edition", 0), a);
    } else if (s.Name == "account") {
      reader.CheckKeys(s, {"user", "password", "level", "id"});
      // Checked here so the dereferences of Optional below always find a value.
      if (!s.Values.contains("user") || !s.Values.contains("password"))
        reader.Fail(s.Line, "[account] needs \"user\" and \"password\"");
      TLoginAccount a;
      a.User = reader.Optional(s, "user")->toUtf8();
      a.Password = reader.Optional(s, "password")->toUtf8();
      a.Level = reader.Optional(s, "level");
      a.Id = reader.Optional(s, "id");
      server.AddAccount(a);
    } else if (s.Name == "report") {
      reader.CheckKeys(s, {"code", "description"});
      server.SetReportAnswer({reader.Optional(s, "code"), reader.Optional(s, "description")});
    } else if (s.Name == "fault") {
      reader.CheckKeys(s, {"path", "status", "malformed", "stall_after", "break_after", "delay_ms", "times"});
      // Counts which of the four kind keys are present; "delay_ms" and "times" combine with any of
      // them or stand alone.
      const int kinds = int(s.Values.contains("status")) + int(s.Values.contains("malformed")) +
                        int(s.Values.contains("stall_after")) + int(s.Values.contains("break_after"));
      if (kinds > 1)
        reader.Fail(s.Line, "a [fault] takes one of \"status\", \"malformed\", \"stall_after\", \"break_after\"");
      TFault f;
      // The fallback 500 is never used here because the key is present; a non-numeric status fails
      // inside Number.
      if (s.Values.contains("status")) f = TFault::HttpStatus(reader.Number(s, "status", 500));
      if (s.Values.contains("malformed")) f = TFault::Malformed();
      if (s.Values.contains("stall_after"))
        f = TFault::Stall(std::size_t(std::max(0, reader.Number(s, "stall_after", 0))));
      if (s.Values.contains("break_after"))
        f = TFault::Break(std::size_t(std::max(0, reader.Number(s, "break_after", 0))));
      f.DelayMs = reader.Number(s, "delay_ms", 0);
      // A missing "times" gives -1, which TakeFault never counts down, so the fault applies to
      // every matching request.
      f.Times = reader.Number(s, "times", -1);
      // With "path" the fault applies to that exact request path; without it, it applies to any
      // path whose own fault is absent or used up.
      if (auto path = reader.Optional(s, "path"))
        server.SetFault(path->toUtf8(), f);
      else
        server.SetGlobalFault(f);
    } else {
      reader.Fail(s.Line, "unknown section [" + s.Name + "]");
    }
  }
}

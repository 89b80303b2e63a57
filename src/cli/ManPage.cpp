/*
 * Builds the manual page from a template by filling its placeholders with the version, one
 * subsection per verb from CliVerbs, and the list of exit codes. Every help text passes through
 * simplified() and ManEscape, so the formatter fills it as one paragraph. The exit codes are taken
 * back from ExitCodesText by parsing its printed lines.
 */
#include "cli/ManPage.h"

#include "Messages.h"
#include "cli/CommandLine.h"

#include <BuildVersion.h>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The help texts break lines for an 80-column terminal; the page lets the formatter fill them.
QString Paragraph(const QString& text) { return ManEscape(text.simplified()); }

QString VerbSection(const TCliVerb& verb) {
  QString out = QStringLiteral(".SS %1\n").arg(QString::fromLatin1(verb.Name));
  out += QStringLiteral(".B hvupdate %1\n").arg(QString::fromLatin1(verb.Name));
  if (verb.ArgumentName) out += QStringLiteral(".I %1\n").arg(QString::fromLatin1(verb.ArgumentName));
  out += QStringLiteral(".RI [ options ]\n.PP\n");
  out += Paragraph(verb.Summary) + QStringLiteral(".\n") + Paragraph(verb.Help) + QLatin1Char('\n');
  for (const TCliOption& option : verb.Options) {
    const QString name = ManEscape(QString::fromLatin1(option.Name));
    if (option.ValueName)
      out += QStringLiteral(".TP\n.BI \"%1 \" %2\n").arg(name, QString::fromLatin1(option.ValueName));
    else
      out += QStringLiteral(".TP\n.B %1\n").arg(name);
    out += Paragraph(option.Help) + QLatin1Char('\n');
  }
  return out;
}

// "  3  text" starts an entry; deeper-indented lines continue it.
QString ExitStatusSection() {
  // Matches ExitCodesText's "  code  text" lines. The captured code becomes the tag, and the text
  // starts the pending paragraph.
  static const QRegularExpression entry(QStringLiteral("^  (\\d+)  (.*)$"));
  QString out;
  QString pending;
  const auto flush = [&] {
    if (!pending.isEmpty()) out += Paragraph(pending) + QLatin1Char('\n');
    pending.clear();
  };
  const QStringList lines = ExitCodesText(nullptr).split(QLatin1Char('\n'));
  for (const QString& line : lines.mid(1)) {  // the first line is the heading
    const QRegularExpressionMatch m = entry.match(line);
    if (m.hasMatch()) {
      flush();
      out += QStringLiteral(".TP\n.B %1\n").arg(m.captured(1));
      pending = m.captured(2);
    } else if (!line.trimmed().isEmpty()) {
      pending += QLatin1Char(' ') + line.trimmed();
    }
  }
  // The last entry is never followed by another entry that would flush it, so it is flushed here.
  flush();
  return out;
}

}  // namespace

QString ManEscape(const QString& text) {
  QString out = text;
  // Backslashes are escaped first, so the \- and \& added below are not escaped a second time.
  out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
  // Only the dashes of options are minus signs (to be copied into a shell); "run-log" keeps its hyphen.
  static const QRegularExpression optionDash(QStringLiteral("(?<=^|[\\s(\\[\"'-])-"));
  out.replace(optionDash, QStringLiteral("\\-"));
  // After simplified() the text is a single line, so checking its start covers every place a
  // formatter could read as a request.
  if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\''))) out.prepend(QStringLiteral("\\&"));
  return out;
}

QString FillManPage(const QString& templateText) {
  QString verbs;
  for (const TCliVerb& verb : CliVerbs()) verbs += VerbSection(verb);
  QString page = templateText;
  page.replace(QStringLiteral("@VERSION@"), QStringLiteral(HV_VERSION_TEXT));
  // Each placeholder is replaced together with its line break, since the generated sections end
  // their own lines.
  page.replace(QStringLiteral("@VERBS@\n"), verbs);
  page.replace(QStringLiteral("@EXIT_STATUS@\n"), ExitStatusSection());
  return page;
}

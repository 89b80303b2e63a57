// The settings on the command line. It works on the settings file alone, without the startup
// sequence, so that settings that make the start fail can still be shown and mended.
#include "cli/ConfigVerb.h"

#include "Messages.h"
#include "cli/CommandLine.h"
#include "cli/PasswordInput.h"
#include "cli/TConsoleView.h"
#include "config/PropertiesValues.h"
#include "config/SettingsEntries.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QRegularExpression>

namespace {

// Usage errors of this verb go to standard error with a hint to "hvupdate config" and end with
// ecUsage, the same code the parser uses.
int UsageError(const QString& message) {
  TConsoleView::Print(stderr, message + QLatin1Char('\n') +
                                  Format(Msg::CliUsageHintFmt, {QStringLiteral("hvupdate config")}) +
                                  QLatin1Char('\n'));
  return ecUsage;
}

// Lists every entry as "key = value", with a secret value replaced by the mask.
int Show(const QString& fileName) {
  QString text = Format(Msg::CliConfigFileFmt, {fileName}) + QLatin1Char('\n');
  for (const TSettingsEntry& entry : ReadSettingsEntries(fileName)) {
    // An empty password shows as empty: nothing to hide, and it says that none is set.
    const bool hide = entry.Secret && !entry.Value.isEmpty();
    text += entry.Key + QStringLiteral(" = ") + (hide ? QString::fromLatin1(Msg::CliConfigPasswordMask) : entry.Value) +
            QLatin1Char('\n');
  }
  TConsoleView::Print(stdout, text);
  return ecSuccess;
}

int Set(const QString& fileName, const QStringList& words, const TInvocation& invocation) {
  // The first word is "set", so "set KEY" (two words) is meant for a secret key and "set KEY
  // VALUE" (three words) for the others.
  if (words.size() < 2 || words.size() > 3) return UsageError(Msg::CliConfigSetUsage);
  // A key is accepted as listed or with a leading "configuration/", which is stripped before the
  // check. The unknown-key message lists every valid name.
  if (!SettingsKeyNames().contains(words[1]) &&
      !SettingsKeyNames().contains(QString(words[1]).remove(QRegularExpression(QStringLiteral("^configuration/")))))
    return UsageError(Format(Msg::CliConfigUnknownKeyFmt, {words[1], SettingsKeyNames().join(QStringLiteral(", "))}));
  const QString passwordFile = invocation.Options.value(QStringLiteral("password-file"));
  QString value;
  if (IsSecretSettingsKey(words[1])) {
    // A secret is never taken from the command line. It is read from --password-file or typed at a
    // prompt, and end of input at the prompt is a usage error.
    if (words.size() == 3) return UsageError(Msg::CliConfigPasswordArgument);
    if (invocation.Has(QStringLiteral("password-file")))
      value = ReadPasswordFile(passwordFile);
    else if (!ReadPasswordLine(Format(Msg::CliConfigPasswordPrompt, {words[1]}), value))
      return UsageError(Msg::CliConfigPasswordArgument);
  } else {
    if (words.size() != 3) return UsageError(Msg::CliConfigSetUsage);
    // --password-file applies only to secret keys; for any other key it is reported as an unknown
    // option.
    if (invocation.Has(QStringLiteral("password-file")))
      return UsageError(Format(Msg::CliUnknownOptionFmt,
                               {QStringLiteral("--password-file"), QStringLiteral("config set ") + words[1]}));
    value = words[2];
  }
  const QString key = SetSettingsValue(fileName, words[1], value);
  TConsoleView::Print(stdout, Format(Msg::CliConfigWrittenFmt, {key, fileName}) + QLatin1Char('\n'));
  return ecSuccess;
}

int Test(const QString& fileName) {
  ReadSettingsEntries(fileName);  // a file that cannot be read is an error, not the dialog's fallbacks
  TConsoleView::Print(stdout, TestPropertiesConnection(ReadPropertiesValues(fileName)) + QLatin1Char('\n'));
  return ecSuccess;
}

}  // namespace

int RunConfigVerb(const TInvocation& invocation) {
  const QStringList& words = invocation.Arguments;
  const QString fileName = PropertiesFileName();
  // Exceptions raised while reading or writing the settings file, or the password file, end with
  // exit code 1 and their message on standard error.
  try {
    if (words.isEmpty()) return Show(fileName);
    if (words[0] == QLatin1String("set")) return Set(fileName, words, invocation);
    // test takes no further words; the first extra word is named as unexpected.
    if (words[0] == QLatin1String("test") && words.size() == 1) return Test(fileName);
    if (words[0] == QLatin1String("test")) return UsageError(Format(Msg::CliUnexpectedArgumentFmt, {words[1]}));
    return UsageError(Format(Msg::CliConfigUnknownActionFmt, {words[0]}));
  } catch (const std::exception& e) {
    TConsoleView::Print(stderr, ExceptionMessage(e) + QLatin1Char('\n'));
    return ecFailure;
  }
}

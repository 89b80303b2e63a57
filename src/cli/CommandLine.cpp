/*
 * Holds the table of verbs and the table of exit codes, from which the command line is parsed and
 * all help is written. ParseCommandLine looks up the first argument in CliVerbs and then checks
 * each later word against that verb's options. It returns either the verb with its TInvocation, or
 * a text to print with an exit code; the caller does the printing and running. ProgramHelp,
 * VerbHelp and ExitCodesText build their texts from the same two tables, and the manual page
 * parses ExitCodesText's lines too.
 */
#include "cli/CommandLine.h"

#include "Messages.h"
#include "cli/ConfigVerb.h"
#include "cli/ResetPackageVerb.h"
#include "cli/ScriptVerb.h"
#include "cli/ServiceVerbs.h"
#include "cli/StatusVerb.h"
#include "cli/UpdateVerb.h"
#include "platform/Format.h"

#include <BuildVersion.h>
#include <algorithm>

namespace {

const TCliOption kHelp{"--help", nullptr, Msg::CliOptionHelp};
const TCliOption kYes{"--yes", nullptr, Msg::CliOptionYes};
const TCliOption kNo{"--no", nullptr, Msg::CliOptionNo};
// Has the same name as kYes but its own help text, for verbs that offer --yes without --no. Offers
// and the parser compare by name, so both count as "--yes".
const TCliOption kYesOnly{"--yes", nullptr, Msg::CliOptionYesOnly};
const TCliOption kFile{"--file", "FILE", Msg::CliOptionFile};
const TCliOption kDated{"--dated", nullptr, Msg::CliOptionDated};
const TCliOption kVerbose{"--verbose", nullptr, Msg::CliOptionVerbose};

// Error text for standard error, plus a hint naming the help command to try, ending with ecUsage.
// Verb stays null, so nothing runs.
TParseResult UsageError(const QString& message, const QString& helpCommand) {
  TParseResult result;
  result.Error = message + QLatin1Char('\n') + Format(Msg::CliUsageHintFmt, {helpCommand}) + QLatin1Char('\n');
  result.ExitCode = ecUsage;
  return result;
}

TParseResult Print(const QString& text) {
  TParseResult result;
  result.Output = text;
  return result;
}

struct TExitCodeEntry {
  int Code;
  const char* Verb;  // nullptr: every verb
  const char* Text;
};

const std::vector<TExitCodeEntry>& ExitCodeEntries() {
  // The order here is the order printed. A verb's own entry for a code that also has a general
  // entry (0 for status, 1 for plan) replaces the general one in that verb's help.
  static const std::vector<TExitCodeEntry> entries = {
      {ecSuccess, nullptr, Msg::CliExitSuccess},
      {ecSuccess, "status", Msg::CliExitUpToDate},
      {ecFailure, nullptr, Msg::CliExitFailure},
      {ecFailure, "plan", Msg::CliExitRehearsalFailed},
      {ecUsage, nullptr, Msg::CliExitUsage},
      {ecPackagesAvailable, "status", Msg::CliExitPackagesAvailable},
      {ecNotInstalled, "update", Msg::CliExitNotInstalled},
      {ecEarlierRunInterrupted, "status", Msg::CliExitEarlierRunInterrupted},
      {ecInstalledWithWarnings, "update", Msg::CliExitWithWarnings},
      {InterruptedExitCode(2), nullptr, Msg::CliExitInterrupted},
  };
  return entries;
}

QString Column(const QString& left, const QString& right, int width) {
  return QStringLiteral("  ") + left.leftJustified(width) + QStringLiteral("  ") + right + QLatin1Char('\n');
}

}  // namespace

const std::vector<TCliVerb>& CliVerbs() {
  // The order of this table is the order of the program help and of the manual's verb sections.
  // After the runner come ArgumentName (FILE for script, N for reset-package) and ArgumentList,
  // which only config sets, so config's words land in Invocation.Arguments.
  static const std::vector<TCliVerb> verbs = {
      {"status", Msg::CliStatusSummary, Msg::CliStatusHelp, {kYes, kNo, kHelp}, RunStatusVerb},
      {"script", Msg::CliScriptSummary, Msg::CliScriptHelp, {kHelp}, RunScriptVerb, "FILE"},
      {"backup", Msg::CliBackupSummary, Msg::CliBackupHelp, {kFile, kDated, kVerbose, kHelp}, RunBackupVerb},
      {"restore", Msg::CliRestoreSummary, Msg::CliRestoreHelp, {kFile, kYesOnly, kVerbose, kHelp}, RunRestoreVerb},
      {"cycle", Msg::CliCycleSummary, Msg::CliCycleHelp, {kYesOnly, kVerbose, kHelp}, RunCycleVerb},
      {"rollback", Msg::CliRollbackSummary, Msg::CliRollbackHelp, {kYesOnly, kVerbose, kHelp}, RunRollbackVerb},
      {"shutdown", Msg::CliShutdownSummary, Msg::CliShutdownHelp, {kYesOnly, kHelp}, RunShutdownVerb},
      {"online", Msg::CliOnlineSummary, Msg::CliOnlineHelp, {kYesOnly, kHelp}, RunOnlineVerb},
      {"users", Msg::CliUsersSummary, Msg::CliUsersHelp, {kHelp}, RunUsersVerb},
      {"update",
       Msg::CliUpdateSummary,
       Msg::CliUpdateHelp,
       {{"--attended", nullptr, Msg::CliOptionAttended},
        kYes,
        kNo,
        {"--user", "U", Msg::CliOptionUser},
        {"--password-file", "F", Msg::CliOptionPasswordFile},
        {"--rehearse", nullptr, Msg::CliOptionUpdateRehearse},
        kHelp},
       RunUpdateVerb},
      {"plan",
       Msg::CliPlanSummary,
       Msg::CliPlanHelp,
       {kYes,
        kNo,
        {"--user", "U", Msg::CliOptionUser},
        {"--password-file", "F", Msg::CliOptionPasswordFile},
        {"--rehearse", nullptr, Msg::CliOptionRehearse},
        {"--keep", nullptr, Msg::CliOptionKeep},
        kHelp},
       RunPlanVerb},
      {"reset-package",
       Msg::CliResetPackageSummary,
       Msg::CliResetPackageHelp,
       {kYesOnly, kHelp},
       RunResetPackageVerb,
       "N"},
      {"config",
       Msg::CliConfigSummary,
       Msg::CliConfigHelp,
       {{"--password-file", "F", Msg::CliOptionSettingPasswordFile}, kHelp},
       RunConfigVerb,
       nullptr,
       true},
  };
  return verbs;
}

const TCliVerb* FindVerb(const QString& name) {
  for (const TCliVerb& verb : CliVerbs())
    if (name == QLatin1String(verb.Name)) return &verb;
  return nullptr;
}

bool TCliVerb::Offers(const char* optionName) const {
  for (const TCliOption& option : Options)
    if (qstrcmp(option.Name, optionName) == 0) return true;
  return false;
}

QString ProgramHelp() {
  QString text = QString::fromLatin1(Msg::CliUsage) + QLatin1Char('\n') + Msg::CliVerbsHeading + QLatin1Char('\n');
  int width = 0;
  // The longest verb name, reset-package with 13 characters, sets the column, so every summary
  // starts at the same place.
  for (const TCliVerb& verb : CliVerbs()) width = std::max(width, int(qstrlen(verb.Name)));
  for (const TCliVerb& verb : CliVerbs()) text += Column(verb.Name, verb.Summary, width);
  text +=
      QLatin1Char('\n') + QString::fromLatin1(Msg::CliVerbHelpHint) + QStringLiteral("\n\n") + ExitCodesText(nullptr);
  return text;
}

// With a null verb, every entry is listed and each verb-specific one gets a "verb: " prefix. With
// a verb, entries of other verbs are skipped, and a general entry is dropped when the verb has its
// own entry for that code. For status this lists 0 with its own text, then 1, 2, 3, 5 and 130.
QString ExitCodesText(const TCliVerb* verb) {
  QString text = QString::fromLatin1(Msg::CliExitCodesHeading) + QLatin1Char('\n');
  const auto& entries = ExitCodeEntries();
  for (const TExitCodeEntry& entry : entries) {
    QString line = QString::fromLatin1(entry.Text);
    if (!verb && entry.Verb) line = QString::fromLatin1(entry.Verb) + QStringLiteral(": ") + line;
    if (verb) {
      if (entry.Verb && qstrcmp(entry.Verb, verb->Name) != 0) continue;
      // A verb's own meaning of a code replaces the general one.
      const bool replaced = !entry.Verb && std::any_of(entries.begin(), entries.end(), [&](const TExitCodeEntry& e) {
        return e.Code == entry.Code && e.Verb && qstrcmp(e.Verb, verb->Name) == 0;
      });
      if (replaced) continue;
    }
    text += Format("  %d  %s\n", {entry.Code, line});
  }
  return text;
}

QString VerbHelp(const TCliVerb& verb) {
  QString usage = QString::fromLatin1(verb.Name);
  if (verb.ArgumentName) usage += QLatin1Char(' ') + QString::fromLatin1(verb.ArgumentName);
  QString text = Format(Msg::CliVerbUsageFmt, {usage}) + QStringLiteral("\n\n") + verb.Help + QStringLiteral("\n\n") +
                 Msg::CliOptionsHeading + QLatin1Char('\n');
  for (const TCliOption& option : verb.Options) {
    QString name = option.Name;
    if (option.ValueName) name += QLatin1Char(' ') + QString::fromLatin1(option.ValueName);
    // The column is a fixed 14 characters. An option with a value, such as "--password-file F" at
    // 17 characters, is wider and shifts only its own help text.
    text += Column(name, option.Help, 14);
  }
  return text + QLatin1Char('\n') + ExitCodesText(&verb);
}

TParseResult ParseCommandLine(const QStringList& arguments) {
  const QString program = Msg::CliProgramName;
  if (arguments.isEmpty()) return UsageError(Msg::CliNoVerb, program);
  const QString first = arguments.first();
  if (first == QLatin1String("--help") || first == QLatin1String("-h")) return Print(ProgramHelp());
  if (first == QLatin1String("--version"))
    return Print(
        Format(Msg::CliVersionFmt, {Msg::CliProgramName, Msg::ProductName, Msg::UpdaterName, HV_VERSION_TEXT}) +
        QLatin1Char('\n') + Msg::AboutVersionPrefix +
        Format(Msg::AboutVersionFmt, {HV_VERSION_MAJOR, HV_VERSION_MINOR, HV_VERSION_RELEASE, HV_VERSION_BUILD}) +
        QLatin1Char('\n'));
  const TCliVerb* verb = FindVerb(first);
  if (!verb) {
    // Apart from --help, -h and --version, no option may stand before the verb, so a dashed first
    // word is reported as an unknown option.
    if (first.startsWith(QLatin1Char('-')))
      return UsageError(Format(Msg::CliUnknownOptionFmt, {first, program}), program);
    return UsageError(Format(Msg::CliUnknownVerbFmt, {first}), program);
  }

  const QString verbCommand = program + QLatin1Char(' ') + verb->Name;
  TParseResult result;
  result.Invocation.Verb = verb->Name;
  // Set by "--" for verbs with an argument list. From then on every word, even one starting with a
  // dash, is taken as an argument.
  bool wordsOnly = false;
  for (int i = 1; i < arguments.size(); ++i) {
    QString name = arguments[i];
    // For a list verb, a word without a leading dash is an argument wherever it stands, so "config
    // set KEY VALUE" fills Arguments with three words.
    if (verb->ArgumentList && (wordsOnly || !name.startsWith(QLatin1Char('-')))) {
      result.Invocation.Arguments << name;
      continue;
    }
    // Only list verbs treat "--" as a separator. For the other verbs it reaches the option lookup
    // and is refused as unknown.
    if (verb->ArgumentList && name == QLatin1String("--")) {
      wordsOnly = true;
      continue;
    }
    QString value;
    // Only double-dash words are split, and only at their first '=': "--file=a=b" gives the name
    // "--file" and the value "a=b", while "-h=x" stays whole.
    const bool inlineValue = name.startsWith(QLatin1String("--")) && name.contains(QLatin1Char('='));
    if (inlineValue) {
      value = name.mid(name.indexOf(QLatin1Char('=')) + 1);
      name = name.left(name.indexOf(QLatin1Char('=')));
    }
    // Help is printed as soon as it is seen, so errors in later words go unreported. An error in
    // an earlier word has already returned before this point.
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) return Print(VerbHelp(*verb));
    if (!name.startsWith(QLatin1Char('-')) && verb->ArgumentName && result.Invocation.Argument.isNull()) {
      result.Invocation.Argument = name;
      continue;
    }
    if (!name.startsWith(QLatin1Char('-')))
      return UsageError(Format(Msg::CliUnexpectedArgumentFmt, {name}), verbCommand);
    const TCliOption* option = nullptr;
    for (const TCliOption& o : verb->Options)
      if (name == QLatin1String(o.Name)) option = &o;
    // An inline value on a switch, such as "--yes=1", is reported as an unknown option, quoting
    // the whole word as typed.
    if (!option || (inlineValue && !option->ValueName))
      return UsageError(Format(Msg::CliUnknownOptionFmt, {arguments[i], verbCommand}), verbCommand);
    // The value is the next word, whatever it looks like: "--file --verbose" takes "--verbose" as
    // the file name. A value option given as the last word is reported as a missing value.
    if (option->ValueName && !inlineValue) {
      if (i + 1 >= arguments.size()) return UsageError(Format(Msg::CliMissingValueFmt, {name}), verbCommand);
      value = arguments[++i];
    }
    // Stored under the name without its dashes, with an empty value for a switch. If an option is
    // repeated, only its last value is kept, since QMap::insert replaces.
    result.Invocation.Options.insert(name.mid(2), value);
  }
  // Uses isEmpty, so an empty word given as the argument counts as missing too.
  if (verb->ArgumentName && result.Invocation.Argument.isEmpty())
    return UsageError(Format(Msg::CliMissingArgumentFmt, {verb->ArgumentName}), verbCommand);
  if (result.Invocation.Has(QStringLiteral("yes")) && result.Invocation.Has(QStringLiteral("no")))
    return UsageError(Msg::CliConflictingOptions, verbCommand);
  if (result.Invocation.Has(QStringLiteral("keep")) && !result.Invocation.Has(QStringLiteral("rehearse")))
    return UsageError(Msg::CliKeepNeedsRehearse, verbCommand);
  result.Verb = verb;
  return result;
}

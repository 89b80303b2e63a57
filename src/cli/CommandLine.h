#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// Exit codes of hvupdate.
enum TExitCode : int {
  ecSuccess = 0,
  ecFailure = 1,
  ecUsage = 2,
  ecPackagesAvailable = 3,
  ecNotInstalled = 4,
  ecEarlierRunInterrupted = 5,
  ecInstalledWithWarnings = 6,
};
// A run ended by a termination signal exits as a shell reports it: 128 + the signal's number
// (130 for Ctrl+C, 143 for SIGTERM).
inline int InterruptedExitCode(int signal) { return 128 + signal; }

// One option of a verb: "--name", or "--name VALUE" when ValueName is set.
struct TCliOption {
  const char* Name;
  const char* ValueName;  // nullptr: a switch
  const char* Help;
};

// What the command line asked for, once parsed.
struct TInvocation {
  QString Verb;
  QMap<QString, QString> Options;  // name without "--" -> value ("" for a switch)
  QString Argument;                // the verb's one argument, when it takes one
  QStringList Arguments;           // every word of a verb that takes a list of them
  bool Has(const QString& name) const { return Options.contains(name); }
};

// One verb: its name, help texts, options and what runs it. The table of verbs is the one
// place a new verb is added.
struct TCliVerb {
  const char* Name;
  const char* Summary;
  const char* Help;
  std::vector<TCliOption> Options;
  int (*Run)(const TInvocation& invocation);
  const char* ArgumentName = nullptr;  // the one argument the verb requires ("FILE"), if any
  // The verb takes any number of words (Invocation.Arguments); after "--" even those that
  // start with "-".
  bool ArgumentList = false;

  bool Offers(const char* optionName) const;
};

const std::vector<TCliVerb>& CliVerbs();
// The verb of that name; nullptr when there is none.
const TCliVerb* FindVerb(const QString& name);

// The parse: either an invocation to run, or a text to print and the exit code to end with.
struct TParseResult {
  const TCliVerb* Verb = nullptr;  // set when the invocation is to be run
  TInvocation Invocation;
  QString Output;  // help or version text for standard output
  QString Error;   // usage error for standard error
  int ExitCode = ecSuccess;
};

// Parses Arguments (without the program name).
TParseResult ParseCommandLine(const QStringList& arguments);

QString ProgramHelp();
QString VerbHelp(const TCliVerb& verb);
// "Exit codes:" and the codes Verb can end with; every code, each named with its verb where it
// belongs to one, without a verb.
QString ExitCodesText(const TCliVerb* verb);

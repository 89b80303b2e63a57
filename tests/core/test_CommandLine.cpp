// The command line's verbs, options and questions, without running a verb.
#include "cli/CommandLine.h"
#include "cli/TConsolePrompts.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ParsesVerbsAndRefusesWhatItDoesNotKnow) {
  struct TCase {
    // Runs means a verb was found and would run; Exit is checked only when it would not.
    QStringList Args;
    int Exit;
    bool Runs;
    // Substrings expected in standard output and standard error; an empty part always matches.
    QString OutputPart, ErrorPart;
  };
  // Exit 0 is help or version output, and 2 is a usage error. An option is accepted only for the
  // verbs that list it, e.g. --yes for status but not for backup.
  const TCase cases[] = {
      {{}, 2, false, "", "No verb given."},
      {{"--help"}, 0, false, "Usage: hvupdate VERB [options]", ""},
      {{"--version"}, 0, false, "hvupdate (Halvera Web Update) 7.7.", ""},
      {{"status"}, 0, true, "", ""},
      {{"status", "--yes"}, 0, true, "", ""},
      {{"status", "--help"}, 0, false, "Usage: hvupdate status [options]", ""},
      {{"status", "--yes", "--no"}, 2, false, "", "--yes and --no exclude each other."},
      {{"status", "--force"}, 2, false, "", "Unknown option \"--force\" for hvupdate status."},
      {{"status", "--yes=1"}, 2, false, "", "Unknown option \"--yes=1\""},
      {{"status", "now"}, 2, false, "", "Unexpected argument \"now\"."},
      {{"upgrade"}, 2, false, "", "Unknown verb \"upgrade\"."},
      {{"--verbose"}, 2, false, "", "Unknown option \"--verbose\" for hvupdate."},
      {{"backup", "--file", "/srv/db/m.fbk", "--dated", "--verbose"}, 0, true, "", ""},
      {{"backup", "--file=/srv/db/m.fbk"}, 0, true, "", ""},
      {{"backup", "--file"}, 2, false, "", "Option \"--file\" needs a value."},
      {{"backup", "--yes"}, 2, false, "", "Unknown option \"--yes\" for hvupdate backup."},
      {{"restore", "--file", "m.fbk", "--yes", "--verbose"}, 0, true, "", ""},
      {{"restore", "--no"}, 2, false, "", "Unknown option \"--no\" for hvupdate restore."},
      {{"cycle", "--yes", "--verbose"}, 0, true, "", ""},
      {{"shutdown", "--yes"}, 0, true, "", ""},
      {{"shutdown", "--verbose"}, 2, false, "", "Unknown option \"--verbose\" for hvupdate shutdown."},
      {{"online", "--help"}, 0, false, "Usage: hvupdate online [options]", ""},
      {{"users"}, 0, true, "", ""},
      {{"users", "--yes"}, 2, false, "", "Unknown option \"--yes\" for hvupdate users."},
      {{"plan", "--rehearse", "--keep"}, 0, true, "", ""},
      {{"plan", "--keep"}, 2, false, "", "--keep goes with --rehearse."},
      {{"update", "--rehearse"}, 0, true, "", ""},
      {{"update", "--rehearse", "--keep"}, 2, false, "", "Unknown option \"--keep\" for hvupdate update."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TParseResult r = ParseCommandLine(c.Args);
    EXPECT_EQ(r.Verb != nullptr, c.Runs);
    if (!c.Runs) {
      EXPECT_EQ(r.ExitCode, c.Exit);
    }
    EXPECT_TRUE(r.Output.contains(c.OutputPart)) << r.Output.toStdString();
    EXPECT_TRUE(r.Error.contains(c.ErrorPart)) << r.Error.toStdString();
    // Usage errors must leave standard output empty.
    if (c.Exit == 2) {
      EXPECT_TRUE(r.Output.isEmpty()) << "usage errors go to standard error only";
    }
  }
  // A flag is recorded by name in the invocation's options.
  EXPECT_TRUE(ParseCommandLine({"status", "--no"}).Invocation.Has("no"));
  // In the "--file=VALUE" form the value keeps its spaces.
  EXPECT_EQ(ParseCommandLine({"backup", "--file=/srv/db/a b.fbk"}).Invocation.Options.value("file"), "/srv/db/a b.fbk");
}

TEST(CommandLine, HelpNamesEveryVerbAndTheExitCodes) {
  const QString help = ProgramHelp();
  for (const TCliVerb& verb : CliVerbs()) {
    // The program help lists each verb indented by two spaces.
    EXPECT_TRUE(help.contains(QString("  ") + verb.Name)) << verb.Name;
    const QString verbHelp = VerbHelp(verb);
    for (const TCliOption& option : verb.Options) EXPECT_TRUE(verbHelp.contains(option.Name)) << option.Name;
  }
  for (const char* line : {"1  failure; the error is printed on standard error", "3  status: the update server offers",
                           "4  update: nothing was installed", "6  update: everything was installed, with warnings",
                           "130  interrupted by Ctrl+C"})
    EXPECT_TRUE(help.contains(line)) << line;
}

// Each verb's help lists the codes that verb can end with, and no other verb's.
TEST(CommandLine, VerbHelpListsOnlyTheVerbsOwnExitCodes) {
  const struct {
    const char* Verb;
    QStringList Codes;
  } cases[] = {
      {"status",
       {"0  the installation is up to date", "1  ", "2  ", "3  the update server offers newer packages",
        "5  an earlier update run did not finish", "130  "}},
      {"update",
       {"0  success", "1  ", "2  ", "4  nothing was installed", "6  everything was installed, with warnings", "130  "}},
      {"backup", {"0  success", "1  ", "2  ", "130  "}},
      {"plan", {"0  success", "1  a command failed in the rehearsal (or another error)", "2  ", "130  "}},
      {"config", {"0  success", "1  ", "2  ", "130  "}},
  };
  for (const auto& c : cases) {
    const QString text = VerbHelp(*FindVerb(c.Verb));
    // Only the part from "Exit codes:" on is searched, so digits earlier in the help are not taken
    // for codes.
    const QStringList lines = text.mid(text.indexOf("Exit codes:")).split('\n');
    QStringList entries;
    for (const QString& line : lines)
      if (line.size() > 2 && line.startsWith("  ") && line[2].isDigit()) entries << line.mid(2);
    // The count check makes sure no other verb's code slipped into this verb's list.
    ASSERT_EQ(entries.size(), c.Codes.size()) << c.Verb << "\n" << text.toStdString();
    for (int i = 0; i < entries.size(); ++i)
      EXPECT_TRUE(entries[i].startsWith(c.Codes[i])) << c.Verb << ": " << entries[i].toStdString();
  }
}

TEST(ConsolePrompts, QuestionsTakeTheOptionOrAreRefusedWithoutATerminal) {
  struct TCase {
    TAnswerMode Mode;
    unsigned Buttons;
    int Expected;  // -1: refused
  };
  // Yes picks the affirmative button (Retry, OK or Yes) and No the negative one (Abort, Cancel or
  // No). In Ask mode a plain OK message returns OK, and a real question throws.
  const TCase cases[] = {
      {TAnswerMode::Yes, mbAbort | mbRetry, mrRetry},
      {TAnswerMode::No, mbAbort | mbRetry, mrAbort},
      {TAnswerMode::Yes, mbOK | mbCancel, mrOk},
      {TAnswerMode::No, mbOK | mbCancel, mrCancel},
      {TAnswerMode::Yes, mbYes | mbNo | mbNoToAll | mbYesToAll, mrYes},
      {TAnswerMode::No, mbYes | mbNo | mbNoToAll | mbYesToAll, mrNo},
      {TAnswerMode::Ask, mbOK, mrOk},  // a message, not a question
      {TAnswerMode::Ask, mbAbort | mbRetry, -1},
      {TAnswerMode::Ask, mbOK | mbCancel, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Buttons);
    TConsolePrompts prompts(c.Mode, false);
    const QString text = "Error connecting to http://updates.example/. Check connection and try again.";
    if (c.Expected < 0) {
      try {
        prompts.MessageDlg(text, TMsgDlgType::mtError, c.Buttons, mbRetry);
        // Reached only if MessageDlg returned instead of throwing.
        ADD_FAILURE() << "answered without an answer";
      } catch (const Exception& e) {
        // The refusal quotes the question and names both --yes and --no.
        EXPECT_EQ(e.Message(), "A question needs an answer, and none can be given here: \"" + text +
                                   "\". Run again with --yes or --no.");
      }
    } else {
      EXPECT_EQ(prompts.MessageDlg(text, TMsgDlgType::mtError, c.Buttons, mbRetry), c.Expected);
    }
  }
  TConsolePrompts yesOnly(TAnswerMode::Ask, false);
  // With yes-only set, the refusal names only --yes.
  yesOnly.SetYesOnly(true);
  try {
    yesOnly.MessageDlg("Continue?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK);
    ADD_FAILURE() << "answered without an answer";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().endsWith("\"Continue?\". Run again with --yes.")) << "a verb without --no names only --yes";
  }
  TConsolePrompts prompts(TAnswerMode::Yes, false);
  TLoginRequest login;
  // Even in Yes mode a login cannot be answered and raises.
  EXPECT_THROW(prompts.Ask(login), Exception) << "no login from options yet";
}

TEST(ConsolePrompts, TheBackupFileComesFromTheOptionOrIsRefusedWithoutATerminal) {
  TConsolePrompts prompts(TAnswerMode::Yes, false);
  TSelectFileRequest request{"Backup medical.fdb to ...", "Backup file name:", "/srv/db/medical.fbk"};
  try {
    // Without a set file name the request is refused, and the message gives the caption and the
    // proposed file.
    prompts.Ask(request);
    ADD_FAILURE() << "a file name without --file and without a terminal";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Backup medical.fdb to ...: the backup file is not given, and it can not be asked here. "
              "Run again with --file FILE (the proposed file is \"/srv/db/medical.fbk\").");
  }
  // Once a file name is set, Ask answers OK and writes that name into the request.
  prompts.SetFileName("/mnt/backup/other.fbk");
  EXPECT_EQ(prompts.Ask(request), mrOk);
  EXPECT_EQ(request.FileName, "/mnt/backup/other.fbk");
  // An answered file request does not count as declined.
  EXPECT_FALSE(prompts.Declined());
}

TEST(ConsolePrompts, ANoOrCancelAnswerIsRemembered) {
  TConsolePrompts prompts(TAnswerMode::No, false);
  EXPECT_EQ(prompts.MessageDlg("Saved.", TMsgDlgType::mtInformation, mbOK, mbOK), mrOk);
  // An informational message answered OK leaves Declined false, even in No mode.
  EXPECT_FALSE(prompts.Declined()) << "a message is no question";
  EXPECT_EQ(prompts.MessageDlg("Continue?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, mbOK), mrCancel);
  // Cancel to a real question sets Declined.
  EXPECT_TRUE(prompts.Declined());
}

}  // namespace

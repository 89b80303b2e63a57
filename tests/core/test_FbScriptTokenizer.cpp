// Splitting scripts into statements as Firebird's isql reads a script file.
#include "database/fb/TFbScriptTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* CommandName(TFbScriptCommand command) {
  switch (command) {
    case TFbScriptCommand::Sql: return "Sql";
    case TFbScriptCommand::Commit: return "Commit";
    case TFbScriptCommand::Rollback: return "Rollback";
    case TFbScriptCommand::SetTransaction: return "SetTransaction";
    case TFbScriptCommand::Connect: return "Connect";
    case TFbScriptCommand::SetTerm: return "SetTerm";
    case TFbScriptCommand::SetNames: return "SetNames";
    case TFbScriptCommand::SetDialect: return "SetDialect";
    case TFbScriptCommand::SetAutoDDL: return "SetAutoDDL";
    case TFbScriptCommand::Setting: return "Setting";
    case TFbScriptCommand::Exit: return "Exit";
    case TFbScriptCommand::Quit: return "Quit";
    case TFbScriptCommand::UnknownSet: return "UnknownSet";
    case TFbScriptCommand::Unsupported: return "Unsupported";
    case TFbScriptCommand::Unterminated: return "Unterminated";
    case TFbScriptCommand::BadTerminator: return "BadTerminator";
  }
  return "?";
}

// "number@line Kind text", then the arguments in brackets when there are any.
std::string Render(const TFbScriptStatement& s) {
  std::string text = std::to_string(s.Number) + "@" + std::to_string(s.Line) + " " + CommandName(s.Command) + " " +
                     s.Text.toStdString();
  if (!s.Arguments.isEmpty()) text += " [" + s.Arguments.join('|').toStdString() + "]";
  return text;
}

struct TCase {
  const char* Name;
  QByteArray Script;
  std::vector<std::string> Expected;
};

}  // namespace

TEST(FbScriptTokenizer, SplitsScriptsAsIsqlDoes) {
  const std::vector<TCase> cases = {
      {"empty script", "", {}},
      {"blanks only", "  \n\t\r\n", {}},
      {"comments only", "-- a; b\n/* c;\n d; */\n-- e;", {}},
      {"empty statements are skipped and not numbered",
       ";;\n ; insert into t values (1);;",
       {"1@2 Sql insert into t values (1)"}},
      {"numbers and first lines",
       "insert into t values (1);\n\n  insert into t values (2)\n  ;\n",
       {"1@1 Sql insert into t values (1)", "2@3 Sql insert into t values (2)"}},
      {"terminator in a string, doubled quotes",
       "insert into t values ('a;b', 'it''s; ok');select 1 from t;",
       {"1@1 Sql insert into t values ('a;b', 'it''s; ok')", "2@1 Sql select 1 from t"}},
      {"string over two lines moves the line count",
       "insert into t values ('a\n;b');\nselect 1 from t;",
       {"1@1 Sql insert into t values ('a\n;b')", "2@3 Sql select 1 from t"}},
      {"terminator in quoted identifiers",
       "create table \"A;B\" (\"x;\"\"y\" int);",
       {"1@1 Sql create table \"A;B\" (\"x;\"\"y\" int)"}},
      {"q-strings with every delimiter pair",
       "select q'{a;}', q'(a;)', q'[a;]', q'<a;>', Q'#a;#', q'!it's; ok!' from t;",
       {"1@1 Sql select q'{a;}', q'(a;)', q'[a;]', q'<a;>', Q'#a;#', q'!it's; ok!' from t"}},
      {"q-string delimited by a NUL byte",
       QByteArray("select q'\0;\0' from t;", 21),
       {std::string("1@1 Sql select q'\0;\0' from t", 28)}},
      {"a word ending in q starts no q-string", "select aq'{';'}';", {"1@1 Sql select aq'{'", "2@1 Sql '}'"}},
      {"line comment holding the terminator",
       "insert into t values (1); -- no; statement\ninsert into t values (2);",
       {"1@1 Sql insert into t values (1)", "2@2 Sql insert into t values (2)"}},
      {"leading comments dropped, inner ones kept, trailing ones dropped",
       "/* header;\n more; */\n-- c\ninsert into t /* x; */ values (1) -- y;\n;",
       {"1@4 Sql insert into t /* x; */ values (1)"}},
      {"SET TERM round trip around a procedure",
       "SET TERM ^ ;\nCREATE PROCEDURE p AS\nBEGIN\n  INSERT INTO t VALUES (1); -- inner\nEND^\nSET TERM ; ^\n"
       "INSERT INTO t VALUES (2);",
       {"1@1 SetTerm SET TERM ^ [^]", "2@2 Sql CREATE PROCEDURE p AS\nBEGIN\n  INSERT INTO t VALUES (1); -- inner\nEND",
        "3@6 SetTerm SET TERM ; [;]", "4@7 Sql INSERT INTO t VALUES (2)"}},
      {"SET TERM without blanks, several characters, long form, comments",
       "set term ^;\nexecute block as begin end^\n/* c */ set terminator !! /* d */ ^select 1 from t!!"
       "SET TERM ;!!select 2 from t;",
       {"1@1 SetTerm set term ^ [^]", "2@2 Sql execute block as begin end", "3@3 SetTerm set terminator !! [!!]",
        "4@3 Sql select 1 from t", "5@3 SetTerm SET TERM ; [;]", "6@3 Sql select 2 from t"}},
      {"SET TERM without a new terminator keeps the old one",
       "set term;\nselect 1 from t;",
       {"1@1 SetTerm set term", "2@2 Sql select 1 from t"}},
      {"a terminator that would start a comment or a quote is refused and the old one stays",
       "set term \"\" ;\nset term /x ;\nselect 1 from t;",
       {"1@1 BadTerminator set term \"\" [\"\"]", "2@2 BadTerminator set term /x [/x]", "3@3 Sql select 1 from t"}},
      {"the terminator is matched case-sensitively",
       "set term GO;\nselect 1 from t go\nselect 2 from t GO\n",
       {"1@1 SetTerm set term GO [GO]", "2@2 Sql select 1 from t go\nselect 2 from t"}},
      {"COMMIT and ROLLBACK with and without WORK; the server's forms stay SQL",
       "commit;COMMIT WORK;rollback;Rollback Work;commit retain;rollback to savepoint s1;rollback work to s1;",
       {"1@1 Commit commit", "2@1 Commit COMMIT WORK", "3@1 Rollback rollback", "4@1 Rollback Rollback Work",
        "5@1 Sql commit retain", "6@1 Sql rollback to savepoint s1", "7@1 Sql rollback work to s1"}},
      {"Windows line ends are read as isql reads them, in strings too; a lone CR stays",
       "insert into t values (1);\r\n\r\ninsert into t values ('a\r\nb\rc');\r\nset term ^ ;\r\n",
       {"1@1 Sql insert into t values (1)", "2@3 Sql insert into t values ('a\nb\rc')", "3@5 SetTerm set term ^ [^]"}},
      {"SET ROLE and SET TRUSTED ROLE are the server's; SET TIME ZONE is no isql setting",
       "set role clerk;\nSET TRUSTED ROLE;\nset time on;\nset time zone 'UTC';\n",
       {"1@1 Sql set role clerk", "2@2 Sql SET TRUSTED ROLE", "3@3 Setting set time on [on]",
        "4@4 UnknownSet set time zone 'UTC' [set time zone]"}},
      {"UTF-8 byte order mark",
       "\xEF\xBB\xBFinsert into t values ('\xC3\xA4');\n",
       {"1@1 Sql insert into t values ('\xC3\xA4')"}},
      {"byte order mark before a comment and SET TERM",
       "\xEF\xBB\xBF-- c\r\nSET TERM ^ ;",
       {"1@2 SetTerm SET TERM ^ [^]"}},
      {"last statement without terminator",
       "insert into t values (1);\ninsert into t values (2)\n-- end\n",
       {"1@1 Sql insert into t values (1)", "2@2 Unterminated insert into t values (2) [;]"}},
      {"string left open at the end",
       "insert into t values ('a;\n",
       {"1@1 Unterminated insert into t values ('a;\n [;]"}},
      {"statement left open under another terminator",
       "set term ^;\ncreate procedure p as begin end;\n",
       {"1@1 SetTerm set term ^ [^]", "2@2 Unterminated create procedure p as begin end; [^]"}},
      {"comment left open after the last statement",
       "insert into t values (1);\n/* open; comment",
       {"1@1 Sql insert into t values (1)"}},
      {"isql settings",
       "SET AUTODDL OFF;set auto on;SET NAMES WIN1252;SET SQL DIALECT 3;SET BAIL ON;set echo off;"
       "SET LIST ON;SHOW TABLES;",
       {"1@1 SetAutoDDL SET AUTODDL OFF [OFF]", "2@1 SetAutoDDL set auto on [on]",
        "3@1 SetNames SET NAMES WIN1252 [WIN1252]", "4@1 SetDialect SET SQL DIALECT 3 [3]",
        "5@1 Setting SET BAIL ON [ON]", "6@1 Setting set echo off [off]", "7@1 Setting SET LIST ON [ON]",
        "8@1 Setting SHOW TABLES [TABLES]"}},
      {"SET statements that are the server's",
       "SET GENERATOR g TO 5;SET STATISTICS INDEX i;set transaction read write wait;",
       {"1@1 Sql SET GENERATOR g TO 5", "2@1 Sql SET STATISTICS INDEX i",
        "3@1 SetTransaction set transaction read write wait [read|write|wait]"}},
      {"unknown SET commands",
       "SET FOO BAR;\nset au off;\nSET SQL 3;\nSET;",
       {"1@1 UnknownSet SET FOO BAR [SET FOO]", "2@2 UnknownSet set au off [set au]",
        "3@3 UnknownSet SET SQL 3 [SET SQL 3]", "4@4 UnknownSet SET [SET]"}},
      {"CONNECT with options",
       "CONNECT 'MEDIA.FDB' USER 'SYSDBA' PASSWORD 'p''w';",
       {"1@1 Connect CONNECT 'MEDIA.FDB' USER 'SYSDBA' PASSWORD 'p''w' [MEDIA.FDB|USER|SYSDBA|PASSWORD|p'w]"}},
      {"commands the executor does not run",
       "INPUT other.sql;\nin x.sql;\nCREATE DATABASE 'x.fdb';\nSET BULK_INSERT insert;",
       {"1@1 Unsupported INPUT other.sql [INPUT]", "2@2 Unsupported in x.sql [in]",
        "3@3 Unsupported CREATE DATABASE 'x.fdb' [CREATE DATABASE]",
        "4@4 Unsupported SET BULK_INSERT insert [SET BULK_INSERT]"}},
      {"EXIT and QUIT", "exit;\nQUIT;\nexit now;", {"1@1 Exit exit", "2@2 Quit QUIT", "3@3 Sql exit now"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> actual;
    for (const auto& statement : TFbScriptTokenizer::Split(c.Script)) actual.push_back(Render(statement));
    EXPECT_EQ(actual, c.Expected) << c.Name;
  }
}

TEST(FbScriptTokenizer, TerminatorFollowsSetTermWhileReading) {
  TFbScriptTokenizer tokenizer("select 1 from t;\nset term ^ ;\nselect 2 from t^");
  TFbScriptStatement statement;
  ASSERT_TRUE(tokenizer.Next(statement));
  EXPECT_EQ(tokenizer.Terminator(), QByteArray(";"));
  ASSERT_TRUE(tokenizer.Next(statement));
  EXPECT_EQ(tokenizer.Terminator(), QByteArray("^"));
  ASSERT_TRUE(tokenizer.Next(statement));
  EXPECT_EQ(statement.Text, QByteArray("select 2 from t"));
  EXPECT_FALSE(tokenizer.Next(statement));
}

#pragma once
#include <QList>
#include <QString>

// The modal dialogs an operation opens, as data: what the dialog shows, and what the person
// answered (filled in by the prompts when the answer is mrOk). The window answers each with
// its form, the command line from its options or the terminal, tests from a script. Name
// identifies the dialog to scripts and in refusals.

// The login to the maker's web site.
struct TLoginRequest {
  static constexpr const char* Name = "TfrmLogin";
  QString ServerURL;  // the site asked, for the terminal's question
  QString User;
  QString Password;
  bool Remember = false;
};

// "Update required": the update server demands a newer Updater.
struct TUpdateRequiredRequest {
  static constexpr const char* Name = "TfrmNewVersion";
  double RequiredVersion = 0;
};

// The backup file of a backup or a restore: a file name on the database server, proposed
// and edited, with a chooser of local backup files.
struct TSelectFileRequest {
  static constexpr const char* Name = "TfrmSelectFile";
  QString Caption;
  QString Prompt;
  QString FileName;         // the proposal; the chosen name after mrOk
  bool ForWriting = false;  // a file to be written (a backup): the chooser may name a new one
};

// One attachment of the medical database, as the connected-users list shows it.
struct TConnectedUser {
  QString User;     // without padding blanks
  QString Address;  // remote address and port; empty for a local attachment
  QString Pid;      // empty when the server does not know it
  QString Process;
};

// The connected-users list, read before the dialog opens; OK closes it.
struct TConnectedUsersRequest {
  static constexpr const char* Name = "TfrmConnectedUsers";
  QList<TConnectedUser> Users;
};

// The new installed package number, asked with a warning; Number starts as the installed
// one and holds the answer after mrOk, always within MinNumber..MaxNumber.
struct TNewPackageNumberRequest {
  static constexpr const char* Name = "TfrmGetNewNumber";
  static constexpr int MinNumber = 100;
  static constexpr int MaxNumber = 999999;
  int Number = 0;
};

// The settings dialog: it reads the settings file, edits it and saves it itself; mrOk means a
// new settings file was saved.
struct TSettingsRequest {
  static constexpr const char* Name = "TfrmProperties";
  bool ShowCommonFolder = true;  // the common-folder row is shown
};

#pragma once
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

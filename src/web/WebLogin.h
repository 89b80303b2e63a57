#pragma once
#include "libs/TPrompts.h"

#include <QString>

// Asks for the maker's web-site login until the server at ServerURL accepts it; the account
// identifier, or 0 when the user cancelled. The remembered login (WebLogin.conf) fills the
// question and is rewritten after each answer. Abort after a connection error raises.
int WebLogin(const QString& serverURL, TPrompts& prompts);

// The remembered login's file name in the Updater's data folder.
QString LoginFileName();

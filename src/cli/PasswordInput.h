#pragma once
#include <QString>

// Passwords reach hvupdate from a file or standard input, never as arguments (every user can
// read a process's arguments).

// The first line of FileName, without its line break; raises when it cannot be read.
QString ReadPasswordFile(const QString& fileName);
// One line of standard input, after Prompt on standard error when it is a terminal, whose
// echo is off meanwhile. False at the end of the input.
bool ReadPasswordLine(const QString& prompt, QString& password);

#pragma once
#include <QString>

// Temporary file names in the form the program has always used: the first three characters
// of a prefix, hexadecimal digits and ".tmp". The file is created exclusively (an existing
// file or link of that name is never opened) and readable and writable by its owner only.

// Creates the file in Folder and keeps it open: returns the descriptor and puts the full name
// in FileName; -1 on failure (errno tells why; FileName is then empty).
int CreateTempFile(const QString& folder, const QString& prefix, QString& fileName);

// Creates the file in Folder, closes it and returns its full name; "" on failure.
QString CreateTempFileName(const QString& folder, const QString& prefix);

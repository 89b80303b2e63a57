#pragma once
#include <QByteArray>
#include <QStringList>

// Runs the openssl command-line tool with Arguments, Input on its standard input.
// Returns its standard output; a failed or missing tool fails the running test and gives "".
QByteArray RunOpenSsl(const QStringList& arguments, const QByteArray& input);

// openssl enc in ECB mode with PKCS #7 padding (or none) under a raw key, no salt.
QByteArray OpenSslEcb(const QByteArray& key, const QByteArray& input, bool encrypt, bool pad = true);

#pragma once
#include <QString>

// A self-signed certificate for 127.0.0.1 (and "localhost"), made by the openssl command,
// for serving HTTPS in tests. A client that should verify it can take CertFile as its only
// trusted authority; the name and address match the test server's.
struct TTestCertificate {
  QString CertFile;
  QString KeyFile;

  // Writes server.crt and server.key into folder. Throws std::runtime_error with openssl's
  // output when it fails.
  static TTestCertificate Create(const QString& folder);
};

#pragma once
#include <QString>

class TFbClientLibrary;

// A Firebird version: the text as reported ("LI-V3.0.11.33637 Firebird 3.0") and its numbers.
struct TFbVersion {
  QString Text;
  int Major = 0;
  int Minor = 0;
  int Release = 0;
  int Build = 0;
};

// Reads the numbers from a version text; the "Firebird X.Y" tail, when present, gives the
// major and minor version (the "V6.3" of a client library is a compatibility number).
TFbVersion ParseFbVersion(const QString& text);
// The client library's version, with its compatibility numbers replaced by the real ones.
TFbVersion FbClientVersion(const TFbClientLibrary& library);

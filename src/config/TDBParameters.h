#pragma once
#include <QString>

class TFbDatabase;

// Where the medical database is and how to log in to it; the main window keeps one.
class TDBParameters {
public:
  // LibraryName is resolved with LocateClientLibrary.
  explicit TDBParameters(const QString& libraryName);

  // Server, a colon, Path with a trailing separator, Database.
  QString GetConnectionString() const;
  // Puts the parameters into the database connection; nothing when Database is null.
  void AssignTo(TFbDatabase* database) const;

  QString Server = QStringLiteral("127.0.0.1");
  QString Path;      // folder of the database file, as the server sees it
  QString Database;  // database file name
  QString UserName;
  QString Password;  // plain text
  QString RoleName;  // always sent empty
  int Dialect = 1;
  QString Charset = QStringLiteral("NONE");
  QString LibraryName;
};

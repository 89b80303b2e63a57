#pragma once
#include "database/ConnectionTexts.h"

#include <QString>
#include <QStringList>

// The product's own setup file "hvsetup.ini", read whole when constructed. Absent keys take
// the product's defaults when UseDefaults is true, else mostly empty texts.
// Construction raises when LastUpdate is not a whole number or PwdMaster does not decipher.
class THVSetupIni {
public:
  THVSetupIni(const QString& fileName, bool useDefaults);

  bool Exists() const;
  // NetPath with a trailing separator.
  QString GetCommonFolder() const;
  // MedicalPath with a trailing separator.
  QString GetMedicalPath() const;
  // The medical database's folder as a connection text, optionally with its file name.
  QString GetMedicalConnectionText(bool includeDatabase) const;

  // Writes the five keys an installer program reads (common folder twice, the medical
  // database's folder as a connection text, its user, its password scrambled) into FileName;
  // other content of an existing file stays. The file is readable by its owner only.
  static void WriteProgramValues(const QString& fileName, const QString& commonFolder, const QString& netPathMed,
                                 const QString& userName, const QString& password);

  // The plain passwords the product ships with.
  static QString DefaultMedicalPassword();
  static QString DefaultMasterPassword();

  QString NetPath;
  QString NetBEUIPath;
  QString LibraryName;
  QString Charset;
  QString MedicalServer;
  int Dialect = 1;
  QString MedicalPath;
  QString DBNameMedical;
  QString DBNameDocument;
  QString PwdMed;  // plain
  QString UsrMed;
  qint64 LastUpdate = 0;
  QStringList Folders;  // UPDATEPATH=, DATAPATH=, REPORTPATH=, INIPATH= and their values
  QString FileName;
  bool UseDefaults;
  TConnectionProtocol MedicalProtocol = ptLocal;
  int ID = -1;
  QString DBNameMaster;
  QString PwdMaster;  // plain
  QString UsrMaster;
  QString MasterServer;
  QString MasterPath;
  TConnectionProtocol MasterProtocol = ptLocal;
  int PollInterval = 30;
};

#pragma once
#include "libs/TStorage.h"

#include <memory>

class TXMLConfig;

// Base folders of an XML store.
enum TFormSettingsXMLRoot { fsxUser, fsxAllUsers, fsxUserAppData, fsxAllUsersAppData, fsxNone };

// Form settings in the XML file <base folder>/<SubFolder>/<Name>.config. A reader answers from
// the file as it was when the store was made (a missing or unreadable file reads as empty); a
// writer starts from an empty document, answers every read with the default, and replaces the
// whole file once, when it is destroyed. Load and save errors are not reported.
class TXMLStorage : public TStorage {
public:
  TXMLStorage(TFormSettingsXMLRoot location, bool readOnly, const QString& name, const QString& subFolder);
  ~TXMLStorage() override;

  // The base folder of Location with its trailing separator; empty for fsxNone.
  static QString BaseFolder(TFormSettingsXMLRoot location);
  QString FileName() const;

  QString GetDelimiter() const override { return QStringLiteral("/"); }
  void WriteBool(const QString& section, const QString& ident, const QString& subSection, bool value) override;
  void WriteInteger(const QString& section, const QString& ident, const QString& subSection, int value) override;
  void WriteString(const QString& section, const QString& ident, const QString& subSection,
                   const QString& value) override;
  bool ReadBool(const QString& section, const QString& ident, const QString& subSection, bool defaultValue) override;
  int ReadInteger(const QString& section, const QString& ident, const QString& subSection, int defaultValue) override;
  QString ReadString(const QString& section, const QString& ident, const QString& subSection,
                     const QString& defaultValue) override;
  // Nothing to erase: a writer always starts from an empty document.
  void EraseSection(const QString&, const QString&) override {}

private:
  std::unique_ptr<TXMLConfig> FConfig;
};

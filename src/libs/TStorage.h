#pragma once
#include <QString>

// A key/value store of form settings: values addressed by a section path, a key name (Ident)
// and an optional sub-section. A store lives for one restore (read-only) or one save.
class TStorage {
public:
  TStorage(const QString& name, bool readOnly) : FName(name), FReadOnly(readOnly) {}
  virtual ~TStorage() = default;
  TStorage(const TStorage&) = delete;
  TStorage& operator=(const TStorage&) = delete;

  const QString& Name() const { return FName; }
  bool ReadOnly() const { return FReadOnly; }

  virtual QString GetDelimiter() const = 0;
  virtual void WriteBool(const QString& section, const QString& ident, const QString& subSection, bool value) = 0;
  virtual void WriteInteger(const QString& section, const QString& ident, const QString& subSection, int value) = 0;
  virtual void WriteString(const QString& section, const QString& ident, const QString& subSection,
                           const QString& value) = 0;
  virtual bool ReadBool(const QString& section, const QString& ident, const QString& subSection, bool defaultValue) = 0;
  virtual int ReadInteger(const QString& section, const QString& ident, const QString& subSection,
                          int defaultValue) = 0;
  virtual QString ReadString(const QString& section, const QString& ident, const QString& subSection,
                             const QString& defaultValue) = 0;
  virtual void EraseSection(const QString& section, const QString& subSection) = 0;

  // Section, or Section + delimiter + SubSection when a sub-section is given.
  QString MakeSection(const QString& section, const QString& subSection) const;

private:
  QString FName;
  bool FReadOnly;
};

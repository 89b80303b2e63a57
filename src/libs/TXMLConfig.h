#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <pugixml.hpp>

#include <memory>

class TPrompts;

// A small XML document addressed by section path ("configuration/firebird") and key name; every
// key is an element whose text is its value. Loaded from a file or an http(s) URL and kept only
// as text: each read parses that text anew. Writing is a separate mode that builds a new
// document (BeginWrite, Write..., Save/SaveTo, EndWrite).
class TXMLConfig {
public:
  TXMLConfig();
  explicit TXMLConfig(const QString& fileName);
  ~TXMLConfig();
  TXMLConfig(const TXMLConfig&) = delete;
  TXMLConfig& operator=(const TXMLConfig&) = delete;

  // The text of the document last loaded (LoadFrom) or last written (EndWrite).
  QString XML() const { return FXML; }
  QStringList XMLLines() const;
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  QChar Delimiter() const { return FDelimiter; }
  void SetDelimiter(QChar delimiter) { FDelimiter = delimiter; }
  // Where ShowError shows its box; set by the owner (without it the text goes to the debug log).
  void SetPrompts(TPrompts* prompts) { FPrompts = prompts; }
  // Saved files are readable and writable by their owner only (files holding passwords).
  // Otherwise a replaced file keeps its permissions and a new one gets the usual ones.
  void SetOwnerOnly(bool ownerOnly) { FOwnerOnly = ownerOnly; }
  bool OwnerOnly() const { return FOwnerOnly; }

  // Source is a local file name or an http/https URL. On failure shows the error (ShowErrors)
  // and returns false, or raises Exception; XML keeps its previous text either way.
  bool LoadFrom(const QString& source, bool showErrors);
  bool Load(bool showErrors) { return LoadFrom(FFileName, showErrors); }

  // The key's text, or a null QVariant when the key is missing or has no content.
  QVariant ReadValue(const QString& section, const QString& key) const;
  // Typed reads give Default for a null value; a text that does not convert raises Exception.
  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
  // Numbers written with DecimalSeparator (the server documents' locale decides it).
  double ReadFloat(const QString& section, const QString& key, double defaultValue,
                   QChar decimalSeparator = QLatin1Char('.')) const;

  void BeginWrite();
  // Writing mode on a copy of the document last loaded (a fresh one when none was or it does
  // not parse): what ReplaceString does not touch stays as it was, in its order.
  void BeginRewrite();
  // Sets the text of the key where the open document has it (its first element of that name),
  // else appends it as WriteString does. Does nothing outside the writing mode.
  void ReplaceString(const QString& section, const QString& key, const QString& value);
  // Removes every element of the key from the open document.
  void RemoveKey(const QString& section, const QString& key);
  // The open document (null outside BeginWrite...EndWrite); its elements may serve as StartNode.
  pugi::xml_node WriteDocument();
  // Each call appends a new key element below Section (created where missing) under StartNode,
  // or under the document when StartNode is null. Does nothing outside the writing mode.
  void WriteString(const QString& section, const QString& key, pugi::xml_node startNode, const QString& value);
  void WriteInteger(const QString& section, const QString& key, pugi::xml_node startNode, int value);
  void WriteBool(const QString& section, const QString& key, pugi::xml_node startNode, bool value);
  void WriteFloat(const QString& section, const QString& key, pugi::xml_node startNode, double value);
  void WriteString(const QString& section, const QString& key, const QString& value) {
    WriteString(section, key, pugi::xml_node(), value);
  }
  void WriteInteger(const QString& section, const QString& key, int value) {
    WriteInteger(section, key, pugi::xml_node(), value);
  }
  void WriteBool(const QString& section, const QString& key, bool value) {
    WriteBool(section, key, pugi::xml_node(), value);
  }
  void WriteFloat(const QString& section, const QString& key, double value) {
    WriteFloat(section, key, pugi::xml_node(), value);
  }
  // Saves the open document (false without one). The file is replaced in one step: a failed
  // save leaves the previous file as it was. FileName := Target on success.
  bool SaveTo(const QString& target, bool raiseErrors);
  bool Save(bool raiseErrors) { return SaveTo(FFileName, raiseErrors); }
  // XML := the open document's text; the document is dropped.
  void EndWrite();

  // An error box with caption "Error".
  void ShowError(const QString& text) const;

  // The text of a document as this store writes it: declaration, two blanks of indent per
  // level, CR LF line ends. The document holds its text values escaped, as WriteString and
  // loading keep them.
  static QString DocumentText(const pugi::xml_document& document);
  // The value encodings of the writing mode.
  static QString BoolText(bool value);
  static QString FloatText(double value);

private:
  QStringList SectionParts(const QString& section) const;
  QByteArray LoadBytes(const QString& source) const;

  QString FXML;
  QString FFileName;
  QChar FDelimiter = QLatin1Char('/');
  TPrompts* FPrompts = nullptr;
  bool FOwnerOnly = false;
  std::unique_ptr<pugi::xml_document> FDocument;
};

/*
 * Moves one named value to and from a TStorage, as key Name in sub-section "Values" of Root. Save
 * passes the value through OnSave and then, with a KeyString, XorHex encoding; Restore reverses
 * the decoding and then lets OnRestore adjust the text. SetName checks the name against the owning
 * collection.
 */
#include "libs/TStoredValue.h"

#include "Messages.h"
#include "libs/TStorage.h"
#include "libs/TStoredValues.h"
#include "libs/XorHex.h"
#include "platform/Exception.h"

namespace {
const QString kValues = QStringLiteral("Values");
}

void TStoredValue::SetName(const QString& name) {
  // Skipped for an empty name and for a change in case of the value's own name; other != this
  // excludes the value itself, since Find matches without regard to case.
  if (!name.isEmpty() && name.compare(FName, Qt::CaseInsensitive) != 0) {
    const TStoredValue* other = FCollection.Find(name);
    if (other && other != this) throw Exception(QString::fromUtf8(Msg::DuplicateItemName));
  }
  FName = name;
}

void TStoredValue::Assign(const TStoredValue& source) {
  // A null or invalid source clears this value instead of copying it.
  if (source.Value.isNull() || !source.Value.isValid())
    Clear();
  else
    Value = source.Value;
  SetName(source.Name());
  KeyString = source.KeyString;
}

QString TStoredValue::Encoded(const QString& text) const {
  if (KeyString.isEmpty()) return text;
  return QString::fromLatin1(XorHexEncode(KeyString.toUtf8(), text.toUtf8()));
}

void TStoredValue::Save(TStorage& storage, const QString& root) {
  QVariant value = Value;
  if (OnSave) OnSave(*this, value);
  storage.WriteString(root, FName, kValues, Encoded(value.toString()));
}

void TStoredValue::Restore(TStorage& storage, const QString& root) {
  // The default given is the current value in stored form, so a missing key decodes back to the
  // current value.
  QString text = storage.ReadString(root, FName, kValues, Encoded(Value.toString()));
  // The stored form is hex digits, so reading it as Latin-1 loses nothing.
  if (!KeyString.isEmpty()) text = QString::fromUtf8(XorHexDecode(KeyString.toUtf8(), text.toLatin1()));
  QVariant value(text);
  if (OnRestore) OnRestore(*this, value);
  Value = value;
}

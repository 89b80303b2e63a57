#pragma once
#include <QString>
#include <QVariant>
#include <functional>

class TStorage;
class TStoredValues;

// One named value that the form settings keep besides the placement and the properties. With
// a KeyString the stored text is XOR-encoded with it (two hex digits per byte).
class TStoredValue {
public:
  using TValueEvent = std::function<void(TStoredValue& sender, QVariant& value)>;

  explicit TStoredValue(TStoredValues& collection) : FCollection(collection) {}

  const QString& Name() const { return FName; }
  // Raises "Duplicate item name" when another value of the collection has the name (in any case).
  void SetName(const QString& name);
  QVariant Value;
  QString KeyString;
  TValueEvent OnSave;     // may change the value about to be written
  TValueEvent OnRestore;  // may change the value just read

  void Clear() { Value = QVariant(); }
  void Assign(const TStoredValue& source);
  // Written as key Name in the sub-section "Values" of Root.
  void Save(TStorage& storage, const QString& root);
  void Restore(TStorage& storage, const QString& root);

private:
  QString Encoded(const QString& text) const;
  TStoredValues& FCollection;
  QString FName;
};

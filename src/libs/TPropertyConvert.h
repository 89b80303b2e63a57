#pragma once
#include <QString>

class QObject;
class TStorage;
struct TPropInfo;

// Stores properties of objects as texts in a TStorage and reads them back, through Qt's
// meta-object system: numbers in decimal, Booleans and enumerations by their names, flag
// sets as "[a,c]", string lists as Count and Item0..., object properties as a sub-section of
// the object's own properties. A property whose text is empty is not written; a value that
// cannot be read back leaves the property as it is (a number that is not one reads as 0).
class TPropertyConvert {
public:
  // The default section name of Object: "FormClass.name" for a widget on a form,
  // "ParentName.name" for a widget without one, "OwnerClass.name" for another object with a
  // parent, the bare name without one.
  static QString GetItemName(const QObject* object);
  // Writes one property (nothing without a descriptor). An empty Section means
  // "Properties" + delimiter + GetItemName(Object).
  static void StoreProperty(const TPropInfo* info, QObject* object, TStorage& storage, const QString& section,
                            const QString& root);
  static void LoadProperty(const TPropInfo* info, QObject* object, TStorage& storage, const QString& section,
                           const QString& root);
  // Every property of Object in the given section.
  static void StoreObjectProps(QObject* object, const QString& section, const QString& root, TStorage& storage);
  static void LoadObjectProps(QObject* object, const QString& section, const QString& root, TStorage& storage);
};

#pragma once
#include <QMetaProperty>
#include <QString>
#include <vector>

class QObject;

// One stored property of an object: the name it is stored under and Qt's property behind it.
struct TPropInfo {
  QString Name;
  QMetaProperty Property;
};

// The properties of an object's class that can be stored, by the names the settings files
// use ("Checked", "Caption", "Hint"...: a small table maps them to Qt's names; other
// properties keep Qt's name), in name order.
class TPropInfoList {
public:
  explicit TPropInfoList(const QObject* object);

  int Count() const { return static_cast<int>(FItems.size()); }
  const TPropInfo& Items(int index) const { return FItems[static_cast<size_t>(index)]; }
  // The property stored as Name, compared without regard to case; also Qt's own name and the
  // table's other names of the same property. Null when the class has no such property.
  const TPropInfo* Find(const QString& name) const;

  // Qt's property name for a stored name (the name itself when the table has none).
  static QString QtName(const QString& storedName);

private:
  std::vector<TPropInfo> FItems;
  mutable TPropInfo FAlias;  // the answer of Find for a table name that is not the listed one
};

#include "libs/TPropInfoList.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>

namespace {

// Names in stored files, and the Qt property each stands for. The first name of a Qt
// property is the one it is listed and stored under.
struct TNameMap {
  const char* Stored;
  const char* Qt;
};
constexpr TNameMap kNames[] = {
    {"Checked", "checked"}, {"Enabled", "enabled"}, {"Visible", "visible"}, {"Caption", "text"},
    {"Text", "text"},       {"Hint", "toolTip"},    {"Name", "objectName"},
};

QString StoredName(const char* qtName) {
  for (const TNameMap& map : kNames)
    if (qstrcmp(map.Qt, qtName) == 0) return QString::fromLatin1(map.Stored);
  return QString::fromLatin1(qtName);
}

}  // namespace

QString TPropInfoList::QtName(const QString& storedName) {
  for (const TNameMap& map : kNames)
    if (storedName.compare(QLatin1String(map.Stored), Qt::CaseInsensitive) == 0) return QString::fromLatin1(map.Qt);
  return storedName;
}

TPropInfoList::TPropInfoList(const QObject* object) {
  if (!object) return;
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (!property.isReadable()) continue;
    FItems.push_back({StoredName(property.name()), property});
  }
  std::sort(FItems.begin(), FItems.end(),
            [](const TPropInfo& a, const TPropInfo& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
}

const TPropInfo* TPropInfoList::Find(const QString& name) const {
  for (const TPropInfo& item : FItems)
    if (item.Name.compare(name, Qt::CaseInsensitive) == 0) return &item;
  const QString qtName = QtName(name);
  for (const TPropInfo& item : FItems) {
    if (qtName.compare(QLatin1String(item.Property.name()), Qt::CaseInsensitive) != 0) continue;
    // Stored under the name asked for ("Text" of a line edit, not the listed "Caption").
    FAlias = {name, item.Property};
    return &FAlias;
  }
  return nullptr;
}

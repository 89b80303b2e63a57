#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One unpacked package of an update run: its number and the names of its database updates
// (folders below updDB) and file updates (below updFiles), in archive order.
class TPackage {
public:
  TPackage(int number, const QString& update = QString(), const QString& dbUpdate = QString());

  // Append Name unchanged unless it is blank; duplicates are kept.
  void AddDBUpdate(const QString& name);
  void AddUpdate(const QString& name);
  bool HasDBUpdates() const { return !DBUpdates.isEmpty(); }
  bool HasUpdates() const { return !Updates.isEmpty(); }

  QStringList DBUpdates;
  QStringList Updates;
  int Number = 0;
};

// The packages of one run, in ascending number; the list owns its items.
using TPackageList = std::vector<std::unique_ptr<TPackage>>;

/*
 * Keeps a package's lists of database and file update names, dropping blank names.
 */
#include "packages/TPackage.h"

// The database update is added before the file update; an empty or blank one is left out.
TPackage::TPackage(int number, const QString& update, const QString& dbUpdate) : Number(number) {
  AddDBUpdate(dbUpdate);
  AddUpdate(update);
}

void TPackage::AddDBUpdate(const QString& name) {
  if (!name.trimmed().isEmpty()) DBUpdates.append(name);
}

void TPackage::AddUpdate(const QString& name) {
  if (!name.trimmed().isEmpty()) Updates.append(name);
}

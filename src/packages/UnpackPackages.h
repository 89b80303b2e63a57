#pragma once
#include "libs/TOperationHost.h"
#include "packages/TPackage.h"

#include <QString>

// Unpacks the cached packages Installed+1 .. Available into UnpackFolder (stage 3),
// rebuilding Packages in ascending number.
void UnpackPackages(TOperationHost& host, int installed, int available, const QString& unpackFolder,
                    TPackageList& packages);

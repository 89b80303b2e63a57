#pragma once
#include "libs/TOperationHost.h"
#include "libs/TrustedKeys.h"
#include "packages/TPackage.h"

#include <QString>

// Unpacks the cached packages Installed+1 .. Available into UnpackFolder (stage 3),
// rebuilding Packages in ascending number. With TrustedKeys, every cached archive of the run
// must first pass its signature check; a refused one is deleted and nothing is unpacked.
void UnpackPackages(TOperationHost& host, int installed, int available, const QString& unpackFolder,
                    TPackageList& packages, const QList<TTrustedKey>& trustedKeys = {});

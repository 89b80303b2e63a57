#include "TempDir.h"

#include <QDir>

// Saves each variable's value and whether it was set at all, before both are pointed into the
// temporary folder, so the destructor can restore them exactly.
TTestEnvironment::TTestEnvironment()
    : FOldAppData(qgetenv("HV_COMMON_APPDATA")),
      FOldRegistry(qgetenv("HV_REGISTRY_FILE")),
      FHadAppData(qEnvironmentVariableIsSet("HV_COMMON_APPDATA")),
      FHadRegistry(qEnvironmentVariableIsSet("HV_REGISTRY_FILE")) {
  QDir(FDir.path()).mkpath("appdata");
  qputenv("HV_COMMON_APPDATA", FDir.filePath("appdata").toUtf8());
  qputenv("HV_REGISTRY_FILE", FDir.filePath("registry.ini").toUtf8());
}

TTestEnvironment::~TTestEnvironment() {
  // A variable that was unset before is removed again rather than left set to an empty value.
  if (FHadAppData)
    qputenv("HV_COMMON_APPDATA", FOldAppData);
  else
    qunsetenv("HV_COMMON_APPDATA");
  if (FHadRegistry)
    qputenv("HV_REGISTRY_FILE", FOldRegistry);
  else
    qunsetenv("HV_REGISTRY_FILE");
}

QString TTestEnvironment::UpdaterDataFolder() const {
  return FDir.filePath("appdata/Dravon Software/Halvera/Web Update/");
}

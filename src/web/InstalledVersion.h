#pragma once

// The installation's state as the update server is told it and compares it.
struct TInstalledVersion {
  int PackageNumber = 0;
  int MetadataMajor = 0;
  int MetadataMinor = 0;
  int Edition = 0;
};

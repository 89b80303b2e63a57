#pragma once
#include <QString>

// The reset marker: its presence in the Updater's data folder makes the next start recreate
// the settings file with defaults.
inline constexpr const char* ResetMarkerFileName = "WebUpdate.reset";

// Writes an XML document holding the Updater's own version (element "version") to
// FileName in the Updater's data folder. True when the file was written.
bool WriteVersionFile(const QString& fileName);

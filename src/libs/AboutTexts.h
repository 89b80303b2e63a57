#pragma once
#include "libs/TVersionInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the about box reads from the running system: the kernel's name and release (uname), the
// distribution's release data (/etc/os-release), the memory counters (/proc/meminfo) and the
// program file's modification time.
struct TSystemFacts {
  QString KernelName;     // "Linux"
  QString KernelRelease;  // "6.1.0-18-amd64"
  QByteArray OsRelease;   // the contents of os-release; empty when there is none
  QByteArray MemInfo;     // the contents of /proc/meminfo
  QDateTime FileTime;     // invalid when the program file is not found
};
TSystemFacts ReadSystemFacts(const QString& programFile);

// The texts of the about box's labels, in the order the box fills them.
struct TAboutTexts {
  QString OSVersion, Memory;
  QString ProductName, Version, Copyright, Comment1, Comment2, Language;
};

// "<system name>, version major.minor (Build patch)": the distribution's NAME from os-release
// (else the kernel's name) with the kernel release's first three numbers.
QString SystemVersionLine(const QString& kernelName, const QString& kernelRelease, const QByteArray& osRelease);
// "Memory free: N KB" with the memory available for new programs (MemAvailable, else MemFree);
// empty when meminfo has neither.
QString MemoryLine(const QByteArray& memInfo);
// "major.minor, Release r (Build b)" of the file version.
QString VersionNumbersText(const TVersionInfo& info);
// The build flags' words and "Built: " with the file time, joined by ", ".
QString BuildFlagsLine(uint32_t fileFlags, const QDateTime& fileTime);
// "Language: English (United States)" for "en_US"; empty for an empty or unknown locale.
QString LanguageLine(const QString& locale);

// Fills Texts in the box's order: the system line and the memory line first, then, when the
// version information is valid, the rest; else raises "Unable to load version info resource",
// leaving the labels filled so far.
void FillAboutTexts(TAboutTexts& texts, const TVersionInfo& info, const TSystemFacts& facts);

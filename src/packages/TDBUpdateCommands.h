#pragma once
#include "database/DatabaseVersion.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <utility>

// The database update's command file, _Version.DBU: blocks that each start with a header line
// "#major.minor", then flag lines ("@NOBACKUP", "@NOLOGOUT"), comments (";"), blank lines and
// commands (an SQL script or a program with parameters, relative to the update's folder).
inline constexpr const char* DBUCommandFileName = "_Version.DBU";

// The folder of a database update below the unpack folder UpdateFolder: updDB/<Package>/,
// with its trailing separator.
QString DBUpdateFolder(const QString& updateFolder, const QString& package);

enum class TDBULineKind { Header, Flag, Comment, Blank, Command };
enum class TDBUCommandKind { Sql, Program, Unknown };

// The line without blanks and control characters at either end.
QString TrimDBULine(const QString& line);
TDBULineKind ClassifyDBULine(const QString& line);
// The header's version: major from the second character up to the first ".", minor after it;
// each part is an integer with leading blanks allowed, anything else (a trailing blank too) reads as 0.
TMetadataVersion ParseHeaderVersion(const QString& headerLine);
// Command, upper-cased, contains "." + Extension (Extension given upper-case: "SQL", "EXE").
bool HasCommandExtension(const QString& extension, const QString& command);
TDBUCommandKind CommandKind(const QString& command);  // SQL is tested first

// One block as the installation walks it.
struct TDBUBlock {
  int HeaderIndex = 0;
  TMetadataVersion Version;
  bool NoBackup = false;  // flags directly after the header
  bool NoLogout = false;
  // The commands from the first one on (blank, "@" and ";" lines before it are skipped; after it
  // comment lines are skipped and blank lines are commands of no known kind), with their line index.
  QVector<std::pair<int, QString>> Commands;
};

class TDBUpdateCommands {
public:
  // Raises "Cannot open file \"%s\". %s" when the file cannot be read.
  void LoadFromFile(const QString& fileName);
  // Splits 8-bit text into lines at CR LF, LF or CR (UTF-8 when it reads as UTF-8).
  void LoadFromText(const QByteArray& text);

  int Count() const { return static_cast<int>(FLines.size()); }
  const QStringList& Lines() const { return FLines; }
  // Raises "List index out of bounds (%d)" outside 0..Count-1.
  const QString& Line(int index) const;
  // The blocks in file order; a header on the last line starts none.
  QVector<TDBUBlock> Blocks() const;

private:
  QStringList FLines;
};

// Pre-check of one block whose header is at Index: returns (needs backup, needs logout) and
// moves Index past the header (and past its flags when the block asks for something).
std::pair<bool, bool> ParseBlockHeader(const TDBUpdateCommands& file, int& index, TMetadataVersion database);

// What a database update requires before anything of the run is installed.
struct TPackageCheck {
  bool NeedBackup = false;
  bool NeedLogout = false;
};

// The progress display of the main window: text, bar shown, bar caption, position, maximum.
using TShowProgress = std::function<void(const QString&, bool, const QString&, int, int)>;

// Pre-checks updDB/<package>/_Version.DBU below UpdateFolder against the database's version.
// Raises the file-open error for a missing file and the list-index error for a block whose
// "@" lines run to the end of the file.
TPackageCheck CheckPackage(const QString& updateFolder, const QString& package, TMetadataVersion database,
                           const TShowProgress& showProgress);

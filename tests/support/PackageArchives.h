#pragma once
#include "TestFiles.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// Package archives made the way a producer makes them: the zip command over a folder tree,
// or Python's zipfile for names and attributes the zip command will not write.
namespace PackageArchives {

using ::ReadFile;
using ::WriteFile;

// Runs Program in Folder with Input on its standard input; fails the test unless it exits with
// 0. Returns its standard output.
QByteArray RunTool(const QString& program, const QStringList& args, const QString& folder = QString(),
                   const QByteArray& input = QByteArray());

// Runs "zip -q Archive Names..." in Folder (names in the order given; a name ending in "/"
// adds a folder entry). Extra options (such as "-0") come before the archive name.
void Zip(const QString& folder, const QString& archive, const QStringList& names, const QStringList& options = {});

// Writes Files (path -> contents) below a fresh Folder, then zips them there as Zip does.
void ZipFiles(const QString& folder, const QString& archive, const QMap<QString, QByteArray>& files);

// Writes an archive with Python's zipfile: each entry is (name, data); a name ending in "/" is
// a folder. Mode, when not 0, is stored as the entry's Unix mode (made on Unix).
struct TRawEntry {
  QString Name;
  QByteArray Data;
  quint32 Mode = 0;
};
void PythonZip(const QString& archive, const QList<TRawEntry>& entries);

// Offset of each local header in Archive, in archive order (from Python's zipfile).
QList<qint64> LocalHeaderOffsets(const QString& archive);

// Relative path -> contents of every file below Folder, and "path/" -> "" for every folder.
QMap<QString, QByteArray> Tree(const QString& folder);

}  // namespace PackageArchives

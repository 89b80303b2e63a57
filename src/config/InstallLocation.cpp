/*
 * Reads the install location from the product's XML record and reduces every failure to a null
 * document or an empty string.
 */
#include "config/InstallLocation.h"

#include "config/DataFolders.h"
#include "libs/Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::unique_ptr<pugi::xml_document> CreateXMLDocument(const QString& fileName) {
  try {
    QFile file(fileName);
    // An open failure, a read error or a parse failure each return null; the catch also turns any
    // thrown exception into null.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return nullptr;
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(data.constData(), static_cast<size_t>(data.size()))) return nullptr;
    return document;
  } catch (...) {
    return nullptr;
  }
}

QString ReadInstallLocation() {
  const QString folder = GetProductDataFolder();
  ForceDirectoryPath(folder);  // a failure shows in the file test below
  const QString fileName = folder + QStringLiteral("hv.config");
  if (!QFileInfo(fileName).isFile()) return QString();
  const std::unique_ptr<pugi::xml_document> document = CreateXMLDocument(fileName);
  if (!document) return QString();
  const pugi::xml_node location = document->child("application").child("location");
  // Missing elements yield empty pugixml nodes whose text is "", so an incomplete record gives ""
  // rather than an error.
  return QString::fromUtf8(location.text().get());
}

/*
 * Asks the update server's check document what it offers for an installation. The answer's
 * language element is read first because its decimal separator is needed for every number after
 * it. A required Updater version above this one may write the reset marker, asks the outdated
 * dialog and ends in TNewVersionException. Otherwise the package number, metadata version and
 * message fill a TServerOffer, and whether packages and a metadata update are available is logged.
 */
#include "web/UpdateCheck.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "config/VersionFile.h"
#include "libs/THttpClient.h"
#include "libs/TXMLConfig.h"
#include "libs/UpdaterVersion.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "web/ServerAddresses.h"
#include "web/ServerAnswers.h"
#include "web/TNewVersionException.h"

#include <QFileInfo>

namespace {
constexpr const char* kSettingsFileName = "WebUpdate.conf";
// All version values sit under this one section path.
const QString kVersion = QStringLiteral("configuration/version");
}  // namespace

TServerOffer CheckForUpdates(TOperationHost& host, const QString& serverURL, const QString& checkURL,
                             const TInstalledVersion& installed) {
  QString proxy;
  try {
    // The proxy is looked up only to name it in the log line. A failure leaves proxy empty, and
    // the request at Load reports the same problem.
    proxy = THttpClient::ProxyNameFor(CheckAddress(checkURL, installed.Edition));
  } catch (const Exception&) {
    // An unusable proxy address: the request itself fails with that error.
  }
  host.WriteLog(proxy.isEmpty() ? Format(Msg::CheckingServerFmt, {serverURL})
                                : Format(Msg::CheckingServerViaProxyFmt, {serverURL, proxy}));
  TXMLConfig wwwConfig;
  wwwConfig.SetPrompts(&host.Prompts());
  wwwConfig.SetFileName(CheckAddress(checkURL, installed.Edition));
  if (!wwwConfig.Load(false))  // no address at all: the store reports that only through its result
    throw Exception(Format(Msg::XmlReadErrorFmt, {wwwConfig.FileName(), Msg::XmlNoSource}));

  // The numbers are written in the number format of the answer's own locale.
  const QChar separator = LocaleDecimalSeparator(
      ReadRequiredInteger(wwwConfig, QStringLiteral("configuration"), QStringLiteral("language")));
  // exever is parsed with the locale separator; with separator '.', a text such as "7,7" raises
  // instead of being read as some other number.
  const double required = ReadRequiredFloat(wwwConfig, kVersion, QStringLiteral("exever"), separator);
  if (IsUpdaterOutdated(required)) {
    // The reset marker is written only when the server asks for it and the settings file exists,
    // so a fresh installation with nothing to reset gets no marker.
    if (wwwConfig.ReadBool(kVersion, QStringLiteral("reset"), false) &&
        QFileInfo::exists(GetUpdaterDataFolder() + QLatin1String(kSettingsFileName))) {
      if (WriteVersionFile(QString::fromLatin1(ResetMarkerFileName)))
        host.WriteLog(QString::fromUtf8(Msg::ResetRequested), TLogColor::clGreen);
      else
        host.WriteLog(Format(Msg::FileNotCreatedFmt, {GetUpdaterDataFolder() + QLatin1String(ResetMarkerFileName)}),
                      TLogColor::clRed);
    }
    TUpdateRequiredRequest dialog;
    dialog.RequiredVersion = required;
    // The dialog's answer is not used; the exception follows however it is closed.
    host.Prompts().Ask(dialog);
    throw TNewVersionException(Format(Msg::OutdatedVersionFmt, {UpdaterVersion, required}));
  }

  TServerOffer offer;
  offer.AvailablePackageNumber = ReadRequiredInteger(wwwConfig, kVersion, QStringLiteral("current_ver3"));
  const TVersionParts metadata =
      SplitVersion(ReadRequiredFloat(wwwConfig, kVersion, QStringLiteral("metadata_ver3"), separator), 1000);
  offer.MetadataMajor = metadata.Major;
  offer.MetadataMinor = metadata.Minor;
  offer.Message = TrimServerText(wwwConfig.ReadString(kVersion, QStringLiteral("message"), QString()));
  // Packages are available only when the offered number is higher; an equal or lower one means no
  // update.
  const bool available = installed.PackageNumber < offer.AvailablePackageNumber;
  // The metadata flag needs available packages and a newer metadata version, major first. With
  // installed 7.100 and offered 7.105 the minor parts 105 > 100 set it; 8.000 against 7.999 sets
  // it on the major part.
  if (available && (offer.MetadataMajor > installed.MetadataMajor ||
                    (offer.MetadataMajor == installed.MetadataMajor && offer.MetadataMinor > installed.MetadataMinor)))
    offer.MetadataUpdateRequired = true;

  if (available)
    host.WriteLog(
        Format(Msg::AvailablePackagesFmt, {offer.AvailablePackageNumber - installed.PackageNumber, Msg::ProductName}),
        TLogColor::clRed);
  else
    host.WriteLog(QString::fromUtf8(Msg::NoUpdateAvailable));
  return offer;
}

// The update check: what the update server offers, and whether this Updater may still run.
#include "app/ufrmMain.h"

#include "Messages.h"
#include "config/DataFolders.h"
#include "config/TXMLConfig.h"
#include "config/VersionFile.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "libs/UpdaterVersion.h"
#include "web/ServerAddresses.h"
#include "web/ServerAnswers.h"
#include "web/TNewVersionException.h"
#include "web/ufrmNewVersion.h"

#include <QFileInfo>

namespace {
constexpr const char* kSettingsFileName = "WebUpdate.conf";
const QString kVersion = QStringLiteral("configuration/version");
}  // namespace

void TfrmMain::CheckForUpdates() {
  WriteLog(Format(Msg::CheckingServerFmt, {FServerURL}));
  // Every offer field is cleared first, so if a later step throws, no values from an earlier check
  // remain.
  FAvailablePackageNumber = 0;
  FServerMetadataMajor = 0;
  FServerMetadataMinor = 0;
  FMetadataUpdateRequired = false;
  FServerMessage.clear();

  TXMLConfig wwwConfig;
  wwwConfig.SetPrompts(&Prompts());
  wwwConfig.SetFileName(CheckAddress(FCheckURL, FEdition));
  // A false result means no source address at all, which the store does not raise itself.
  if (!wwwConfig.Load(false))  // no address at all: the store reports that only through its result
    throw Exception(Format(Msg::XmlReadErrorFmt, {wwwConfig.FileName(), Msg::XmlNoSource}));

  // The numbers are written in the number format of the answer's own locale.
  const QChar separator =
      LocaleDecimalSeparator(ReadRequiredInteger(wwwConfig, QStringLiteral("configuration"), QStringLiteral("language")));
  // exever is read with the separator taken from the language element, so the two reads must stay
  // in this order.
  const double required = ReadRequiredFloat(wwwConfig, kVersion, QStringLiteral("exever"), separator);
  if (IsUpdaterOutdated(required)) {
    if (wwwConfig.ReadBool(kVersion, QStringLiteral("reset"), false) &&
        QFileInfo::exists(GetUpdaterDataFolder() + QLatin1String(kSettingsFileName))) {
      if (WriteVersionFile(QString::fromLatin1(ResetMarkerFileName)))
        WriteLog(QString::fromUtf8(Msg::ResetRequested), TLogColor::clGreen);
      else
        WriteLog(Format(Msg::FileNotCreatedFmt, {GetUpdaterDataFolder() + QLatin1String(ResetMarkerFileName)}),
                 TLogColor::clRed);
    }
    // The flag is set before the dialog and the exception, so it already holds while the dialog
    // runs and after the exception leaves.
    FCloseConfirmed = true;
    ShowNewVersionDialog(required);
    throw TNewVersionException(Format(Msg::OutdatedVersionFmt, {UpdaterVersion, required}));
  }

  // A missing current_ver3 raises here with the outdated check already passed.
  FAvailablePackageNumber = ReadRequiredInteger(wwwConfig, kVersion, QStringLiteral("current_ver3"));
  const TVersionParts metadata =
      SplitVersion(ReadRequiredFloat(wwwConfig, kVersion, QStringLiteral("metadata_ver3"), separator), 1000);
  FServerMetadataMajor = metadata.Major;
  FServerMetadataMinor = metadata.Minor;
  FServerMessage = TrimServerText(wwwConfig.ReadString(kVersion, QStringLiteral("message"), QString()));
  // Major parts decide first. Server 7.105 against installed 7.100 sets the flag on 105 > 100, and
  // only while packages are available.
  if (PackagesAvailable() &&
      (FServerMetadataMajor > FMetadataMajor ||
       (FServerMetadataMajor == FMetadataMajor && FServerMetadataMinor > FMetadataMinor)))
    FMetadataUpdateRequired = true;

  if (PackagesAvailable())
    WriteLog(Format(Msg::AvailablePackagesFmt, {FAvailablePackageNumber - FPackageNumber, Msg::ProductName}),
             TLogColor::clRed);
  else
    WriteLog(QString::fromUtf8(Msg::NoUpdateAvailable));
}

void TfrmMain::ShowNewVersionDialog(double requiredVersion) {
  TfrmNewVersion dialog(this);
  dialog.SetRequiredVersion(requiredVersion);
  // The dialog runs through Prompts under the name "TfrmNewVersion".
  Prompts().ExecDialog(dialog, QStringLiteral("TfrmNewVersion"));
}

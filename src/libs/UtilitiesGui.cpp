#include "libs/UtilitiesGui.h"

#include "libs/Utilities.h"

#include <QDesktopServices>
#include <QUrl>

void OpenURL(const QString& url) { QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode)); }

void ShowHelpSearch(const QString& topic) { OpenURL(HelpSearchURL(topic)); }

#include "libs/UtilitiesGui.h"

#include "libs/Utilities.h"

#include <QDesktopServices>
#include <QUrl>

void OpenURL(const QString& url) { QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode)); }

void ShowHelpSearch(const QString& topic) { OpenURL(HelpSearchURL(topic)); }

QPixmap StandardIconPixmap(const QStyle* style, QStyle::StandardPixmap icon, int size) {
  const QPixmap pixmap = style->standardIcon(icon).pixmap(size, size);
  return pixmap.size() == QSize(size, size) ? pixmap
                                            : pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

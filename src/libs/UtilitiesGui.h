#pragma once
#include <QPixmap>
#include <QString>
#include <QStyle>

// Opens Url with the desktop's URL handler; failures are not reported.
void OpenURL(const QString& url);
// Opens the help site's search page for Topic in the desktop's browser.
void ShowHelpSearch(const QString& topic);
// The style's standard icon at Size x Size, scaled up where the style has it only smaller.
QPixmap StandardIconPixmap(const QStyle* style, QStyle::StandardPixmap icon, int size);

#pragma once
#include <QString>

// Opens Url with the desktop's URL handler; failures are not reported.
void OpenURL(const QString& url);
// Opens the help site's search page for Topic in the desktop's browser.
void ShowHelpSearch(const QString& topic);

#pragma once
#include <QPixmap>
#include <QString>
#include <QStyle>
#include <functional>

class QUrl;
class TPrompts;

// Opens Url with the desktop's URL handler; false when none took it.
bool OpenURL(const QString& url);
// Opens Url; without a handler (no web browser) a box through Prompts names the address to open.
void OpenURLOrSay(TPrompts& prompts, const QString& url);
// Opens the help site's search page for Topic in the desktop's browser, or says where it is.
void ShowHelpSearch(TPrompts& prompts, const QString& topic);
// Tests replace the desktop's URL handler; an empty function puts it back.
void SetURLOpener(std::function<bool(const QUrl&)> opener);
// The style's standard icon at Size x Size, scaled up where the style has it only smaller.
QPixmap StandardIconPixmap(const QStyle* style, QStyle::StandardPixmap icon, int size);

/*
 * Opens web addresses through a replaceable opener: when SetURLOpener has installed one, every
 * open goes to it, otherwise to the desktop's default handler. A failed open is either returned
 * (OpenURL) or shown to the user with the address (OpenURLOrSay).
 */
#include "libs/UtilitiesGui.h"

#include "Messages.h"
#include "libs/TPrompts.h"
#include "libs/Utilities.h"
#include "platform/Format.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<bool(const QUrl&)>& URLOpener() {
  // A function-local static exists on first use, whatever the order of static initialization. An
  // empty function means no opener is installed.
  static std::function<bool(const QUrl&)> opener;
  return opener;
}
bool Open(const QUrl& address) { return URLOpener() ? URLOpener()(address) : QDesktopServices::openUrl(address); }
}  // namespace

// Passing an empty function restores the desktop handler.
void SetURLOpener(std::function<bool(const QUrl&)> opener) { URLOpener() = std::move(opener); }

bool OpenURL(const QString& url) { return Open(QUrl(url, QUrl::TolerantMode)); }

void OpenURLOrSay(TPrompts& prompts, const QString& url) {
  // Tolerant parsing accepts loosely written addresses. The message shows the fully encoded form
  // that was tried.
  const QUrl address(url, QUrl::TolerantMode);
  if (!Open(address))
    prompts.MessageDlg(Format(Msg::NoBrowserFmt, {address.toString(QUrl::FullyEncoded)}), TMsgDlgType::mtInformation,
                       mbOK, mbOK);
}

void ShowHelpSearch(TPrompts& prompts, const QString& topic) { OpenURLOrSay(prompts, HelpSearchURL(topic)); }

QPixmap StandardIconPixmap(const QStyle* style, QStyle::StandardPixmap icon, int size) {
  const QPixmap pixmap = style->standardIcon(icon).pixmap(size, size);
  // The icon is scaled only when it comes back at another size, keeping its aspect ratio, so a
  // non-square icon can end up smaller than Size on one side.
  return pixmap.size() == QSize(size, size) ? pixmap
                                            : pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

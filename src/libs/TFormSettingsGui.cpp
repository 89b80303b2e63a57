/*
 * TFormSettings watches its owner widget with an event filter. While active, a Show the program
 * caused restores the stored settings and a Hide the program caused saves them; FormDestroy saves
 * once more if nothing was saved since. Each save or restore opens a registry or XML storage under
 * RootSection and handles the window placement, the listed component properties and FStoredValues
 * in turn. FRestored stops a save from overwriting settings that were never read. Errors from
 * these steps go through Guarded to OnError or the warning log.
 */
#include "libs/TFormSettingsGui.h"

#include "Messages.h"
#include "libs/TPropInfoList.h"
#include "libs/TPropertyConvert.h"
#include "libs/TStorage.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

// Show commands as the stored placement names them.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

// The part of a stored window that must lie on a screen for the position to be used: enough
// of its top to take it with the mouse.
constexpr int kMinVisibleWidth = 50;
constexpr int kMinVisibleHeight = 20;

int PixelsPerInch(const QWidget* widget) {
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // Falls back to 96 when no screen is known.
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

QSize ScreenSize(const QWidget* widget) {
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

// The window's outer rectangle in its normal state.
QRect NormalFrame(const QWidget* w) {
  const QRect frame = w->frameGeometry();
  // For a maximised or minimised window, normalGeometry gives only the client area, so the current
  // frame's margins are added back around it.
  if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) return frame;
  const QRect normal = w->normalGeometry();
  const QMargins margins(w->geometry().left() - frame.left(), w->geometry().top() - frame.top(),
                         frame.right() - w->geometry().right(), frame.bottom() - w->geometry().bottom());
  return normal.marginsAdded(margins);
}

}  // namespace

TFormSettings::TFormSettings(QWidget* owner) : QObject(owner), FOwner(owner) {
  // Only top-level windows store their state and position by default.
  Options = owner && owner->isWindow() ? (fspState | fspPosition) : 0u;
  if (owner) owner->installEventFilter(this);
}

TFormSettings::~TFormSettings() {
  // FormDestroy may already have removed the filter.
  if (FOwner && !FDestroyed) FOwner->removeEventFilter(this);
}

void TFormSettings::SetActive(bool value) {
  FActive = value;
  // A window already visible has had its Show event, so activation restores it at once.
  if (value && FOwner && FOwner->isVisible()) Guarded(&TFormSettings::RestoreSettings);
}

QString TFormSettings::RootSection() const {
  if (!IniName.isEmpty()) return IniName;
  if (!FOwner) return QString();
  if (FOwner->isWindow()) return QString::fromLatin1(FOwner->metaObject()->className());
  // A child widget's section is its item name with the dots removed.
  return TPropertyConvert::GetItemName(FOwner).remove(QLatin1Char('.'));
}

std::unique_ptr<TStorage> TFormSettings::MakeStorage(bool readOnly) const {
  if (Storage == fsRegistry) return std::make_unique<TRegistryStorage>(RegistryRoot, readOnly, RootSection(), Path);
  return std::make_unique<TXMLStorage>(XMLRoot, readOnly, RootSection(), Path);
}

// --- stored properties

void TFormSettings::SetStoredProperties(const QStringList& entries) {
  FEntries.clear();
  for (const QString& entry : entries) {
    // The split is at the first dot, so "edit.Font.Size" names component "edit" and property
    // "Font.Size".
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    if (dot < 0) continue;
    const QString component = entry.left(dot).trimmed();
    const QString property = entry.mid(dot + 1).trimmed();
    // Entries with no component part, no property part or no owner are dropped silently, as is a
    // component that cannot be found.
    if (component.isEmpty() || property.isEmpty() || !FOwner) continue;
    QObject* found = FOwner->findChild<QObject*>(component);
    // The owner itself is matched by its own object name.
    if (!found && FOwner->objectName() == component) found = FOwner;
    if (found) FEntries.append({found, property});
  }
}

QStringList TFormSettings::StoredProperties() const {
  QStringList list;
  for (const TEntry& entry : FEntries)
    if (entry.Component) list << entry.Component->objectName() + QLatin1Char('.') + entry.Property;
  return list;
}

void TFormSettings::RefreshEntries() {
  // A component removed since drops out of the list.
  FEntries.removeIf([](const TEntry& entry) { return entry.Component.isNull(); });
}

void TFormSettings::SaveProperties(TStorage& storage, const QString& root) {
  RefreshEntries();
  for (const TEntry& entry : FEntries) {
    // The property is looked up anew by name on each save.
    const TPropInfoList list(entry.Component);
    TPropertyConvert::StoreProperty(list.Find(entry.Property), entry.Component, storage, QString(), root);
  }
}

void TFormSettings::RestoreProperties(TStorage& storage, const QString& root) {
  RefreshEntries();
  for (const TEntry& entry : FEntries) {
    const TPropInfoList list(entry.Component);
    TPropertyConvert::LoadProperty(list.Find(entry.Property), entry.Component, storage, QString(), root);
  }
}

// --- save and restore

void TFormSettings::SaveSettings() {
  if (FActive && !FRestored) return;  // never overwrite settings that were not read first
  const QString root = RootSection();
  {
    std::unique_ptr<TStorage> storage = MakeStorage(false);
    // The section is erased first so keys from earlier saves do not linger.
    storage->EraseSection(root, QString());
    storage->WriteInteger(root, QStringLiteral("StorageVersion"), QString(), Version);
    // Called before the placement is written, whether or not a placement is saved.
    if (OnSavePlacement) OnSavePlacement();
    if (FOwner && FOwner->isWindow() && Options != 0) SavePlacement(*storage, root);
    SaveProperties(*storage, root);
    FStoredValues.SaveValues(*storage, root);
  }  // the XML store writes its file here
  // Marks this close as handled, so FormDestroy does not save again.
  FSaved = true;
}

void TFormSettings::SavePlacement(TStorage& storage, const QString& root) {
  const Qt::WindowStates state = FOwner->windowState();
  // Full-screen is stored as normal, since only minimised and maximised are checked.
  const int showCmd = state & Qt::WindowMinimized   ? SW_SHOWMINIMIZED
                      : state & Qt::WindowMaximized ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
  const QRect r = NormalFrame(FOwner);
  // Right and bottom are written as left plus width and top plus height: a 100x50 frame at (10,20)
  // gives "10,20,110,70".
  const QString rect = Format("%d,%d,%d,%d", {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  const QSize screen = ScreenSize(FOwner);
  storage.WriteInteger(root, QStringLiteral("Flags"), QString(), 0);
  storage.WriteInteger(root, QStringLiteral("ShowCmd"), QString(), showCmd);
  storage.WriteInteger(root, QStringLiteral("PixelsPerInch"), QString(), PixelsPerInch(FOwner));
  // Written under a key for this screen size and under plain NormPos; only NormPos is read back.
  storage.WriteString(root, Format("NormPos_%dx%d", {screen.width(), screen.height()}), QString(), rect);
  storage.WriteString(root, QStringLiteral("NormPos"), QString(), rect);
}

void TFormSettings::RestoreSettings() {
  // Reset so the next close saves again.
  FSaved = false;
  const QString root = RootSection();
  {
    std::unique_ptr<TStorage> storage = MakeStorage(true);
    // A stored StorageVersion below Version skips the whole restore.
    if (storage->ReadInteger(root, QStringLiteral("StorageVersion"), QString(), 0) >= Version) {
      if (FOwner && FOwner->isWindow()) RestorePlacement(*storage, root);
      RestoreProperties(*storage, root);
      FStoredValues.RestoreValues(*storage, root);
      FRestored = true;
      if (OnRestorePlacement) OnRestorePlacement();
    }
    // Set even when nothing was restored, so a later save may write the current version.
    FRestored = true;
  }
}

// A frame fits when some screen shows at least min(50, its width) by min(20, its height) of it and
// its top edge, so the title bar can be reached.
bool TFormSettings::OnSomeScreen(const QRect& frame) const {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect visible = screen->availableGeometry().intersected(frame);
    if (visible.width() >= qMin(kMinVisibleWidth, frame.width()) &&
        visible.height() >= qMin(kMinVisibleHeight, frame.height()) && visible.top() == frame.top())
      return true;
  }
  return false;
}

void TFormSettings::RestorePlacement(TStorage& storage, const QString& root) {
  if (Options & fspPosition) {
    storage.ReadInteger(root, QStringLiteral("Flags"), QString(), 0);  // kept for the file's layout only
    const QString text = storage.ReadString(root, QStringLiteral("NormPos"), QString(), QString());
    if (!text.isEmpty()) {
      const QStringList parts = text.split(QLatin1Char(','));
      // Fewer than four numbers raises, and Guarded reports it.
      if (parts.size() < 4) throw Exception(Format(Msg::ListIndexOutOfBoundsFmt, {static_cast<int>(parts.size())}));
      const QRect current = FOwner->frameGeometry();
      const int defaults[4] = {current.left(), current.top(), current.left() + current.width(),
                               current.top() + current.height()};
      int v[4];
      for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        // A number that cannot be read falls back to the current frame's value.
        if (!ok) v[i] = defaults[i];
      }
      const int dpi = storage.ReadInteger(root, QStringLiteral("PixelsPerInch"), QString(), PixelsPerInch(FOwner));
      // The stored right and bottom edges are exclusive, so the width is v[2] - v[0].
      const QRect frame(QPoint(v[0], v[1]), QSize(v[2] - v[0], v[3] - v[1]));
      // Another resolution, an empty rectangle or a place outside every screen of this
      // session: the window keeps the position it was given.
      if (dpi == PixelsPerInch(FOwner) && v[0] < v[2] && v[1] < v[3] && OnSomeScreen(frame)) {
        FOwner->move(frame.topLeft());
        // A fixed-size window, with equal minimum and maximum, is only moved.
        const bool sizeable = FOwner->minimumSize() != FOwner->maximumSize();
        if (sizeable && (!CanResize || CanResize())) {
          // The stored size is the outer frame, while resize takes the client size, so the frame's
          // margins are subtracted.
          const QSize extra = FOwner->frameGeometry().size() - FOwner->size();
          FOwner->resize(frame.size() - extra);
        }
      }
    }
  }
  if (Options & fspState) {
    const int showCmd = storage.ReadInteger(root, QStringLiteral("ShowCmd"), QString(), 0);
    Qt::WindowStates state = FOwner->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    // Show commands 2, 6 and 7 minimise and 3 maximises; 1, 5 and 9 restore the normal state; any
    // other value leaves the state alone.
    if (showCmd == 2 || showCmd == 6 || showCmd == 7) state |= Qt::WindowMinimized;
    if (showCmd == 3) state |= Qt::WindowMaximized;
    if (showCmd == 1 || showCmd == 5 || showCmd == 9 || showCmd == 2 || showCmd == 6 || showCmd == 7 || showCmd == 3)
      FOwner->setWindowState(state);
  }
  FOwner->update();
}

void TFormSettings::FormDestroy() {
  // Only the first call does anything.
  if (FDestroyed) return;
  // Saves only when no save has happened since the last restore.
  if (FActive && !FSaved) Guarded(&TFormSettings::SaveSettings);
  if (FOwner) FOwner->removeEventFilter(this);
  FDestroyed = true;
}

void TFormSettings::Guarded(void (TFormSettings::*operation)()) {
  try {
    (this->*operation)();
  } catch (const std::exception& e) {
    if (OnError)
      OnError(ExceptionMessage(e));
    else
      qWarning().noquote() << ExceptionMessage(e);
  }
}

bool TFormSettings::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FOwner && FActive && !FDestroyed) {
    // Only a show the program asked for restores; the desktop un-minimising a window does not.
    if (event->type() == QEvent::Show && !event->spontaneous()) Guarded(&TFormSettings::RestoreSettings);
    // A window hidden by the program, not minimised by the desktop: a close that was allowed.
    if (event->type() == QEvent::Hide && !event->spontaneous() && FOwner->isWindow())
      Guarded(&TFormSettings::SaveSettings);
  }
  // The event always passes on; the filter never swallows it.
  return QObject::eventFilter(watched, event);
}

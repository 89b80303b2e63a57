#pragma once
#include "libs/TRegistryStorage.h"
#include "libs/TStoredValues.h"
#include "libs/TXMLStorage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TStorage;

enum TFormSettingsOption : unsigned { fspState = 1u << 0, fspPosition = 1u << 1 };
enum TFormSettingsType { fsRegistry, fsXML };

// Keeps a window's placement, chosen properties of its children ("actShowBackRest.Checked")
// and named values in a store, restored each time the window is shown and saved when it is
// hidden after an accepted close. The window calls FormDestroy from its destructor, so that
// a window destroyed while shown is saved with its own class name.
class TFormSettings : public QObject {
  Q_OBJECT

public:
  explicit TFormSettings(QWidget* owner);
  ~TFormSettings() override;

  bool Active() const { return FActive; }
  // Activating a window that is already visible restores at once.
  void SetActive(bool value);
  int Version = 0;       // settings stored with a lower StorageVersion are not restored
  QString Path;          // registry key path, or sub-folder of the XML store's base folder
  QString IniName;       // store name and first section; empty: the window's class name
  unsigned Options = 0;  // TFormSettingsOption
  TFormSettingsType Storage = fsXML;
  TFormSettingsRegRoot RegistryRoot = fsrCurrentUser;
  TFormSettingsXMLRoot XMLRoot = fsxAllUsersAppData;
  TStoredValues& StoredValues() { return FStoredValues; }
  // Entries "component.property"; those naming no child of the window are dropped.
  QStringList StoredProperties() const;
  void SetStoredProperties(const QStringList& entries);
  std::function<void()> OnSavePlacement;
  std::function<void()> OnRestorePlacement;
  // Asked before the restore changes the window's size; false keeps the size.
  std::function<bool()> CanResize;
  // Shows the errors of saves and restores started by the window's events.
  std::function<void(const QString&)> OnError;

  // The section all keys lie under.
  QString RootSection() const;
  void SaveSettings();
  void RestoreSettings();
  // Saves when nothing was saved since the last restore; then stops following the window.
  void FormDestroy();
  bool Restored() const { return FRestored; }
  bool Saved() const { return FSaved; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TEntry {
    QPointer<QObject> Component;
    QString Property;
  };
  std::unique_ptr<TStorage> MakeStorage(bool readOnly) const;
  void SavePlacement(TStorage& storage, const QString& root);
  void RestorePlacement(TStorage& storage, const QString& root);
  void RefreshEntries();
  void SaveProperties(TStorage& storage, const QString& root);
  void RestoreProperties(TStorage& storage, const QString& root);
  void Guarded(void (TFormSettings::*operation)());
  bool OnSomeScreen(const QRect& frame) const;

  QWidget* FOwner;
  bool FActive = true;
  bool FRestored = false;
  bool FSaved = false;
  bool FDestroyed = false;
  QList<TEntry> FEntries;
  TStoredValues FStoredValues;
};

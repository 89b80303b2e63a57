#pragma once
#include "libs/TStoredValue.h"

#include <memory>
#include <vector>

// The named values of the form settings; names are unique without regard to case.
class TStoredValues {
public:
  // A new value named Name (raises "Duplicate item name" when the name is taken).
  TStoredValue& Add(const QString& name);
  TStoredValue* Find(const QString& name) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  TStoredValue& Items(int index) const { return *FItems[static_cast<size_t>(index)]; }
  void Clear() { FItems.clear(); }

  void SaveValues(TStorage& storage, const QString& root);
  void RestoreValues(TStorage& storage, const QString& root);

private:
  std::vector<std::unique_ptr<TStoredValue>> FItems;
};

/*
 * Owns its values through unique_ptr in the order they were added; references returned by Add and
 * Items stay valid until Clear. Find is a linear, case-insensitive search, and SaveValues and
 * RestoreValues visit every value in order.
 */
#include "libs/TStoredValues.h"

TStoredValue& TStoredValues::Add(const QString& name) {
  auto item = std::make_unique<TStoredValue>(*this);
  item->SetName(name);  // raises before the item joins the collection
  FItems.push_back(std::move(item));
  return *FItems.back();
}

TStoredValue* TStoredValues::Find(const QString& name) const {
  // The first value whose name matches without regard to case, or null.
  for (const auto& item : FItems)
    if (item->Name().compare(name, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

void TStoredValues::SaveValues(TStorage& storage, const QString& root) {
  for (const auto& item : FItems) item->Save(storage, root);
}

void TStoredValues::RestoreValues(TStorage& storage, const QString& root) {
  for (const auto& item : FItems) item->Restore(storage, root);
}

/*
 * Joins section and sub-section with the store's delimiter; no sub-section gives the section
 * alone.
 */
#include "libs/TStorage.h"

QString TStorage::MakeSection(const QString& section, const QString& subSection) const {
  return subSection.isEmpty() ? section : section + GetDelimiter() + subSection;
}

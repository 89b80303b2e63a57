#pragma once
#include <QString>

#include <compare>

// The medical database's metadata version as user_registered.version_id holds it: the major
// number, a point, the minor number. The update command files name the same version in their
// block headers; versions compare as (major, minor) pairs, so 7.10 is above 7.9.
struct TMetadataVersion {
  int Major = 0;
  int Minor = 0;
  auto operator<=>(const TMetadataVersion&) const = default;
};

// Text before the first point is the major, text after it the minor; a part that is no
// number gives 0. Without a point the whole text is the minor ("3" is 0.3); leading zeros
// vanish ("2.015" is 2.15); an empty text is 0.0.
TMetadataVersion ParseMetadataVersion(const QString& text);

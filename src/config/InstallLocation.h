#pragma once
#include <QString>

#include <pugixml.hpp>

#include <memory>

// The product's install-location record: <product data folder>/hv.config, written by the
// product's programs and only read here:
//   <application><location>D:\Prog\</location></application>

// Loads and parses FileName; null on any failure (missing file, parse error). Never raises.
std::unique_ptr<pugi::xml_document> CreateXMLDocument(const QString& fileName);

// The recorded install location, or "" when the record is missing, unreadable, malformed or
// holds no location. Creates the product data folder; never writes the record.
QString ReadInstallLocation();

#pragma once
#include <QString>

// The product's all-users data folder: <all-users data>/Dravon Software/Halvera/ (not created).
QString GetProductDataFolder();
// The Updater's own data folder: the product data folder + "Web Update/" (not created).
QString GetUpdaterDataFolder();

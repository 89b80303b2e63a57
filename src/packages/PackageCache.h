#pragma once
#include "libs/TOperationHost.h"

#include <functional>

// Asks to delete the package cache, deletes it and reports the result; a file that could not
// be deleted is an error. CacheChanged runs once the folder is gone or partly gone.
void ClearPackageCache(TOperationHost& host, const std::function<void()>& cacheChanged);

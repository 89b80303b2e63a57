/*
 * Loads the Firebird client library with dlopen and resolves each entry point the database classes
 * call into a function pointer. Load keeps one object per library name in a process-wide map under
 * a mutex, so repeated and concurrent calls share it; nothing is ever removed. A missing file or
 * any missing function raises an Exception naming the library, so an object that exists has every
 * pointer set.
 */
#include "database/fb/TFbClientLibrary.h"
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

namespace {
// Held across lookup, construction and insertion, so two threads cannot load the same name twice.
std::mutex GLibrariesLock;
std::map<QString, std::unique_ptr<TFbClientLibrary>>& Libraries() {
  static std::map<QString, std::unique_ptr<TFbClientLibrary>> libraries;
  return libraries;
}
}  // namespace

QString TFbClientLibrary::PlatformFileName(const QString& libraryName) {
  // Any name ending in ".dll", in any case, maps to libfbclient.so.2: "gds32.dll" and
  // "FBCLIENT.DLL" both load that file; other names pass unchanged.
  if (libraryName.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive)) return QStringLiteral("libfbclient.so.2");
  return libraryName;
}

TFbClientLibrary& TFbClientLibrary::Load(const QString& libraryName) {
  std::lock_guard guard(GLibrariesLock);
  auto& libraries = Libraries();
  // Keyed by the name as given, so two different ".dll" names get separate objects over the same
  // file.
  auto it = libraries.find(libraryName);
  if (it != libraries.end()) return *it->second;
  // The constructor raises before emplace, so a failed load caches nothing and the next call tries
  // again.
  std::unique_ptr<TFbClientLibrary> library(new TFbClientLibrary(libraryName, PlatformFileName(libraryName)));
  return *libraries.emplace(libraryName, std::move(library)).first->second;
}

TFbClientLibrary::TFbClientLibrary(const QString& name, const QString& fileName) : FName(name), FFileName(fileName) {
  if (fileName.isEmpty()) throw Exception(Format(Msg::FbLibraryLoadFmt, {name, QStringLiteral("empty file name")}));
  // Kept loaded for the whole program: handles and callbacks of it may live anywhere.
  FHandle = dlopen(fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    const char* reason = dlerror();
    throw Exception(Format(Msg::FbLibraryLoadFmt, {name, QString::fromLocal8Bit(reason ? reason : "")}));
  }
// The macro uses the member's name both as the pointer to fill and as the symbol string looked up.
#define HV_FB_RESOLVE(fn) fn = reinterpret_cast<decltype(fn)>(Resolve(#fn))
  HV_FB_RESOLVE(isc_attach_database);
  HV_FB_RESOLVE(isc_detach_database);
  HV_FB_RESOLVE(isc_drop_database);
  HV_FB_RESOLVE(isc_database_info);
  HV_FB_RESOLVE(isc_start_transaction);
  HV_FB_RESOLVE(isc_commit_transaction);
  HV_FB_RESOLVE(isc_commit_retaining);
  HV_FB_RESOLVE(isc_rollback_transaction);
  HV_FB_RESOLVE(isc_rollback_retaining);
  HV_FB_RESOLVE(isc_dsql_allocate_statement);
  HV_FB_RESOLVE(isc_dsql_prepare);
  HV_FB_RESOLVE(isc_dsql_describe);
  HV_FB_RESOLVE(isc_dsql_describe_bind);
  HV_FB_RESOLVE(isc_dsql_execute);
  HV_FB_RESOLVE(isc_dsql_execute2);
  HV_FB_RESOLVE(isc_dsql_fetch);
  HV_FB_RESOLVE(isc_dsql_free_statement);
  HV_FB_RESOLVE(isc_dsql_execute_immediate);
  HV_FB_RESOLVE(isc_dsql_sql_info);
  HV_FB_RESOLVE(isc_open_blob2);
  HV_FB_RESOLVE(isc_get_segment);
  HV_FB_RESOLVE(isc_close_blob);
  HV_FB_RESOLVE(isc_service_attach);
  HV_FB_RESOLVE(isc_service_detach);
  HV_FB_RESOLVE(isc_service_start);
  HV_FB_RESOLVE(isc_service_query);
  HV_FB_RESOLVE(fb_interpret);
  HV_FB_RESOLVE(isc_sqlcode);
  HV_FB_RESOLVE(fb_sqlstate);
  HV_FB_RESOLVE(isc_vax_integer);
  HV_FB_RESOLVE(isc_portable_integer);
  HV_FB_RESOLVE(isc_get_client_version);
#undef HV_FB_RESOLVE
}

void* TFbClientLibrary::Resolve(const char* function) const {
  void* address = dlsym(FHandle, function);
  if (!address) throw Exception(Format(Msg::FbLibraryFunctionFmt, {QString::fromLatin1(function), FName}));
  return address;
}

#pragma once
#include <ibase.h>
#include <QString>

// The Firebird client library, loaded at run time by file name. One object per file name,
// loaded on first use and kept loaded until the program ends. The entry points carry the
// names and types of the ISC C API (declared in ibase.h, never linked directly).
class TFbClientLibrary {
public:
  // The object for LibraryName (as LocateClientLibrary gives it). A Windows library name
  // (ending in ".dll") stands for the platform's client library libfbclient.so.2.
  // Raises Exception naming the library or the function when loading fails.
  static TFbClientLibrary& Load(const QString& libraryName);
  // The file name dlopen is given for LibraryName.
  static QString PlatformFileName(const QString& libraryName);

  TFbClientLibrary(const TFbClientLibrary&) = delete;
  TFbClientLibrary& operator=(const TFbClientLibrary&) = delete;

  const QString& Name() const { return FName; }          // as the caller gave it
  const QString& FileName() const { return FFileName; }  // as loaded

#define HV_FB_ENTRY(fn) decltype(&::fn) fn = nullptr
  HV_FB_ENTRY(isc_attach_database);
  HV_FB_ENTRY(isc_detach_database);
  HV_FB_ENTRY(isc_drop_database);
  HV_FB_ENTRY(isc_database_info);
  HV_FB_ENTRY(isc_start_transaction);
  HV_FB_ENTRY(isc_commit_transaction);
  HV_FB_ENTRY(isc_commit_retaining);
  HV_FB_ENTRY(isc_rollback_transaction);
  HV_FB_ENTRY(isc_rollback_retaining);
  HV_FB_ENTRY(isc_dsql_allocate_statement);
  HV_FB_ENTRY(isc_dsql_prepare);
  HV_FB_ENTRY(isc_dsql_describe);
  HV_FB_ENTRY(isc_dsql_describe_bind);
  HV_FB_ENTRY(isc_dsql_execute);
  HV_FB_ENTRY(isc_dsql_execute2);
  HV_FB_ENTRY(isc_dsql_fetch);
  HV_FB_ENTRY(isc_dsql_free_statement);
  HV_FB_ENTRY(isc_dsql_execute_immediate);
  HV_FB_ENTRY(isc_dsql_sql_info);
  HV_FB_ENTRY(isc_open_blob2);
  HV_FB_ENTRY(isc_get_segment);
  HV_FB_ENTRY(isc_close_blob);
  HV_FB_ENTRY(isc_service_attach);
  HV_FB_ENTRY(isc_service_detach);
  HV_FB_ENTRY(isc_service_start);
  HV_FB_ENTRY(isc_service_query);
  HV_FB_ENTRY(fb_interpret);
  HV_FB_ENTRY(isc_sqlcode);
  HV_FB_ENTRY(fb_sqlstate);
  HV_FB_ENTRY(isc_vax_integer);
  HV_FB_ENTRY(isc_portable_integer);
  HV_FB_ENTRY(isc_get_client_version);
#undef HV_FB_ENTRY

private:
  TFbClientLibrary(const QString& name, const QString& fileName);
  void* Resolve(const char* function) const;

  QString FName;
  QString FFileName;
  void* FHandle = nullptr;
};

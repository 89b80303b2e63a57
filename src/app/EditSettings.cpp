#include "app/TUpdater.h"
#include "libs/PromptRequests.h"
#include "libs/TPrompts.h"

bool TUpdater::EditSettings() {
  // The settings file must not be rewritten underneath a running update or service.
  if (Busy()) return false;
  TSettingsRequest request;
  request.ShowCommonFolder = true;
  return Prompts().Ask(request) == mrOk;
}

#include "libs/TPrompts.h"

#include "platform/Exception.h"

void RunGuarded(TPrompts& prompts, const std::function<void()>& body) {
  try {
    body();
  } catch (const EAbort&) {
    // a close was asked for; the run log already says why the handler stopped
  } catch (const std::exception& e) {
    prompts.ShowErrorBox(ExceptionMessage(e));
  }
}

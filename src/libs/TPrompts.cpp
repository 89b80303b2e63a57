#include "libs/TPrompts.h"

#include "libs/Exception.h"

void RunGuarded(TPrompts& prompts, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    prompts.ShowErrorBox(ExceptionMessage(e));
  }
}

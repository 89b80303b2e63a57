#pragma once
#include <functional>

class QString;
class TConsoleView;
class TUpdater;
struct TInvocation;

// What runs before a verb's operation: the whole startup of the window, or the part up to
// the database probe (settings, database, connected users) without the update server.
enum class TVerbStartup { Full, Database };

// Runs a verb on a controller whose view is this terminal, set up from the verb's options
// (--yes, --no, --file, --verbose): the startup, then Body, which returns the exit code. An
// error of either is printed on standard error and the run ends with exit code 1.
int RunOnController(const TInvocation& invocation, TVerbStartup startup,
                    const std::function<int(TUpdater&, TConsoleView&)>& body);

#pragma once
#include "libs/PromptRequests.h"

#include <QList>

class TFbDatabase;

// The attachments of the connected database as the users list shows them, read in a fresh
// transaction: user (without its padding), remote address, process id and process. The
// server's own system attachments are left out, as in the users count.
QList<TConnectedUser> ReadConnectedUsers(TFbDatabase& connection);

#pragma once
#include <QString>

class TTestUpdateServer;

// Reads an answer description (INI-like, see README.md) and gives its answers, accounts and
// faults to a test update server. Sections: [server], [check] (one per edition),
// [account] (one per account), [report], [fault] (one per fault). A value is everything
// after the first "=", blanks around it removed; a value in double quotes keeps its blanks.
// Throws std::runtime_error naming the file and line for anything it does not understand.
class TAnswerFile {
public:
  static void Apply(const QString& fileName, TTestUpdateServer& server);
};

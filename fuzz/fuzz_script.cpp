// libFuzzer target: any bytes as an SQL script, split into statements as isql splits them.
#include "database/fb/TFbScriptTokenizer.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray script(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const int lines = static_cast<int>(script.count('\n')) + 1;
  int number = 0, line = 1;
  TFbScriptTokenizer tokenizer(script);
  TFbScriptStatement statement;
  bool unterminated = false;
  while (tokenizer.Next(statement)) {
    if (unterminated) __builtin_trap();  // text without terminator can only come last
    unterminated = statement.Command == TFbScriptCommand::Unterminated;
    // Numbered one by one, lines in order and inside the file.
    if (statement.Number != ++number) __builtin_trap();
    if (statement.Line < line || statement.Line > lines) __builtin_trap();
    line = statement.Line;
    // The text is a piece of the script that starts with what is not a blank.
    if (statement.Text.isEmpty() || !script.contains(statement.Text)) __builtin_trap();
    const char first = statement.Text.front();
    if (first == ' ' || first == '\t' || first == '\r' || first == '\n') __builtin_trap();
    if (tokenizer.Terminator().isEmpty()) __builtin_trap();
    (void)TFbScriptTokenizer::Words(statement.Text);
  }
  return 0;
}

#pragma once
#include <QString>
#include <exception>
#include <string>

// The program's one error base: carries the finished, user-visible message.
class Exception : public std::exception {
public:
  explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
  const QString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.c_str(); }

private:
  QString FMessage;
  std::string FUtf8;
};

// Ends the running handler without an error box: the program was asked to close.
class EAbort : public Exception {
public:
  using Exception::Exception;
};

// The message of any exception a handler may catch.
inline QString ExceptionMessage(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromLocal8Bit(e.what());
}

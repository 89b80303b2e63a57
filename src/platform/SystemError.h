#pragma once
#include <QString>

// The system's text for an errno value; "A call to an OS function failed" for 0.
QString SystemErrorText(int code);

// Raises Exception with "System Error.  Code: %d.\r\n%s", the code and Detail.
[[noreturn]] void RaiseSystemError(int code, const QString& detail);

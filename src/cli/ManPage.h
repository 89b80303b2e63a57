#pragma once
#include <QString>

// The manual page of hvupdate: the hand-written page TemplateText with its generated sections
// filled in from the same tables that "hvupdate --help" prints, so the two always agree.
// Placeholders: @VERSION@, @VERBS@ (one subsection per verb with its options), @EXIT_STATUS@.
QString FillManPage(const QString& templateText);
// Text for the man format: backslashes, option dashes and lines a formatter would read as requests.
QString ManEscape(const QString& text);

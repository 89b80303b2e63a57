#pragma once

// The Updater's own version: the log header, the reset marker and the server's version gate use it.
inline constexpr double UpdaterVersion = 7.7;

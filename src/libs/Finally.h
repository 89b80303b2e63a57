#pragma once
#include <exception>

// Runs Body, then Finish, also when Body raises (the error then goes on).
template <class TBody, class TFinish>
void Finally(TBody body, TFinish finish) {
  try {
    body();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Runs Body, then Finish, also when Body raises. When both raise, Body's error is the one that
// goes on (the first error is the one the person sees) and Finish's is handed to Lost, for a
// line of its own; when only Finish raises, its error goes on.
template <class TBody, class TFinish, class TLost>
void FinallyKeepFirst(TBody body, TFinish finish, TLost lost) {
  try {
    body();
  } catch (...) {
    try {
      finish();
    } catch (const std::exception& e) {
      lost(e);
    }
    throw;
  }
  finish();
}

#pragma once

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

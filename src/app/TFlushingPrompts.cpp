/*
 * Forwards every prompt unchanged to the inner prompts, each call going through Inner, which runs
 * the before hook first; results and request edits come straight back.
 */
#include "app/TFlushingPrompts.h"

int TFlushingPrompts::MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                                 const QString& caption) {
  return Inner().MessageDlg(text, type, buttons, defaultButton, caption);
}

// The hook runs on every call, so lines that arrived since the last question are shown before each
// new one.
int TFlushingPrompts::Ask(TLoginRequest& request) { return Inner().Ask(request); }
int TFlushingPrompts::Ask(TUpdateRequiredRequest& request) { return Inner().Ask(request); }
int TFlushingPrompts::Ask(TSelectFileRequest& request) { return Inner().Ask(request); }
int TFlushingPrompts::Ask(TConnectedUsersRequest& request) { return Inner().Ask(request); }
int TFlushingPrompts::Ask(TNewPackageNumberRequest& request) { return Inner().Ask(request); }
int TFlushingPrompts::Ask(TSettingsRequest& request) { return Inner().Ask(request); }

QString TFlushingPrompts::GetOpenFileName(const QString& title, const QString& folder, const QString& filter) {
  return Inner().GetOpenFileName(title, folder, filter);
}

QString TFlushingPrompts::GetExistingDirectory(const QString& title, const QString& folder) {
  return Inner().GetExistingDirectory(title, folder);
}

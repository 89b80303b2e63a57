#pragma once
#include "libs/TPrompts.h"

#include <functional>
#include <memory>

// The window's prompts: before any box or dialog opens, Before runs (it shows the run-log
// lines that wait for the pane's next batch, so the person reads them before the question),
// then the question goes to the prompts within.
class TFlushingPrompts : public TPrompts {
public:
  TFlushingPrompts(std::unique_ptr<TPrompts> inner, std::function<void()> before)
      : FInner(std::move(inner)), FBefore(std::move(before)) {}
  void SetInner(std::unique_ptr<TPrompts> inner) { FInner = std::move(inner); }

  int MessageDlg(const QString& text, TMsgDlgType type, unsigned buttons, TMsgDlgBtn defaultButton,
                 const QString& caption = QString()) override;
  int Ask(TLoginRequest& request) override;
  int Ask(TUpdateRequiredRequest& request) override;
  int Ask(TSelectFileRequest& request) override;
  int Ask(TConnectedUsersRequest& request) override;
  int Ask(TNewPackageNumberRequest& request) override;
  int Ask(TSettingsRequest& request) override;
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
  QString GetExistingDirectory(const QString& title, const QString& folder) override;

private:
  TPrompts& Inner() {
    if (FBefore) FBefore();
    return *FInner;
  }

  std::unique_ptr<TPrompts> FInner;
  std::function<void()> FBefore;
};

#pragma once
#include "libs/PromptRequests.h"

#include <QDialog>
#include <memory>

class QTableWidget;

namespace Ui {
class TfrmConnectedUsers;
}

// The attachments of the medical database: user, address, process id and process, as read
// once before the dialog opens; OK closes it.
class TfrmConnectedUsers : public QDialog {
  Q_OBJECT

public:
  TfrmConnectedUsers(QWidget* parent, const QList<TConnectedUser>& users);
  ~TfrmConnectedUsers() override;

  QTableWidget* cxGridUsers() const;

private:
  std::unique_ptr<Ui::TfrmConnectedUsers> FUi;
};

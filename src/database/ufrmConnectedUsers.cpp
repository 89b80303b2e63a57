/*
 * Builds a read-only dialog from a fixed list of users, one grid row per user and four text
 * columns, with the header and button texts taken from Msg. Column widths are fixed except the
 * last, and the dialog's size follows its layout.
 */
#include "database/ufrmConnectedUsers.h"

#include "Messages.h"
#include "ui_TfrmConnectedUsers.h"

#include <QHeaderView>
#include <QLayout>

TfrmConnectedUsers::TfrmConnectedUsers(QWidget* parent, const QList<TConnectedUser>& users)
    : QDialog(parent), FUi(std::make_unique<Ui::TfrmConnectedUsers>()) {
  FUi->setupUi(this);
  setWindowTitle(Msg::ConnectedUsersCaption);
  FUi->btnOk->setText(Msg::ConnectedUsersOK);
  connect(FUi->btnOk, &QPushButton::clicked, this, &QDialog::accept);

  QTableWidget* grid = FUi->cxGridUsers;
  grid->setHorizontalHeaderLabels({Msg::ConnectedUsersColUser, Msg::ConnectedUsersColAddress, Msg::ConnectedUsersColPid,
                                   Msg::ConnectedUsersColProcess});
  grid->setColumnWidth(0, 106);
  grid->setColumnWidth(1, 122);
  grid->setColumnWidth(2, 73);  // the process takes the rest
  // The row count is set first because setItem only places items inside existing rows.
  grid->setRowCount(static_cast<int>(users.size()));
  for (int row = 0; row < users.size(); ++row) {
    const TConnectedUser& user = users[row];
    const QString cells[] = {user.User, user.Address, user.Pid, user.Process};
    for (int column = 0; column < 4; ++column) {
      // The grid takes ownership of each item, so none is deleted here.
      auto* item = new QTableWidgetItem(cells[column]);
      // Only the process id column is right-aligned, like a number.
      if (column == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(row, column, item);
    }
  }
  // The dialog is held at its layout's size hint, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border
}

TfrmConnectedUsers::~TfrmConnectedUsers() = default;

QTableWidget* TfrmConnectedUsers::cxGridUsers() const { return FUi->cxGridUsers; }

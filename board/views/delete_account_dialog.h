#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

namespace pebbla::board {

// Whether the typed text confirms the deletion: both trimmed and in lower case, equal.
bool deleteAccountTextMatches(const QString& typed, const QString& expected);

// Asks the person to type the account's e-mail (or user id) before the account is deleted; true to delete.
// "Delete account" is enabled only while the field matches, and Enter in the field confirms then.
QCoro::Task<bool> showDeleteAccountDialog(QWidget* context, QString expected);

}  // namespace pebbla::board

#pragma once

#include <qcoro/qcorotask.h>

#include <QtGlobal>

class QWidget;

namespace pebbla::varnholt {

// The backup import's notice that a file brings nothing new; `noteCount` is the number of notes in
// the file. Completes when the notice is closed.
QCoro::Task<void> showImportNothingNewDialog(QWidget* context, qint64 noteCount);

}  // namespace pebbla::varnholt

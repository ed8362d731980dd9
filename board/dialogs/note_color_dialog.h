#pragma once

#include "data/rows.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pebbla::settings {
class SettingsBloc;
}

namespace pebbla::board {

// Element key of the "No color" button (shown only while there are no recent or saved colours).
inline const char* const kNoteColorNoneKey = "note-color-dialog-none";

// The note colour dialog, opened at `current`: a named colour is never offered, so it answers either
// no colour (the named colour none) or a custom colour, from the recent and saved colours or from the
// full picker; none when dismissed. A custom colour chosen goes to the front of the recent colours; a
// change of the saved colours in the picker is stored at once. Without settings both lists are empty
// and nothing is recorded.
QCoro::Task<std::optional<data::PostItColor>> chooseNoteColor(QWidget* context, data::PostItColor current,
                                                              settings::SettingsBloc* settings);

}  // namespace pebbla::board

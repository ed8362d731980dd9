#pragma once

#include <QString>

namespace pebbla::bench {

// Writes the benchmarks' deterministic board into a new database at `path`: 200 tags and `notes` notes
// with mixed-script titles and texts (every 50th over 10 KB), colours, pins, private notes, one note in
// ten in the Trash and about 1.5 tag links a note. The same seed gives the same board in every run.
void buildBoard(const QString& path, int notes);

}  // namespace pebbla::bench

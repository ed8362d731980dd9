#pragma once

#include "data/note_values.h"

#include <QString>

#include <vector>

namespace pebbla::bench {

// Writes the benchmarks' deterministic board into a new database at `path`: 200 tags and `notes` notes
// with mixed-script titles and texts (every 50th over 10 KB), colours, pins, private notes, one note in
// ten in the Trash and about 1.5 tag links a note. The same seed gives the same board in every run.
void buildBoard(const QString& path, int notes);

// Every generated word is in a good share of the notes, so a word of their own ("Zanzibar") goes into 24
// of them for a term that is really rare: the saves to make through the store (which keeps the search
// index in step). The notes chosen are never trashed, private or pinned.
std::vector<data::SaveNoteRequest> rareWordSaves(int notes);

}  // namespace pebbla::bench

#pragma once

#include "data/rows.h"
#include "kestrune_sync/entries.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pebbla::settings {

using sync::BackupFileError;
using sync::BackupFormatException;
using sync::BackupNoteEntry;
using sync::BackupTagEntry;
using sync::UtcMicros;

// A backup file read into memory: entries in file order, repeats of a uid kept (the import resolves them).
struct BackupDocument {
    qint64 version = 1;
    std::optional<UtcMicros> exportedAt;
    std::vector<BackupNoteEntry> notes;
    std::vector<BackupTagEntry> tags;
};

// Receives the document's bytes piece by piece, in order.
using BackupSink = std::function<void(std::string_view piece)>;

// The board as one JSON document: {"app", "version", "exportedAt", "tags", "notes"}, two-space indent,
// non-ASCII characters as themselves, UTF-8 without a byte-order mark or a final newline. Pure: it runs on
// a worker over copied values.
class BackupDocumentWriter {
  public:
    static QString encode(const std::vector<data::NoteWithTags>& notes, const std::vector<data::Tag>& tags,
                          UtcMicros exportedAt);
    // The same document as the file's bytes. A text that is not valid UTF-16 (a lone surrogate in one
    // note) is written with U+FFFD in its place instead of failing the whole export.
    static QByteArray encodeBytes(const std::vector<data::NoteWithTags>& notes,
                                  const std::vector<data::Tag>& tags, UtcMicros exportedAt);
    // The same bytes written entry by entry to `sink`, so the document is never whole in memory.
    static void encodeTo(const std::vector<data::NoteWithTags>& notes, const std::vector<data::Tag>& tags,
                         UtcMicros exportedAt, const BackupSink& sink);
};

class BackupFileParser {
  public:
    // Throws BackupFormatException at the first broken rule; other failures (memory) pass through.
    // Missing note times fall back to the export time, then to the clock's time.
    static BackupDocument parse(const QString& text, const runtime::Clock& clock = runtime::systemClock());
    static BackupDocument parseUtf8(std::string utf8, const runtime::Clock& clock = runtime::systemClock());
    // The same over the file's bytes, read where they are (the mending is done in place).
    static BackupDocument parseBytes(QByteArray utf8, const runtime::Clock& clock = runtime::systemClock());
    // The same read from a stream as its bytes arrive (the stream mends lone surrogate escapes itself):
    // only the entries are held, never the whole document.
    static BackupDocument parseStream(std::istream& input,
                                      const runtime::Clock& clock = runtime::systemClock());
};

// Rewrites lone surrogate escapes to "\uFFFD" in place, piece by piece: each piece handed to `mend` is
// final up to the answer; the rest (an escape cut by the end of the piece) is handed again with what
// follows. With `atEnd` the piece is the end of the text and all of it is final.
class SurrogateEscapeMender {
  public:
    std::size_t mend(char* text, std::size_t size, bool atEnd);
    void reset();

  private:
    bool inString_ = false;
};

// Other programs may write a lone surrogate escape ("\uD800" without its pair); the JSON reader refuses
// those, so they are rewritten to "\uFFFD" first. Paired escapes and everything outside strings stay.
std::string replaceLoneSurrogateEscapes(std::string json);

// A text from the file fit for a log line: control characters and line breaks replaced, at most 40
// characters.
QString sanitizedForLog(const QString& text);

}  // namespace pebbla::settings

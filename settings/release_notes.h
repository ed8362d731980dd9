#pragma once

#include "kestrune_sync/iso_time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace pebbla::settings {

struct ReleaseNoteItems {
    QStringList items;  // none blank
    friend bool operator==(const ReleaseNoteItems&, const ReleaseNoteItems&) = default;
};

struct ReleaseNoteVersion {
    QString version;
    sync::UtcMicros date;
    std::map<QString, ReleaseNoteItems> notes;  // locale key ("en", "pt_BR") -> items
    friend bool operator==(const ReleaseNoteVersion&, const ReleaseNoteVersion&) = default;
};

inline const QString kReleaseNotesAsset = QStringLiteral(":/pebbla/assets/release_notes/release_notes.json");

// The versions of a release notes file that can be shown, newest first. An entry without a version
// text, a readable date or any locale with a non-blank item is left out; a root that is not an object
// with a "versions" array gives none. An item that is not a text makes the whole file unreadable: that
// is logged once and gives none too.
std::vector<ReleaseNoteVersion> parseReleaseNotes(const QByteArray& json);
// The bundled file, read once per call.
std::vector<ReleaseNoteVersion> loadBundledReleaseNotes();

// The notes of a version for a locale: language_REGION, else the language, else "en", else none.
std::optional<ReleaseNoteItems> releaseNotesFor(const ReleaseNoteVersion& version,
                                                const QString& languageCode, const QString& regionCode);

}  // namespace pebbla::settings

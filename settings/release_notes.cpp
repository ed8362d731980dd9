/*
 * Turns the bundled JSON into a list of versions, newest first, and picks one version's texts for
 * a language. Damage is handled at two levels: an incomplete entry is skipped alone, while
 * unreadable JSON or a non-string item empties the whole list. Callers get an empty list and a log
 * line, not an exception.
 */
#include "settings/release_notes.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace pebbla::settings {

namespace {

// get() throws when the value is not a string, so callers test the type first.
QString textOf(const nlohmann::json& value) {
    return QString::fromStdString(value.get<std::string>());
}

// Returning none drops only this entry; an exception leaves through parseReleaseNotes() and
// discards every version.
std::optional<ReleaseNoteVersion> versionOf(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto version = entry.find("version");
    const auto date = entry.find("date");
    const auto notes = entry.find("notes");
    if (version == entry.end() || !version->is_string()) return std::nullopt;
    if (date == entry.end() || !date->is_string()) return std::nullopt;
    if (notes == entry.end() || !notes->is_object()) return std::nullopt;
    const auto when = sync::parseIsoTime(textOf(*date));
    if (!when) return std::nullopt;
    ReleaseNoteVersion out{textOf(*version), *when, {}};
    for (const auto& [locale, value] : notes->items()) {
        if (!value.is_object()) continue;
        const auto items = value.find("items");
        if (items == value.end() || !items->is_array()) continue;
        ReleaseNoteItems kept;
        for (const auto& item : *items) {
            // A number among the items means the file is not what the app was built with: refuse it all.
            if (!item.is_string()) throw std::invalid_argument("release note item is not a string");
            const QString text = textOf(item);
            // Trimming only decides whether the item is blank; the kept text retains its own
            // spaces.
            if (!text.trimmed().isEmpty()) kept.items.push_back(text);
        }
        // A locale left without items is not stored, so releaseNotesFor() falls through to the
        // next language instead of finding an empty list.
        if (!kept.items.isEmpty()) out.notes.emplace(QString::fromStdString(locale), std::move(kept));
    }
    if (out.notes.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::vector<ReleaseNoteVersion> parseReleaseNotes(const QByteArray& json) {
    try {
        const auto root = nlohmann::json::parse(json.begin(), json.end());
        if (!root.is_object()) return {};
        const auto versions = root.find("versions");
        if (versions == root.end() || !versions->is_array()) return {};
        std::vector<ReleaseNoteVersion> out;
        for (const auto& entry : *versions) {
            if (auto version = versionOf(entry)) out.push_back(std::move(*version));
        }
        // The stable sort keeps versions with equal dates in file order.
        std::stable_sort(
            out.begin(), out.end(),
            [](const ReleaseNoteVersion& a, const ReleaseNoteVersion& b) { return a.date > b.date; });
        return out;
    } catch (const std::exception& error) {
        // Also catches the parser's own errors. Versions gathered before the failure are lost with
        // `out`.
        runtime::logFailure(runtime::area::notasDeVersao, u"falha ao ler", runtime::errorKindName(error));
        return {};
    }
}

std::vector<ReleaseNoteVersion> loadBundledReleaseNotes() {
    QFile file(kReleaseNotesAsset);
    if (!file.open(QIODevice::ReadOnly)) {
        runtime::logFailure(runtime::area::notasDeVersao, u"falha ao ler", u"FileNotFound");
        return {};
    }
    return parseReleaseNotes(file.readAll());
}

// Goes from the most specific key to the most general: for "pt" and "BR" it tries "pt_BR", then
// "pt", then "en". A version with only "de" gives none. An empty region skips the first step,
// which would otherwise look for "pt_".
std::optional<ReleaseNoteItems> releaseNotesFor(const ReleaseNoteVersion& version,
                                                const QString& languageCode, const QString& regionCode) {
    if (!regionCode.isEmpty()) {
        const auto it = version.notes.find(languageCode + u'_' + regionCode);
        if (it != version.notes.end()) return it->second;
    }
    if (const auto it = version.notes.find(languageCode); it != version.notes.end()) return it->second;
    if (const auto it = version.notes.find(QStringLiteral("en")); it != version.notes.end())
        return it->second;
    return std::nullopt;
}

}  // namespace pebbla::settings

#include "settings/backup_import.h"

#include "data/text_normalizer.h"
#include "kestrune_sync/iso_time.h"
#include "platform/runtime/log.h"

#include <qcoro/qcorofuture.h>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <istream>
#include <set>

namespace pebbla::settings {

namespace TextNormalizer = data::TextNormalizer;

namespace {

qint64 seconds(UtcMicros time) {
    return sync::toUnixSeconds(time);
}

struct Planned {
    ImportPlan plan;
    std::exception_ptr error;
};

struct Parsed {
    BackupDocument document;
    std::exception_ptr error;
};

// The document of a request: from its file as it is read, or from its bytes (handed over, not copied).
BackupDocument parseRequest(ImportRequest& request, const runtime::Clock& clock) {
    if (!request.path.isEmpty()) {
        BackupFileStream file(request.path, request.limit);
        std::istream input(&file);
        return BackupFileParser::parseStream(input, clock);
    }
    return BackupFileParser::parseBytes(std::move(request.utf8), clock);
}

}  // namespace

ImportPlan planImport(const BackupDocument& document, const std::vector<data::NoteWithTags>& storedNotes,
                      const std::vector<data::Tag>& storedTags) {
    ImportPlan plan;
    QHash<QString, qint64> byUid;
    QHash<QString, qint64> byKey;
    for (const auto& tag : storedTags) {
        byUid.insert(tag.uid, tag.id);
        byKey.insert(TextNormalizer::tagKey(tag.name), tag.id);  // a later tag with the same key wins
    }

    QHash<QString, QString> createdUnderKey;  // key -> uid of the tag to create
    for (const auto& tag : document.tags) {
        if (plan.existingTagOf.contains(tag.uid) || plan.newTagOf.contains(tag.uid)) continue;
        if (const auto found = byUid.constFind(tag.uid); found != byUid.cend()) {
            plan.existingTagOf.insert(tag.uid, *found);
            continue;
        }
        const QString name = TextNormalizer::collapseWhitespace(tag.name);
        if (name.isEmpty()) continue;
        const QString key = TextNormalizer::tagKey(name);
        if (const auto found = byKey.constFind(key); found != byKey.cend()) {
            plan.existingTagOf.insert(tag.uid, *found);
            continue;
        }
        if (const auto earlier = createdUnderKey.constFind(key); earlier != createdUnderKey.cend()) {
            plan.newTagOf.insert(tag.uid, *earlier);
            continue;
        }
        plan.tagsToCreate.push_back({tag.uid, name});
        createdUnderKey.insert(key, tag.uid);
        plan.newTagOf.insert(tag.uid, tag.uid);
    }

    // A note may link a stored tag that the file's own tag list lacks.
    for (const auto& note : document.notes) {
        for (const auto& uid : note.tagUids) {
            const auto found = byUid.constFind(uid);
            if (found != byUid.cend() && !plan.newTagOf.contains(uid) && !plan.existingTagOf.contains(uid))
                plan.existingTagOf.insert(uid, *found);
        }
    }

    // One entry per uid: the first holds the place, a later one with strictly newer seconds replaces it.
    std::vector<const BackupNoteEntry*> unique;
    QHash<QString, std::size_t> placeOf;
    for (const auto& note : document.notes) {
        const auto place = placeOf.constFind(note.uid);
        if (place == placeOf.cend()) {
            placeOf.insert(note.uid, unique.size());
            unique.push_back(&note);
        } else if (seconds(note.updatedAt) > seconds(unique[*place]->updatedAt)) {
            unique[*place] = &note;
        }
    }

    QHash<QString, const data::Note*> storedByUid;
    storedByUid.reserve(static_cast<qsizetype>(storedNotes.size()));
    for (const auto& stored : storedNotes) storedByUid.insert(stored.note.uid, &stored.note);
    for (const BackupNoteEntry* entry : unique) {
        const auto stored = storedByUid.constFind(entry->uid);
        if (stored == storedByUid.cend()) {
            plan.notesToCreate.push_back(*entry);
        } else if ((*stored)->updatedAt < seconds(entry->updatedAt)) {
            plan.notesToUpdate.emplace_back((*stored)->id, *entry);
        } else {
            plan.notesKept.push_back(*entry);
        }
    }
    return plan;
}

QCoro::Task<ImportPreview> PreviewBackupImport::call(ImportRequest request) {
    const bool inBackground = request.inBackground;
    ImportPreview preview;
    BackupDocument document;
    try {
        if (inBackground) {
            const runtime::Clock* clock = &clock_;
            // The worker gets the bytes and the clock only: it never touches the database or the UI. Its
            // failure comes back as a value, so nothing is thrown out of the await itself.
            QFuture<Parsed> parsing = QtConcurrent::run([request = std::move(request), clock]() mutable {
                QThread::currentThread()->setObjectName(QStringLiteral("pebbla-backup-decode"));
                Parsed parsed;
                try {
                    parsed.document = parseRequest(request, *clock);
                } catch (...) {
                    parsed.error = std::current_exception();
                }
                return parsed;
            });
            Parsed parsed = co_await parsing;
            if (parsed.error) std::rethrow_exception(parsed.error);
            document = std::move(parsed.document);
        } else {
            document = parseRequest(request, clock_);
        }
    } catch (const BackupFormatException& rejected) {
        runtime::logRawLine(QStringLiteral("backup: arquivo recusado: ") + rejected.toString());
        preview.rejection = rejected.kind();
        co_return preview;
    }
    auto listing = notes_.listNotesWithTags();
    std::vector<data::NoteWithTags> storedNotes = co_await listing;
    auto tagListing = tags_.listTags();
    std::vector<data::Tag> storedTags = co_await tagListing;
    if (inBackground) {
        // The plan of a large board takes long enough to stall painting: it runs on the worker too, over
        // the values already copied out of the database.
        QFuture<Planned> planning =
            QtConcurrent::run([document = std::move(document), storedNotes = std::move(storedNotes),
                               storedTags = std::move(storedTags)] {
                QThread::currentThread()->setObjectName(QStringLiteral("pebbla-backup-decode"));
                Planned planned;
                try {
                    planned.plan = planImport(document, storedNotes, storedTags);
                } catch (...) {
                    planned.error = std::current_exception();
                }
                return planned;
            });
        Planned planned = co_await planning;
        if (planned.error) std::rethrow_exception(planned.error);
        preview.plan = std::move(planned.plan);
    } else {
        preview.plan = planImport(document, storedNotes, storedTags);
    }
    co_return preview;
}

ImportCounts ApplyBackupImport::run(data::Connection& c, const ImportPlan& plan, qint64 now) {
    if (!plan.hasWork()) return {};
    data::NoteStore& store = notes_.store();
    ImportCounts counts;
    runner_.run(c, [&] {
        counts = ImportCounts{};
        QHash<QString, qint64> newId;
        for (const auto& tag : plan.tagsToCreate)
            newId.insert(tag.uid, tags_.createTag(c, tag.name, now, tag.uid).id);
        counts.tagsCreated = static_cast<qint64>(plan.tagsToCreate.size());

        const auto tagSet = [&](const BackupNoteEntry& entry) {
            std::set<qint64> ids;
            for (const auto& uid : entry.tagUids) {
                if (const auto found = plan.existingTagOf.constFind(uid);
                    found != plan.existingTagOf.cend()) {
                    ids.insert(*found);
                } else if (const auto planned = plan.newTagOf.constFind(uid);
                           planned != plan.newTagOf.cend()) {
                    if (const auto made = newId.constFind(*planned); made != newId.cend()) ids.insert(*made);
                }
            }
            return std::vector<qint64>(ids.begin(), ids.end());
        };
        const auto trashed = [](const BackupNoteEntry& entry) -> data::NullableField {
            return entry.trashedAt ? data::NullableField(std::optional<qint64>(seconds(*entry.trashedAt)))
                                   : data::NullableField(std::optional<qint64>());
        };

        const auto insertEntry = [&](const BackupNoteEntry& entry) {
            const auto record = data::NoteModelCompanion::insert(
                entry.uid, entry.title, entry.content,
                TextNormalizer::noteSearchText(entry.title, entry.content), seconds(entry.createdAt),
                seconds(entry.updatedAt), entry.color.toStorageText(), entry.pinned, entry.isPrivate,
                trashed(entry));
            const qint64 id = store.insertNote(c, record);
            const auto tags = tagSet(entry);
            if (!tags.empty()) store.replaceNoteTags(c, id, tags);
            ++counts.notesCreated;
        };
        const auto updateEntry = [&](qint64 id, const BackupNoteEntry& entry) {
            data::NoteModelCompanion changes;
            changes.title = entry.title;
            changes.content = entry.content;
            changes.searchText = TextNormalizer::noteSearchText(entry.title, entry.content);
            changes.color = entry.color.toStorageText();
            changes.isPinned = entry.pinned;
            changes.isPrivate = entry.isPrivate;
            changes.updatedAt = seconds(entry.updatedAt);
            changes.trashedAt = trashed(entry);
            store.updateNote(c, id, changes);
            // Also when empty: the note's tags become exactly the file's.
            store.replaceNoteTags(c, id, tagSet(entry));
            ++counts.notesUpdated;
        };
        // The plan was made when the preview was shown; the user may have typed, or another device may
        // have sent a change, while the question was open. Each note is decided again, by the plan's own
        // rule, against the row as it stands inside this transaction: a stored copy at least as new as
        // the file's stays, so an older backup never overwrites a newer edit.
        const auto applyEntry = [&](const BackupNoteEntry& entry) {
            const auto current = store.findNoteByUid(c, entry.uid);
            if (!current) {
                insertEntry(entry);
            } else if (current->updatedAt < seconds(entry.updatedAt)) {
                updateEntry(current->id, entry);
            }
        };
        for (const auto& entry : plan.notesToCreate) applyEntry(entry);
        for (const auto& planned : plan.notesToUpdate) applyEntry(planned.second);
    });
    hook_.notifyChanged();
    return counts;
}

QCoro::Task<ImportCounts> ApplyBackupImport::call(ImportPlan plan) {
    if (!plan.hasWork()) co_return ImportCounts{};
    const qint64 now = clock_.nowSeconds();
    auto job = runner_.database().run(
        [this, plan = std::move(plan), now](data::Connection& c) { return run(c, plan, now); });
    co_return co_await job;
}

}  // namespace pebbla::settings

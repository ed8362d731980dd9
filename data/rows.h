#pragma once

#include "data/schema.h"
#include "data/sql/connection.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pebbla::data {

// ---- rows: one record per table row; times are integer Unix seconds ----

struct NoteModelData {
    qint64 id = 0;
    QString uid;
    QString title;
    QString content;
    QString searchText;
    QString color;
    bool isPinned = false;
    bool isPrivate = false;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> trashedAt;
    QString hlc;
    std::optional<qint64> deletedAt;

    bool operator==(const NoteModelData&) const = default;
    QString toString() const;
};

size_t qHash(const NoteModelData& row, size_t seed = 0) noexcept;

struct TagModelData {
    qint64 id = 0;
    QString uid;
    QString name;
    QString normalizedName;
    qint64 createdAt = 0;
    QString hlc;
    std::optional<qint64> deletedAt;

    bool operator==(const TagModelData&) const = default;
    QString toString() const;
};

size_t qHash(const TagModelData& row, size_t seed = 0) noexcept;

struct NoteTagModelData {
    qint64 noteId = 0;
    qint64 tagId = 0;

    bool operator==(const NoteTagModelData&) const = default;
    QString toString() const;
};

size_t qHash(const NoteTagModelData& row, size_t seed = 0) noexcept;

struct KestruneExecutedRequestModelData {
    QString requestId;
    QString callerAppId;
    QString action;
    QString fingerprint;
    QString response;
    qint64 executedAt = 0;

    bool operator==(const KestruneExecutedRequestModelData&) const = default;
    QString toString() const;
};

size_t qHash(const KestruneExecutedRequestModelData& row, size_t seed = 0) noexcept;

// ---- companions: insert and update records; an absent field is left out of the statement ----

// A field of a nullable column: absent, or present with a value or with null.
using NullableField = std::optional<std::optional<qint64>>;

struct NoteModelCompanion {
    std::optional<qint64> id;
    std::optional<QString> uid;
    std::optional<QString> title;
    std::optional<QString> content;
    std::optional<QString> searchText;
    std::optional<QString> color;
    std::optional<bool> isPinned;
    std::optional<bool> isPrivate;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;
    NullableField trashedAt;
    std::optional<QString> hlc;
    NullableField deletedAt;

    // The insert form: the six required fields present, the optional ones only when given.
    static NoteModelCompanion insert(QString uid, QString title, QString content, QString searchText,
                                     qint64 createdAt, qint64 updatedAt,
                                     std::optional<QString> color = std::nullopt,
                                     std::optional<bool> isPinned = std::nullopt,
                                     std::optional<bool> isPrivate = std::nullopt,
                                     NullableField trashedAt = std::nullopt);
    // A copy for insertion: id absent, hlc present, deletedAt present with the given value.
    NoteModelCompanion forInsertion(QString stamp, std::optional<qint64> deletedAtValue) const;

    ColumnMap columnMap() const;
    bool operator==(const NoteModelCompanion&) const = default;
};

struct TagModelCompanion {
    std::optional<qint64> id;
    std::optional<QString> uid;
    std::optional<QString> name;
    std::optional<QString> normalizedName;
    std::optional<qint64> createdAt;
    std::optional<QString> hlc;
    NullableField deletedAt;

    static TagModelCompanion insert(QString uid, QString name, QString normalizedName, qint64 createdAt);
    TagModelCompanion forInsertion(QString stamp) const;

    ColumnMap columnMap() const;
    bool operator==(const TagModelCompanion&) const = default;
};

struct NoteTagModelCompanion {
    std::optional<qint64> noteId;
    std::optional<qint64> tagId;
    std::optional<qint64> rowid;

    static NoteTagModelCompanion insert(qint64 noteId, qint64 tagId) { return {noteId, tagId, std::nullopt}; }

    ColumnMap columnMap() const;
    bool operator==(const NoteTagModelCompanion&) const = default;
};

// ---- row readers: columns read by name (with "prefix." for joins), indexes resolved once ----

class NoteRowReader {
  public:
    explicit NoteRowReader(Statement& statement, std::string_view prefix = {});
    NoteModelData read() const;

  private:
    Statement& statement_;
    int columns_[13];
};

class TagRowReader {
  public:
    explicit TagRowReader(Statement& statement, std::string_view prefix = {});
    TagModelData read() const;

  private:
    Statement& statement_;
    int columns_[7];
};

NoteTagModelData readNoteTagRow(Statement& statement, std::string_view prefix = {});
KestruneExecutedRequestModelData readExecutedRequestRow(Statement& statement, std::string_view prefix = {});

// ---- colours ----

enum class NoteColor { none, yellow, orange, pink, lilac, blue, green, gray };

QString noteColorName(NoteColor color);
std::optional<NoteColor> noteColorFromName(QStringView name);
QString toString(NoteColor color);  // "NoteColor.yellow"
const std::vector<NoteColor>& allNoteColors();

enum class Brightness { light, dark };

// The shades a named colour is drawn in; none has none.
std::optional<QColor> noteColorShade(NoteColor color, Brightness brightness);

// "#" and the low 24 bits (red, green, blue) as six upper-case hex digits.
QString colorToHexText(quint32 argb);
QString colorToHexText(const QColor& color);

// A note's colour: one of the named colours or a custom opaque colour.
class PostItColor {
  public:
    PostItColor() = default;
    static PostItColor named(NoteColor color) { return PostItColor(color); }
    static PostItColor custom(quint32 argb) { return PostItColor(argb | 0xFF000000u); }

    static PostItColor parse(const std::optional<QString>& text);
    static PostItColor parse(QStringView text);
    static PostItColor parse(const QString& text) { return parse(QStringView(text)); }

    bool isCustom() const { return custom_.has_value(); }
    NoteColor namedColor() const { return named_; }  // none for a custom colour
    std::optional<quint32> customArgb() const { return custom_; }

    QString toStorageText() const;
    std::optional<QColor> customColor() const;
    std::optional<QColor> colorFor(Brightness brightness) const;
    QString toString() const;  // "PostItColor(" storage text ")"

    bool operator==(const PostItColor&) const = default;

  private:
    explicit PostItColor(NoteColor color) : named_(color) {}
    explicit PostItColor(quint32 argb) : custom_(argb) {}

    NoteColor named_ = NoteColor::none;
    std::optional<quint32> custom_;
};

// ---- domain values ----

struct Note {
    qint64 id = 0;
    QString uid;
    QString title;
    QString content;
    PostItColor color;
    bool isPinned = false;
    bool isPrivate = false;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> trashedAt;

    static Note fromRow(const NoteModelData& row);
    bool operator==(const Note&) const = default;
};

struct Tag {
    qint64 id = 0;
    QString uid;
    QString name;
    qint64 createdAt = 0;

    bool operator==(const Tag&) const = default;
};

Tag tagFromRow(const TagModelData& row);

struct NoteWithTags {
    Note note;
    std::vector<Tag> tags;  // in the order given (the store gives name order)

    static NoteWithTags fromRows(const NoteModelData& note, const std::vector<TagModelData>& tags);
    bool operator==(const NoteWithTags&) const = default;
};

// A new note or tag uid: 16 bytes of the system's secure random source as 32 lower-case hex digits.
QString newRandomUid();

}  // namespace pebbla::data

/*
 * Converts between database rows, partly filled write records and the values the rest of the
 * program works with. Coming in, a reader turns the statement's current row into a row struct,
 * throwing when a required column holds null, and fromRow, tagFromRow and fromRows reduce such
 * structs to domain values without search text, stamp or deletion time. Going out, a companion's
 * columnMap() lists the fields that are present, in the form that checkRecord and the write
 * functions take. Note colours travel as text and become a named or custom colour, with unknown
 * text read as no colour. The name lists in the readers and the colour table are addressed by
 * position, so their order must change together with the code that indexes them.
 */
#include "data/rows.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <array>

namespace pebbla::data {

namespace {

// Without this conversion a bool passed to TextForm::field would pick the qint64 overload and
// print as 1 or 0.
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString optionalText(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

// Builds "Name(first: v, second: v, ...)".
class TextForm {
  public:
    explicit TextForm(const char* name) : text_(QString::fromUtf8(name) + u'(') {}
    // Returns the object itself so that calls can be chained; first_ keeps the separator away from
    // the first field.
    TextForm& field(const char* name, const QString& value) {
        if (!first_) text_ += u", ";
        first_ = false;
        text_ += QString::fromUtf8(name);
        text_ += u": ";
        text_ += value;
        return *this;
    }
    TextForm& field(const char* name, qint64 value) { return field(name, QString::number(value)); }
    // The closing parenthesis goes on the returned text, not on text_, which stays open for more
    // fields.
    QString done() { return text_ + u')'; }

  private:
    QString text_;
    bool first_ = true;
};

// An absent value adds no entry, which keeps the column out of the statement: an insert then takes
// the column's default, and an update leaves the stored value alone. The two overloads below are
// not templates, so they win over this one for bool and NullableField.
template <typename T>
void put(ColumnMap& map, const char* column, const std::optional<T>& value) {
    if (value) map.push_back({QString::fromUtf8(column), SqlValue(*value)});
}
// Stores 1 or 0 because the schema's CHECK on is_pinned and is_private accepts nothing else.
void put(ColumnMap& map, const char* column, const std::optional<bool>& value) {
    if (value) map.push_back({QString::fromUtf8(column), SqlValue(qint64(*value ? 1 : 0))});
}
// Tells three states apart. An empty outer optional adds nothing, a present outer with an empty
// inner writes NULL, and a present inner writes its number. Clearing trashed_at therefore needs
// the second state; the first would leave the old time in place.
void put(ColumnMap& map, const char* column, const NullableField& value) {
    if (!value) return;
    map.push_back({QString::fromUtf8(column), *value ? SqlValue(**value) : SqlValue(SqlNull{})});
}

// With prefix "n" and name "uid" this looks up "n.uid", so a joined query has to alias its result
// columns in that form. Without a prefix the bare name is used.
int columnIndex(Statement& statement, std::string_view prefix, const char* name) {
    if (prefix.empty()) return statement.column(name);
    std::string full(prefix);
    full += '.';
    full += name;
    return statement.column(full);
}

[[noreturn]] void nullInNotNull(Statement& statement, int column) {
    throw InvalidDataException(
        {statement.columnName(column) + QStringLiteral(": null in a NOT NULL column")});
}

// The null test comes before the read because SQLite itself reports no error when a NULL is read
// as text or as a number; the row would go on with a made-up value.
QString requiredText(Statement& statement, int column) {
    if (statement.isNull(column)) nullInNotNull(statement, column);
    return statement.text(column);
}
qint64 requiredInt(Statement& statement, int column) {
    if (statement.isNull(column)) nullInNotNull(statement, column);
    return statement.int64(column);
}

}  // namespace

// ---- text forms ----

QString NoteModelData::toString() const {
    return TextForm("NoteModelData")
        .field("id", id)
        .field("uid", uid)
        .field("title", title)
        .field("content", content)
        .field("searchText", searchText)
        .field("color", color)
        .field("isPinned", boolText(isPinned))
        .field("isPrivate", boolText(isPrivate))
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .field("trashedAt", optionalText(trashedAt))
        .field("hlc", hlc)
        .field("deletedAt", optionalText(deletedAt))
        .done();
}

QString TagModelData::toString() const {
    return TextForm("TagModelData")
        .field("id", id)
        .field("uid", uid)
        .field("name", name)
        .field("normalizedName", normalizedName)
        .field("createdAt", createdAt)
        .field("hlc", hlc)
        .field("deletedAt", optionalText(deletedAt))
        .done();
}

QString NoteTagModelData::toString() const {
    return TextForm("NoteTagModelData").field("noteId", noteId).field("tagId", tagId).done();
}

QString KestruneExecutedRequestModelData::toString() const {
    return TextForm("KestruneExecutedRequestModelData")
        .field("requestId", requestId)
        .field("callerAppId", callerAppId)
        .field("action", action)
        .field("fingerprint", fingerprint)
        .field("response", response)
        .field("executedAt", executedAt)
        .done();
}

// ---- hashes: every field, in declaration order ----

namespace {
// Hashes a presence flag ahead of the value, so that an absent time and a present time of 0 feed
// different input to the hash.
size_t hashOptional(const std::optional<qint64>& value, size_t seed) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}
}  // namespace

// Each step's result seeds the next, which makes the hash depend on all fields and their order. It
// covers the same fields as the defaulted operator==, so equal rows get equal hashes; a field
// hashed here but left out of the comparison would break that.
size_t qHash(const NoteModelData& row, size_t seed) noexcept {
    seed = qHashMulti(seed, row.id, row.uid, row.title, row.content, row.searchText, row.color, row.isPinned,
                      row.isPrivate, row.createdAt, row.updatedAt);
    seed = hashOptional(row.trashedAt, seed);
    seed = qHashMulti(seed, row.hlc);
    return hashOptional(row.deletedAt, seed);
}

size_t qHash(const TagModelData& row, size_t seed) noexcept {
    seed = qHashMulti(seed, row.id, row.uid, row.name, row.normalizedName, row.createdAt, row.hlc);
    return hashOptional(row.deletedAt, seed);
}

size_t qHash(const NoteTagModelData& row, size_t seed) noexcept {
    return qHashMulti(seed, row.noteId, row.tagId);
}

size_t qHash(const KestruneExecutedRequestModelData& row, size_t seed) noexcept {
    return qHashMulti(seed, row.requestId, row.callerAppId, row.action, row.fingerprint, row.response,
                      row.executedAt);
}

// ---- companions ----

NoteModelCompanion NoteModelCompanion::insert(QString uid, QString title, QString content, QString searchText,
                                              qint64 createdAt, qint64 updatedAt,
                                              std::optional<QString> color, std::optional<bool> isPinned,
                                              std::optional<bool> isPrivate, NullableField trashedAt) {
    // Leaves id, hlc and deletedAt absent; forInsertion() sets the last two. A color, isPinned or
    // isPrivate that was not given stays absent too, and the column defaults from the schema fill
    // it in.
    NoteModelCompanion record;
    record.uid = std::move(uid);
    record.title = std::move(title);
    record.content = std::move(content);
    record.searchText = std::move(searchText);
    record.createdAt = createdAt;
    record.updatedAt = updatedAt;
    record.color = std::move(color);
    record.isPinned = isPinned;
    record.isPrivate = isPrivate;
    record.trashedAt = trashedAt;
    return record;
}

NoteModelCompanion NoteModelCompanion::forInsertion(QString stamp,
                                                    std::optional<qint64> deletedAtValue) const {
    NoteModelCompanion copy = *this;
    // A present id would be written as the new row's key. Absent, it lets the database assign the
    // next one.
    copy.id.reset();
    copy.hlc = std::move(stamp);
    // The assignment makes the outer optional present even when deletedAtValue is empty, so
    // deleted_at is written explicitly, as NULL in that case.
    copy.deletedAt = deletedAtValue;
    return copy;
}

ColumnMap NoteModelCompanion::columnMap() const {
    // The names must match the schema's column names exactly, since checkRecord refuses unknown
    // ones. Their order here is also the order of the columns and bound values in the SQL built
    // from the map.
    ColumnMap map;
    put(map, "id", id);
    put(map, "uid", uid);
    put(map, "title", title);
    put(map, "content", content);
    put(map, "search_text", searchText);
    put(map, "color", color);
    put(map, "is_pinned", isPinned);
    put(map, "is_private", isPrivate);
    put(map, "created_at", createdAt);
    put(map, "updated_at", updatedAt);
    put(map, "trashed_at", trashedAt);
    put(map, "hlc", hlc);
    put(map, "deleted_at", deletedAt);
    return map;
}

TagModelCompanion TagModelCompanion::insert(QString uid, QString name, QString normalizedName,
                                            qint64 createdAt) {
    TagModelCompanion record;
    record.uid = std::move(uid);
    record.name = std::move(name);
    record.normalizedName = std::move(normalizedName);
    record.createdAt = createdAt;
    return record;
}

TagModelCompanion TagModelCompanion::forInsertion(QString stamp) const {
    TagModelCompanion copy = *this;
    copy.id.reset();
    copy.hlc = std::move(stamp);
    // Wraps an empty inner optional, so a new tag writes deleted_at as NULL instead of leaving the
    // column out.
    copy.deletedAt = std::optional<qint64>();
    return copy;
}

ColumnMap TagModelCompanion::columnMap() const {
    ColumnMap map;
    put(map, "id", id);
    put(map, "uid", uid);
    put(map, "name", name);
    put(map, "normalized_name", normalizedName);
    put(map, "created_at", createdAt);
    put(map, "hlc", hlc);
    put(map, "deleted_at", deletedAt);
    return map;
}

ColumnMap NoteTagModelCompanion::columnMap() const {
    ColumnMap map;
    put(map, "note_id", noteId);
    put(map, "tag_id", tagId);
    // The link table's schema does not list rowid, so checkRecord refuses a map that carries it;
    // insert() leaves it absent.
    put(map, "rowid", rowid);
    return map;
}

// ---- readers ----

NoteRowReader::NoteRowReader(Statement& statement, std::string_view prefix) : statement_(statement) {
    // Position in this list is the index read() uses: columns_[4] is search_text, columns_[10] is
    // trashed_at. Inserting a name in the middle shifts the later ones, and the count 13 also
    // sizes columns_ in the class.
    static constexpr const char* names[13] = {
        "id",         "uid",        "title",      "content",    "search_text", "color",     "is_pinned",
        "is_private", "created_at", "updated_at", "trashed_at", "hlc",         "deleted_at"};
    for (int i = 0; i < 13; ++i) columns_[i] = columnIndex(statement, prefix, names[i]);
}

NoteModelData NoteRowReader::read() const {
    // Reads the row the statement stands on and does not step it, so the caller steps first. The
    // reader keeps a reference, which means the statement has to outlive it.
    Statement& s = statement_;
    NoteModelData row;
    row.id = requiredInt(s, columns_[0]);
    row.uid = requiredText(s, columns_[1]);
    row.title = requiredText(s, columns_[2]);
    row.content = requiredText(s, columns_[3]);
    row.searchText = requiredText(s, columns_[4]);
    row.color = requiredText(s, columns_[5]);
    // Any number other than 0 counts as true.
    row.isPinned = requiredInt(s, columns_[6]) != 0;
    row.isPrivate = requiredInt(s, columns_[7]) != 0;
    row.createdAt = requiredInt(s, columns_[8]);
    row.updatedAt = requiredInt(s, columns_[9]);
    // trashed_at and deleted_at are the nullable columns of the table, so a null here is an
    // ordinary value and does not throw.
    row.trashedAt = s.optionalInt64(columns_[10]);
    row.hlc = requiredText(s, columns_[11]);
    row.deletedAt = s.optionalInt64(columns_[12]);
    return row;
}

TagRowReader::TagRowReader(Statement& statement, std::string_view prefix) : statement_(statement) {
    // Same contract as the note reader: seven names, in the order in which read() indexes them.
    static constexpr const char* names[7] = {"id",         "uid", "name",      "normalized_name",
                                             "created_at", "hlc", "deleted_at"};
    for (int i = 0; i < 7; ++i) columns_[i] = columnIndex(statement, prefix, names[i]);
}

TagModelData TagRowReader::read() const {
    Statement& s = statement_;
    TagModelData row;
    row.id = requiredInt(s, columns_[0]);
    row.uid = requiredText(s, columns_[1]);
    row.name = requiredText(s, columns_[2]);
    row.normalizedName = requiredText(s, columns_[3]);
    row.createdAt = requiredInt(s, columns_[4]);
    row.hlc = requiredText(s, columns_[5]);
    row.deletedAt = s.optionalInt64(columns_[6]);
    return row;
}

NoteTagModelData readNoteTagRow(Statement& statement, std::string_view prefix) {
    // Looks the column names up again on each call, where the reader classes do it once; for a
    // long result that lookup is repeated per row.
    return NoteTagModelData{requiredInt(statement, columnIndex(statement, prefix, "note_id")),
                            requiredInt(statement, columnIndex(statement, prefix, "tag_id"))};
}

KestruneExecutedRequestModelData readExecutedRequestRow(Statement& statement, std::string_view prefix) {
    KestruneExecutedRequestModelData row;
    row.requestId = requiredText(statement, columnIndex(statement, prefix, "request_id"));
    row.callerAppId = requiredText(statement, columnIndex(statement, prefix, "caller_app_id"));
    row.action = requiredText(statement, columnIndex(statement, prefix, "action"));
    row.fingerprint = requiredText(statement, columnIndex(statement, prefix, "fingerprint"));
    row.response = requiredText(statement, columnIndex(statement, prefix, "response"));
    row.executedAt = requiredInt(statement, columnIndex(statement, prefix, "executed_at"));
    return row;
}

// ---- colours ----

namespace {
// The table below is indexed by the numeric value of NoteColor, so its rows must keep the enum's
// order. Shades are alpha, red, green and blue, eight bits each, with alpha FF for opaque. The
// zeros of none are not drawn, because noteColorShade returns before reading them.
struct NamedColorInfo {
    NoteColor color;
    const char16_t* name;
    quint32 light;
    quint32 dark;
};
// Soft paper tones for light themes; deep, low-glare tones of the same hue for dark themes.
constexpr std::array<NamedColorInfo, 8> kNamedColors{{
    {NoteColor::none, u"none", 0, 0},
    {NoteColor::yellow, u"yellow", 0xFFFFF1A6, 0xFF6B5D1F},
    {NoteColor::orange, u"orange", 0xFFFFD4A8, 0xFF6E4522},
    {NoteColor::pink, u"pink", 0xFFFFCADF, 0xFF6B2F48},
    {NoteColor::lilac, u"lilac", 0xFFE4D5FF, 0xFF4B3D6E},
    {NoteColor::blue, u"blue", 0xFFCAE4FF, 0xFF2A4A6B},
    {NoteColor::green, u"green", 0xFFCFEFC5, 0xFF2F5A34},
    {NoteColor::gray, u"gray", 0xFFE4E4E4, 0xFF4A4A4A},
}};

// Compares with ASCII ranges, so digits of other scripts are refused.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
}  // namespace

QString noteColorName(NoteColor color) {
    // The enum value is the array index and is not range-checked; color has to be one of the
    // declared enumerators.
    return QString::fromUtf16(kNamedColors[static_cast<std::size_t>(color)].name);
}

// The match is exact and case-sensitive: "yellow" is found, "Yellow" is not. The text "none" gives
// NoteColor::none, which differs from the empty result for an unknown name.
std::optional<NoteColor> noteColorFromName(QStringView name) {
    for (const auto& info : kNamedColors) {
        if (name == QStringView(info.name)) return info.color;
    }
    return std::nullopt;
}

QString toString(NoteColor color) {
    return QStringLiteral("NoteColor.") + noteColorName(color);
}

const std::vector<NoteColor>& allNoteColors() {
    // Built on the first call and shared afterwards, so the returned reference stays valid. A new
    // colour has to be added here as well as to the enum and the table.
    static const std::vector<NoteColor> colors{NoteColor::none,  NoteColor::yellow, NoteColor::orange,
                                               NoteColor::pink,  NoteColor::lilac,  NoteColor::blue,
                                               NoteColor::green, NoteColor::gray};
    return colors;
}

std::optional<QColor> noteColorShade(NoteColor color, Brightness brightness) {
    if (color == NoteColor::none) return std::nullopt;
    const auto& info = kNamedColors[static_cast<std::size_t>(color)];
    return QColor::fromRgba(brightness == Brightness::dark ? info.dark : info.light);
}

QString colorToHexText(quint32 argb) {
    // Masks off alpha, then pads to six digits: 0xFF0A0B0C becomes 0x0A0B0C and gives "#0A0B0C".
    // Without the padding the leading zero would be lost and parse() would no longer recognise the
    // length.
    return u'#' + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString colorToHexText(const QColor& color) {
    return colorToHexText(static_cast<quint32>(color.rgba()));
}

PostItColor PostItColor::parse(const std::optional<QString>& text) {
    if (!text) return PostItColor();
    return parse(QStringView(*text));
}

PostItColor PostItColor::parse(QStringView text) {
    if (text.size() == 7 && text[0] == u'#') {
        bool allHex = true;
        // The digits are tested one by one because toUInt is more lenient, accepting a leading
        // sign for instance, and returns 0 on failure, which would turn bad text into black.
        for (qsizetype i = 1; i < 7; ++i) allHex = allHex && isHexDigit(text[i]);
        // "#ffe0b2" gives 0xFFE0B2, and with the alpha bits set 0xFFFFE0B2.
        if (allHex) return custom(0xFF000000u | text.mid(1).toUInt(nullptr, 16));
    }
    if (const auto named = noteColorFromName(text)) return PostItColor(*named);
    // Unrecognised text, "#FFF" included, ends as the colour none and raises no error.
    return PostItColor();
}

QString PostItColor::toStorageText() const {
    // A custom colour takes precedence over named_, which stays none beside it. The text can be
    // parsed back to an equal colour, since custom colours are opaque and the dropped alpha is put
    // back.
    if (custom_) return colorToHexText(*custom_);
    return noteColorName(named_);
}

std::optional<QColor> PostItColor::customColor() const {
    if (!custom_) return std::nullopt;
    return QColor::fromRgba(*custom_);
}

std::optional<QColor> PostItColor::colorFor(Brightness brightness) const {
    // A custom colour looks the same in light and dark themes. An empty result means the note has
    // no colour of its own.
    if (custom_) return QColor::fromRgba(*custom_);
    return noteColorShade(named_, brightness);
}

QString PostItColor::toString() const {
    return QStringLiteral("PostItColor(") + toStorageText() + u')';
}

// ---- domain values ----

Note Note::fromRow(const NoteModelData& row) {
    // Values are matched to Note's members by position, and several neighbours share a type, so a
    // swapped pair would still compile. The deletion time is dropped: a deleted row converts like
    // a live one, and callers that care must look at the row first.
    return Note{
        row.id,       row.uid,       row.title,     row.content,   PostItColor::parse(QStringView(row.color)),
        row.isPinned, row.isPrivate, row.createdAt, row.updatedAt, row.trashedAt};
}

Tag tagFromRow(const TagModelData& row) {
    return Tag{row.id, row.uid, row.name, row.createdAt};
}

NoteWithTags NoteWithTags::fromRows(const NoteModelData& note, const std::vector<TagModelData>& tags) {
    NoteWithTags value{Note::fromRow(note), {}};
    value.tags.reserve(tags.size());
    // Keeps the order and any duplicates of the given rows.
    for (const auto& tag : tags) value.tags.push_back(tagFromRow(tag));
    return value;
}

QString newRandomUid() {
    // fillRange works on 32-bit words, so four of them supply the 16 bytes. Their byte order
    // differs between machines, which does not matter for random data.
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), 16);
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace pebbla::data

/*
 * Turns the kit's enum values into text and dialog sizes into pixel widths. Each memberName()
 * overload keeps a table of names in the order of its enumerators and indexes it with the enum's
 * integer value through pick(). Each toString() overload puts the type name and a dot in front of
 * that result. The tables are tied to the header by position alone, so adding, removing or
 * reordering an enumerator means the same change in its table here.
 */
#include "kits/varnholt/vh_enums.h"

namespace pebbla::varnholt {

namespace {
// N is deduced from the table, so the bounds check follows its length. A negative or too large
// index gives a null QString instead of reading past the array.
template <std::size_t N>
QString pick(const char* const (&names)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? QString::fromLatin1(names[index]) : QString();
}
QString dotted(const char* type, const QString& member) {
    return QLatin1String(type) + u'.' + member;
}
}  // namespace

QString memberName(VhButtonKind v) {
    static const char* const names[] = {"primary", "secondary", "text"};
    return pick(names, static_cast<int>(v));
}
QString memberName(VhDialogSize v) {
    static const char* const names[] = {"small", "medium", "large"};
    return pick(names, static_cast<int>(v));
}
QString memberName(VhToastKind v) {
    static const char* const names[] = {"info", "success", "error"};
    return pick(names, static_cast<int>(v));
}
// pageUp is the seventh enumerator, so its value 6 selects names[6], "pageUp".
QString memberName(VhGridMove v) {
    static const char* const names[] = {"up", "down", "left", "right", "home", "end", "pageUp", "pageDown"};
    return pick(names, static_cast<int>(v));
}
QString memberName(VhCloseAction v) {
    static const char* const names[] = {"hide", "quit"};
    return pick(names, static_cast<int>(v));
}
QString memberName(VhCloseAnswer v) {
    static const char* const names[] = {"cancel"};
    return pick(names, static_cast<int>(v));
}
QString memberName(VhPopoverPlacement v) {
    static const char* const names[] = {"below"};
    return pick(names, static_cast<int>(v));
}
QString memberName(VhTitleBarStyle v) {
    static const char* const names[] = {"hidden", "normal"};
    return pick(names, static_cast<int>(v));
}

QString toString(VhButtonKind v) {
    return dotted("VhButtonKind", memberName(v));
}
QString toString(VhDialogSize v) {
    return dotted("VhDialogSize", memberName(v));
}
QString toString(VhToastKind v) {
    return dotted("VhToastKind", memberName(v));
}
QString toString(VhGridMove v) {
    return dotted("VhGridMove", memberName(v));
}
QString toString(VhCloseAction v) {
    return dotted("VhCloseAction", memberName(v));
}
QString toString(VhCloseAnswer v) {
    return dotted("VhCloseAnswer", memberName(v));
}
QString toString(VhPopoverPlacement v) {
    return dotted("VhPopoverPlacement", memberName(v));
}
QString toString(VhTitleBarStyle v) {
    return dotted("VhTitleBarStyle", memberName(v));
}

int dialogWidth(VhDialogSize size) {
    switch (size) {
        case VhDialogSize::small:
            return 400;
        case VhDialogSize::medium:
            return 560;
        case VhDialogSize::large:
            return 880;
    }
    // Reached only by a value that is no enumerator; it gets the small width.
    return 400;
}

}  // namespace pebbla::varnholt

/*
 * Turns a font family, pixel size, weight and colour into text styles for widgets, and registers
 * the font files those styles need. The named styles go through style() or fromBase(), which look
 * up the family and palette for the given widget, then copy a cached style and set size and colour
 * on the copy. A cache miss runs styleForFamily(), which has BqFonts register the family's files
 * before it names the family in a font. The style caches and the registry of loaded families last
 * for the whole process and are guarded by two separate mutexes.
 */
#include "kits/brisquel/theme/bq_typography.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <map>
#include <mutex>

namespace pebbla::brisquel {

namespace {
constexpr BqFontFamily kFamilies[] = {BqFontFamily::notoSans, BqFontFamily::ibmPlexSans,
                                      BqFontFamily::manrope};
// This table and the two below are indexed by the enum's value, so their order must match the
// BqFontFamily enumerators. These strings are also what fontFamilyFromStored() compares with, so
// renaming one makes settings saved under the old name read back as notoSans.
constexpr const char* kMemberNames[] = {"notoSans", "ibmPlexSans", "manrope"};
constexpr const char* kFamilyNames[] = {"Noto Sans", "IBM Plex Sans", "Manrope"};
constexpr const char* kFilePrefixes[] = {"NotoSans", "IBMPlexSans", "Manrope"};
// The position is the weightIndex of fontFile(): 0 is weight 400, 1 is 500, 2 is 600 and 3 is 700.
constexpr const char* kWeightFiles[] = {"Regular", "Medium", "SemiBold", "Bold"};

const BqFonts::Licence kLicences[] = {
    {BqFontFamily::notoSans, QStringLiteral("OFL.txt"), QStringLiteral(":/brisquel/fonts/OFL.txt")},
    {BqFontFamily::ibmPlexSans, QStringLiteral("OFL-IBMPlexSans.txt"),
     QStringLiteral(":/brisquel/fonts/OFL-IBMPlexSans.txt")},
    {BqFontFamily::manrope, QStringLiteral("OFL-Manrope.txt"),
     QStringLiteral(":/brisquel/fonts/OFL-Manrope.txt")},
};

// Caches are touched from the UI thread only; the lock costs nothing and keeps a stray caller safe.
std::mutex& cacheMutex() {
    // A function-local static is built on the first call, so the mutex is ready whatever order the
    // static objects of other files are initialised in.
    static std::mutex m;
    return m;
}

// The families registered with Qt's font database so far, with how many of their files were usable.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<BqFontFamily, int>& registry() {
    static std::map<BqFontFamily, int> loaded;
    return loaded;
}
}  // namespace

QString memberName(BqFontFamily family) {
    return QString::fromLatin1(kMemberNames[static_cast<int>(family)]);
}
QString toString(BqFontFamily family) {
    return QStringLiteral("BqFontFamily.") + memberName(family);
}
QString fontFamilyName(BqFontFamily family) {
    return QString::fromLatin1(kFamilyNames[static_cast<int>(family)]);
}
std::span<const BqFontFamily> allFontFamilies() {
    return kFamilies;
}

BqFontFamily fontFamilyFromStored(QStringView text) {
    // "BqFontFamily.manrope" has its last dot at index 12, so the name starts at 13 and is
    // "manrope". Text without a dot is compared whole, and the comparison is case-sensitive.
    const auto dot = text.lastIndexOf(u'.');
    const QStringView name = dot < 0 ? text : text.mid(dot + 1);
    for (BqFontFamily f : kFamilies) {
        if (name == QLatin1String(kMemberNames[static_cast<int>(f)])) return f;
    }
    return BqFontFamily::notoSans;
}

BqTextStyle BqTextStyle::copyWith(int pixelSize, std::optional<int> weight, const BqColor& colour) const {
    BqTextStyle out = *this;
    out.font.setPixelSize(pixelSize);
    // Without a weight the copy keeps the one its font already has. The ellipsis flag is carried
    // over too, and cached styles have it off, so style() and fromBase() switch it on afterwards.
    if (weight) out.font.setWeight(static_cast<QFont::Weight>(*weight));
    out.color = colour;
    return out;
}

namespace BqTypography {

BqTextStyle styleForFamily(BqFontFamily family, std::optional<int> weight) {
    BqFonts::ensureFamilyLoaded(family);
    // A default QFont starts from the application's font, so whatever is not set below, including
    // the weight when none is given, comes from there. The caches then keep the values seen at the
    // first call.
    QFont font;
    // Only the kit's family is named: characters it lacks (Japanese) come from the system's fallback.
    font.setFamilies({fontFamilyName(family)});
    font.setStyleHint(QFont::SansSerif);
    font.setKerning(true);
    if (weight) font.setWeight(static_cast<QFont::Weight>(*weight));
    return {font, BqColor::black(), false};
}

const BqTextStyle& cachedBaseStyle(BqFontFamily family) {
    static std::map<BqFontFamily, BqTextStyle> cache;
    // On a miss styleForFamily() runs under this lock and takes the registry mutex inside it. The
    // order is cache first, then registry; code holding the registry mutex must not ask for a
    // cached style, or two threads could block each other.
    std::lock_guard lock(cacheMutex());
    auto it = cache.find(family);
    if (it == cache.end()) it = cache.emplace(family, styleForFamily(family)).first;
    // The reference outlives the lock because std::map does not move its nodes on insertion and no
    // entry is erased or changed after it is added.
    return it->second;
}

const BqTextStyle& cachedWeightedStyle(BqFontFamily family, int weight) {
    static std::map<std::pair<BqFontFamily, int>, BqTextStyle> cache;
    std::lock_guard lock(cacheMutex());
    // Size and colour are not part of the key: they are set on a copy, so a palette change needs
    // no clearing and sizes 12 and 14 at weight 400 share one entry.
    auto it = cache.find({family, weight});
    if (it == cache.end())
        it = cache.emplace(std::pair{family, weight}, styleForFamily(family, weight)).first;
    return it->second;
}

const BqTextStyle& baseStyleOf(const QWidget* place) {
    return cachedBaseStyle(fontFamilyOf(place));
}

BqTextStyle style(const QWidget* place, int size, int weight, std::optional<BqColor> colour) {
    BqTextStyle out = cachedWeightedStyle(fontFamilyOf(place), weight)
                          .copyWith(size, weight, colour ? *colour : BqPalette::of(place).text);
    out.ellipsis = true;
    return out;
}

namespace {
BqTextStyle fromBase(const QWidget* place, int size, std::optional<int> weight, bool muted) {
    const BqPalette palette = BqPalette::of(place);
    BqTextStyle out = baseStyleOf(place).copyWith(size, weight, muted ? palette.mutedText : palette.text);
    out.ellipsis = true;
    return out;
}
}  // namespace

BqTextStyle regular12(const QWidget* place) {
    return fromBase(place, 12, std::nullopt, false);
}
BqTextStyle regular14(const QWidget* place) {
    return fromBase(place, 14, std::nullopt, false);
}
BqTextStyle regular16(const QWidget* place) {
    return fromBase(place, 16, std::nullopt, false);
}
BqTextStyle muted16(const QWidget* place) {
    return fromBase(place, 16, std::nullopt, true);
}
BqTextStyle heading16(const QWidget* place) {
    return fromBase(place, 16, 600, false);
}
BqTextStyle heading18(const QWidget* place) {
    return fromBase(place, 18, 600, false);
}
BqTextStyle small12(const QWidget* place) {
    return style(place, 12, 400);
}
BqTextStyle caption12(const QWidget* place) {
    return style(place, 12, 400, BqPalette::of(place).mutedText);
}
BqTextStyle label13(const QWidget* place) {
    return style(place, 13, 500);
}
BqTextStyle body14(const QWidget* place) {
    return style(place, 14, 400);
}
BqTextStyle strong14(const QWidget* place) {
    return style(place, 14, 600);
}
BqTextStyle strong15(const QWidget* place) {
    return style(place, 15, 600);
}
BqTextStyle heading17(const QWidget* place) {
    return style(place, 17, 600);
}
BqTextStyle title20(const QWidget* place) {
    return style(place, 20, 600);
}

}  // namespace BqTypography

namespace BqFonts {

QString fontFolder() {
    // Registered by path, FreeType maps a file itself; from memory, Qt keeps the bytes read for the
    // registration and reads them again for FreeType. The program's own share folder comes first, so an
    // installed program never reads fonts from the tree it was built in.
    static const QString folder = [] {
        QStringList candidates;
        if (QCoreApplication::instance())
            candidates << QCoreApplication::applicationDirPath() + u'/' +
                              QLatin1String(PEBBLA_FONT_DIR_FROM_PROGRAM);
        candidates << QStringLiteral(PEBBLA_BUILD_FONT_DIR);
        for (const QString& candidate : candidates) {
            // One file stands for the whole folder: a candidate counts as soon as it holds
            // NotoSans-Regular.ttf, and the other files are not checked here.
            if (QFileInfo::exists(candidate + QStringLiteral("/NotoSans-Regular.ttf")))
                return QDir::cleanPath(candidate);
        }
        runtime::logFailure(runtime::area::app, u"pasta das fontes em falta", candidates.join(u';'));
        // With no match the first candidate is still returned, so later loads fail one by one and
        // log the full path they tried. The result is fixed for the process; a first call made
        // before the application object exists considers the build folder alone.
        return QDir::cleanPath(candidates.front());
    }();
    return folder;
}

QString fontFile(BqFontFamily family, int weightIndex) {
    return fontFolder() + u'/' + QLatin1String(kFilePrefixes[static_cast<int>(family)]) + u'-' +
           QLatin1String(kWeightFiles[weightIndex]) + QStringLiteral(".ttf");
}

bool familyLoaded(BqFontFamily family) {
    // True means registration was attempted: a family whose four files all failed is in the
    // registry with a count of 0.
    std::lock_guard lock(registryMutex());
    return registry().contains(family);
}

int ensureFamilyLoaded(BqFontFamily family) {
    // Each family once per process; its four files are parsed only when the family is first used.
    std::lock_guard lock(registryMutex());
    auto& loaded = registry();
    if (auto found = loaded.find(family); found != loaded.end()) return found->second;
    int count = 0;
    for (int weight = 0; weight < int(std::size(kWeightFiles)); ++weight) {
        const QString path = fontFile(family, weight);
        // Qt returns an id from 0 upwards for a font it accepted and -1 for a failure.
        if (QFontDatabase::addApplicationFont(path) >= 0) {
            ++count;
        } else {
            runtime::logFailure(runtime::area::app, u"falha ao carregar a fonte", path);
        }
    }
    // The count is stored even when it is 0, so a missing family is logged once and not read from
    // disk again at each new style.
    loaded.emplace(family, count);
    return count;
}

int ensureLoaded() {
    int count = 0;
    // Families already registered add their stored count, so repeated calls return the same total,
    // 12 when all files are usable.
    for (const BqFontFamily family : allFontFamilies()) count += ensureFamilyLoaded(family);
    return count;
}

std::span<const Licence> licences() {
    return kLicences;
}

QString licenceText(BqFontFamily family) {
    for (const Licence& l : kLicences) {
        if (l.family != family) continue;
        QFile file(l.resourcePath);
        // A resource that cannot be opened gives the same empty text as a family without an entry,
        // so callers cannot tell the two apart.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }
    return {};
}

}  // namespace BqFonts

}  // namespace pebbla::brisquel

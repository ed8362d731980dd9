/*
 * Builds one page of sample controls under a chosen theme, and can write that page to a PNG. The
 * page's scope gets its theme, settings and media flags first; then a two-column grid is filled
 * from top to bottom, with a caption at the left and the sample at the right. Captions, icons and
 * the accent fill look their colours up through the widget tree, so the scope has to be set before
 * the first row is added. The picture path reuses the same page with animations off.
 */
#include "kits/brisquel/gallery/bq_gallery.h"

#include "kits/brisquel/bq_controls.h"
#include "kits/brisquel/bq_icons.h"
#include "kits/brisquel/bq_painters.h"
#include "kits/brisquel/bq_scope.h"
#include "kits/brisquel/bq_sheets.h"
#include "kits/brisquel/bq_text_field.h"
#include "kits/brisquel/bq_typography.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace pebbla::brisquel {

// There is no default case, so a compiler can warn when a mode is added without a name. A value
// outside the enum ends in the empty string below the switch.
QString memberName(BqGalleryMode mode) {
    switch (mode) {
        case BqGalleryMode::light:
            return QStringLiteral("light");
        case BqGalleryMode::dark:
            return QStringLiteral("dark");
        case BqGalleryMode::highContrast:
            return QStringLiteral("highContrast");
    }
    return {};
}

// Searches by comparing with memberName, so both directions share one spelling. The match is exact
// and case-sensitive: "highContrast" is found, "highcontrast" gives nullopt. A new mode must join
// this list as well, or its name stays unknown here.
std::optional<BqGalleryMode> galleryModeFromName(QStringView name) {
    for (const auto mode : {BqGalleryMode::light, BqGalleryMode::dark, BqGalleryMode::highContrast}) {
        if (memberName(mode) == name) return mode;
    }
    return std::nullopt;
}

namespace {

// The icons drawn by the app's screens, each at its full and its small size.
class IconStrip : public QWidget {
  public:
    explicit IconStrip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("gallery-icons"));
        // 25 icons at a step of 32 px take 800 px, and 64 more hold the logo. Adding an icon to
        // the list below means raising the 25, or the logo is cut off at the minimum width.
        setMinimumSize(25 * 32 + 64, 64);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        static const BqIcons shown[] = {
            BqIcons::at,
            BqIcons::bug,
            BqIcons::checkSquare,
            BqIcons::chevronDown,
            BqIcons::close,
            BqIcons::copy,
            BqIcons::editPen,
            BqIcons::eyeOpen,
            BqIcons::folder,
            BqIcons::info,
            BqIcons::lock,
            BqIcons::microphone,
            BqIcons::notes,
            BqIcons::palette,
            BqIcons::panelLeft,
            BqIcons::pin,
            BqIcons::plus,
            BqIcons::search,
            BqIcons::settings2,
            BqIcons::tags,
            BqIcons::trashCan,
            BqIcons::warning,
            BqIcons::openaiAiIconLogo,
            BqIcons::groqAiIconLogo,
            BqIcons::mistralAiIconLogo,
        };
        QPainter p(this);
        double x = 0;
        for (const BqIcons icon : shown) {
            // Both sizes share a centre line: the 24 px icon spans x to x + 24, the 16 px one x +
            // 4 to x + 20, so each is centred on x + 12.
            BqIcon::sized(this, icon, 24).paint(p, QRectF(x, 4, 24, 24));
            BqIcon::sized(this, icon, 16).paint(p, QRectF(x + 4, 40, 16, 16));
            x += 32;
        }
        // After 25 steps x is 800, so the logo covers 808 to 856 of the 864 px. Its record carries
        // no colour from the palette, so the text colour is set here before painting.
        BqIconRecord logo = appLogoGlyphRecord();
        logo.color = BqPalette::of(this).text;
        logo.paint(p, QRectF(x + 8, 4, 48, 48));
    }
};

// Font and colour are read from the parent's theme once and copied into the label. The parent
// therefore needs its scope in place before the call, and a later theme change does not reach the
// label by this route.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    const BqTextStyle style = BqTypography::caption12(parent);
    label->setFont(style.font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color.toQColor());
    label->setPalette(pal);
    return label;
}

QImage sampleImage() {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 120, 120);
    g.setColorAt(0, QColor(0xF2, 0xB1, 0x34));
    g.setColorAt(1, QColor(0xD9, 0x4F, 0x70));
    // QImage leaves its pixels uninitialised, so the fill has to cover the whole rectangle.
    p.fillRect(image.rect(), g);
    return image;
}

}  // namespace

// The returned page belongs to `parent`, or to the caller when that is null. Controls created
// below without a parent are adopted by the layout they are added to, so they are deleted with the
// page.
QWidget* buildGallery(BqThemeVariant variant, BqGalleryMode mode, bool still, QWidget* parent) {
    BqFonts::ensureLoaded();
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("bq-gallery"));
    const BqFontFamily family = BqFontFamily::notoSans;
    BqTheme theme;
    // High contrast has a single theme per font family: `variant` is ignored for the colours here,
    // though the header still prints its name. The other two modes differ in brightness, and the
    // palette follows from brightness and variant together.
    if (mode == BqGalleryMode::highContrast) {
        theme = ThemeBuilder::buildHighContrastTheme(family);
    } else {
        const BqBrightness brightness =
            mode == BqGalleryMode::dark ? BqBrightness::dark : BqBrightness::light;
        theme = ThemeBuilder::buildTheme(brightness, family, ThemeBuilder::paletteFor(brightness, variant));
    }
    auto& scope = BqScopeProvider::on(page);
    scope.setTheme(theme);
    // Uses the same family as the theme, so that settings and theme agree on the font.
    BqSettings settings = BqSettings::forApplication(family);
    scope.setSettings(settings);
    // The contrast flag must match the theme chosen above, as controls can read either one from
    // the scope.
    scope.setMedia(BqMediaFlags{mode == BqGalleryMode::highContrast, still});
    page->setPalette(theme.qtPalette());
    page->setAutoFillBackground(true);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    int row = 0;
    // Puts a caption and its sample in the current row and moves `row` on. Afterwards `row` is the
    // next free row, which the stretch at the end relies on.
    auto addRow = [&](const QString& name, QWidget* content) {
        grid->addWidget(caption(name, page), row, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(content, row, 1);
        ++row;
    };
    // Lays the items out side by side in a box of its own. The trailing stretch takes the spare
    // width, so the items stay at the left instead of spreading over the column.
    auto line = [page](std::initializer_list<QWidget*> items) {
        auto* box = new QWidget(page);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        for (QWidget* w : items) layout->addWidget(w);
        layout->addStretch(1);
        return box;
    };

    // The header spans both columns. The postfix increment places it in row 0 and leaves 1 for the
    // first captioned row.
    grid->addWidget(
        new BqSectionHeader(QStringLiteral("Brisquel: ") + memberName(variant) + u' ' + memberName(mode),
                            new BqIconButton(BqIcons::settings2, QStringLiteral("Settings"))),
        row++, 0, 1, 2);
    addRow(QStringLiteral("Icons"), new IconStrip(page));
    addRow(QStringLiteral("Switch"),
           line({new BqSwitch(true, BqSwitchSize::m), new BqSwitch(false, BqSwitchSize::m),
                 new BqSwitch(true, BqSwitchSize::s), new BqSwitch(true, BqSwitchSize::xs),
                 new BqSwitch(false, BqSwitchSize::xs)}));
    addRow(QStringLiteral("Checkbox"),
           line({new BqCheckbox(false), new BqCheckbox(true), new BqCheckbox(false, true)}));
    auto* plain = new BqOptionTile(QStringLiteral("Choose color"), BqIcons::palette);
    auto* selected = new BqOptionTile(QStringLiteral("Selected option"), BqIcons::success, true);
    auto* column = new QWidget(page);
    auto* tiles = new QVBoxLayout(column);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(4);
    tiles->addWidget(plain);
    tiles->addWidget(selected);
    addRow(QStringLiteral("Option tile"), column);
    auto* iconButton = new BqIconButton(BqIcons::close, QStringLiteral("Close"));
    // Empty callbacks give these two buttons something to run, while the copy button is left
    // without one, so the row shows both cases.
    iconButton->setCallback([] {});
    auto* trash = new BqIconButton(BqIcons::trashCan, QStringLiteral("Delete"), BqButtonSizeType::m);
    trash->setCallback([] {});
    addRow(QStringLiteral("Icon button"),
           line({iconButton, trash, new BqIconButton(BqIcons::copy, QStringLiteral("Copy"))}));

    auto* text = new BqTextField(BqKeyboardType::text, [](const QString&) {});
    text->setPlaceholder(QStringLiteral("Search notes"));
    auto* password = new BqTextField(BqKeyboardType::visiblePassword, [](const QString&) {});
    password->input()->setText(QStringLiteral("secret"));
    // The message is set by hand to show the error line; no value was entered that would have
    // caused it.
    auto* number = new BqNumberField(120, QStringLiteral("min"), [](const QString&) {});
    number->setErrorMessage(QStringLiteral("At most 120"));
    text->setMinimumWidth(220);
    password->setMinimumWidth(220);
    addRow(QStringLiteral("Text fields"), line({text, password, number}));

    auto* image = new BqRoundedImage(48);
    image->setImage(sampleImage());
    addRow(QStringLiteral("Image, flag"),
           line({image, new BqFlagText(QStringLiteral("Português (Brasil) \U0001F1E7\U0001F1F7"))}));
    addRow(QStringLiteral("Accent scope"),
           line({new BqAccentScope(new BqText(QStringLiteral("Text on the accent"), std::nullopt))}));
    grid->itemAtPosition(row - 1, 1)->widget()->findChild<BqAccentScope*>()->setAutoFillBackground(true);

    auto* skeleton = new BqSkeletonArea(QStringLiteral("Loading"));
    auto* bones = new QVBoxLayout(skeleton);
    bones->setContentsMargins(0, 0, 0, 0);
    bones->setSpacing(6);
    bones->addWidget(new BqSkeletonBone(std::nullopt, 14));
    bones->addWidget(new BqSkeletonBone(180, 14));
    addRow(QStringLiteral("Skeleton"), skeleton);
    addRow(QStringLiteral("Progress"), new BqLinearProgress(QStringLiteral("Loading")));
    // The predicate marks index 1, "RGB", as chosen and never changes. As the callback is empty
    // too, a click does not move the choice.
    addRow(QStringLiteral("Segmented row"),
           new BqSegmentedRow(
               {QStringLiteral("HEX"), QStringLiteral("RGB"), QStringLiteral("HSB"), QStringLiteral("HSL")},
               [](int i) { return i == 1; }, [](int) {}));
    auto* sheet =
        new BqConfirmSheet(QStringLiteral("Sign out?"), QStringLiteral("Notes stay on this computer."),
                           QStringLiteral("Stay signed in"), QStringLiteral("Sign out"));
    sheet->setMinimumWidth(420);
    addRow(QStringLiteral("Confirm sheet"), line({sheet}));
    // `row` is now the first empty row, 13 after the header and twelve captioned rows. Giving it
    // the stretch keeps spare height below the samples rather than between them.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // The accent scope shows its own fill so the accent colours can be judged.
    if (auto* accent = page->findChild<BqAccentScope*>()) {
        QPalette pal = accent->palette();
        pal.setColor(QPalette::Window, BqPalette::of(page).accent.toQColor());
        accent->setPalette(pal);
        accent->setAutoFillBackground(true);
        // Relies on the accent scope having a layout of its own, since layout() returns null for a
        // widget without one.
        accent->layout()->setContentsMargins(12, 8, 12, 8);
    }
    return page;
}

// Needs a running QApplication but no visible window, because grab() renders a hidden widget too.
// Animations are switched off here whatever the caller's own setting is.
bool renderGalleryPng(BqThemeVariant variant, BqGalleryMode mode, const QString& path) {
    std::unique_ptr<QWidget> page(buildGallery(variant, mode, true));
    // The width is raised to at least 1000 px and the height stays as hinted: a hint of 900 x 1200
    // becomes 1000 x 1200, while 1100 x 1200 is kept.
    page->resize(page->sizeHint().expandedTo(QSize(1000, 0)));
    page->ensurePolished();
    const QPixmap picture = page->grab();
    return picture.save(path, "PNG");
}

}  // namespace pebbla::brisquel

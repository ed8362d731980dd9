// The component kit's pictures: basic controls in their states, fields, motion pieces, the confirm
// sheet and the colour picker, chooser and swatches. Uses nothing of the desktop kit.
#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/controls/bq_text_field.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/overlays/bq_sheets.h"
#include "kits/brisquel/picker/bq_color_chooser.h"
#include "kits/brisquel/picker/bq_color_picker.h"
#include "kits/brisquel/picker/bq_color_swatch.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/gallery/gallery.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace pebbla::gallery {

using namespace brisquel;

namespace {

// The icons drawn by the app's screens, each at its full and its small size.
class IconStrip : public QWidget {
  public:
    explicit IconStrip(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("gallery-icons")); }

  protected:
    // Each icon gets a 32 px column, so the n-th, counted from 0, starts at x = 8 + 32n. The 16 px
    // copy is shifted by 4 to sit centred below the 24 px one. After 25 icons x is 808, and the
    // app logo follows at 816.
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
        double x = 8;
        for (const BqIcons icon : shown) {
            BqIcon::sized(this, icon, 24).paint(p, QRectF(x, 4, 24, 24));
            BqIcon::sized(this, icon, 16).paint(p, QRectF(x + 4, 40, 16, 16));
            x += 32;
        }
        BqIconRecord logo = appLogoGlyphRecord();
        // The record is a local copy and its colour is read from the palette on each paint, so the
        // logo takes on a changed theme with the next repaint.
        logo.color = BqPalette::of(this).text;
        logo.paint(p, QRectF(x + 8, 4, 48, 48));
    }
};

// Makes a diagonal gradient in memory, so the rounded image entry depends on no picture file. A
// new QImage has uninitialised pixels; fillRect covers the whole area, so nothing needs clearing
// before it.
QImage sampleImage() {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 120, 120);
    g.setColorAt(0, QColor(0xF2, 0xB1, 0x34));
    g.setColorAt(1, QColor(0xD9, 0x4F, 0x70));
    p.fillRect(image.rect(), g);
    return image;
}

// Installs the row as the stage's layout, so the stage owns it and becomes the parent of the
// widgets added to it. A widget holds one layout: call either this or columnOn, once per stage.
QHBoxLayout* rowOn(QWidget* stage) {
    auto* row = new QHBoxLayout(stage);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    return row;
}

QVBoxLayout* columnOn(QWidget* stage) {
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    return column;
}

// Without a settle step the entry carries an empty std::function, which throws when called, so it
// has to be tested first.
GalleryEntry entry(QString caption, QSize size, std::function<void(QWidget*)> build,
                   std::function<void(QWidget*)> settle = {}) {
    return GalleryEntry{std::move(caption), size, std::move(build), std::move(settle)};
}

}  // namespace

// The builders are stored to be run later, so those that need the texts capture t by value; a
// reference could outlive the caller's object. The widgets they create end up under the stage or
// the parent passed in, which deletes them, so no builder keeps a pointer.
std::vector<GalleryEntry> brisquelEntries(const GalleryTexts& t) {
    std::vector<GalleryEntry> entries;
    // The 25 and the 32 repeat the icon count and the column step of IconStrip, and have to change
    // together with them.
    entries.push_back(entry(QStringLiteral("Brisquel icons"), {25 * 32 + 80, 64},
                            [](QWidget* stage) { rowOn(stage)->addWidget(new IconStrip(stage), 1); }));
    entries.push_back(stateRow(QStringLiteral("BqSwitch"), [](QWidget* parent, bool enabled) -> QWidget* {
        auto* s = new BqSwitch(true, BqSwitchSize::m, parent);
        s->setEnabled(enabled);
        return s;
    }));
    entries.push_back(stateRow(QStringLiteral("BqCheckbox"), [](QWidget* parent, bool enabled) -> QWidget* {
        auto* c = new BqCheckbox(true, false, parent);
        c->setEnabled(enabled);
        return c;
    }));
    entries.push_back(stateRow(
        QStringLiteral("BqOptionTile"),
        [t](QWidget* parent, bool enabled) -> QWidget* {
            auto* tile = new BqOptionTile(t.chooseColor, BqIcons::palette, false, parent);
            tile->setEnabled(enabled);
            tile->setMinimumWidth(190);
            return tile;
        },
        64, 210));
    entries.push_back(stateRow(QStringLiteral("BqIconButton"), [](QWidget* parent, bool enabled) -> QWidget* {
        auto* b = new BqIconButton(BqIcons::trashCan, QStringLiteral("Delete"), BqButtonSizeType::m, parent);
        // The disabled variant is a button left without a callback, unlike the switch, check box
        // and tile above, which go through setEnabled.
        if (enabled) b->setCallback([] {});
        return b;
    }));
    entries.push_back(
        entry(QStringLiteral("Switch sizes, mixed check box, selected tile"), {760, 72}, [t](QWidget* stage) {
            auto* row = rowOn(stage);
            row->addWidget(new BqSwitch(false, BqSwitchSize::m, stage));
            row->addWidget(new BqSwitch(true, BqSwitchSize::s, stage));
            row->addWidget(new BqSwitch(true, BqSwitchSize::xs, stage));
            row->addWidget(new BqSwitch(false, BqSwitchSize::xs, stage));
            // Mixed is passed with checked false. BqCheckView treats either flag as active, so
            // this state is painted filled with a dash, while the box after it stays empty.
            row->addWidget(new BqCheckbox(false, true, stage));
            row->addWidget(new BqCheckbox(false, false, stage));
            row->addWidget(new BqOptionTile(t.selectedOption, BqIcons::success, true, stage), 1);
        }));
    entries.push_back(entry(
        QStringLiteral("BqTextField, password, BqNumberField (one row)"), {900, 110}, [t](QWidget* stage) {
            auto* row = rowOn(stage);
            // Keeps the upper edges of the four fields level, even if the error message makes the
            // number field taller than the others.
            row->setAlignment(Qt::AlignTop);
            auto* text = new BqTextField(
                BqKeyboardType::text, [](const QString&) {}, stage);
            text->setPlaceholder(t.searchHint);
            auto* typed = new BqTextField(
                BqKeyboardType::text, [](const QString&) {}, stage);
            typed->input()->setText(t.typedText);
            auto* password = new BqTextField(
                BqKeyboardType::visiblePassword, [](const QString&) {}, stage);
            password->input()->setText(QStringLiteral("secret"));
            auto* number = new BqNumberField(
                120, QStringLiteral("min"), [](const QString&) {}, stage);
            number->setErrorMessage(t.numberError);
            // The fields have different types, and a braced list in a range loop needs a single
            // one, hence the casts to QWidget. Equal stretch factors of 1 share the row's width
            // among them.
            for (QWidget* w : {static_cast<QWidget*>(text), static_cast<QWidget*>(typed),
                               static_cast<QWidget*>(password), static_cast<QWidget*>(number)})
                row->addWidget(w, 1, Qt::AlignTop);
        }));
    entries.push_back(entry(
        QStringLiteral("Section header, rounded image, flag text, accent scope"), {900, 120},
        [t](QWidget* stage) {
            auto* column = columnOn(stage);
            auto* header = new BqSectionHeader(t.settingsTitle, nullptr, stage);
            column->addWidget(header);
            // Created without a parent; addLayout at the end of this builder hands it to the
            // column, and its widgets then belong to the stage.
            auto* line = new QHBoxLayout;
            line->setSpacing(16);
            auto* image = new BqRoundedImage(48, stage);
            image->setImage(sampleImage());
            line->addWidget(image);
            line->addWidget(new BqFlagText(QStringLiteral("Português (Brasil) \U0001F1E7\U0001F1F7"), stage));
            auto* accent = new BqAccentScope(new BqText(t.selectedOption, std::nullopt), stage);
            // palette() gives a copy, so the changed colour takes effect only through setPalette,
            // and the Window colour is painted only while autoFillBackground is on. The accent is
            // looked up from the stage, outside the scope being filled.
            QPalette pal = accent->palette();
            pal.setColor(QPalette::Window, BqPalette::of(stage).accent.toQColor());
            accent->setPalette(pal);
            accent->setAutoFillBackground(true);
            // Relies on BqAccentScope having a layout by the end of its constructor, since
            // layout() returns null on a widget without one.
            accent->layout()->setContentsMargins(12, 8, 12, 8);
            line->addWidget(accent);
            line->addStretch(1);
            column->addLayout(line);
        }));
    entries.push_back(
        entry(QStringLiteral("BqSkeletonArea, BqLinearProgress"), {600, 110}, [t](QWidget* stage) {
            auto* column = columnOn(stage);
            auto* skeleton = new BqSkeletonArea(t.loading, true, stage);
            // Installed on the skeleton before the bones are added: the bones are created without
            // a parent, and addWidget makes the skeleton their parent.
            auto* bones = new QVBoxLayout(skeleton);
            bones->setContentsMargins(0, 0, 0, 0);
            bones->setSpacing(6);
            bones->addWidget(new BqSkeletonBone(std::nullopt, 14));
            bones->addWidget(new BqSkeletonBone(180, 14));
            column->addWidget(skeleton);
            column->addWidget(new BqLinearProgress(t.loading, stage));
            column->addStretch(1);
        }));
    // The predicate is true for index 1 alone, which is RGB when counting from 0. It is fixed and
    // the other callback does nothing, so the answer stays the same whatever is clicked.
    entries.push_back(entry(QStringLiteral("BqSegmentedRow"), {600, 64}, [](QWidget* stage) {
        rowOn(stage)->addWidget(new BqSegmentedRow(
            {QStringLiteral("HEX"), QStringLiteral("RGB"), QStringLiteral("HSB"), QStringLiteral("HSL")},
            [](int i) { return i == 1; }, [](int) {}, 0, stage));
    }));
    // The one entry here with a settle step. Building lays out just an empty column, and the sheet
    // is opened over the stage by the second function. The entry after it shows the same texts in
    // a sheet that is an ordinary child of the stage's layout.
    entries.push_back(entry(
        QStringLiteral("BqConfirmSheet"), {540, 420}, [](QWidget* stage) { columnOn(stage)->addStretch(1); },
        [t](QWidget* stage) {
            openConfirmSheet(stage, t.confirmTitle, t.confirmMessage, t.keepLabel, t.confirmLabel);
        }));
    entries.push_back(
        entry(QStringLiteral("BqConfirmSheet placed in a layout"), {460, 360}, [t](QWidget* stage) {
            auto* column = columnOn(stage);
            column->addWidget(
                new BqConfirmSheet(t.confirmTitle, t.confirmMessage, t.keepLabel, t.confirmLabel, stage));
            column->addStretch(1);
        }));

    entries.push_back(entry(QStringLiteral("BqColorPicker"), {420, 560}, [](QWidget* stage) {
        BqColorPicker::Config config;
        // The value is ordered alpha, red, green, blue: 0xFF3D7BD9 is opaque with red 61, green
        // 123 and blue 217. Leaving out the leading FF would give a fully transparent colour.
        config.initialColor = BqColor::fromArgb32(0xFF3D7BD9);
        config.favorites = {BqColor::fromArgb32(0xFFF2B134), BqColor::fromArgb32(0xFFD94F70),
                            BqColor::fromArgb32(0xFF4FA36B)};
        auto* column = columnOn(stage);
        column->addWidget(new BqColorPicker(config, stage));
        column->addStretch(1);
    }));
    entries.push_back(entry(
        QStringLiteral("BqColorChooser (built before it is placed), swatches"), {420, 300},
        [](QWidget* stage) {
            BqColorChooser::Config config;
            // The selected colour is also the first of the recents, so the picture includes a
            // listed colour that equals the selection.
            config.selected = BqColor::fromArgb32(0xFFD94F70);
            config.recents = {BqColor::fromArgb32(0xFFD94F70), BqColor::fromArgb32(0xFF3D7BD9)};
            config.favorites = {BqColor::fromArgb32(0xFFF2B134)};
            config.onColorChosen = [](const BqColor&) {};
            config.onNoColor = [] {};
            config.onMoreColors = [] {};
            // Created without a parent, as a popover's content is.
            auto* chooser = new BqColorChooser(config);
            auto* column = columnOn(stage);
            // Adding the chooser to the stage's layout gives it its parent, so from here on the
            // stage deletes it.
            column->addWidget(chooser);
            auto* swatches = new QHBoxLayout;
            swatches->setSpacing(8);
            // White and a near-black (23 of 255 in each channel) show the swatch at both ends of
            // the brightness range. The none and more roles stand for no particular colour and get
            // nullopt.
            auto* selected = new BqColorSwatch(BqSwatchRole::color, BqColor::fromArgb32(0xFFFFFFFF), stage);
            selected->setSelected(true);
            swatches->addWidget(selected);
            swatches->addWidget(
                new BqColorSwatch(BqSwatchRole::color, BqColor::fromArgb32(0xFF171717), stage));
            swatches->addWidget(new BqColorSwatch(BqSwatchRole::none, std::nullopt, stage));
            swatches->addWidget(new BqColorSwatch(BqSwatchRole::more, std::nullopt, stage));
            swatches->addStretch(1);
            column->addLayout(swatches);
            column->addStretch(1);
        }));
    return entries;
}

}  // namespace pebbla::gallery

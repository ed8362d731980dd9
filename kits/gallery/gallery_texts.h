#pragma once

#include <QString>

namespace pebbla::gallery {

// The gallery's own sample texts (what the app's screens would hand the controls), in English, German
// (long words) and Japanese; any other locale takes the English samples while the kits' own texts
// follow the catalogue.
struct GalleryTexts {
    QString save;
    QString cancel;
    QString more;
    QString noteTitle;
    QString fieldHint;
    QString typedText;
    QString numberError;
    QString searchHint;
    QString confirmTitle;
    QString confirmMessage;
    QString confirmLabel;
    QString keepLabel;
    QString chooseColor;
    QString selectedOption;
    QString loading;
    QString toastMessage;
    QString toastLongAction;
    QString bannerMessage;
    QString bannerAction;
    QString headerTitle;
    QString emptyTitle;
    QString emptyMessage;
    QString rowTitle;
    QString rowSubtitle;
    QString statusLeft;
    QString statusRight;
    QString profileName;
    QString profileMail;
    QString sidebarSection;
    QString sidebarAll;
    QString sidebarTrash;
    QString tagLabel;
    QString dropLabel;
    QString tooltip;
    QString menuEdit;
    QString menuView;
    QString menuCopy;
    QString menuPaste;
    QString menuDelete;
    QString menuDisabledReason;
    QString progressTitle;
    QString progressMessage;
    QString dialogContent;
    QString settingsTitle;
    QString settingsGeneral;
    QString settingsAccount;
    QString settingsFieldLabel;
    QString theme;
    QString light;
    QString dark;
    QString privateLabel;
    QString aboutSubtitle;
    QString popoverTitle;
};

const GalleryTexts& galleryTexts(const QString& locale);

}  // namespace pebbla::gallery

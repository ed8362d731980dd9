/*
 * Holds the sample texts in three languages and picks one set by locale. english() fills a whole
 * GalleryTexts; german() and japanese() start from a copy of it and overwrite what they translate,
 * so a text they leave out shows up in English instead of blank. galleryTexts builds the three
 * sets on its first call and from then on only hands out references to them.
 */
#include "kits/gallery/gallery_texts.h"

namespace pebbla::gallery {

namespace {

// The base of the other two sets, so a field added to GalleryTexts has to be filled here: left
// out, it would be an empty string in each language that doesn't set it. Filled here but not
// translated, it appears in English on the German and Japanese sheets, without any error.
GalleryTexts english() {
    GalleryTexts t;
    t.save = QStringLiteral("Save");
    t.cancel = QStringLiteral("Cancel");
    t.more = QStringLiteral("More");
    t.noteTitle = QStringLiteral("Groceries for the weekend");
    t.fieldHint = QStringLiteral("Title");
    t.typedText = QStringLiteral("Typed text");
    t.numberError = QStringLiteral("At most 120");
    t.searchHint = QStringLiteral("Search notes");
    // The 3 is part of the text, as are the 120, 30, 12 and 240 in other samples: nothing is
    // counted or inserted, and no plural form is chosen. The translations repeat the same numbers,
    // so change them in all three functions together.
    t.confirmTitle = QStringLiteral("Move 3 notes to Trash?");
    t.confirmMessage =
        QStringLiteral("You can restore them from Trash for 30 days. After that they are deleted for good.");
    t.confirmLabel = QStringLiteral("Move to Trash");
    t.keepLabel = QStringLiteral("Keep");
    t.chooseColor = QStringLiteral("Choose color");
    t.selectedOption = QStringLiteral("Selected option");
    t.loading = QStringLiteral("Loading");
    t.toastMessage = QStringLiteral("This note was moved to Trash");
    t.toastLongAction = QStringLiteral("Undo moving the note to Trash");
    t.bannerMessage =
        QStringLiteral("Sync is paused while you are offline. Your notes are safe on this computer.");
    t.bannerAction = QStringLiteral("Try again");
    t.headerTitle = QStringLiteral("All notes of the shared board for the spring planning week");
    t.emptyTitle = QStringLiteral("No notes yet");
    t.emptyMessage = QStringLiteral("Notes you write appear here. Start with a new note.");
    t.rowTitle = QStringLiteral("Backups");
    t.rowSubtitle = QStringLiteral("Export or import all notes as a file");
    t.statusLeft = QStringLiteral("12 notes");
    t.statusRight = QStringLiteral("Saved");
    t.profileName = QStringLiteral("Alex Moreira");
    t.profileMail = QStringLiteral("alex@example.com");
    t.sidebarSection = QStringLiteral("Tags");
    t.sidebarAll = QStringLiteral("Board");
    // The same word as in the confirm and toast texts, which speak of moving notes to this place.
    // Each language keeps one term for it in all of them (Trash, Papierkorb, ゴミ箱), so a new
    // wording has to go into each of those texts.
    t.sidebarTrash = QStringLiteral("Trash");
    t.tagLabel = QStringLiteral("shopping");
    t.dropLabel = QStringLiteral("Drop a backup file here");
    t.tooltip = QStringLiteral("Create a new note on the board with the colour of the last note");
    t.menuEdit = QStringLiteral("Edit");
    t.menuView = QStringLiteral("View");
    t.menuCopy = QStringLiteral("Copy");
    t.menuPaste = QStringLiteral("Paste");
    t.menuDelete = QStringLiteral("Delete");
    t.menuDisabledReason = QStringLiteral("Nothing selected");
    t.progressTitle = QStringLiteral("Importing backup");
    // The ellipsis is a single character outside ASCII, as are the umlauts and the Japanese below.
    // QStringLiteral turns the text into UTF-16 at compile time, so the compiler has to read this
    // source as UTF-8 or the samples come out garbled.
    t.progressMessage = QStringLiteral("Reading 240 notes from the file…");
    t.dialogContent = QStringLiteral("Notes stay on this computer.");
    t.settingsTitle = QStringLiteral("Settings");
    t.settingsGeneral = QStringLiteral("General");
    t.settingsAccount = QStringLiteral("Account");
    t.settingsFieldLabel = QStringLiteral("Display name");
    t.theme = QStringLiteral("Theme");
    // Sample labels for controls, separate from the mode names: memberName(GalleryMode) gives the
    // fixed words for the command line and the sheet's heading, so translating these two changes
    // neither.
    t.light = QStringLiteral("Light");
    t.dark = QStringLiteral("Dark");
    t.privateLabel = QStringLiteral("Private note");
    t.aboutSubtitle = QStringLiteral("Notes on a board");
    t.popoverTitle = QStringLiteral("Rename tag");
    return t;
}

GalleryTexts german() {
    // The copy supplies what is not set below: the profile name and mail address stay as in
    // English.
    GalleryTexts t = english();
    t.save = QStringLiteral("Speichern");
    t.cancel = QStringLiteral("Abbrechen");
    t.more = QStringLiteral("Mehr");
    // The first word alone has 19 letters, against 9 for the longest word of the English title.
    // Wrapping at spaces cannot split it, so it shows what a control does when a single word needs
    // more room than a line has.
    t.noteTitle = QStringLiteral("Wocheneinkaufsliste für das Familienwochenende");
    t.fieldHint = QStringLiteral("Titel");
    t.typedText = QStringLiteral("Eingegebener Text");
    t.numberError = QStringLiteral("Höchstens 120");
    t.searchHint = QStringLiteral("Notizen durchsuchen");
    t.confirmTitle = QStringLiteral("3 Notizen in den Papierkorb verschieben?");
    // The pieces are joined into one string with nothing between them, so the blank at the end of
    // a piece is the space between two words; without it "endgültig" and "gelöscht" would run
    // together.
    t.confirmMessage = QStringLiteral(
        "Sie können sie 30 Tage lang aus dem Papierkorb wiederherstellen. Danach werden sie endgültig "
        "gelöscht.");
    t.confirmLabel = QStringLiteral("In den Papierkorb verschieben");
    t.keepLabel = QStringLiteral("Behalten");
    t.chooseColor = QStringLiteral("Farbe auswählen");
    t.selectedOption = QStringLiteral("Ausgewählte Möglichkeit");
    t.loading = QStringLiteral("Wird geladen");
    t.toastMessage = QStringLiteral("Diese Notiz wurde in den Papierkorb verschoben");
    // At 47 characters against 29 in English, this tests how a toast shares its width between the
    // message and a long action.
    t.toastLongAction = QStringLiteral("Verschieben in den Papierkorb rückgängig machen");
    t.bannerMessage = QStringLiteral(
        "Die Synchronisierung ist pausiert, solange Sie offline sind. Ihre Notizen sind auf diesem Computer "
        "sicher.");
    t.bannerAction = QStringLiteral("Erneut versuchen");
    // Longer still than the English title, 68 characters against 58, for headers that have to
    // shorten or wrap their text.
    t.headerTitle = QStringLiteral("Alle Notizen der gemeinsamen Pinnwand für die Frühjahrsplanungswoche");
    t.emptyTitle = QStringLiteral("Noch keine Notizen");
    t.emptyMessage = QStringLiteral("Ihre Notizen erscheinen hier. Beginnen Sie mit einer neuen Notiz.");
    t.rowTitle = QStringLiteral("Sicherungskopien");
    t.rowSubtitle = QStringLiteral("Alle Notizen als Datei exportieren oder importieren");
    t.statusLeft = QStringLiteral("12 Notizen");
    t.statusRight = QStringLiteral("Gespeichert");
    t.sidebarSection = QStringLiteral("Schlagwörter");
    t.sidebarAll = QStringLiteral("Pinnwand");
    t.sidebarTrash = QStringLiteral("Papierkorb");
    t.tagLabel = QStringLiteral("Wocheneinkauf");
    t.dropLabel = QStringLiteral("Sicherungsdatei hier ablegen");
    t.tooltip = QStringLiteral("Eine neue Notiz in der Farbe der letzten Notiz auf der Pinnwand anlegen");
    t.menuEdit = QStringLiteral("Bearbeiten");
    t.menuView = QStringLiteral("Darstellung");
    t.menuCopy = QStringLiteral("Kopieren");
    t.menuPaste = QStringLiteral("Einfügen");
    t.menuDelete = QStringLiteral("Löschen");
    t.menuDisabledReason = QStringLiteral("Nichts ausgewählt");
    t.progressTitle = QStringLiteral("Sicherungskopie wird importiert");
    t.progressMessage = QStringLiteral("240 Notizen werden aus der Datei gelesen…");
    t.dialogContent = QStringLiteral("Notizen bleiben auf diesem Computer.");
    t.settingsTitle = QStringLiteral("Einstellungen");
    t.settingsGeneral = QStringLiteral("Allgemein");
    t.settingsAccount = QStringLiteral("Benutzerkonto");
    t.settingsFieldLabel = QStringLiteral("Angezeigter Name");
    t.theme = QStringLiteral("Erscheinungsbild");
    t.light = QStringLiteral("Hell");
    t.dark = QStringLiteral("Dunkel");
    t.privateLabel = QStringLiteral("Private Notiz");
    t.aboutSubtitle = QStringLiteral("Notizen auf einer Pinnwand");
    t.popoverTitle = QStringLiteral("Schlagwort umbenennen");
    return t;
}

GalleryTexts japanese() {
    // Unlike the German set, this one replaces the profile name too, so only the mail address is
    // left from the copy.
    GalleryTexts t = english();
    t.save = QStringLiteral("保存");
    t.cancel = QStringLiteral("キャンセル");
    t.more = QStringLiteral("その他");
    // Japanese puts no spaces between words, so lines may break between most characters. This
    // title has 9 characters where the German one has 46, which makes this set the one for short
    // labels and for wrapping without spaces.
    t.noteTitle = QStringLiteral("週末の買い物リスト");
    t.fieldHint = QStringLiteral("タイトル");
    t.typedText = QStringLiteral("入力したテキスト");
    t.numberError = QStringLiteral("120 以下");
    t.searchHint = QStringLiteral("メモを検索");
    t.confirmTitle = QStringLiteral("3 件のメモをゴミ箱に移動しますか？");
    t.confirmMessage = QStringLiteral("30 日間はゴミ箱から復元できます。その後は完全に削除されます。");
    t.confirmLabel = QStringLiteral("ゴミ箱に移動");
    t.keepLabel = QStringLiteral("残す");
    t.chooseColor = QStringLiteral("色を選択");
    t.selectedOption = QStringLiteral("選択した項目");
    t.loading = QStringLiteral("読み込み中");
    t.toastMessage = QStringLiteral("このメモはゴミ箱に移動されました");
    t.toastLongAction = QStringLiteral("ゴミ箱への移動を元に戻す");
    t.bannerMessage = QStringLiteral(
        "オフラインの間は同期が一時停止します。メモはこのコンピューターに安全に保存されています。");
    t.bannerAction = QStringLiteral("再試行");
    t.headerTitle = QStringLiteral("春の計画週間のための共有ボードのすべてのメモ");
    t.emptyTitle = QStringLiteral("まだメモがありません");
    t.emptyMessage = QStringLiteral("書いたメモはここに表示されます。新しいメモから始めましょう。");
    t.rowTitle = QStringLiteral("バックアップ");
    t.rowSubtitle = QStringLiteral("すべてのメモをファイルとして書き出し・読み込み");
    t.statusLeft = QStringLiteral("12 件のメモ");
    t.statusRight = QStringLiteral("保存済み");
    t.profileName = QStringLiteral("山田 花子");
    t.sidebarSection = QStringLiteral("タグ");
    t.sidebarAll = QStringLiteral("ボード");
    t.sidebarTrash = QStringLiteral("ゴミ箱");
    t.tagLabel = QStringLiteral("買い物");
    t.dropLabel = QStringLiteral("バックアップファイルをここにドロップ");
    t.tooltip = QStringLiteral("最後のメモと同じ色で新しいメモをボードに作成");
    t.menuEdit = QStringLiteral("編集");
    t.menuView = QStringLiteral("表示");
    t.menuCopy = QStringLiteral("コピー");
    t.menuPaste = QStringLiteral("貼り付け");
    t.menuDelete = QStringLiteral("削除");
    t.menuDisabledReason = QStringLiteral("何も選択されていません");
    t.progressTitle = QStringLiteral("バックアップを読み込み中");
    t.progressMessage = QStringLiteral("ファイルから 240 件のメモを読み込んでいます…");
    t.dialogContent = QStringLiteral("メモはこのコンピューターに残ります。");
    t.settingsTitle = QStringLiteral("設定");
    t.settingsGeneral = QStringLiteral("一般");
    t.settingsAccount = QStringLiteral("アカウント");
    t.settingsFieldLabel = QStringLiteral("表示名");
    t.theme = QStringLiteral("テーマ");
    t.light = QStringLiteral("ライト");
    t.dark = QStringLiteral("ダーク");
    t.privateLabel = QStringLiteral("プライベートメモ");
    t.aboutSubtitle = QStringLiteral("ボード上のメモ");
    t.popoverTitle = QStringLiteral("タグの名前を変更");
    return t;
}

}  // namespace

const GalleryTexts& galleryTexts(const QString& locale) {
    // Function-local statics are built once, on the first call, whichever locale it asks for. They
    // live until the program ends, so a caller may keep the returned reference.
    static const GalleryTexts en = english();
    static const GalleryTexts de = german();
    static const GalleryTexts ja = japanese();
    // Only the start of the name counts, so regional forms such as "de-AT" or "ja_JP" find their
    // language. The comparison is case-sensitive: "DE" falls through to English, as do an empty
    // name and any other language.
    if (locale.startsWith(QStringLiteral("de"))) return de;
    if (locale.startsWith(QStringLiteral("ja"))) return ja;
    return en;
}

}  // namespace pebbla::gallery

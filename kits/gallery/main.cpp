// The developer gallery of both kits: every control and overlay in its states, in one variant, mode
// and language.
//   kits_gallery [--kit brisquel|varnholt|all] [--variant NAME] [--mode light|dark|highContrast]
//                [--locale en|de|ja|...] [--size WIDTHxHEIGHT] [--png FILE] [--only TEXT] [--animate]
// --size is the window behind the overlays and layouts (720x460 unless given).
// With --png it renders the sheet into the file and exits (offscreen); otherwise it opens a window
// that shows the same sheet.
#include "kits/gallery/gallery.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include <cstdio>
#include <cstring>

using namespace pebbla::gallery;

// Exit codes: 0 when the PNG was written, 1 when it could not be, 2 for a bad kit, variant, mode
// or size. Without --png the code is that of the event loop.
int main(int argc, char** argv) {
    // A picture needs no screen.
    for (int i = 1; i < argc; ++i) {
        // QApplication picks its platform plugin in its constructor, so the variable must be set
        // before that, and the arguments are searched by hand because the parser runs only later.
        // A platform already named in the environment is kept.
        if (std::strcmp(argv[i], "--png") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption kitOption(QStringLiteral("kit"), QStringLiteral("brisquel, varnholt or all."),
                                       QStringLiteral("kit"), QStringLiteral("all"));
    const QCommandLineOption variantOption(QStringLiteral("variant"), QStringLiteral("Theme variant."),
                                           QStringLiteral("name"), QStringLiteral("standard"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("light, dark or highContrast."),
                                        QStringLiteral("mode"), QStringLiteral("light"));
    const QCommandLineOption localeOption(QStringLiteral("locale"),
                                          QStringLiteral("Catalogue locale (en, de, ja...)."),
                                          QStringLiteral("locale"), QStringLiteral("en"));
    const QCommandLineOption sizeOption(
        QStringLiteral("size"), QStringLiteral("The window behind overlays and layouts, WIDTHxHEIGHT."),
        QStringLiteral("size"), QStringLiteral("720x460"));
    const QCommandLineOption pngOption(QStringLiteral("png"), QStringLiteral("Render into this PNG file."),
                                       QStringLiteral("file"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only the pictures whose caption contains this text."),
                                        QStringLiteral("text"));
    const QCommandLineOption animateOption(QStringLiteral("animate"), QStringLiteral("Leave animations on."));
    parser.addOptions({kitOption, variantOption, modeOption, localeOption, sizeOption, pngOption, onlyOption,
                       animateOption});
    // Ends the program itself after --help or on an unknown option, so the code below sees only
    // options that were declared above.
    parser.process(app);

    GalleryOptions options;
    const auto kit = galleryKitFromName(parser.value(kitOption));
    const auto variant = pebbla::brisquel::themeVariantFromName(parser.value(variantOption));
    const auto mode = galleryModeFromName(parser.value(modeOption));
    // "720x460" gives two parts. For "720" the missing second part reads as an empty string
    // through value(1), so heightOk stays false and no index goes out of range.
    const QStringList size = parser.value(sizeOption).split(u'x');
    bool widthOk = false;
    bool heightOk = false;
    const int width = size.value(0).toInt(&widthOk);
    const int height = size.value(1).toInt(&heightOk);
    // The count of parts is tested too, since "720x460x2" would otherwise pass with its first two
    // numbers. 200x150 is the smallest size accepted. The optionals may be dereferenced only after
    // this test. The locale is not checked here: an unknown one takes the English samples.
    if (!kit || !variant || !mode || size.size() != 2 || !widthOk || !heightOk || width < 200 ||
        height < 150) {
        std::fprintf(stderr, "kits_gallery: unknown kit, variant, mode or size\n");
        return 2;
    }
    options.kit = *kit;
    options.variant = *variant;
    options.mode = *mode;
    options.locale = parser.value(localeOption);
    options.size = QSize(width, height);
    options.still = !parser.isSet(animateOption);
    options.only = parser.value(onlyOption);
    // No event loop is started for this: renderEntry processes the events it needs itself.
    if (parser.isSet(pngOption)) return renderGalleryPng(options, parser.value(pngOption)) ? 0 : 1;

    QScrollArea window;
    auto* sheet = new QLabel;
    // The picture has to be in the label before setWidget, which sizes the label from its size
    // hint; the scroll area doesn't resize it later. setWidget also takes ownership of the label,
    // so nothing deletes it here.
    sheet->setPixmap(QPixmap::fromImage(renderGallerySheet(options)));
    window.setWidget(sheet);
    // Leaves 40 beside a sheet of the minimum width, 1280, for the vertical scroll bar; a wider
    // sheet scrolls sideways.
    window.resize(1320, 900);
    window.setWindowTitle(QStringLiteral("Pebbla kits gallery"));
    window.show();
    return app.exec();
}

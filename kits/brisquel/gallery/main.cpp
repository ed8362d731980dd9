// The kit gallery (developer configuration): shows every basic control of the component kit.
//   bq_gallery [--variant NAME] [--mode light|dark|highContrast] [--png FILE] [--still]
// With --png it renders the page into the file and exits; otherwise it opens a window.
#include "kits/brisquel/gallery/bq_gallery.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScrollArea>

#include <cstdio>

using namespace pebbla::brisquel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption variantOption(QStringLiteral("variant"), QStringLiteral("Theme variant."),
                                           QStringLiteral("name"), QStringLiteral("standard"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("light, dark or highContrast."),
                                        QStringLiteral("mode"), QStringLiteral("light"));
    const QCommandLineOption pngOption(QStringLiteral("png"), QStringLiteral("Render into this PNG file."),
                                       QStringLiteral("file"));
    const QCommandLineOption stillOption(QStringLiteral("still"), QStringLiteral("Switch animations off."));
    parser.addOptions({variantOption, modeOption, pngOption, stillOption});
    parser.process(app);

    const auto variant = themeVariantFromName(parser.value(variantOption));
    const auto mode = galleryModeFromName(parser.value(modeOption));
    if (!variant || !mode) {
        std::fprintf(stderr, "bq_gallery: unknown variant or mode\n");
        return 2;
    }
    if (parser.isSet(pngOption)) return renderGalleryPng(*variant, *mode, parser.value(pngOption)) ? 0 : 1;

    QScrollArea window;
    window.setWidgetResizable(true);
    window.setWidget(buildGallery(*variant, *mode, parser.isSet(stillOption)));
    window.resize(1100, 900);
    window.setWindowTitle(QStringLiteral("Brisquel gallery"));
    window.show();
    return app.exec();
}

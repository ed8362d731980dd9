// pebbla_l10n_gen: turns one catalogue's data files into its C++ class. Run by the build; any fault in
// the data fails the build with one line per fault naming the file, the message key and the locale.

#include "l10n/generator/catalogue_model.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Writes only when the content changed, so an unchanged catalogue does not rebuild its users.
bool writeIfChanged(const std::string& path, const std::string& content) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream current;
            current << in.rdbuf();
            if (current.str() == content) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return bool(out);
}

int usage() {
    std::cerr << "usage: pebbla_l10n_gen --catalogue DIR --header FILE --source FILE --include PATH\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory, header, source, include;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--catalogue")
            directory = value;
        else if (option == "--header")
            header = value;
        else if (option == "--source")
            source = value;
        else if (option == "--include")
            include = value;
        else
            return usage();
    }
    if (directory.empty() || header.empty() || source.empty() || include.empty()) return usage();

    pebbla::l10n::gen::SourceFiles files;
    try {
        files = pebbla::l10n::gen::readCatalogueDirectory(directory);
    } catch (const std::exception& e) {
        std::cerr << directory << ": cannot read the catalogue: " << e.what() << "\n";
        return 1;
    }
    const auto result = pebbla::l10n::gen::loadCatalogue(files);
    if (!result.ok()) {
        for (const auto& diagnostic : result.errors)
            std::cerr << "error: " << directory << "/" << diagnostic.format() << "\n";
        std::cerr << result.errors.size() << " fault(s) in the catalogue " << directory << "\n";
        return 1;
    }
    const std::string base = pebbla::l10n::gen::baseNameOf(result.catalogue.className);
    if (!writeIfChanged(header, pebbla::l10n::gen::emitHeader(result.catalogue, base)) ||
        !writeIfChanged(source, pebbla::l10n::gen::emitSource(result.catalogue, include))) {
        std::cerr << "cannot write the generated catalogue files\n";
        return 1;
    }
    return 0;
}

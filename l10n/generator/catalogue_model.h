#pragma once

// The catalogue generator's model: reading one catalogue's data files (a catalogue.json and one folder
// per area, each with messages.json and a file per locale), checking them, and writing the C++ class.
// Plain C++ and nlohmann-json, so the host tool builds before anything else.

#include "l10n/locales.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pebbla::l10n::gen {

struct Placeholder {
    std::string name;
    bool isText = true;
    // The caller always passes the same value (product name, version ...), which each language's text
    // already carries; such a value may be left out of the text.
    bool hasFixedValue = false;
    std::string fixedValue;
    // The member takes the value but no text shows it.
    bool hidden = false;
    std::string description;

    bool requiredInText() const { return isText && !hasFixedValue && !hidden; }
};

// A piece of a form: a literal (code points) or a placeholder (index into the message's placeholders).
struct Piece {
    std::u32string literal;
    int placeholder = -1;
};

using FormText = std::vector<Piece>;

struct MessageDecl {
    std::string key;
    std::string area;
    bool plural = false;
    std::vector<Placeholder> placeholders;
    int countIndex = -1;
    std::string description;
};

struct Catalogue {
    std::string className;
    std::string id;
    bool keepsLocaleName = false;
    bool englishWhenNotInstalled = false;
    bool ofOrEnglish = false;
    std::vector<MessageDecl> messages;
    // forms[locale][message][category]; a text message fills only `other`.
    std::array<std::vector<std::array<std::optional<FormText>, pluralCategoryCount>>, catalogueLocaleCount>
        forms;
};

struct Diagnostic {
    std::string file;
    std::string key;
    std::string locale;
    std::string message;

    std::string format() const;
};

// Relative path ("catalogue.json", "menus/messages.json", "menus/de.json") to file content.
using SourceFiles = std::map<std::string, std::string>;

struct LoadResult {
    Catalogue catalogue;
    std::vector<Diagnostic> errors;
    bool ok() const { return errors.empty(); }
};

LoadResult loadCatalogue(const SourceFiles& files);

// Every .json file below `directory`, by path relative to it (with "/" separators).
SourceFiles readCatalogueDirectory(const std::string& directory);

std::string emitHeader(const Catalogue& catalogue, const std::string& baseName);
std::string emitSource(const Catalogue& catalogue, const std::string& headerInclude);

std::string toUtf8(const std::u32string& text);

// The generated file's base name for a class: "VarnholtLocalizations" -> "varnholt_localizations".
std::string baseNameOf(const std::string& className);

}  // namespace pebbla::l10n::gen

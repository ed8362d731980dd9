/*
 * Turns a map of JSON files into a checked catalogue model plus a list of faults. loadCatalogue
 * runs a Loader, which reads catalogue.json first and then each area in name order: declarations
 * before locale files, because the texts are matched against the declared keys. Each file passes
 * through parse, and each text through readForm, which splits it into literal and placeholder
 * pieces. Faults are collected in errors_ rather than thrown, so one run can report many of them.
 * A caller should use the catalogue only when that list is empty, since faulty messages and forms
 * are left out of it.
 */
#include "l10n/generator/catalogue_model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace pebbla::l10n::gen {

using Json = nlohmann::ordered_json;

namespace {

// Characters a reviewer cannot see in a diff. The data files must spell them as \u escapes.
constexpr char32_t invisibleCharacters[] = {
    0x00A0, 0x00AD, 0x061C, 0x180E, 0x2007, 0x2009, 0x200A, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2028,
    0x2029, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x202F, 0x2060, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF,
};
// The sentinel for a character is sentinelBase plus its index here, so U+200B at index 7 becomes
// U+FDD7. The block of noncharacters from U+FDD0 to U+FDEF has 32 places and the table uses 26; a
// table longer than 32 would map onto ordinary characters.
constexpr int invisibleCount = int(sizeof invisibleCharacters / sizeof invisibleCharacters[0]);
// Each raw invisible character is swapped for one of these noncharacters before parsing, so that the
// parsed text still tells which strings held a raw one. Noncharacters never belong in a message.
constexpr char32_t sentinelBase = 0xFDD0;

// Besides the block at U+FDD0, the last two code points of each plane are noncharacters. The mask
// drops the lowest bit and the plane number, so U+FFFE, U+FFFF and U+1FFFF all compare equal to
// 0xFFFE.
bool isNoncharacter(char32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Pads to at least four digits, so 0x1F gives U+001F. The longest result, U+10FFFF, fits the
// buffer with room to spare.
std::string hexCode(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
    return buffer;
}

std::string escapeHint(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
    return buffer;
}

// Decodes UTF-8; false on malformed input.
bool decodeUtf8(const std::string& in, std::u32string& out) {
    // On failure, out keeps whatever was decoded before the bad byte, so it is meaningful only
    // after a true result.
    out.clear();
    std::size_t i = 0;
    while (i < in.size()) {
        // The cast matters where char is signed: a lead byte such as 0xE2 would otherwise be
        // negative and fall into the first branch.
        const unsigned char b = static_cast<unsigned char>(in[i]);
        char32_t c;
        int extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // Each continuation byte adds six bits. For E2 80 A6 the lead byte gives 2, then 0x80,
        // then 0x2026. A sequence cut off by the end of the input or by a byte that is not a
        // continuation fails.
        for (int k = 1; k <= extra; ++k) {
            if (i + std::size_t(k) >= in.size()) return false;
            const unsigned char n = static_cast<unsigned char>(in[i + std::size_t(k)]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        // Smallest code point that needs each number of extra bytes. It rejects overlong
        // spellings: C0 80 decodes to 0 with one extra byte, which is below 0x80. The same test
        // refuses surrogates and values above U+10FFFF.
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(c);
        i += std::size_t(extra) + 1;
    }
    return true;
}

// The reverse of decodeUtf8: U+2026 becomes E2 80 A6. It does no checking, so the caller must pass
// a valid code point.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The key must start with a lower-case letter and go on with letters and digits, so an underscore
// or a hyphen is refused. The casts to unsigned char are required, as the ctype functions are
// undefined for negative values.
bool isIdentifier(const std::string& name) {
    if (name.empty()) return false;
    if (!(std::islower(static_cast<unsigned char>(name[0])))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
}

// Looser than isIdentifier: capitals and underscores may appear anywhere, digits anywhere but
// first. Comparing with ASCII ranges also refuses sentinels, so a name holding a raw invisible
// character fails here.
bool isPlaceholderName(const std::u32string& name) {
    if (name.empty()) return false;
    auto alpha = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_'; };
    if (!alpha(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char32_t c) { return alpha(c) || (c >= U'0' && c <= U'9'); });
}

// Names a message may not take: C++ keywords and the members every catalogue class already has.
const std::set<std::string>& reservedNames() {
    // Built on the first call and shared by later ones. A member added to the catalogue classes
    // has to be listed here too, or a message could take its name.
    static const std::set<std::string> names = {
        "alignas",     "alignof",
        "and",         "asm",
        "auto",        "bitand",
        "bitor",       "bool",
        "break",       "case",
        "catch",       "char",
        "class",       "compl",
        "concept",     "const",
        "consteval",   "constexpr",
        "constinit",   "continue",
        "decltype",    "default",
        "delete",      "do",
        "double",      "else",
        "enum",        "explicit",
        "export",      "extern",
        "false",       "float",
        "for",         "friend",
        "goto",        "if",
        "inline",      "int",
        "long",        "mutable",
        "namespace",   "new",
        "noexcept",    "not",
        "nullptr",     "operator",
        "or",          "private",
        "protected",   "public",
        "register",    "requires",
        "return",      "short",
        "signed",      "sizeof",
        "static",      "struct",
        "switch",      "template",
        "this",        "throw",
        "true",        "try",
        "typedef",     "typeid",
        "typename",    "union",
        "unsigned",    "using",
        "virtual",     "void",
        "volatile",    "while",
        "xor",         "lookup",
        "forLocale",   "english",
        "of",          "maybeOf",
        "ofOrEnglish", "supportsLocale",
        "localeName",  "catalogueLocale",
        "info",        "className",
    };
    return names;
}

// Does one load. Its methods share the growing catalogue_, errors_ and keyIndex_, so their order
// matters and an object is good for a single run.
class Loader {
  public:
    explicit Loader(const SourceFiles& files) : files_(files) {}

    LoadResult run() {
        // Must come before the areas: readDeclarations looks at keepsLocaleName when it meets a
        // plural message.
        readCatalogueFile();
        std::set<std::string> areas;
        for (const auto& [path, content] : files_) {
            const auto slash = path.find('/');
            if (path == "catalogue.json") continue;
            // Accepts exactly one slash, as in menus/de.json. The test for npos comes first,
            // because npos + 1 wraps to 0 and would search the path from its start.
            if (slash == std::string::npos || path.find('/', slash + 1) != std::string::npos) {
                error(path, "", "",
                      "unexpected file; a catalogue holds catalogue.json and one folder per area");
                continue;
            }
            areas.insert(path.substr(0, slash));
        }
        // Areas go in sorted order, so the order of messages in the catalogue does not depend on
        // how the files were found.
        for (const std::string& area : areas) readArea(area);
        // Moves the results out, leaving the loader's own members spent.
        return LoadResult{std::move(catalogue_), std::move(errors_)};
    }

  private:
    void error(const std::string& file, const std::string& key, const std::string& locale,
               std::string message) {
        errors_.push_back(Diagnostic{file, key, locale, std::move(message)});
    }

    // Parses one data file; raw invisible characters become sentinels (reported where they are read).
    std::optional<Json> parse(const std::string& path) {
        const auto found = files_.find(path);
        // A missing file gives no diagnostic here. Callers look in files_ themselves and word the
        // fault for their case; any other empty result has already been reported.
        if (found == files_.end()) return std::nullopt;
        std::u32string text;
        if (!decodeUtf8(found->second, text)) {
            error(path, "", "", "the file is not valid UTF-8");
            return std::nullopt;
        }
        if (!text.empty() && text.front() == 0xFEFF) {
            error(path, "", "", "the file starts with a byte-order mark (U+FEFF); save it without one");
            // Removing the mark lets the rest of the file be checked in the same run. Left in, it
            // would be replaced by an escape outside any string in the loop below and cause a
            // second, misleading JSON error.
            text.erase(0, 1);
        }
        std::string prepared;
        for (char32_t c : text) {
            const char32_t* hit =
                std::find(std::begin(invisibleCharacters), std::end(invisibleCharacters), c);
            if (hit != std::end(invisibleCharacters)) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04X",
                              unsigned(sentinelBase + char32_t(hit - std::begin(invisibleCharacters))));
                prepared += buffer;
            } else {
                appendUtf8(prepared, c);
            }
        }
        // JSON itself lets a later duplicate key replace an earlier one; in a catalogue that hides a
        // text (two people adding the same key), so every object's keys are checked while parsing.
        std::vector<std::set<std::string>> keysPerObject;
        std::vector<std::string> duplicates;
        // A stack with one key set per open object, so equal keys clash only within the same
        // object: {"a":{"x":1},"b":{"x":2}} has no duplicate.
        auto watchKeys = [&](int, Json::parse_event_t event, Json& parsed) {
            if (event == Json::parse_event_t::object_start) {
                keysPerObject.emplace_back();
            } else if (event == Json::parse_event_t::object_end) {
                if (!keysPerObject.empty()) keysPerObject.pop_back();
            } else if (event == Json::parse_event_t::key && !keysPerObject.empty() && parsed.is_string()) {
                if (!keysPerObject.back().insert(parsed.get<std::string>()).second)
                    duplicates.push_back(parsed.get<std::string>());
            }
            // Returning false would make the parser drop the value.
            return true;
        };
        try {
            Json json = Json::parse(prepared, watchKeys);
            // Reached only when the whole file parses; after a syntax error that error is reported
            // alone.
            for (const std::string& key : duplicates)
                error(path, key, localeOfPath(path), "the same key appears twice in this file");
            return json;
        } catch (const Json::parse_error& e) {
            error(path, "", "", std::string("invalid JSON: ") + e.what());
            return std::nullopt;
        }
    }

    // Gives "de" for menus/de.json if de is a catalogue locale, and an empty string for
    // messages.json, which makes Diagnostic::format leave the locale out.
    static std::string localeOfPath(const std::string& path) {
        const auto slash = path.rfind('/');
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        for (std::string_view locale : catalogueLocaleNames)
            if (name == std::string(locale) + ".json") return std::string(locale);
        return {};
    }

    void readCatalogueFile() {
        const auto json = parse("catalogue.json");
        if (!json) {
            if (!files_.count("catalogue.json")) error("catalogue.json", "", "", "missing");
            return;
        }
        // Reports a missing or non-string field and returns an empty string, which the checks
        // below skip so that the same fault is not reported twice. If the JSON is not an object,
        // contains is false and each required field is reported.
        auto text = [&](const char* field) -> std::string {
            if (json->contains(field) && (*json)[field].is_string()) return (*json)[field].get<std::string>();
            error("catalogue.json", "", "", std::string("needs a text field \"") + field + "\"");
            return {};
        };
        // Unlike a text field, a flag may be absent and then takes the fallback; a value of the
        // wrong type is still a fault.
        auto flag = [&](const char* field, bool fallback) -> bool {
            if (!json->contains(field)) return fallback;
            if ((*json)[field].is_boolean()) return (*json)[field].get<bool>();
            error("catalogue.json", "", "", std::string("\"") + field + "\" must be true or false");
            return fallback;
        };
        catalogue_.className = text("class");
        catalogue_.id = text("id");
        catalogue_.keepsLocaleName = flag("keepsLocaleName", false);
        const std::string whenMissing = text("whenNotInstalled");
        if (whenMissing == "english")
            catalogue_.englishWhenNotInstalled = true;
        else if (whenMissing != "fail" && !whenMissing.empty())
            error("catalogue.json", "", "", "\"whenNotInstalled\" is \"english\" or \"fail\"");
        catalogue_.ofOrEnglish = flag("ofOrEnglish", false);
        static const std::set<std::string> ids = {"app", "core", "sync", "varnholt", "brisquel"};
        if (!catalogue_.id.empty() && !ids.count(catalogue_.id))
            error("catalogue.json", "", "", "\"id\" is one of app, core, sync, varnholt, brisquel");
    }

    void readArea(const std::string& area) {
        const std::string declPath = area + "/messages.json";
        // The messages this area adds take the positions from firstMessage up to, not including,
        // endMessage. readLocale uses that range to tell this area's keys from those of earlier
        // areas.
        const std::size_t firstMessage = catalogue_.messages.size();
        if (!files_.count(declPath)) {
            error(declPath, "", "", "missing: every area declares its messages in messages.json");
        } else if (auto decls = parse(declPath)) {
            readDeclarations(area, declPath, *decls);
        }
        const std::size_t endMessage = catalogue_.messages.size();
        // Gives each locale an empty slot per message before readLocale indexes into it. This has
        // to follow readDeclarations, which settles the number of messages.
        for (auto& perLocale : catalogue_.forms) perLocale.resize(endMessage);

        std::set<std::string> expected = {"messages.json"};
        for (int l = 0; l < catalogueLocaleCount; ++l) {
            const std::string locale(catalogueLocaleNames[std::size_t(l)]);
            expected.insert(locale + ".json");
            const std::string path = area + "/" + locale + ".json";
            if (!files_.count(path)) {
                error(path, "", locale, "missing: every area has a file for each of the fifteen locales");
                continue;
            }
            if (auto texts = parse(path)) readLocale(path, l, *texts, firstMessage, endMessage);
        }
        for (const auto& [path, content] : files_) {
            // The slash in the prefix keeps an area named menu from claiming menus/de.json.
            if (path.rfind(area + "/", 0) != 0) continue;
            const std::string name = path.substr(area.size() + 1);
            if (!expected.count(name)) error(path, "", "", "unexpected file: not a locale of the catalogues");
        }
    }

    // Appends the sound declarations to the catalogue. One with a fault is reported and skipped,
    // so its key never enters keyIndex_ and its texts in the locale files are then reported as
    // extra.
    void readDeclarations(const std::string& area, const std::string& path, const Json& decls) {
        if (!decls.is_object()) {
            error(path, "", "", "must be an object of message declarations by key");
            return;
        }
        for (const auto& [key, decl] : decls.items()) {
            MessageDecl message;
            message.key = key;
            message.area = area;
            if (!isIdentifier(key)) {
                error(path, key, "", "a key is lowerCamelCase letters and digits");
                continue;
            }
            if (reservedNames().count(key)) {
                error(path, key, "", "this key is a C++ keyword or a member every catalogue already has");
                continue;
            }
            // keyIndex_ spans all areas, since all messages become part of one catalogue. A key
            // repeated inside the same file is caught in parse instead.
            if (auto other = keyIndex_.find(key); other != keyIndex_.end()) {
                error(path, key, "",
                      "declared twice: also in area \"" + catalogue_.messages[other->second].area + "\"");
                continue;
            }
            if (!decl.is_object()) {
                error(path, key, "", "a declaration is an object with \"form\"");
                continue;
            }
            // A missing form reads as an empty string, which is neither accepted value and so is
            // reported below.
            const std::string form = decl.value("form", "");
            if (form == "plural") {
                message.plural = true;
            } else if (form != "text") {
                error(path, key, "", "\"form\" is \"text\" or \"plural\"");
                continue;
            }
            message.description = decl.contains("description") && decl["description"].is_string()
                                      ? decl["description"].get<std::string>()
                                      : std::string();
            // Remembers a fault while the loop goes on, so that the other placeholders of the
            // message are still checked before it is dropped.
            bool placeholdersOk = true;
            if (decl.contains("placeholders")) {
                if (!decl["placeholders"].is_array()) {
                    error(path, key, "", "\"placeholders\" is a list");
                    placeholdersOk = false;
                } else {
                    for (const Json& p : decl["placeholders"]) {
                        Placeholder placeholder;
                        if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
                            error(path, key, "", "each placeholder has a \"name\"");
                            placeholdersOk = false;
                            continue;
                        }
                        placeholder.name = p["name"].get<std::string>();
                        std::u32string name32;
                        decodeUtf8(placeholder.name, name32);
                        if (!isPlaceholderName(name32)) {
                            error(path, key, "",
                                  "placeholder \"" + placeholder.name + "\" is not a plain name");
                            placeholdersOk = false;
                        }
                        const std::string type = p.value("type", "text");
                        if (type == "int")
                            placeholder.isText = false;
                        else if (type != "text") {
                            error(path, key, "",
                                  "placeholder \"" + placeholder.name + "\" has type \"text\" or \"int\"");
                            placeholdersOk = false;
                        }
                        if (p.contains("value")) {
                            placeholder.hasFixedValue = true;
                            // A string is taken as it is, because dump would put quotes around it;
                            // another value is kept as its JSON text, so the number 3 becomes "3".
                            placeholder.fixedValue =
                                p["value"].is_string() ? p["value"].get<std::string>() : p["value"].dump();
                        }
                        placeholder.hidden = p.value("hidden", false);
                        placeholder.description = p.value("description", "");
                        // Runs before the push below, otherwise the placeholder would match
                        // itself.
                        for (const Placeholder& earlier : message.placeholders)
                            if (earlier.name == placeholder.name) {
                                error(path, key, "",
                                      "placeholder \"" + placeholder.name + "\" declared twice");
                                placeholdersOk = false;
                            }
                        message.placeholders.push_back(std::move(placeholder));
                    }
                }
            }
            if (!placeholdersOk) continue;
            if (message.plural) {
                if (!catalogue_.keepsLocaleName) {
                    error(path, key, "", "a count message needs a catalogue that keeps its locale name");
                    continue;
                }
                // The declaration may name the placeholder that carries the count; without that,
                // it is the one called "count".
                const std::string count = decl.value("count", "count");
                for (std::size_t i = 0; i < message.placeholders.size(); ++i)
                    if (message.placeholders[i].name == count) message.countIndex = int(i);
                // countIndex starts at -1 and keeps that value when no placeholder has the name.
                if (message.countIndex < 0) {
                    error(path, key, "", "a count message declares its count placeholder \"" + count + "\"");
                    continue;
                }
                if (message.placeholders[std::size_t(message.countIndex)].isText) {
                    error(path, key, "", "the count placeholder \"" + count + "\" has type \"int\"");
                    continue;
                }
            }
            // The size before the push is the position the new message will get, so these two
            // lines must stay in this order.
            keyIndex_[key] = catalogue_.messages.size();
            catalogue_.messages.push_back(std::move(message));
        }
    }

    // Fills one locale's column of forms for the messages from first up to end. A text that fails
    // a check leaves its slot empty and adds a diagnostic.
    void readLocale(const std::string& path, int localeIndex, const Json& texts, std::size_t first,
                    std::size_t end) {
        const std::string locale(catalogueLocaleNames[std::size_t(localeIndex)]);
        const auto locale_ = static_cast<CatalogueLocale>(localeIndex);
        if (!texts.is_object()) {
            error(path, "", locale, "must be an object of texts by key");
            return;
        }
        std::set<std::string> seen;
        for (const auto& [key, value] : texts.items()) {
            const auto found = keyIndex_.find(key);
            // A key declared by another area is found in the index but lies outside the range.
            // With first 5 and end 8, a key at position 3 counts as extra here.
            if (found == keyIndex_.end() || found->second < first || found->second >= end) {
                error(path, key, locale, "extra message: not declared in this area's messages.json");
                continue;
            }
            // Marked before the text is checked, so a message with a faulty text is not also
            // reported as lacking.
            seen.insert(key);
            const MessageDecl& decl = catalogue_.messages[found->second];
            auto& slots = catalogue_.forms[std::size_t(localeIndex)][found->second];
            if (!decl.plural) {
                if (!value.is_string()) {
                    error(path, key, locale, "a text message takes one string");
                    continue;
                }
                slots[std::size_t(PluralCategory::other)] =
                    readForm(path, decl, locale, "", value.get<std::string>());
                continue;
            }
            if (!value.is_object()) {
                error(path, key, locale,
                      "a count message takes an object of forms (zero, one, two, few, many, other)");
                continue;
            }
            for (const auto& [category, text] : value.items()) {
                const auto* name =
                    std::find(pluralCategoryNames.begin(), pluralCategoryNames.end(), category);
                if (name == pluralCategoryNames.end()) {
                    error(path, key, locale,
                          "unknown form \"" + category + "\"; forms are zero, one, two, few, many, other");
                    continue;
                }
                // The position in the name list is used as the enum value, so pluralCategoryNames
                // must keep the order of PluralCategory.
                const auto c = static_cast<PluralCategory>(name - pluralCategoryNames.begin());
                if (!pluralFormReachable(locale_, c)) {
                    error(path, key, locale, "form \"" + category + "\" can never be chosen in this locale");
                    continue;
                }
                if (!text.is_string()) {
                    error(path, key, locale, "form \"" + category + "\" must be a string");
                    continue;
                }
                slots[std::size_t(c)] = readForm(path, decl, locale, category, text.get<std::string>());
            }
            if (!value.contains("other")) error(path, key, locale, "a count message needs an \"other\" form");
        }
        for (std::size_t m = first; m < end; ++m)
            if (!seen.count(catalogue_.messages[m].key))
                error(path, catalogue_.messages[m].key, locale, "the locale lacks this message");
    }

    // Checks one text and splits it into pieces; an empty result means at least one fault was
    // reported. An empty text with no required placeholder is different: it gives a form with no
    // pieces.
    std::optional<FormText> readForm(const std::string& path, const MessageDecl& decl,
                                     const std::string& locale, const std::string& category,
                                     const std::string& utf8) {
        const std::string where = category.empty() ? "" : " (form \"" + category + "\")";
        std::u32string text;
        // The parser has already accepted the string as valid UTF-8, so the result needs no check.
        decodeUtf8(utf8, text);
        bool ok = true;
        for (char32_t c : text) {
            // Tested before isNoncharacter because sentinels are noncharacters too; here the index
            // leads back to the character that stood in the file, so the message can name it.
            if (c >= sentinelBase && c < sentinelBase + char32_t(invisibleCount)) {
                const char32_t raw = invisibleCharacters[c - sentinelBase];
                error(path, decl.key, locale,
                      "raw invisible character " + hexCode(raw) + where + "; write it as " + escapeHint(raw));
                ok = false;
            } else if (isNoncharacter(c)) {
                error(path, decl.key, locale, "noncharacter " + hexCode(c) + where);
                ok = false;
            } else if (c < 0x20 && c != U'\n') {
                error(path, decl.key, locale, "control character " + hexCode(c) + where);
                ok = false;
            }
        }
        if (text.find(U"...") != std::u32string::npos) {
            error(path, decl.key, locale,
                  "three dots" + where + "; write the ellipsis \xE2\x80\xA6 (U+2026)");
            ok = false;
        }

        FormText form;
        std::u32string literal;
        std::vector<bool> used(decl.placeholders.size(), false);
        // Ends the current run of literal text. Empty runs add no piece, so "{a}{b}" gives two
        // pieces and "Hi {name}!" gives three.
        auto flush = [&] {
            if (!literal.empty()) form.push_back(Piece{literal, -1});
            literal.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            // Doubled braces are tried before single ones. "{{{name}}}" therefore reads as a
            // literal "{", the placeholder name and a literal "}".
            if (c == U'{' && i + 1 < text.size() && text[i + 1] == U'{') {
                literal.push_back(U'{');
                ++i;
            } else if (c == U'}' && i + 1 < text.size() && text[i + 1] == U'}') {
                literal.push_back(U'}');
                ++i;
            } else if (c == U'{') {
                const std::size_t close = text.find(U'}', i + 1);
                // With no closing brace the name stays empty, which avoids computing a length from
                // npos.
                const std::u32string name =
                    close == std::u32string::npos ? std::u32string() : text.substr(i + 1, close - i - 1);
                if (close == std::u32string::npos || !isPlaceholderName(name)) {
                    error(path, decl.key, locale,
                          "a \"{\" starts a placeholder such as {name}" + where +
                              "; write {{ for the brace itself");
                    ok = false;
                    break;
                }
                const std::string name8 = toUtf8(name);
                int index = -1;
                for (std::size_t p = 0; p < decl.placeholders.size(); ++p)
                    if (decl.placeholders[p].name == name8) index = int(p);
                if (index < 0) {
                    error(path, decl.key, locale, "undeclared placeholder {" + name8 + "}" + where);
                    ok = false;
                } else {
                    flush();
                    form.push_back(Piece{{}, index});
                    used[std::size_t(index)] = true;
                }
                // Leaves i on the closing brace, and the loop's own step moves past it.
                i = close;
            } else if (c == U'}') {
                error(path, decl.key, locale, "a lone \"}\"" + where + "; write }} for the brace itself");
                ok = false;
                break;
            } else {
                literal.push_back(c);
            }
        }
        // Saves the literal text after the last placeholder, which nothing in the loop does.
        flush();
        // Placeholders of type int are not required, so a form for one item can spell out the
        // number in words and leave out the count.
        for (std::size_t p = 0; p < decl.placeholders.size(); ++p)
            if (decl.placeholders[p].requiredInText() && !used[p]) {
                error(path, decl.key, locale,
                      "the text leaves out placeholder {" + decl.placeholders[p].name + "}" + where);
                ok = false;
            }
        if (!ok) return std::nullopt;
        return form;
    }

    // A reference, not a copy: the map must outlive the loader.
    const SourceFiles& files_;
    Catalogue catalogue_;
    std::vector<Diagnostic> errors_;
    // Maps a message key to its position in catalogue_.messages, which is also its position in
    // each locale's forms.
    std::map<std::string, std::size_t> keyIndex_;
};

}  // namespace

std::string Diagnostic::format() const {
    // Leaves out empty parts. A full line reads: menus/de.json: message "open": locale de: the
    // locale lacks this message.
    std::string out = file + ": ";
    if (!key.empty()) out += "message \"" + key + "\": ";
    if (!locale.empty()) out += "locale " + locale + ": ";
    return out + message;
}

LoadResult loadCatalogue(const SourceFiles& files) {
    return Loader(files).run();
}

SourceFiles readCatalogueDirectory(const std::string& directory) {
    namespace fs = std::filesystem;
    SourceFiles files;
    const fs::path root(directory);
    // Throws if the directory cannot be opened, which main catches. Files with other extensions
    // are skipped here, so the loader never reports them as unexpected.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        // generic_string uses "/" on every platform, and the loader depends on that when it splits
        // paths and looks up names such as menus/de.json.
        files[fs::relative(entry.path(), root).generic_string()] = content.str();
    }
    return files;
}

std::string toUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::string baseNameOf(const std::string& className) {
    std::string out;
    for (std::size_t i = 0; i < className.size(); ++i) {
        const char c = className[i];
        if (std::isupper(static_cast<unsigned char>(c))) {
            // Each capital starts a new word except at the very beginning, so a run of capitals is
            // split letter by letter: "HTTPText" gives "h_t_t_p_text".
            if (i > 0) out.push_back('_');
            out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace pebbla::l10n::gen

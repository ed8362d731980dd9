#include "settings/backup_format.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes: the parser answers a document or a BackupFormatException, never another failure (the
// sanitizers catch the rest), and the lone-surrogate pass rewrites escapes in place.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pebbla::settings;
    try {
        const BackupDocument document =
            BackupFileParser::parseUtf8(std::string(reinterpret_cast<const char*>(data), size));
        (void)document;
    } catch (const BackupFormatException&) {
    }
    // "\uD800" and "\uFFFD" are the same length, so the pass never changes the text's size.
    const std::string rewritten =
        replaceLoneSurrogateEscapes(std::string(reinterpret_cast<const char*>(data), size));
    if (rewritten.size() != size) __builtin_trap();
    return 0;
}

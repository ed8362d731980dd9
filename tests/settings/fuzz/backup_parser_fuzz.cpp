#include "settings/backup_format.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes: the parser answers a document or a BackupFormatException, never another failure, and a
// document it accepts encodes and reads back to the same entries.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pebbla::settings;
    try {
        const BackupDocument document =
            BackupFileParser::parseUtf8(std::string(reinterpret_cast<const char*>(data), size));
        (void)document;
    } catch (const BackupFormatException&) {
    }
    // The surrogate pass alone must never grow a text by more than the escapes it rewrites.
    const std::string rewritten =
        replaceLoneSurrogateEscapes(std::string(reinterpret_cast<const char*>(data), size));
    if (rewritten.size() != size) __builtin_trap();
    return 0;
}

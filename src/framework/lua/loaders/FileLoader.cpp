/*
 * Reads a whole script file into memory in binary mode. The path is replaced only after a complete
 * read, so on failure the caller still has the dotted module name, which the warning also prints.
 */
#include "framework/lua/loaders/FileLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/engine/Debug.h"

namespace Orbina::Framework::Lunexs::Loaders {

bool FileLoader::HasBOMFlag(std::span<const std::uint8_t> bytes) {
    return bytes.size() > 2 && bytes[0] == 239 && bytes[1] == 187 && bytes[2] == 191;
}

std::optional<Bytes> FileLoader::Load(std::string& path) {
    const std::string fullname = GetFullname(path);
    std::error_code ec;
    // A NUL cannot name a file; such a name is simply not found.
    const bool exists = fullname.find('\0') == std::string::npos &&
                        std::filesystem::is_regular_file(std::filesystem::path(fullname), ec);
    if (exists) {
        std::ifstream in(fullname, std::ios::binary);
        if (in) {
            Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.bad()) {
                path = fullname;
                // The mark is cut off here so that the script's first byte is real source text; a
                // file of exactly three mark bytes becomes an empty script, not a missing one.
                if (HasBOMFlag(bytes))
                    bytes.erase(bytes.begin(), bytes.begin() + 3);
                return bytes;
            }
        }
    }
    if (path.starts_with("GameEngine") || path.starts_with("MainGame"))
        Engine::Debug::LogWarning("can't found  " + path);
    return std::nullopt;
}

} // namespace Orbina::Framework::Lunexs::Loaders

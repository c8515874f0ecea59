#pragma once
// Zip archives no archiver writes, built byte by byte for the readers' tests: entries whose
// tables claim sizes their data does not have.
//
//   std::string zip = HostileZip::Stored("assets/a.bin", "x", 0xFFFFFFF0);  // 123 bytes
//   HostileZip::SetDeclaredSize(zip, "assets/big.bin", 100);                // patch a real archive
//   HostileZip::SetDeclaredCrc(zip, "assets/big.bin", 0);

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Orbina::Testing::HostileZip {

inline void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline void Set32(std::string& bytes, std::size_t at, std::uint32_t v) {
    std::string le;
    Put32(le, v);
    bytes.replace(at, 4, le);
}

// One stored entry holding `data` whose local and central headers both declare `declaredSize`
// uncompressed bytes (the CRC is the data's own).
inline std::string Stored(const std::string& name, const std::string& data, std::uint32_t declaredSize) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    auto header = [&](std::string& out) {
        Put16(out, 0);    // flags
        Put16(out, 0);    // stored
        Put16(out, 0);    // time
        Put16(out, 0x21); // date: 1980-01-01
        Put32(out, crc);
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, declaredSize);
        Put16(out, static_cast<std::uint32_t>(name.size()));
        Put16(out, 0); // extra field length
    };
    std::string zip;
    Put32(zip, 0x04034b50);
    Put16(zip, 20);
    header(zip);
    zip += name;
    zip += data;
    const auto centralAt = static_cast<std::uint32_t>(zip.size());
    Put32(zip, 0x02014b50);
    Put16(zip, 20); // made by
    Put16(zip, 20); // needed
    header(zip);
    Put16(zip, 0); // comment length
    Put16(zip, 0); // disk
    Put16(zip, 0); // internal attributes
    Put32(zip, 0); // external attributes
    Put32(zip, 0); // local header offset
    zip += name;
    const auto centralSize = static_cast<std::uint32_t>(zip.size()) - centralAt;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, centralSize);
    Put32(zip, centralAt);
    Put16(zip, 0);
    return zip;
}

// Rewrites a 32-bit field of `name`'s central header (at centralField) and local header (at
// localField), in an archive without zip64 fields. std::runtime_error when the entry is not found.
inline void SetHeaderField(std::string& zip, const std::string& name, std::size_t centralField,
                           std::size_t localField, std::uint32_t value) {
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    auto u32 = [&](std::size_t at) {
        return u16(at) | u16(at + 2) << 16;
    };
    const std::string central("PK\x01\x02", 4);
    for (std::size_t at = zip.find(central); at != std::string::npos; at = zip.find(central, at + 4)) {
        if (at + 46 > zip.size() || zip.compare(at + 46, u16(at + 28), name) != 0 ||
            u16(at + 28) != name.size()) {
            continue;
        }
        Set32(zip, at + centralField, value);
        Set32(zip, u32(at + 42) + localField, value);
        return;
    }
    throw std::runtime_error("no entry " + name + " in the archive");
}

// The uncompressed size the headers of `name` declare.
inline void SetDeclaredSize(std::string& zip, const std::string& name, std::uint32_t declaredSize) {
    SetHeaderField(zip, name, 24, 22, declaredSize);
}

// The CRC-32 the headers of `name` declare.
inline void SetDeclaredCrc(std::string& zip, const std::string& name, std::uint32_t crc) {
    SetHeaderField(zip, name, 16, 14, crc);
}

// The compressed size the headers of `name` declare.
inline void SetCompressedSize(std::string& zip, const std::string& name, std::uint32_t size) {
    SetHeaderField(zip, name, 20, 18, size);
}

} // namespace Orbina::Testing::HostileZip

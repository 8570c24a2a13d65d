// Builds zip archives byte by byte for the tests of zipped packs (stored or deflated entries).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A zip archive of stored or deflated entries, written as an archiver does.
struct ZipFile {
    std::string name;
    std::string data;
    bool deflate = true;
    // Goes into both headers of the entry in place of the real length, while the packed bytes and
    // the checksum still come from `data`.
    uint32_t declaredSize = 0xFFFFFFFF;  // the stored unpacked size when set, else the real one
};

// Local headers and packed data gather in `out`, central records in `directory`, which is appended
// once every entry's offset is known.
inline std::vector<uint8_t> makeZip(const std::vector<ZipFile>& files) {
    std::vector<uint8_t> out, directory;
    // Low byte first, as zip requires: 0x04034b50 becomes 50 4b 03 04.
    auto put = [](std::vector<uint8_t>& b, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const ZipFile& f : files) {
        std::vector<uint8_t> packed(f.data.begin(), f.data.end());
        if (f.deflate) {
            // Room for the whole stream, because deflate is called just once, with Z_FINISH.
            packed.assign(compressBound(static_cast<uLong>(f.data.size())) + 16, 0);
            z_stream z{};
            // Negative window bits give raw deflate data, without the zlib header and trailer that
            // zip entries don't carry.
            deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(f.data.data()));
            z.avail_in = static_cast<uInt>(f.data.size());
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(z.total_out);
            deflateEnd(&z);
        }
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(f.data.data()), static_cast<uInt>(f.data.size())));
        const uint32_t size = f.declaredSize != 0xFFFFFFFF ? f.declaredSize : static_cast<uint32_t>(f.data.size());
        // Taken before the local header is appended: after a first stored entry "a" of 3 bytes,
        // the second starts at 30 + 1 + 3 = 34.
        const auto offset = static_cast<uint32_t>(out.size());
        for (std::vector<uint8_t>* b : {&out, &directory}) {
            const bool central = b == &directory;
            put(*b, central ? 0x02014b50 : 0x04034b50, 4);
            // The central record has one more version field, ahead of the one both headers share.
            if (central) put(*b, 20, 2);
            put(*b, 20, 2);
            put(*b, 0, 2);
            put(*b, f.deflate ? 8 : 0, 2);
            put(*b, 0, 4);  // time and date
            put(*b, crc, 4);
            put(*b, static_cast<uint32_t>(packed.size()), 4);
            put(*b, size, 4);
            put(*b, static_cast<uint32_t>(f.name.size()), 2);
            put(*b, 0, 2);
            if (central) {
                put(*b, 0, 2 + 2 + 2 + 4);
                put(*b, offset, 4);
            }
            b->insert(b->end(), f.name.begin(), f.name.end());
            if (!central) b->insert(b->end(), packed.begin(), packed.end());
        }
    }
    // Must be read before the directory is appended, since the end record points to its start.
    const auto directoryAt = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, static_cast<uint32_t>(files.size()), 2);
    put(out, static_cast<uint32_t>(files.size()), 2);
    put(out, static_cast<uint32_t>(directory.size()), 4);
    put(out, directoryAt, 4);
    // No archive comment, so the end record is exactly the last 22 bytes.
    put(out, 0, 2);
    return out;
}


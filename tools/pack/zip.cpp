// Zip archives: the central directory, each local header, stored and deflated data (zlib), bounded.
#include "zip.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <zlib.h>

#include "pack_path.h"

namespace {

// Little-endian: the bytes 34 12 read as 0x1234. Neither reader checks bounds, so the bytes must
// be known to exist beforehand.
uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (uint32_t{b[at + 1]} << 8); }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// Subtracts instead of adding, so at + count cannot wrap: in 100 bytes, 20 from offset 90 fail
// because only 10 are left.
bool fits(const std::vector<uint8_t>& b, uint64_t at, uint64_t count) { return at <= b.size() && count <= b.size() - at; }

// Inflates raw deflate data into exactly `size` bytes; false when it needs more or ends short.
bool inflateExactly(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t size) {
    out.resize(size);
    z_stream z{};
    // The negative window size means raw deflate without a zlib header, which is how zip holds it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(std::min<size_t>(inSize, UINT32_MAX));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(size);
    int status = inflate(&z, Z_FINISH);
    uint8_t spare = 0;
    if (status == Z_OK || status == Z_BUF_ERROR) {
        // The output is full: more data behind it means the entry is larger than it says.
        z.next_out = &spare;
        z.avail_out = 1;
        status = inflate(&z, Z_FINISH);
        // For a declared size of 100, a stream that ends right there leaves spare unused; a 101st
        // byte lands in it and is refused.
        if (z.avail_out == 0) status = Z_DATA_ERROR;
    }
    // Z_STREAM_END alone would also accept a stream that ends early, so the length is compared
    // too.
    const bool ok = status == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return ok;
}

}  // namespace

// Takes sizes, checksums and offsets from the central directory and uses a local header only to
// find the data. An entry's limits are checked before it is unpacked, and a failure empties
// entries, so the caller gets the whole archive or nothing.
bool readZip(const std::vector<uint8_t>& b, std::vector<ZipEntry>& entries, std::string& fault, const ZipLimits& limits) {
    entries.clear();
    auto fail = [&](const std::string& what) {
        fault = what;
        entries.clear();
        return false;
    };
    // The end record: within the last 64 KiB and 22 bytes (its comment may take 65535).
    if (b.size() < 22) return fail("not a zip archive: too short");
    size_t end = std::string::npos;
    const size_t lowest = b.size() > 65557 ? b.size() - 65557 : 0;
    // Goes backwards, so the record nearest the end wins. Starting one too high suits the
    // decrement in the test: with 100000 bytes the first offset tried is 99978 and the last 34443.
    for (size_t at = b.size() - 22 + 1; at-- > lowest;)
        if (get32(b, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end == std::string::npos) return fail("not a zip archive: no end of central directory record");
    const uint32_t count = get16(b, end + 10), directorySize = get32(b, end + 12), directoryAt = get32(b, end + 16);
    if (count == 0xFFFF || directoryAt == 0xFFFFFFFF) return fail("a zip64 archive, which is not read: make a plain zip");
    if (count > limits.entries) return fail("more than " + std::to_string(limits.entries) + " entries");
    if (!fits(b, directoryAt, directorySize)) return fail("damaged zip: the central directory lies past the end");
    uint64_t total = 0;
    size_t at = directoryAt;
    std::set<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        if (!fits(b, at, 46) || get32(b, at) != 0x02014b50) return fail("damaged zip: central directory entry " + std::to_string(i));
        const uint32_t flags = get16(b, at + 8), method = get16(b, at + 10), crc = get32(b, at + 16);
        const uint64_t packed = get32(b, at + 20), size = get32(b, at + 24);
        const size_t nameLength = get16(b, at + 28), extra = get16(b, at + 30), comment = get16(b, at + 32);
        const uint64_t local = get32(b, at + 42);
        if (!fits(b, at + 46, nameLength + extra + comment)) return fail("damaged zip: central directory entry " + std::to_string(i));
        std::string name(reinterpret_cast<const char*>(&b[at + 46]), nameLength);
        // Moves on before the folder test, whose continue would otherwise leave the same entry to
        // be read again.
        at += 46 + nameLength + extra + comment;
        const std::string who = "entry \"" + name + "\": ";
        if (!name.empty() && name.back() == '/') continue;  // a folder
        std::string why;
        if (!packPathAllowed(name, why)) return fail(who + "its name " + why);
        if (!names.insert(name).second) return fail(who + "is in the archive twice");
        if (flags & 1) return fail(who + "is encrypted");
        if (packed == 0xFFFFFFFF || size == 0xFFFFFFFF || local == 0xFFFFFFFF) return fail(who + "zip64 sizes, which are not read");
        if (method != 0 && method != 8) return fail(who + "packed with method " + std::to_string(method) + " (only stored and deflate are read)");
        // The limits use declared sizes, which bind the real data because inflateExactly accepts
        // no other length.
        if (size > limits.entryBytes) return fail(who + std::to_string(size) + " bytes unpacked, more than " + std::to_string(limits.entryBytes));
        total += size;
        if (total > limits.totalBytes) return fail("more than " + std::to_string(limits.totalBytes) + " bytes unpacked in all");
        // Only entries above 1 MiB are held to the ratio. Multiplying avoids dividing by a packed
        // size of 0; with a ratio of 100, 2097152 bytes from 10000 are refused, being over
        // 1000000.
        if (size > (uint64_t{1} << 20) && size > packed * limits.ratio)
            return fail(who + "unpacks " + std::to_string(size / std::max<uint64_t>(packed, 1)) +
                        " times its packed size (a zip bomb?): more than " + std::to_string(limits.ratio));
        // The copy below takes size bytes while fits checks packed, so the two must agree.
        if (method == 0 && packed != size) return fail(who + "a stored entry whose sizes differ");
        if (!fits(b, local, 30) || get32(b, local) != 0x04034b50) return fail(who + "damaged zip: no local header");
        // The local header has name and extra lengths of its own, which can differ from the
        // directory's: 8 and 28 put the data 66 bytes after local.
        const uint64_t data = local + 30 + get16(b, local + 26) + get16(b, local + 28);
        if (!fits(b, data, packed)) return fail(who + "its data runs past the end of the archive");
        ZipEntry e;
        e.name = name;
        if (method == 0) {
            e.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(data), b.begin() + static_cast<std::ptrdiff_t>(data + size));
        } else if (!inflateExactly(&b[data], packed, e.bytes, size)) {
            return fail(who + "damaged deflate data, or more data than the " + std::to_string(size) + " bytes it declares");
        }
        if (crc32(0, e.bytes.data(), static_cast<uInt>(e.bytes.size())) != crc) return fail(who + "its checksum (CRC-32) does not match");
        entries.push_back(std::move(e));
    }
    return true;
}

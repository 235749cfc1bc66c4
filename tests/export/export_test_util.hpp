/*
 * Reads exported files back so tests can compare bytes instead of trusting the exporters. Pictures
 * are made here with the image codec, written with spit, and later looked for in what slurp or
 * zip_entries returns. The archive is read in two ways: central_directory parses the raw records
 * for method, time and offset, while zip_entries lets libzip unpack the contents. The helpers
 * share no state, and most report failure by an empty result, so a test must check for content as
 * well.
 */
#pragma once
// Reading written books back: raw ZIP records, entry contents, XML checks.
#include <libxml/parser.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/image_codec.hpp"

namespace qv::testing_export {

// A small real picture in the format an extension names ("png", "jpg", "bmp", "tga").
inline std::string picture_bytes(std::string_view extension, std::uint8_t shade = 40, std::uint32_t size = 3) {
    RgbaImage img;
    img.width = img.height = size;
    for (std::uint32_t i = 0; i < size * size; ++i) {
        // Green grows by 20 per pixel, so the default 3 by 3 picture runs from 0 to 160 and is not
        // one flat colour. The cast wraps from pixel 13 on, where 260 becomes 4.
        img.pixels.insert(img.pixels.end(), {shade, static_cast<std::uint8_t>(i * 20), 200, 255});
    }
    auto bytes = encode_image_for_extension(img, extension);
    return bytes ? *bytes : std::string();
}

// The PNG the exporters make of a picture in another format.
inline std::string as_png(const std::string& bytes) {
    auto img = decode_image_rgba(bytes);
    if (!img) return {};
    auto png = encode_png_rgba(*img);
    return png ? *png : std::string();
}

inline bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
inline std::size_t count(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
    return n;
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::filesystem::path& p, const std::string& data) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << data;
}

// Little-endian, as ZIP stores its numbers. The casts to unsigned char keep bytes from 0x80 up
// from turning negative. The caller must make sure that at + 1 is inside the string.
inline unsigned u16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t u32(const std::string& b, std::size_t at) {
    return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

// One record of the central directory.
struct ZipRecord {
    std::string name;
    unsigned method = 0;
    unsigned dos_time = 0;
    unsigned dos_date = 0;
    std::uint32_t local_offset = 0;
};

// The central directory of an archive without comment, in stored order.
inline std::vector<ZipRecord> central_directory(const std::string& zip) {
    std::vector<ZipRecord> out;
    if (zip.size() < 22) return out;
    // Without a comment the end record is exactly 22 bytes long, so it must start there. With a
    // comment the signature test below fails and the list stays empty.
    std::size_t eocd = zip.size() - 22;
    if (u32(zip, eocd) != 0x06054b50) return out;
    unsigned count = u16(zip, eocd + 10);
    std::size_t at = u32(zip, eocd + 16);
    // The fixed part of a record is 46 bytes, and the bound keeps each read of it inside the
    // archive even if the stored count is too high.
    for (unsigned i = 0; i < count && at + 46 <= zip.size(); ++i) {
        if (u32(zip, at) != 0x02014b50) break;
        ZipRecord r;
        r.method = u16(zip, at + 10);
        r.dos_time = u16(zip, at + 12);
        r.dos_date = u16(zip, at + 14);
        unsigned name_len = u16(zip, at + 28), extra_len = u16(zip, at + 30), comment_len = u16(zip, at + 32);
        r.local_offset = u32(zip, at + 42);
        r.name = zip.substr(at + 46, name_len);
        out.push_back(r);
        // Name, extra field and comment follow the fixed part, so a 10 byte name with nothing else
        // moves on by 56.
        at += 46 + name_len + extra_len + comment_len;
    }
    return out;
}

// Every entry's name and content, in archive order.
inline std::vector<std::pair<std::string, std::string>> zip_entries(const std::filesystem::path& p) {
    std::vector<std::pair<std::string, std::string>> out;
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    if (!za) return out;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, i, 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        out.emplace_back(st.name, data);
    }
    zip_close(za);
    return out;
}

// The first entry of that name wins. A missing one yields a text naming it, which then shows up in
// the failed comparison.
inline std::string entry(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name) {
    for (const auto& [n, d] : entries)
        if (n == name) return d;
    return "<missing entry " + name + ">";
}

// Empty when `doc` is well-formed XML, else libxml2's first message.
inline std::string xml_error(const std::string& doc) {
    // libxml2 keeps its last error between calls, so an older message could otherwise be reported
    // for this document.
    xmlResetLastError();
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "doc.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string msg;
    if (!d) {
        const xmlError* e = xmlGetLastError();
        msg = e && e->message ? e->message : "not well-formed";
        // An empty string means well-formed, so a failure must never return one.
        if (msg.empty()) msg = "not well-formed";
    } else {
        xmlFreeDoc(d);
    }
    return msg;
}

}  // namespace qv::testing_export

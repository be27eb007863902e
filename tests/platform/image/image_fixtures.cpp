#include "image_fixtures.h"

#include <libexif/exif-data.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quorvane::testing {
namespace {

VipsImage* splitImage(int width, int height) {
    platform::image::initImaging();
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
            p[0] = x < width / 2 ? 255 : 0;
            p[2] = x < width / 2 ? 0 : 255;
        }
    }
    VipsImage* img = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    if (!img) throw std::runtime_error("fixture image");
    img->Type = VIPS_INTERPRETATION_sRGB;
    return img;
}

Bytes saved(int r, void* buffer, std::size_t length) {
    if (r != 0) throw std::runtime_error("fixture encode");
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

void be16(Bytes& out, std::size_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
void be32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

Bytes segment(std::uint8_t marker, const Bytes& payload) {
    Bytes out{0xFF, marker};
    be16(out, payload.size() + 2);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    be32(out, std::uint32_t(data.size()));
    Bytes body = text(type);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc32(body.data(), body.size()));
    return out;
}

ExifEntry* addEntry(ExifData* ed, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned components) {
    ExifEntry* e = exif_entry_new();
    e->tag = tag;
    e->format = format;
    e->components = components;
    e->size = exif_format_get_size(format) * components;
    e->data = static_cast<unsigned char*>(std::calloc(1, e->size));
    exif_content_add_entry(ed->ifd[ifd], e);
    exif_entry_unref(e);
    return e;
}

Bytes exifBlock(int orientation) {
    ExifData* ed = exif_data_new();
    exif_data_set_byte_order(ed, EXIF_BYTE_ORDER_INTEL);
    ExifByteOrder order = EXIF_BYTE_ORDER_INTEL;
    exif_set_short(addEntry(ed, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1)->data, order,
                   ExifShort(orientation));
    const char when[] = "2026:03:04 05:06:07";
    std::memcpy(addEntry(ed, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_FORMAT_ASCII, sizeof when)->data, when,
                sizeof when);
    std::memcpy(addEntry(ed, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2)->data, "N", 2);
    ExifEntry* lat = addEntry(ed, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3);
    for (int i = 0; i < 3; ++i) exif_set_rational(lat->data + 8 * i, order, ExifRational{ExifLong(40 + i), 1});
    Bytes thumb = splitJpeg(16, 8, 50);
    ed->data = static_cast<unsigned char*>(std::malloc(thumb.size()));
    std::memcpy(ed->data, thumb.data(), thumb.size());
    ed->size = static_cast<unsigned>(thumb.size());
    unsigned char* buffer = nullptr;
    unsigned int length = 0;
    exif_data_save_data(ed, &buffer, &length);
    exif_data_unref(ed);
    if (!buffer) throw std::runtime_error("fixture EXIF");
    Bytes out(buffer, buffer + length);
    std::free(buffer);
    if (!contains(out, "Exif")) out.insert(out.begin(), {'E', 'x', 'i', 'f', 0, 0});
    return out;
}

}  // namespace

bool contains(const Bytes& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

Bytes splitJpeg(int width, int height, int quality) {
    VipsImage* img = splitImage(width, height);
    void* buffer = nullptr;
    std::size_t length = 0;
    int r = vips_jpegsave_buffer(img, &buffer, &length, "Q", quality, "strip", TRUE, nullptr);
    g_object_unref(img);
    return saved(r, buffer, length);
}

Bytes splitPng(int width, int height) {
    VipsImage* img = splitImage(width, height);
    void* buffer = nullptr;
    std::size_t length = 0;
    int r = vips_pngsave_buffer(img, &buffer, &length, "strip", TRUE, nullptr);
    g_object_unref(img);
    return saved(r, buffer, length);
}

Bytes splitAs(const std::string& suffix, int width, int height) {
    VipsImage* img = splitImage(width, height);
    void* buffer = nullptr;
    std::size_t length = 0;
    int r = vips_image_write_to_buffer(img, suffix.c_str(), &buffer, &length, "strip", TRUE, nullptr);
    g_object_unref(img);
    return saved(r, buffer, length);
}

Bytes splitBmp(int width, int height) {
    const std::size_t row = (std::size_t(width) * 3 + 3) / 4 * 4;
    auto le = [](Bytes& out, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    Bytes out{'B', 'M'};
    le(out, std::uint32_t(54 + row * height), 4);
    le(out, 0, 4);
    le(out, 54, 4);
    le(out, 40, 4);
    le(out, std::uint32_t(width), 4);
    le(out, std::uint32_t(height), 4);
    le(out, 1, 2);
    le(out, 24, 2);
    le(out, 0, 4);
    le(out, std::uint32_t(row * height), 4);
    for (int i = 0; i < 4; ++i) le(out, i < 2 ? 2835 : 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            out.insert(out.end(), {std::uint8_t(left ? 0 : 255), 0, std::uint8_t(left ? 255 : 0)});  // BGR
        }
        out.resize(out.size() + row - std::size_t(width) * 3);
    }
    return out;
}

Bytes withPhoneMetadata(const Bytes& jpeg, int orientation) {
    Bytes xmp = text("http://ns.adobe.com/xap/1.0/");
    xmp.push_back(0);
    Bytes packet = text("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description xmp:CreatorTool='PhoneCam'/>"
                        "</rdf:RDF></x:xmpmeta>");
    xmp.insert(xmp.end(), packet.begin(), packet.end());
    // Photoshop image resource 0x0404 holding one IPTC dataset (2:80, by-line).
    Bytes iptc = text("Photoshop 3.0");
    iptc.push_back(0);
    Bytes record{0x1C, 0x02, 0x50, 0x00, 0x0B};
    Bytes byline = text("Dr Patient");
    record.insert(record.end(), byline.begin(), byline.end());
    record.push_back(0);
    Bytes resource = text("8BIM");
    resource.insert(resource.end(), {0x04, 0x04, 0x00, 0x00});
    be32(resource, std::uint32_t(record.size()));
    resource.insert(resource.end(), record.begin(), record.end());
    if (record.size() % 2) resource.push_back(0);
    iptc.insert(iptc.end(), resource.begin(), resource.end());

    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const Bytes& seg : {segment(0xE1, exifBlock(orientation)), segment(0xE1, xmp), segment(0xED, iptc)}) {
        out.insert(out.end(), seg.begin(), seg.end());
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes withPngMetadata(const Bytes& png, int orientation) {
    // After the signature (8) and the IHDR chunk (25).
    Bytes out(png.begin(), png.begin() + 33);
    Bytes exif = exifBlock(orientation);
    exif.erase(exif.begin(), exif.begin() + 6);  // eXIf holds the TIFF data without "Exif\0\0"
    Bytes textData = text("Comment");
    textData.push_back(0);
    Bytes comment = text("patient Jane Roe");
    textData.insert(textData.end(), comment.begin(), comment.end());
    Bytes itxt = text("Author");
    itxt.insert(itxt.end(), {0, 0, 0, 0, 0});
    Bytes author = text("Jane Roe");
    itxt.insert(itxt.end(), author.begin(), author.end());
    for (const Bytes& c : {chunk("eXIf", exif), chunk("tEXt", textData), chunk("iTXt", itxt)}) {
        out.insert(out.end(), c.begin(), c.end());
    }
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

Bytes pngPaddedTo(const Bytes& png, std::size_t total) {
    // A chunk costs 12 bytes around its data; it goes after the IHDR chunk.
    if (total < png.size() + 12) return png;
    Bytes out(png.begin(), png.begin() + 33);
    const Bytes c = chunk("quPd", Bytes(total - png.size() - 12, 0x2A));
    out.insert(out.end(), c.begin(), c.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Bytes c = chunk("IHDR", ihdr);
    out.insert(out.end(), c.begin(), c.end());
    Bytes idat = chunk("IDAT", Bytes{0x78, 0x9C, 0x03, 0x00});
    out.insert(out.end(), idat.begin(), idat.end());
    Bytes end = chunk("IEND", {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

ExifFindings readExif(const Bytes& bytes) {
    ExifFindings f;
    ExifData* ed = exif_data_new_from_data(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (!ed) return f;
    for (int i = 0; i < EXIF_IFD_COUNT; ++i) f.any = f.any || ed->ifd[i]->count > 0;
    f.orientation = exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION) != nullptr;
    f.gps = ed->ifd[EXIF_IFD_GPS]->count > 0;
    f.captureTime = exif_content_get_entry(ed->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL) != nullptr;
    f.thumbnail = ed->size > 0;
    f.any = f.any || f.thumbnail;
    exif_data_unref(ed);
    return f;
}

std::string colourAt(const platform::image::RgbaImage& img, int x, int y) {
    const std::uint8_t* p = &img.pixels[(std::size_t(y) * img.width + x) * 4];
    if (p[0] > 180 && p[2] < 80) return "red";
    if (p[2] > 180 && p[0] < 80) return "blue";
    return "other";
}

int jpegLumaDcStep(const Bytes& jpeg) {
    // Markers up to the first DQT: FF xx, 16-bit length, payload.
    std::size_t at = 2;
    while (at + 4 < jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (marker == 0xDB && at + 5 < jpeg.size()) {
            const bool sixteenBit = (jpeg[at + 4] >> 4) != 0;
            return sixteenBit ? (jpeg[at + 5] << 8 | jpeg[at + 6]) : jpeg[at + 5];
        }
        at += 2 + length;
    }
    return -1;
}

}  // namespace quorvane::testing

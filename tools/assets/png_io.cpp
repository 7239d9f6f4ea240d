#include "png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

constexpr uint32_t MAX_PNG_SIDE = 16384;

struct ErrorSink {
    std::jmp_buf jump;
    char message[200];
};

void on_png_error(png_structp png, png_const_charp msg)
{
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", msg);
    std::longjmp(sink->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

class File {
public:
    File(const char* path, const char* mode) : f_(std::fopen(path, mode)) {}
    ~File()
    {
        if (f_)
            std::fclose(f_);
    }
    FILE* get() const { return f_; }
    bool close()
    {
        FILE* f = f_;
        f_ = nullptr;
        return f && std::fclose(f) == 0;
    }

private:
    FILE* f_;
};

// libpng reports errors by longjmp: everything that needs destroying lives
// outside the function that calls setjmp, so nothing is skipped.
bool read_into(FILE* f, PngImage& image, std::vector<png_bytep>& rows, ErrorSink& sink)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(sink.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE)
        png_error(png, "image size out of range");
    const int color_type = png_get_color_type(png, info);
    const bool indexed = color_type == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        png_set_packing(png);  // 1, 2, 4 bits to one byte each
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        image.palette.clear();
        for (int i = 0; i < count; ++i) {
            image.palette.push_back(entries[i].red);
            image.palette.push_back(entries[i].green);
            image.palette.push_back(entries[i].blue);
        }
    } else {
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_expand(png);
        if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    const size_t want = indexed ? width : size_t{width} * 3;
    if (row_bytes != want)
        png_error(png, "unsupported pixel layout");
    image.width = width;
    image.height = height;
    image.indexed = indexed;
    image.pixels.assign(want * height, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + y * want;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool write_from(FILE* f, uint32_t width, uint32_t height, bool indexed, std::span<const uint8_t> pixels,
                std::span<const uint8_t> palette, std::vector<png_bytep>& rows, std::vector<png_color>& entries,
                ErrorSink& sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(sink.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        entries.resize(palette.size() / 3);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    }
    png_write_info(png, info);
    const size_t row_bytes = indexed ? width : size_t{width} * 3;
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels.data() + y * row_bytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_any(const char* path, uint32_t width, uint32_t height, bool indexed, std::span<const uint8_t> pixels,
               std::span<const uint8_t> palette, std::string& error)
{
    const size_t row_bytes = indexed ? width : size_t{width} * 3;
    if (width == 0 || height == 0 || pixels.size() != row_bytes * height) {
        error = "pixel data does not match the image size";
        return false;
    }
    if (indexed && (palette.size() % 3 != 0 || palette.empty() || palette.size() > 768)) {
        error = "palette must hold 1 to 256 r, g, b entries";
        return false;
    }
    File file(path, "wb");
    if (!file.get()) {
        error = std::string("cannot create ") + path;
        return false;
    }
    ErrorSink sink{};
    std::vector<png_bytep> rows;
    std::vector<png_color> entries;
    if (!write_from(file.get(), width, height, indexed, pixels, palette, rows, entries, sink)) {
        error = sink.message;
        return false;
    }
    if (!file.close()) {
        error = std::string("cannot write ") + path;
        return false;
    }
    return true;
}

}  // namespace

bool read_png(const char* path, PngImage& image, std::string& error)
{
    File file(path, "rb");
    if (!file.get()) {
        error = "cannot open file";
        return false;
    }
    uint8_t signature[8] = {};
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    std::rewind(file.get());
    ErrorSink sink{};
    std::vector<png_bytep> rows;
    if (!read_into(file.get(), image, rows, sink)) {
        error = std::string("damaged PNG: ") + sink.message;
        return false;
    }
    return true;
}

bool write_png_indexed(const char* path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                       std::span<const uint8_t> palette_rgb8, std::string& error)
{
    return write_any(path, width, height, true, pixels, palette_rgb8, error);
}

bool write_png_rgb(const char* path, uint32_t width, uint32_t height, std::span<const uint8_t> rgb, std::string& error)
{
    return write_any(path, width, height, false, rgb, {}, error);
}

std::vector<uint8_t> vga_palette_to_rgb8(std::span<const uint8_t> palette6)
{
    std::vector<uint8_t> rgb(palette6.size());
    for (size_t i = 0; i < palette6.size(); ++i) {
        const unsigned c = palette6[i] & 63u;
        rgb[i] = static_cast<uint8_t>((c << 2) | (c >> 4));
    }
    return rgb;
}

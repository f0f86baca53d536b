#include "plot/canvas.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <csetjmp>
#include <fontconfig/fontconfig.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/failure.hpp"
#include "core/base/text.hpp"

namespace plot {

namespace {

// The family every text of the pictures asks for; fontconfig substitutes
// another sans-serif face when it is not installed.
const char* const font_family = "DejaVu Sans";

// Points of the vector formats per pixel of the layout.
constexpr double vector_scale = 0.5;

// The PNG's compression: zlib's level 3, the rows as they are, without a
// filter. The pictures are mostly runs of one colour, which zlib finds in
// the rows themselves: the rank map comes out smaller than with libpng's
// default settings (level 6, a filter chosen row by row) and the chart
// about a third larger, each in a third of the time or less.
constexpr int png_compression_level = 3;
constexpr int png_row_filter = PNG_FILTER_NONE;

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

image_format output_format(std::string_view output, int index) {
    std::string argument = "argument " + std::to_string(index) + ": output " + core::quoted(output);
    image_format f;
    if (ends_with(output, ".png"))
        f = image_format::png;
    else if (ends_with(output, ".svg"))
        f = image_format::svg;
    else if (ends_with(output, ".pdf"))
        f = image_format::pdf;
    else
        throw core::failure(argument + " does not end in .png, .svg, .pdf, .csv or .json, which name its format");
    struct stat st;
    if (::stat(std::string(output).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw core::failure(argument + " is a directory");
    // A name too long for its file system would fail only at the rename,
    // after the whole table has been read and drawn.
    std::string problem = core::output_name_problem(std::string(output));
    if (!problem.empty()) throw core::failure(argument + " " + problem);
    return f;
}

core::value_option shown_text_option(const char* name, const char* needs, std::string& into) {
    return {name, needs, [name, &into](const std::string& value) {
                std::string problem = core::shown_text_problem(value);
                if (!problem.empty()) throw core::failure(std::string("option ") + name + ": " + core::quoted(value) + " " + problem);
                into = value;
            }};
}

void require_font() {
    bool found = false;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(font_family));
        if (pattern) {
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            FcChar8* file = nullptr;
            if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
                ::access(reinterpret_cast<const char*>(file), R_OK) == 0)
                found = true;
            if (match) FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    if (!found) throw core::failure("no font found; install fonts-dejavu-core");
}

image_format picture_file::checked(const std::string& output, int index) {
    image_format f = output_format(output, index);
    require_font();
    return f;
}

picture_file::picture_file(const std::string& output, int index) : format_(checked(output, index)), file_(output) {}

font_caches::~font_caches() {
    cairo_debug_reset_static_data();
    FcFini();
}

rgb mix(const rgb& a, const rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

canvas::canvas(image_format format, int width, int height, core::out_stream& out) : format_(format), out_(out) {
    switch (format) {
    case image_format::png:
        surface_ = pixel_surface(width, height, pixels_, pixels_size_);
        break;
    case image_format::svg:
        surface_ = cairo_svg_surface_create_for_stream(write_to, this, width * vector_scale, height * vector_scale);
        break;
    case image_format::pdf:
        surface_ = cairo_pdf_surface_create_for_stream(write_to, this, width * vector_scale, height * vector_scale);
        break;
    }
    cr_ = cairo_create(surface_);
    check("create the picture");
    if (format != image_format::png) cairo_scale(cr_, vector_scale, vector_scale);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    fill_rect(0, 0, width, height, {1, 1, 1});
}

canvas::~canvas() {
    // A picture dropped on a failure may still write its end through the
    // callback; it goes nowhere.
    write_error_ = "dropped";
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    if (pixels_) ::munmap(pixels_, pixels_size_);
}

cairo_status_t canvas::write_to(void* closure, const unsigned char* data, unsigned int length) {
    canvas* c = static_cast<canvas*>(closure);
    if (!c->write_error_.empty()) return CAIRO_STATUS_WRITE_ERROR;
    // A failure must not unwind through cairo: it is kept and raised once
    // cairo has returned.
    try {
        c->out_.write(std::string_view(reinterpret_cast<const char*>(data), length));
    } catch (const core::failure& e) {
        c->write_error_ = e.what();
        return CAIRO_STATUS_WRITE_ERROR;
    } catch (const std::bad_alloc&) {
        c->write_error_ = "out of memory";
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// The pixels of a PNG picture in memory of their own, which the system is
// asked to back with huge pages where it can: a picture is megabytes that
// are all written, and one fault for each 2 MiB instead of each 4 KiB page
// is most of what making it costs the system. Where the advice is not
// taken, the memory is as cairo's own.
cairo_surface_t* canvas::pixel_surface(int width, int height, void*& memory, std::size_t& size) {
    constexpr std::size_t huge = std::size_t(2) << 20;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    size = bytes + huge;  // room to start at a multiple of 2 MiB
    memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        memory = nullptr;
        return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
    auto* start = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(memory) + huge - 1) / huge * huge);
#ifdef MADV_HUGEPAGE
    ::madvise(start, bytes, MADV_HUGEPAGE);
#endif
    return cairo_image_surface_create_for_data(start, CAIRO_FORMAT_RGB24, width, height, stride);
}

namespace {

// libpng reports its own errors by a jump back to where writing began; the
// message is kept for the failure raised after it.
struct png_error_jump {
    std::jmp_buf at;
    char message[200] = "";
};

extern "C" void png_failed(png_structp png, png_const_charp message) {
    auto* e = static_cast<png_error_jump*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", message);
    std::longjmp(e->at, 1);
}

extern "C" void png_warned(png_structp, png_const_charp) {}

extern "C" void png_write_data(png_structp png, png_bytep data, png_size_t length) {
    canvas::write_png_bytes(png_get_io_ptr(png), data, length);
}

extern "C" void png_flush_data(png_structp) {}

}  // namespace

void canvas::write_png_bytes(void* closure, const unsigned char* data, std::size_t length) {
    // A failed write is kept in write_error_ by write_to, and what follows
    // it is dropped.
    write_to(closure, data, static_cast<unsigned int>(length));
}

const char* canvas::write_png() {
    // No object with a destructor lives between the setjmp and a jump back
    // to it: the rows are the surface's own, the structures libpng's.
    static png_error_jump error;
    error.message[0] = '\0';
    const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_failed, png_warned);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(error.at)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return error.message[0] ? error.message : "out of memory";
    }
    png_set_write_fn(png, this, png_write_data, png_flush_data);
    png_set_compression_level(png, png_compression_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, png_row_filter);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // A pixel of the surface is a 32-bit word 0xXXRRGGBB in the machine's
    // byte order: its bytes B, G, R, unused on a little-endian machine.
    const std::uint32_t probe = 1;
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < height; ++y) png_write_row(png, data + static_cast<std::ptrdiff_t>(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

void canvas::check(const char* what) {
    cairo_status_t st = cr_ ? cairo_status(cr_) : CAIRO_STATUS_SUCCESS;
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface_);
    if (st == CAIRO_STATUS_SUCCESS && write_error_.empty()) return;
    if (!write_error_.empty()) throw core::failure(write_error_);
    throw core::failure(std::string("cannot ") + what + ": " + cairo_status_to_string(st));
}

void canvas::font(double size, bool bold) {
    cairo_select_font_face(cr_, font_family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
}

double canvas::text_width(std::string_view s, double size, bool bold) {
    font(size, bold);
    std::string t(s);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, t.c_str(), &e);
    return e.x_advance;
}

double canvas::fitting_size(std::string_view s, double size, double width, bool bold) {
    double w = text_width(s, size, bold);
    if (w <= width) return size;
    return std::max(size / 2, size * width / w);
}

std::string canvas::fitting_text(std::string_view s, double size, double width, bool bold) {
    if (text_width(s, size / 2, bold) <= width) return std::string(s);
    // The starts of s that end between characters (before a byte that is
    // no UTF-8 continuation byte), searched for the longest that fits.
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) ends.push_back(i);
    const std::string ellipsis = "\u2026";
    std::size_t low = 0, high = ends.size();  // ends[0, low) fit; ends[high, ...) do not
    while (low < high) {
        std::size_t mid = (low + high) / 2;
        if (text_width(std::string(s.substr(0, ends[mid])) + ellipsis, size / 2, bold) <= width)
            low = mid + 1;
        else
            high = mid;
    }
    return (low == 0 ? std::string() : std::string(s.substr(0, ends[low - 1]))) + ellipsis;
}

void canvas::text(double x, double y, std::string_view s, double size, rgb colour, align h, valign v, bool bold) {
    font(size, bold);
    std::string t(s);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, t.c_str(), &e);
    double dx = h == align::start ? 0.0 : h == align::middle ? -e.x_advance / 2 : -e.x_advance;
    // The capitals of DejaVu Sans stand 0.73 em above the baseline.
    double cap = 0.73 * size;
    double dy = v == valign::baseline ? 0.0 : v == valign::middle ? cap / 2 : cap;
    cairo_set_source_rgb(cr_, colour.r, colour.g, colour.b);
    cairo_move_to(cr_, x + dx, y + dy);
    cairo_show_text(cr_, t.c_str());
}

void canvas::text_upwards(double x, double y, std::string_view s, double size, rgb colour, bool bold) {
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, -1.5707963267948966);
    text(0, 0, s, size, colour, align::middle, valign::baseline, bold);
    cairo_restore(cr_);
}

void canvas::fill_rect(double x, double y, double w, double h, rgb colour) {
    cairo_set_source_rgb(cr_, colour.r, colour.g, colour.b);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

void canvas::stroke_rect(double x, double y, double w, double h, rgb colour, double width) {
    cairo_set_source_rgb(cr_, colour.r, colour.g, colour.b);
    cairo_set_line_width(cr_, width);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_stroke(cr_);
}

void canvas::line(double x0, double y0, double x1, double y1, rgb colour, double width) {
    cairo_set_source_rgb(cr_, colour.r, colour.g, colour.b);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
}

void canvas::paint_image(cairo_surface_t* image, double x, double y) {
    cairo_save(cr_);
    cairo_set_source_surface(cr_, image, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr_, x, y, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image));
    cairo_fill(cr_);
    cairo_restore(cr_);
}

std::uint32_t* canvas::pixels(int& stride) {
    if (format_ != image_format::png) return nullptr;
    check("draw the picture");
    cairo_surface_flush(surface_);
    stride = cairo_image_surface_get_stride(surface_) / 4;
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_));
}

void canvas::pixels_written() { cairo_surface_mark_dirty(surface_); }

void canvas::finish() {
    check("draw the picture");
    if (format_ == image_format::png) {
        cairo_surface_flush(surface_);
        const char* error = write_png();
        if (!write_error_.empty()) throw core::failure(write_error_);
        if (error) throw core::failure(std::string("cannot write the picture: ") + error);
    } else {
        cairo_surface_finish(surface_);
    }
    check("write the picture");
}

}  // namespace plot

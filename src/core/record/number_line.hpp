// Lines of integer and real fields only (the daily record, the two lines
// of the ranks-all table), every field checked by the field rules, with a
// fast route for the lines almost every file holds.
//
// Almost every field has the shape the writers give it: a number
// right-justified after blanks, an optional minus sign, and for a real field
// a point followed by exactly its decimals. `number_line_reader` checks that
// shape for a whole line at once, with byte classes held as bit rows, or
// with AVX2 32 columns at a time (64 with AVX-512), and for the daily record
// a run of lines at once, their line feeds included; the values of a line
// that has it are then gathered several fields at a time. A line or a field that does not have
// it is read by the general field rules instead, which decide whether it is
// accepted and what it holds. Either way the result is the same as reading
// every field by the general rules.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/io.hpp"
#include "core/record/layout.hpp"

namespace core {

// The usual shape of an integer field: blanks, an optional minus sign and
// one to nine digits, filling exactly the field's text. True, with the value,
// when `text` has it; false says nothing about the field (the general rules
// must read it).
bool fast_integer_field(std::string_view text, std::int32_t& value);
// The usual shape of a real field of `decimals` decimals (at most 8): blanks,
// an optional minus sign, one or more digits, a point and exactly `decimals`
// digits, at most 15 digits in all.
bool fast_real_field(std::string_view text, int decimals, float& value);

// The instructions of the fast check: portable code or SSE2 (bit rows), or
// from AVX2 on, where the processor has it, the check by chunks of columns
// and the values of a usual line gathered several fields at a time (eight,
// where they are alike; four a register with AVX-512, taken from one load
// by a byte permutation with VBMI). The widest available
// is used unless a test asks for a narrower one, to compare them.
enum class byte_scan { portable, sse2, avx2, avx512, avx512_vbmi };
byte_scan widest_byte_scan();
// For the readers made after it; one wider than the processor has is ignored.
void use_byte_scan(byte_scan scan);

// Bit rows of a layout, one bit per column, for each word of 64 columns:
// where a field starts; what each column of a field may hold: a digit only,
// the point of a real field only, a blank, a sign or a digit (the integer
// part), or a blank or a sign only (the first columns of a wide field, so
// its number cannot overflow); and the columns outside every field.
struct field_shape_word {
    std::uint64_t start = 0, digit = 0, point = 0, head = 0, sign = 0, outside = 0;
};
// The check of a line's words against the rows, with one byte scan: the
// words, the line, the 64 bytes of its last word and the columns of them
// before the line's last word begins.
using shape_check = bool (*)(const field_shape_word* rows, std::size_t words, const char* line, const char* last,
                             unsigned drop);

// The same rules a byte a column, for a check that works on 32 columns at
// once (64 with AVX-512): the classes of byte each column may hold (blank 1,
// minus 2, point 4, digit 8; every byte where a column is outside the fields
// or was checked by the chunk before), and where a blank or a sign need not
// follow a blank (a field's first column, and the same columns).
struct column_chunk {
    alignas(64) unsigned char allowed[64];
    alignas(64) unsigned char free_start[64];
    std::size_t offset;  // first column of the chunk
};

// Where the characters of one field stand in the 16 bytes that end with it,
// gathered right-aligned without the point: how a field of a line in the
// usual shape is read at once.
struct field_gathering {
    int from = 0;                // first byte of the 16 in the line
    unsigned char lanes[16] = {};  // the byte each lane takes; 0x80 for none
    int decimals = -1;           // a real field's; -1 for an integer field
};

// Where four fields alike at even steps stand in the 64 bytes from the
// first one's 16 on: the byte each lane takes, the lanes that take one, and
// the bytes to load.
struct quad_plan {
    alignas(64) unsigned char index[64] = {};
    std::uint64_t keep = 0, load = 0;
};

// Lines of the usual shape a run at a time, from AVX2 on, for a line of 64
// to 127 columns: the rows laid along the bytes of 64 lines and their line
// feeds, which fill exactly width + 1 chunks of 64 bytes (2 * (width + 1) of
// 32), so a run is checked chunk by chunk where it lies, line feeds
// included; with AVX-512 VBMI, also where the head and two real fields
// stand in a line's first 64 bytes, so that one byte permutation gathers
// them.
struct alignas(64) chunk_bytes {
    unsigned char byte[64];
};
struct line_run_plan {
    std::vector<chunk_bytes> allowed, free_start;  // width + 1 chunks each; empty when unused
    alignas(64) unsigned char index[64] = {};
    std::uint64_t keep = 0;                      // the lanes that take a byte
    std::size_t a = ~std::size_t{0}, b = ~std::size_t{0};  // the real fields of `index`
    bool gatherable = false;                     // fields a and b are gathered a run at a time
    bool vbmi = false;                           // with AVX-512 VBMI, by `index`; else with AVX2
};

class number_line_reader {
public:
    // A layout of integer and real fields only, such as "(3i5,140f10.2)".
    explicit number_line_reader(const layout& format);

    // Checks every field of `line` by the field rules; a malformed one is a
    // `failure` naming the source, the line, the columns and the text.
    // Returns the values of the first three fields, which must be integer
    // fields.
    std::array<std::int32_t, 3> check(const line_reader& source, std::string_view line);

    // The next line of `source` when the buffer holds it whole, it has the
    // layout's width and the usual shape, and a line feed follows it: taken
    // in place and checked, and the values of its first three fields.
    // Otherwise false and nothing taken; check() then reads the line that
    // next() gives, with the same outcome for a line of the usual shape.
    bool next_usual(line_reader& source, std::string_view& line, std::array<std::int32_t, 3>& head);
    // The same with the values of real fields `a` and `b` of the line.
    bool next_usual(line_reader& source, std::string_view& line, std::array<std::int32_t, 3>& head, std::size_t a,
                    std::size_t b, std::array<float, 2>& values);

    // The lines from the next one on that next_usual() with `a` and `b`
    // would take one after another, at most `most` of them, checked where
    // they lie but not taken: how many, with their heads and values. The
    // caller takes each with source.take_line(width()) before it reads the
    // next. 0 when the buffer does not hold the next line whole, the line
    // is not of the usual shape, or this processor checks lines one by one
    // only (next_usual() then decides).
    std::size_t peek_usual_lines(const line_reader& source, std::size_t a, std::size_t b, std::size_t most,
                                 std::array<std::int32_t, 3>* heads, std::array<float, 2>* values);
    std::size_t width() const { return width_; }

    // The values of the fields after the first three, of a line already
    // checked: reals or integers, whichever the layout gives (all of them
    // must be of that kind).
    void reals(const line_reader& source, std::string_view line, float* out) const;
    void integers(const line_reader& source, std::string_view line, std::int32_t* out) const;
    // The value of real field `n` (counting from 0) of a line already checked.
    float real(const line_reader& source, std::string_view line, std::size_t n) const;
    // check(), and the values of real fields `a` and `b` of the line, all
    // read together.
    std::array<std::int32_t, 3> check(const line_reader& source, std::string_view line, std::size_t a,
                                      std::size_t b, std::array<float, 2>& values);
    // The values of real fields `a` and `b`, read together.
    std::array<float, 2> reals_of(const line_reader& source, std::string_view line, std::size_t a,
                                  std::size_t b) const;

    const layout& format() const { return format_; }

private:
    bool line_has_usual_shape(std::string_view line) const;
    // The line `next_usual` may take: the next width bytes in place, when a
    // line feed follows them; null otherwise.
    const char* peek_line(const line_reader& source) const {
        const char* p = source.peek(width_ + 1);
        return p && p[width_] == '\n' ? p : nullptr;
    }
    bool short_line_has_usual_shape(std::string_view line) const;  // shorter than a word

    const layout& format_;
    std::size_t width_;
    std::vector<field_shape_word> rows_;
    shape_check shape_ok_;
    std::vector<column_chunk> chunks_;  // the rows as chunks of 32 or 64 columns
    bool chunk_check_ = false;          // the line is checked by chunks
    bool wide_chunks_ = false;          // of 64 columns, with AVX-512
    bool vbmi_chunks_ = false;          // and its classes by one lookup, with VBMI
    std::vector<field_gathering> parse_;  // one a field
    unsigned char head_lanes_[32] = {};   // the first three fields gathered at once
    bool head_gatherable_ = true;
    bool usable_ = true;  // false when a field is outside the usual shapes
    bool gatherable_ = true;  // false when a field is too wide to gather
    bool gathering_ = false;  // the values of a usual line are gathered
    quad_plan quad_;
    line_run_plan run_;
    // The gathers of the fields after the head for the byte scan in use.
    using reals_gather = void (*)(const std::vector<field_gathering>& g, std::size_t first, std::size_t last,
                                  bool alike, const quad_plan& q, const char* line, float* out);
    using integers_gather = void (*)(const std::vector<field_gathering>& g, std::size_t first, std::size_t last,
                                     bool alike, const quad_plan& q, const char* line, std::int32_t* out);
    reals_gather gather_reals_ = nullptr;
    integers_gather gather_integers_ = nullptr;
    bool tail_alike_ = true;  // every field after the head gathered alike
    // The line last checked, when it had the usual shape: the values of
    // that line are gathered, those of any other read field by field.
    const char* usual_line_ = nullptr;
};

}  // namespace core

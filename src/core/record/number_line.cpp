#include "core/record/number_line.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 through per-function target attributes, chosen at run time (GCC and
// Clang on x86-64).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WINDOW_RANKS_AVX2 1
#include <immintrin.h>
#endif

#include "core/base/cpu.hpp"
#include "core/base/failure.hpp"
#include "core/base/text.hpp"
#include "core/record/record.hpp"

namespace core {

namespace {

// Powers of ten exact in double.
const double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// Where the number of a right-justified field starts: after its blanks and
// an optional minus sign. Returns false when the field is all blanks or a
// sign stands alone.
bool number_start(std::string_view text, std::size_t& i, bool& negative) {
    std::size_t n = text.size();
    i = 0;
    while (i < n && text[i] == ' ') ++i;
    negative = false;
    if (i < n && text[i] == '-') {
        negative = true;
        ++i;
    }
    return i < n;
}

// Classes of one byte as bits: blank, minus, digit, point.
struct byte_classes {
    std::uint64_t blank = 0, minus = 0, digit = 0, point = 0;
};

// The classes of 64 bytes, one bit per byte, the first byte in bit 0.
byte_classes classify64_portable(const char* p) {
    byte_classes c;
    for (int b = 0; b < 64; ++b) {
        std::uint64_t bit = std::uint64_t{1} << b;
        char x = p[b];
        if (x == ' ') c.blank |= bit;
        else if (x == '-') c.minus |= bit;
        else if (x == '.') c.point |= bit;
        else if (is_digit(x)) c.digit |= bit;
    }
    return c;
}

#if defined(__SSE2__)
byte_classes classify64_sse2(const char* p) {
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i minus = _mm_set1_epi8('-');
    const __m128i point = _mm_set1_epi8('.');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    byte_classes c;
    for (int q = 0; q < 4; ++q) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        __m128i t = _mm_sub_epi8(x, zero);
        // x is a digit when x - '0', taken unsigned, is at most 9.
        __m128i d = _mm_cmpeq_epi8(_mm_min_epu8(t, nine), t);
        unsigned shift = 16u * static_cast<unsigned>(q);
        c.blank |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, blank)))) << shift;
        c.minus |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, minus)))) << shift;
        c.point |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, point)))) << shift;
        c.digit |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << shift;
    }
    return c;
}
#endif

void set_bit(std::vector<field_shape_word>& rows, std::uint64_t field_shape_word::*row, std::size_t column0) {
    rows[column0 / 64].*row |= std::uint64_t{1} << (column0 % 64);
}
void clear_bit(std::vector<field_shape_word>& rows, std::uint64_t field_shape_word::*row, std::size_t column0) {
    rows[column0 / 64].*row &= ~(std::uint64_t{1} << (column0 % 64));
}

// A field that ends before column 16 is read from the line's first 16
// bytes instead: the lanes before the line take nothing, as blanks would.
field_gathering gathering_of(const field& f) {
    field_gathering g;
    const int end = f.column - 1 + f.width;
    const int shift = end < 16 ? 16 - end : 0;
    g.from = end - 16 + shift;
    g.decimals = f.kind == field_kind::real ? f.decimals : -1;
    std::memset(g.lanes, 0x80, sizeof g.lanes);
    const int point = g.decimals >= 0 ? 15 - g.decimals : -1;
    int lane = 15;
    for (int b = 15; b >= 16 - f.width && b >= shift; --b)
        if (b != point) g.lanes[lane--] = static_cast<unsigned char>(b - shift);
    return g;
}

}  // namespace

bool fast_integer_field(std::string_view text, std::int32_t& value) {
    std::size_t i;
    bool negative;
    if (!number_start(text, i, negative)) return false;
    std::size_t n = text.size();
    if (n - i > 9) return false;
    std::int32_t v = 0;
    for (; i < n; ++i) {
        if (!is_digit(text[i])) return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool fast_real_field(std::string_view text, int decimals, float& value) {
    if (decimals < 0 || decimals > 8) return false;
    std::size_t i;
    bool negative;
    if (!number_start(text, i, negative)) return false;
    std::size_t n = text.size();
    std::size_t d = static_cast<std::size_t>(decimals);
    // At least one digit before the point, the point, the decimals.
    if (n - i < d + 2 || n - i - 1 > 15) return false;
    std::size_t point = n - d - 1;
    if (text[point] != '.') return false;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        if (i == point) continue;
        if (!is_digit(text[i])) return false;
        v = v * 10 + (text[i] - '0');
    }
    // v below 10^15 is exact in double, and so is 10^d; the quotient rounded
    // to double and then to single is the correctly rounded single value,
    // since with d at most 8 no decimal of this kind lies close enough to a
    // midpoint between two single values for the double step to matter.
    double x = static_cast<double>(v) / pow10[d];
    float f = static_cast<float>(x);
    value = negative ? -f : f;
    return true;
}

namespace {

// The shape rules for one word of 64 columns, given its byte classes; see
// field_shape_word. Returns the columns that break them.
inline __attribute__((always_inline)) std::uint64_t bad_columns(const field_shape_word& r, const byte_classes& c,
                                                                std::uint64_t& carry) {
    std::uint64_t after_blank = (c.blank << 1) | carry;
    carry = c.blank >> 63;
    const std::uint64_t bm = c.blank | c.minus;
    // each column holds what its place in its field allows
    const std::uint64_t ok = (r.digit & c.digit) | (r.point & c.point) | (r.head & (bm | c.digit)) | (r.sign & bm) |
                             r.outside;
    // blanks and a sign each at the start of the field or after a blank: so
    // blanks come first, then a sign, then digits to the point or the end
    return ~ok | (bm & ~r.start & ~after_blank & ~r.outside);
}

// Every word of the line but the last is classified where it lies; the
// last, shorter one from the 64 bytes at `last` that end with the line, its
// classes moved down by `drop` columns so the columns past the line have
// none (or, for a line shorter than a word, from a copy padded with blanks).
#define SHAPE_CHECK_WORDS(classify)                                              \
    std::uint64_t bad = 0, carry = 0;                                            \
    for (std::size_t w = 0; w + 1 < words; ++w)                                  \
        bad |= bad_columns(rows[w], classify(line + 64 * w), carry);             \
    byte_classes c = classify(last);                                             \
    c.blank >>= drop;                                                            \
    c.minus >>= drop;                                                            \
    c.digit >>= drop;                                                            \
    c.point >>= drop;                                                            \
    bad |= bad_columns(rows[words - 1], c, carry);                               \
    return bad == 0

bool shape_ok_portable(const field_shape_word* rows, std::size_t words, const char* line, const char* last,
                       unsigned drop) {
    SHAPE_CHECK_WORDS(classify64_portable);
}
#if defined(__SSE2__)
bool shape_ok_sse2(const field_shape_word* rows, std::size_t words, const char* line, const char* last,
                       unsigned drop) {
    SHAPE_CHECK_WORDS(classify64_sse2);
}
#endif
#undef SHAPE_CHECK_WORDS

byte_scan widest() {
#if defined(WINDOW_RANKS_AVX2)
    if (cpu_has_avx512bw() && cpu_has_avx512vbmi()) return byte_scan::avx512_vbmi;
    if (cpu_has_avx512bw()) return byte_scan::avx512;
    if (cpu_has_avx2()) return byte_scan::avx2;
#endif
#if defined(__SSE2__)
    return byte_scan::sse2;
#else
    return byte_scan::portable;
#endif
}

byte_scan& scan_in_use() {
    static byte_scan scan = widest();
    return scan;
}

}  // namespace

byte_scan widest_byte_scan() { return widest(); }

void use_byte_scan(byte_scan scan) {
    if (static_cast<int>(scan) <= static_cast<int>(widest())) scan_in_use() = scan;
}

namespace {

// The bit-row check of the narrower byte scans (from AVX2 on, lines are
// checked by chunks instead).
shape_check shape_check_for(byte_scan scan) {
#if defined(__SSE2__)
    if (scan != byte_scan::portable) return shape_ok_sse2;
#endif
    (void)scan;
    return shape_ok_portable;
}

}  // namespace

#if defined(WINDOW_RANKS_AVX2)
// The classes of 32 bytes with AVX2 (blank 1, minus 2, point 4, digit 8,
// line feed 32, and 16 in every byte, so that a column that allows
// everything also allows a byte of no class), by two table lookups: a
// byte's low and its high four bits.
__attribute__((target("avx2"))) inline __m256i classes_avx2(__m256i x) {
    const __m256i low = _mm256_setr_epi8(0x19, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x30, 0x10, 0x10,
                                         0x12, 0x14, 0x10, 0x19, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                                         0x30, 0x10, 0x10, 0x12, 0x14, 0x10);
    const __m256i high = _mm256_setr_epi8(0x30, 0x10, 0x17, 0x18, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                          0x10, 0x10, 0x10, 0x30, 0x10, 0x17, 0x18, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                          0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(x, nibble)),
                            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
}

// The bytes of 32 that break the rules, nonzero: a byte of a class its
// column does not allow, or a blank or a sign that neither stands first in
// its field nor follows a blank (`before` holds the byte before each).
__attribute__((target("avx2"))) inline __m256i broken_avx2(__m256i x, __m256i before, const unsigned char* allowed,
                                                          const unsigned char* free_start) {
    const __m256i c = classes_avx2(x);
    const __m256i wrong = _mm256_cmpeq_epi8(_mm256_and_si256(c, _mm256_load_si256(reinterpret_cast<const __m256i*>(allowed))),
                                            _mm256_setzero_si256());
    const __m256i free = _mm256_or_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8(' ')),
                                         _mm256_load_si256(reinterpret_cast<const __m256i*>(free_start)));
    return _mm256_or_si256(wrong, _mm256_andnot_si256(free, _mm256_and_si256(c, _mm256_set1_epi8(3))));
}

// The check of a line by chunks of 32 columns with AVX2, each byte's class
// compared with the classes its column allows. The bytes of every chunk are
// judged together and the line once, at the end.
__attribute__((target("avx2"))) inline bool chunks_ok_avx2(const column_chunk* k, std::size_t n, const char* line) {
    __m256i bad = _mm256_setzero_si256();
    for (std::size_t i = 0; i < n; ++i) {
        const char* p = line + k[i].offset;
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // the byte before each; before the line's first, which is a field's
        // first, a zero
        const __m256i before = k[i].offset ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1))
                                           : _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 15);
        bad = _mm256_or_si256(bad, broken_avx2(x, before, k[i].allowed, k[i].free_start));
    }
    return _mm256_testz_si256(bad, bad);
}

// The same with AVX-512 by chunks of 64 columns, judged in vectors: the
// least of each column's allowed classes found (a zero byte is a column
// that breaks them), and the most of each blank or sign that stands neither
// first in its field nor after a blank (any nonzero byte breaks the rule).
// The byte before the first chunk is loaded under a mask, so nothing before
// the line is read.
__attribute__((target("avx512bw"))) inline bool chunks_ok_avx512(const column_chunk* k, std::size_t n, const char* line) {
    const __m512i low = _mm512_maskz_broadcast_i32x4(0xffff, _mm_setr_epi8(0x19, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                                                             0x18, 0x10, 0x10, 0x10, 0x12, 0x14, 0x10));
    const __m512i high = _mm512_maskz_broadcast_i32x4(0xffff, _mm_setr_epi8(0x10, 0x10, 0x17, 0x18, 0x10, 0x10, 0x10, 0x10, 0x10,
                                                              0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10));
    const __m512i nibble = _mm512_set1_epi8(0x0f), blank = _mm512_set1_epi8(' '), sign = _mm512_set1_epi8(3);
    __m512i least = _mm512_set1_epi8(-1), most = _mm512_setzero_si512();
    for (std::size_t i = 0; i < n; ++i) {
        const char* p = line + k[i].offset;
        const __m512i x = _mm512_loadu_si512(p);
        const __m512i before = k[i].offset ? _mm512_loadu_si512(p - 1) : _mm512_maskz_loadu_epi8(~std::uint64_t{1}, p - 1);
        const __m512i c = _mm512_and_si512(_mm512_shuffle_epi8(low, _mm512_and_si512(x, nibble)),
                                           _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble)));
        least = _mm512_min_epu8(least, _mm512_and_si512(c, _mm512_load_si512(k[i].allowed)));
        // c & 3 & ~free_start, nonzero for a blank or a sign off a field's
        // start, and zero where the byte before is a blank
        const __m512i placed = _mm512_ternarylogic_epi32(c, sign, _mm512_load_si512(k[i].free_start), 0x40);
        most = _mm512_max_epu8(most, _mm512_min_epu8(placed, _mm512_xor_si512(before, blank)));
    }
    return _mm512_test_epi8_mask(most, most) == 0 && _mm512_testn_epi8_mask(least, least) == 0;
}

// The classes of the bytes 0x00 to 0x3f, looked up with AVX-512 VBMI by a
// byte's low six bits: the class bits as in chunks_ok_avx2, a line feed 32
// (a class only the column after a line allows), and 16 in every byte.
alignas(64) const unsigned char vbmi_classes[64] = {
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x30, 0x10, 0x10, 0x10, 0x10, 0x10,
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
    0x11, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x12, 0x14, 0x10,
    0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};

// The same with AVX-512 VBMI, in fewer operations a chunk: each byte's class
// by one lookup on its low six bits, which tell apart every byte from 0x00
// to 0x3f (blank, sign, point and digits among them), a byte with either
// high bit set taking no class; and a blank or sign off a field's start
// judged only where the byte before is not a blank.
__attribute__((target("avx512bw,avx512vbmi"))) inline bool chunks_ok_vbmi(const column_chunk* k, std::size_t n,
                                                                          const char* line) {
    const __m512i table = _mm512_load_si512(vbmi_classes), none = _mm512_set1_epi8(0x10);
    const __m512i high = _mm512_set1_epi8(static_cast<char>(0xc0)), blank = _mm512_set1_epi8(' '),
                  sign = _mm512_set1_epi8(3);
    __m512i least = _mm512_set1_epi8(-1), most = _mm512_setzero_si512();
    for (std::size_t i = 0; i < n; ++i) {
        const char* p = line + k[i].offset;
        const __m512i x = _mm512_loadu_si512(p);
        const __m512i before = k[i].offset ? _mm512_loadu_si512(p - 1) : _mm512_maskz_loadu_epi8(~std::uint64_t{1}, p - 1);
        const __m512i c = _mm512_mask_permutexvar_epi8(none, _mm512_testn_epi8_mask(x, high), x, table);
        least = _mm512_min_epu8(least, _mm512_and_si512(c, _mm512_load_si512(k[i].allowed)));
        const __m512i placed = _mm512_ternarylogic_epi32(c, sign, _mm512_load_si512(k[i].free_start), 0x40);
        most = _mm512_mask_max_epu8(most, _mm512_cmpneq_epi8_mask(before, blank), most, placed);
    }
    return _mm512_test_epi8_mask(most, most) == 0 && _mm512_testn_epi8_mask(least, least) == 0;
}
#endif

bool number_line_reader::line_has_usual_shape(std::string_view line) const {
    const std::size_t words = rows_.size();
    if (!usable_ || line.size() != width_ || words == 0) return false;
#if defined(WINDOW_RANKS_AVX2)
    if (chunk_check_)
        return vbmi_chunks_  ? chunks_ok_vbmi(chunks_.data(), chunks_.size(), line.data())
               : wide_chunks_ ? chunks_ok_avx512(chunks_.data(), chunks_.size(), line.data())
                              : chunks_ok_avx2(chunks_.data(), chunks_.size(), line.data());
#endif
    // The last word: the 64 bytes that end with the line, or a copy padded
    // with blanks when the line is shorter, so the classification never
    // reads past the line.
    if (width_ >= 64)
        return shape_ok_(rows_.data(), words, line.data(), line.data() + width_ - 64,
                         static_cast<unsigned>(64 * words - width_));
    return short_line_has_usual_shape(line);
}

bool number_line_reader::short_line_has_usual_shape(std::string_view line) const {
    alignas(64) char tail[64];
    std::memset(tail, ' ', sizeof tail);
    std::memcpy(tail, line.data(), width_);
    return shape_ok_(rows_.data(), rows_.size(), line.data(), tail, 0);
}

namespace {

#if defined(WINDOW_RANKS_AVX2)
// The digits of two fields in the usual shape as two numbers, one field in
// each half of an AVX2 register, and where their minus signs are: each
// field's characters gathered right-aligned without the point; blanks, the
// sign and the empty lanes count as 0 after the saturating subtraction of
// '0'; then pairs, fours and eights of digits are summed with their powers
// of ten, and the two eights of a field joined. A usual field has at most
// 15 digits, well within them.
struct two_fields {
    std::uint64_t a, b;
    bool negative_a, negative_b;
};

__attribute__((target("avx2"))) inline __m256i pair_digits(const char* line, const field_gathering& a,
                                                           const field_gathering& b, __m256i lanes, unsigned& minus) {
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + a.from))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + b.from)), 1);
    const __m256i x = _mm256_shuffle_epi8(bytes, lanes);
    minus = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'))));
    const __m256i d = _mm256_subs_epu8(x, _mm256_set1_epi8('0'));
    const __m256i two = _mm256_maddubs_epi16(d, _mm256_set1_epi16(0x010a));  // 10, 1 in each pair
    const __m256i four = _mm256_madd_epi16(two, _mm256_set1_epi32(0x00010064));  // 100, 1
    const __m256i eight = _mm256_madd_epi16(_mm256_packus_epi32(four, four), _mm256_set1_epi32(0x00012710));  // 10000, 1
    // the first eight digits times 10^8, plus the last eight: a's value in
    // the first two 64-bit lanes, b's in the last two
    return _mm256_add_epi64(_mm256_mul_epu32(eight, _mm256_set1_epi64x(100000000)), _mm256_srli_epi64(eight, 32));
}

__attribute__((target("avx2"))) inline two_fields gather_two(const char* line, const field_gathering& a,
                                                            const field_gathering& b) {
    unsigned minus;
    const __m256i lanes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.lanes))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.lanes)), 1);
    const __m256i v = pair_digits(line, a, b, lanes, minus);
    return {static_cast<std::uint64_t>(_mm256_extract_epi64(v, 0)), static_cast<std::uint64_t>(_mm256_extract_epi64(v, 2)),
            (minus & 0xffffu) != 0, (minus >> 16) != 0};
}

// Eight fields alike (the same lanes) at once, as four pairs: their values'
// low words side by side, and a sign bit for each field that has a minus
// sign. `fits` tells whether every value is below 2^24 (the low words are
// then the values).
// Which halves of a 32-bit mask have a bit set, as 2 bits.
inline int halves(unsigned m) { return ((m & 0xffffu) != 0) | (((m >> 16) != 0) << 1); }

struct eight_fields {
    __m256i values, signs;
    bool fits;
};

__attribute__((target("avx2"))) inline eight_fields gather_eight(const char* line, const field_gathering* g) {
    unsigned m0, m1, m2, m3;
    const __m256i lanes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g[0].lanes)));
    const __m256i v0 = pair_digits(line, g[0], g[1], lanes, m0), v1 = pair_digits(line, g[2], g[3], lanes, m1);
    const __m256i v2 = pair_digits(line, g[4], g[5], lanes, m2), v3 = pair_digits(line, g[6], g[7], lanes, m3);
    const __m256i limit = _mm256_set1_epi64x((std::int64_t{1} << 24) - 1);
    const __m256i big = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi64(v0, limit), _mm256_cmpgt_epi64(v1, limit)),
                                        _mm256_or_si256(_mm256_cmpgt_epi64(v2, limit), _mm256_cmpgt_epi64(v3, limit)));
    const __m256i low_words = _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4);
    const __m256i w = _mm256_blend_epi32(
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v0, low_words), _mm256_permutevar8x32_epi32(v1, low_words), 0x0c),
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v2, low_words), _mm256_permutevar8x32_epi32(v3, low_words), 0xc0),
        0xf0);
    const int negative = halves(m0) | halves(m1) << 2 | halves(m2) << 4 | halves(m3) << 6;
    const __m256i signs = _mm256_and_si256(_mm256_sllv_epi32(_mm256_set1_epi32(negative), _mm256_setr_epi32(31, 30, 29, 28, 27, 26, 25, 24)),
                                           _mm256_set1_epi32(static_cast<int>(0x80000000u)));
    return {w, signs, static_cast<bool>(_mm256_testz_si256(big, big))};
}

// The first three fields at once, when they lie in the line's first 16
// bytes and none has more than 8 characters: both halves take those 16
// bytes, the first half the first two fields (8 lanes each), the second
// the third; the eights of the sum are then the three values.
__attribute__((target("avx2"))) inline void gather_head(const char* line, const unsigned char* lanes,
                                                       std::int32_t* out) {
    const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
    const __m256i x = _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes)));
    const unsigned minus = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'))));
    const __m256i d = _mm256_subs_epu8(x, _mm256_set1_epi8('0'));
    const __m256i two = _mm256_maddubs_epi16(d, _mm256_set1_epi16(0x010a));
    const __m256i four = _mm256_madd_epi16(two, _mm256_set1_epi32(0x00010064));
    const __m256i eight = _mm256_madd_epi16(_mm256_packus_epi32(four, four), _mm256_set1_epi32(0x00012710));
    const std::int32_t v[3] = {_mm256_extract_epi32(eight, 0), _mm256_extract_epi32(eight, 1),
                               _mm256_extract_epi32(eight, 4)};
    const std::int32_t first = (minus & 0xffu) ? -v[0] : v[0];
    const std::int32_t second = (minus & 0xff00u) ? -v[1] : v[1];
    // The first two in one store: a caller that reads them as one 8-byte
    // word (as a returned array of three is read) then takes it straight
    // from the store, where two 4-byte stores would stall the read.
    const std::uint64_t pair =
        static_cast<std::uint32_t>(first) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(second)) << 32;
    std::memcpy(out, &pair, sizeof pair);
    out[2] = (minus & 0xff0000u) ? -v[2] : v[2];
}

// The value of a real field of `decimals` decimals from its digits, as
// fast_real_field converts them: below 2^24 both the digits and 10^decimals
// are exact in single precision, and one division gives the correctly
// rounded quotient; above, the double route.
inline float real_from_digits(std::uint64_t v, int decimals, bool negative) {
    static const float pow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
    float f = v < (std::uint64_t{1} << 24) ? static_cast<float>(static_cast<std::int32_t>(v)) / pow10f[decimals]
                                           : static_cast<float>(static_cast<double>(v) / pow10[decimals]);
    return negative ? -f : f;
}

inline std::int32_t integer_from_digits(std::uint64_t v, bool negative) {
    std::int32_t i = static_cast<std::int32_t>(v);
    return negative ? -i : i;
}

// The same eight fields with AVX-512, four in each 512-bit register.
__attribute__((target("avx512bw"))) inline __m512i four(const char* p0, const char* p1, const char* p2, const char* p3) {
    __m512i v = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0)));
    v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1)), 1);
    v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2)), 2);
    return _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3)), 3);
}

// Per 64-bit lane, nonzero when the field of its quarter has a minus sign.
__attribute__((target("avx512bw"))) inline __m512i minus_per_field(__m512i x) {
    const __m512i m = _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('-')));
    const __m512i sums = _mm512_sad_epu8(m, _mm512_setzero_si512());
    return _mm512_or_si512(sums, _mm512_maskz_shuffle_epi32(0xffff, sums, _MM_PERM_BADC));  // both halves of a quarter
}

// The sign bit of each of eight fields from the minus counts of two quads.
__attribute__((target("avx512bw"))) inline __m256i signs_of(__m512i minus0, __m512i minus1) {
    const __m512i w = _mm512_permutex2var_epi32(minus0, _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0), minus1);
    const __m256i any = _mm256_cmpgt_epi32(_mm512_maskz_extracti64x4_epi64(0xf, w, 0), _mm256_setzero_si256());
    return _mm256_and_si256(any, _mm256_set1_epi32(static_cast<int>(0x80000000u)));
}

__attribute__((target("avx512bw"))) inline __m512i quad_digits(const char* line, const field_gathering* g,
                                                              __m512i& minus) {
    const __m512i bytes = four(line + g[0].from, line + g[1].from, line + g[2].from, line + g[3].from);
    const __m512i lanes = _mm512_maskz_broadcast_i32x4(0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g[0].lanes)));
    const __m512i x = _mm512_shuffle_epi8(bytes, lanes);
    minus = minus_per_field(x);
    const __m512i d = _mm512_subs_epu8(x, _mm512_set1_epi8('0'));
    const __m512i two = _mm512_maddubs_epi16(d, _mm512_set1_epi16(0x010a));
    const __m512i fours = _mm512_madd_epi16(two, _mm512_set1_epi32(0x00010064));
    // the first eight digits and the last eight, side by side in each
    // 64-bit lane
    return _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), _mm512_set1_epi32(0x00012710));
}

__attribute__((target("avx512bw"))) inline eight_fields gather_eight_avx512(const char* line, const field_gathering* g) {
    __m512i m0, m1;
    const __m512i v0 = quad_digits(line, g, m0), v1 = quad_digits(line, g + 4, m1);
    // Below 2^24 when the first eight digits are none and the last eight
    // below 2^24; the last eight are then the value.
    const __m512i beyond = _mm512_set1_epi64(static_cast<std::int64_t>(0xff000000ffffffffu));
    const bool fits = (_mm512_test_epi64_mask(v0, beyond) | _mm512_test_epi64_mask(v1, beyond)) == 0;
    // the last eight of the first 64-bit lane of each field: words 1, 5, 9, 13
    const __m512i w = _mm512_permutex2var_epi32(v0, _mm512_setr_epi32(1, 5, 9, 13, 17, 21, 25, 29, 0, 0, 0, 0, 0, 0, 0, 0), v1);
    return {_mm512_maskz_extracti64x4_epi64(0xf, w, 0), signs_of(m0, m1), fits};
}

// With AVX-512 VBMI, where the fields after the head stand at even steps:
// one byte permutation takes the characters of four fields from one load.
__attribute__((target("avx512bw,avx512vbmi"))) inline __m512i quad_digits_vbmi(const char* at, const quad_plan& q,
                                                                              __m512i& minus) {
    const __m512i bytes = _mm512_maskz_loadu_epi8(q.load, at);
    const __m512i x = _mm512_maskz_permutexvar_epi8(q.keep, _mm512_load_si512(q.index), bytes);
    minus = minus_per_field(x);
    const __m512i d = _mm512_subs_epu8(x, _mm512_set1_epi8('0'));
    const __m512i two = _mm512_maddubs_epi16(d, _mm512_set1_epi16(0x010a));
    const __m512i fours = _mm512_madd_epi16(two, _mm512_set1_epi32(0x00010064));
    return _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), _mm512_set1_epi32(0x00012710));
}

__attribute__((target("avx512bw,avx512vbmi"))) inline eight_fields gather_eight_vbmi(const char* line,
                                                                                    const field_gathering* g,
                                                                                    const quad_plan& q) {
    __m512i m0, m1;
    const __m512i v0 = quad_digits_vbmi(line + g[0].from, q, m0), v1 = quad_digits_vbmi(line + g[4].from, q, m1);
    const __m512i beyond = _mm512_set1_epi64(static_cast<std::int64_t>(0xff000000ffffffffu));
    const bool fits = (_mm512_test_epi64_mask(v0, beyond) | _mm512_test_epi64_mask(v1, beyond)) == 0;
    const __m512i w = _mm512_permutex2var_epi32(v0, _mm512_setr_epi32(1, 5, 9, 13, 17, 21, 25, 29, 0, 0, 0, 0, 0, 0, 0, 0), v1);
    return {_mm512_maskz_extracti64x4_epi64(0xf, w, 0), signs_of(m0, m1), fits};
}

// The eight-field gathers with the plan argument the VBMI one needs.
__attribute__((target("avx2"))) inline eight_fields eight_avx2(const char* line, const field_gathering* g,
                                                              const quad_plan&) {
    return gather_eight(line, g);
}
__attribute__((target("avx512bw"))) inline eight_fields eight_avx512(const char* line, const field_gathering* g,
                                                                    const quad_plan&) {
    return gather_eight_avx512(line, g);
}

// Fields `first` to `last` - 1 of a line in the usual shape: eight at a
// time where they are `alike` (the same lanes, so the same decimals) and
// their values are below 2^24, converted with one vector division; else two
// at a time. Built for AVX2, AVX-512 and AVX-512 VBMI from one body.
#define GATHER_REALS(name, target_name, eight)                                                                    \
    __attribute__((target(target_name))) void name(const std::vector<field_gathering>& g, std::size_t first,     \
                                                   std::size_t last, bool alike, const quad_plan& q,             \
                                                   const char* line, float* out) {                               \
        static const float pow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};                  \
        std::size_t n = first;                                                                                   \
        const int decimals = g[first].decimals;                                                                  \
        if (alike && decimals >= 0)                                                                              \
            for (; n + 8 <= last; n += 8) {                                                                      \
                const eight_fields e = eight(line, &g[n], q);                                                    \
                if (!e.fits) break;                                                                              \
                const __m256 v = _mm256_div_ps(_mm256_cvtepi32_ps(e.values), _mm256_set1_ps(pow10f[decimals]));  \
                _mm256_storeu_ps(out + (n - first), _mm256_xor_ps(v, _mm256_castsi256_ps(e.signs)));            \
            }                                                                                                    \
        for (; n + 1 < last; n += 2) {                                                                           \
            two_fields t = gather_two(line, g[n], g[n + 1]);                                                     \
            out[n - first] = real_from_digits(t.a, g[n].decimals, t.negative_a);                                 \
            out[n + 1 - first] = real_from_digits(t.b, g[n + 1].decimals, t.negative_b);                         \
        }                                                                                                        \
        if (n < last) {                                                                                          \
            two_fields t = gather_two(line, g[n], g[n]);                                                         \
            out[n - first] = real_from_digits(t.a, g[n].decimals, t.negative_a);                                 \
        }                                                                                                        \
    }

GATHER_REALS(gather_reals, "avx2", eight_avx2)
GATHER_REALS(gather_reals_avx512, "avx512bw", eight_avx512)
GATHER_REALS(gather_reals_vbmi, "avx512bw,avx512vbmi", gather_eight_vbmi)
#undef GATHER_REALS

// The head and two real fields of a line at once: the two chains run side
// by side.
__attribute__((target("avx2"))) inline void gather_head_and_two_reals(const char* line, const unsigned char* head_lanes,
                                                               const field_gathering& a, const field_gathering& b,
                                                               std::int32_t* head, float* values) {
    gather_head(line, head_lanes, head);
    const two_fields t = gather_two(line, a, b);
    values[0] = real_from_digits(t.a, a.decimals, t.negative_a);
    values[1] = real_from_digits(t.b, b.decimals, t.negative_b);
}

// The head and two real fields of a line gathered and the line checked by
// chunks, in one call: the work of next_usual() on a line.
__attribute__((target("avx2"))) bool gather_two_and_check_avx2(const char* line, const unsigned char* head_lanes,
                                                               const field_gathering& a, const field_gathering& b,
                                                               const column_chunk* k, std::size_t n,
                                                               std::int32_t* head, float* values) {
    gather_head_and_two_reals(line, head_lanes, a, b, head, values);
    return chunks_ok_avx2(k, n, line);
}
__attribute__((target("avx512bw"))) bool gather_two_and_check_avx512(const char* line, const unsigned char* head_lanes,
                                                                     const field_gathering& a, const field_gathering& b,
                                                                     const column_chunk* k, std::size_t n,
                                                                     std::int32_t* head, float* values) {
    gather_head_and_two_reals(line, head_lanes, a, b, head, values);
    return chunks_ok_avx512(k, n, line);
}

// Lines of the usual shape one after another, each gathered and checked
// as gather_two_and_check does it, in one loop: the work of
// peek_usual_lines().
#define USUAL_LINES(name, target_name, chunks_ok)                                                                 \
    __attribute__((target(target_name))) std::size_t name(                                                        \
        const char* p, std::size_t bytes, std::size_t width, const unsigned char* head_lanes,                     \
        const field_gathering& a, const field_gathering& b, const column_chunk* k, std::size_t n,                  \
        std::size_t most, std::array<std::int32_t, 3>* heads, std::array<float, 2>* values) {                     \
        std::size_t got = 0;                                                                                       \
        for (; got < most && bytes > width && p[width] == '\n'; ++got, p += width + 1, bytes -= width + 1) {      \
            gather_head_and_two_reals(p, head_lanes, a, b, heads[got].data(), values[got].data());                \
            if (!chunks_ok(k, n, p)) break;                                                                        \
        }                                                                                                          \
        return got;                                                                                                \
    }

USUAL_LINES(usual_lines_avx2, "avx2", chunks_ok_avx2)
USUAL_LINES(usual_lines_avx512, "avx512bw", chunks_ok_avx512)
#undef USUAL_LINES

// The same run with AVX2, for runs of 32 or 64 lines (whose bytes are
// whole chunks of 32), judged as chunks_ok_avx2 judges a line; the column
// after each line allows a line feed only.
__attribute__((target("avx2"))) bool run_ok_avx2(const char* p, std::size_t bytes, const line_run_plan& plan) {
    __m256i bad = _mm256_setzero_si256();
    for (std::size_t at = 0; at < bytes; at += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
        // the byte before each; before the run's first, which is a field's
        // first, a zero
        const __m256i before = at ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at - 1))
                                  : _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 15);
        bad = _mm256_or_si256(bad, broken_avx2(x, before, plan.allowed[at / 64].byte + at % 64,
                                               plan.free_start[at / 64].byte + at % 64));
    }
    return _mm256_testz_si256(bad, bad);
}

// The heads and real fields a and b of `n` lines of the usual shape with
// AVX2, each gathered as gather_head and gather_two do it; the reals of the
// run then converted 8 at a time, with one division, as real_from_digits
// does. False, with nothing decided, when a real is 2^24 or more.
__attribute__((target("avx2"))) bool gather_run_avx2(const char* p, std::size_t n, std::size_t step,
                                                     const unsigned char* head_lanes, const field_gathering& a,
                                                     const field_gathering& b, std::array<std::int32_t, 3>* heads,
                                                     std::array<float, 2>* values) {
    static const float pow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
    alignas(32) std::uint32_t digits[2 * 64];
    std::uint64_t big = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char* line = p + i * step;
        gather_head(line, head_lanes, heads[i].data());
        const two_fields t = gather_two(line, a, b);
        big |= t.a | t.b;
        digits[2 * i] = static_cast<std::uint32_t>(t.a) | static_cast<std::uint32_t>(t.negative_a) << 31;
        digits[2 * i + 1] = static_cast<std::uint32_t>(t.b) | static_cast<std::uint32_t>(t.negative_b) << 31;
    }
    if (big >= (std::uint64_t{1} << 24)) return false;
    const __m256 divisor = _mm256_setr_ps(pow10f[a.decimals], pow10f[b.decimals], pow10f[a.decimals], pow10f[b.decimals],
                                          pow10f[a.decimals], pow10f[b.decimals], pow10f[a.decimals], pow10f[b.decimals]);
    const __m256i sign_bit = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    float* out = values[0].data();
    for (std::size_t k = 0; k < 2 * n; k += 8) {
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(digits + k));
        const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_andnot_si256(sign_bit, v)), divisor);
        _mm256_storeu_ps(out + k, _mm256_xor_ps(q, _mm256_castsi256_ps(_mm256_and_si256(v, sign_bit))));
    }
    return true;
}

// A run of whole lines with AVX-512 VBMI: `bytes` (at most 64 lines and
// their line feeds) checked by chunks of 64 bytes against the rows laid
// along the run. Each byte's class by one table lookup on its low six bits
// (bytes with either of the two high bits set are of no class); a line feed
// is a class of its own, the only one the column after a line allows. The
// rules are those of chunks_ok_avx512; the bytes past the run are loaded as
// zeros and judged by none.
__attribute__((target("avx512bw,avx512vbmi"))) bool run_ok_vbmi(const char* p, std::size_t bytes,
                                                                const line_run_plan& plan) {
    const __m512i table = _mm512_load_si512(vbmi_classes), none = _mm512_set1_epi8(0x10);
    const __m512i high = _mm512_set1_epi8(static_cast<char>(0xc0)), blank = _mm512_set1_epi8(' '),
                  sign = _mm512_set1_epi8(3);
    __m512i least = _mm512_set1_epi8(-1), most = _mm512_setzero_si512();
    for (std::size_t at = 0; at < bytes; at += 64) {
        const std::size_t left = bytes - at;
        const __mmask64 valid = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(valid, p + at);
        const __m512i before = _mm512_maskz_loadu_epi8(at ? valid : valid & ~std::uint64_t{1}, p + at - 1);
        const __m512i c = _mm512_mask_permutexvar_epi8(none, _mm512_testn_epi8_mask(x, high), x, table);
        least = _mm512_mask_min_epu8(least, valid, least,
                                     _mm512_and_si512(c, _mm512_load_si512(plan.allowed[at / 64].byte)));
        const __m512i placed = _mm512_ternarylogic_epi32(c, sign, _mm512_load_si512(plan.free_start[at / 64].byte), 0x40);
        most = _mm512_mask_max_epu8(most, valid, most, _mm512_min_epu8(placed, _mm512_xor_si512(before, blank)));
    }
    return _mm512_test_epi8_mask(most, most) == 0 && _mm512_testn_epi8_mask(least, least) == 0;
}

// The heads and real fields a and b of `n` lines of the usual shape `step`
// bytes apart, with AVX-512 VBMI: each line's head (three fields of 8 lanes)
// and two reals (16 lanes each) taken by one permutation of its first 64
// bytes and summed as gather_head and pair_digits do; the reals of the run
// then converted 16 at a time, with one division, as real_from_digits does.
// False, with nothing decided, when a real is 2^24 or more (the double
// route, left to the line-by-line gather).
__attribute__((target("avx512bw,avx512vbmi"))) bool gather_run_vbmi(const char* p, std::size_t n, std::size_t step,
                                                                    const line_run_plan& plan, int decimals_a,
                                                                    int decimals_b, std::array<std::int32_t, 3>* heads,
                                                                    std::array<float, 2>* values) {
    static const float pow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
    const __m512i index = _mm512_load_si512(plan.index), zero = _mm512_setzero_si512();
    const __m512i minus = _mm512_set1_epi8('-'), digit0 = _mm512_set1_epi8('0');
    const __m512i w2 = _mm512_set1_epi16(0x010a), w4 = _mm512_set1_epi32(0x00010064),
                  w8 = _mm512_set1_epi32(0x00012710);
    // The words of a line once summed: the head's three values in words 0,
    // 1 and 4; a's first eight digits and last eight in words 8 and 9, b's
    // in 12 and 13.
    const __m512i last_eight = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0);
    const __m512i beyond = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, -1, static_cast<int>(0xff000000u), 0, 0, -1,
                                             static_cast<int>(0xff000000u), 0, 0);
    const __m512i order = _mm512_setr_epi32(0, 1, 4, 0, 0, 0, 0, 0, 9, 13, 0, 0, 0, 0, 0, 0);
    const __m512i sign_bit = _mm512_set1_epi32(static_cast<int>(0x80000000u));
    __m512i big = zero;
    alignas(64) std::uint32_t digits[2 * 64];
    for (std::size_t i = 0; i < n; ++i) {
        const __m512i x = _mm512_maskz_permutexvar_epi8(plan.keep, index, _mm512_loadu_si512(p + i * step));
        const __m512i d = _mm512_subs_epu8(x, digit0);
        const __m512i fours = _mm512_madd_epi16(_mm512_maddubs_epi16(d, w2), w4);
        __m512i r = _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), w8);
        // a minus sign in each eight lanes, moved to the word of their sum;
        // a real's sign from either of its two eights
        __m512i s = _mm512_maskz_shuffle_epi32(0xffff, _mm512_sad_epu8(_mm512_movm_epi8(_mm512_cmpeq_epi8_mask(x, minus)), zero),
                                         static_cast<_MM_PERM_ENUM>(0x88));
        s = _mm512_ternarylogic_epi32(s, _mm512_maskz_slli_epi64(0xff, s, 32), last_eight, 0xf8);
        big = _mm512_ternarylogic_epi32(big, r, beyond, 0xf8);
        r = _mm512_mask_sub_epi32(r, _mm512_mask_test_epi32_mask(0x0013, s, s), zero, r);
        r = _mm512_mask_or_epi32(r, _mm512_mask_test_epi32_mask(0x2200, s, s), r, sign_bit);
        const __m512i o = _mm512_maskz_permutexvar_epi32(0xffff, order, r);
        _mm512_mask_storeu_epi32(heads[i].data(), 0x7, o);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(digits + 2 * i), _mm512_maskz_extracti32x4_epi32(0xf, o, 2));
    }
    if (_mm512_test_epi32_mask(big, big)) return false;
    // below 2^24, exact in single precision, as is the power of ten
    const __m512 divisor = _mm512_maskz_unpacklo_ps(0xffff, _mm512_set1_ps(pow10f[decimals_a]), _mm512_set1_ps(pow10f[decimals_b]));
    float* out = values[0].data();
    for (std::size_t k = 0; k < 2 * n; k += 16) {
        const __mmask16 m = 2 * n - k >= 16 ? 0xffff : static_cast<__mmask16>((1u << (2 * n - k)) - 1);
        const __m512i v = _mm512_maskz_loadu_epi32(m, digits + k);
        const __m512 q = _mm512_div_ps(_mm512_maskz_cvtepi32_ps(m, _mm512_maskz_andnot_epi32(m, sign_bit, v)), divisor);
        _mm512_mask_storeu_ps(out + k, m,
                              _mm512_castsi512_ps(_mm512_ternarylogic_epi32(_mm512_castps_si512(q), v, sign_bit, 0x78)));
    }
    return true;
}

__attribute__((target("avx2"))) std::array<float, 2> gather_two_reals(const field_gathering& a,
                                                                      const field_gathering& b, const char* line) {
    two_fields t = gather_two(line, a, b);
    return {real_from_digits(t.a, a.decimals, t.negative_a), real_from_digits(t.b, b.decimals, t.negative_b)};
}

// The same for integer fields, whose usual shape has at most nine digits.
#define GATHER_INTEGERS(name, target_name, eight)                                                               \
    __attribute__((target(target_name))) void name(const std::vector<field_gathering>& g, std::size_t first,   \
                                                   std::size_t last, bool alike, const quad_plan& q,             \
                                                   const char* line, std::int32_t* out) {                      \
        std::size_t n = first;                                                                                 \
        for (; alike && n + 8 <= last; n += 8) {                                                               \
            const eight_fields e = eight(line, &g[n], q);                                                      \
            if (!e.fits) break;                                                                                \
            const __m256i negative = _mm256_srai_epi32(e.signs, 31); /* -1 where negative */                   \
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (n - first)),                                 \
                                _mm256_sub_epi32(_mm256_xor_si256(e.values, negative), negative));             \
        }                                                                                                      \
        for (; n + 1 < last; n += 2) {                                                                         \
            two_fields t = gather_two(line, g[n], g[n + 1]);                                                   \
            out[n - first] = integer_from_digits(t.a, t.negative_a);                                           \
            out[n + 1 - first] = integer_from_digits(t.b, t.negative_b);                                       \
        }                                                                                                      \
        if (n < last) {                                                                                        \
            two_fields t = gather_two(line, g[n], g[n]);                                                       \
            out[n - first] = integer_from_digits(t.a, t.negative_a);                                           \
        }                                                                                                      \
    }

GATHER_INTEGERS(gather_integers, "avx2", eight_avx2)
GATHER_INTEGERS(gather_integers_avx512, "avx512bw", eight_avx512)
GATHER_INTEGERS(gather_integers_vbmi, "avx512bw,avx512vbmi", gather_eight_vbmi)
#undef GATHER_INTEGERS

// Whether the values of a line in the usual shape are gathered: with AVX2.
bool gathering_available() { return static_cast<int>(scan_in_use()) >= static_cast<int>(byte_scan::avx2); }
#endif

// One field by the usual shape when it has it, else by the general rules
// (a field beyond the end of a short line reads as blanks, zero).
std::int32_t integer_of(const line_reader& source, std::string_view line, const field& f) {
    std::string_view text = field_text(line, f);
    std::int32_t v = 0;
    if (text.empty() || fast_integer_field(text, v)) return v;
    return read_integer_at(source, line, f);
}

float real_of(const line_reader& source, std::string_view line, const field& f) {
    std::string_view text = field_text(line, f);
    float v = 0.0f;
    if (text.empty() || fast_real_field(text, f.decimals, v)) return v;
    return read_real_at(source, line, f);
}

}  // namespace

number_line_reader::number_line_reader(const layout& format)
    : format_(format), width_(static_cast<std::size_t>(format.read_width())), shape_ok_(shape_check_for(scan_in_use())) {
    rows_.assign((width_ + 63) / 64, field_shape_word{});
    for (field_shape_word& r : rows_) r.outside = ~std::uint64_t{0};
    const auto& fields = format.fields();
    if (fields.size() < 3) throw failure("internal: table layout " + format.text());
    for (std::size_t n = 0; n < fields.size(); ++n) {
        const field& f = fields[n];
        if (f.kind != field_kind::integer && f.kind != field_kind::real)
            throw failure("internal: table layout " + format.text());
        if (n < 3 && f.kind != field_kind::integer) throw failure("internal: table layout " + format.text());
        std::size_t first = static_cast<std::size_t>(f.column - 1);
        std::size_t last = first + static_cast<std::size_t>(f.width) - 1;
        for (std::size_t c = first; c <= last; ++c) clear_bit(rows_, &field_shape_word::outside, c);
        set_bit(rows_, &field_shape_word::start, first);
        if (f.kind == field_kind::integer) {
            // blanks, a sign, at most nine digits, the last column a digit
            for (std::size_t c = first; c < last; ++c)
                set_bit(rows_, c + 9 <= last ? &field_shape_word::sign : &field_shape_word::head, c);
            set_bit(rows_, &field_shape_word::digit, last);
        } else {
            std::size_t d = static_cast<std::size_t>(f.decimals);
            if (f.decimals > 8 || static_cast<std::size_t>(f.width) < d + 2) {
                usable_ = false;
                continue;
            }
            // blanks, a sign, digits, the point and the decimals, at most
            // fifteen digits in all
            std::size_t pt = last - d;
            for (std::size_t c = first; c + 1 < pt; ++c)
                set_bit(rows_, c + 15 < last ? &field_shape_word::sign : &field_shape_word::head, c);
            set_bit(rows_, &field_shape_word::point, pt);
            for (std::size_t c = pt - 1; c <= last; ++c)
                if (c != pt) set_bit(rows_, &field_shape_word::digit, c);
        }
        // The characters of a wider field do not all fit the 16 lanes, and
        // a line shorter than 16 bytes cannot be read 16 bytes at a time.
        if (f.width > 16 || width_ < 16) gatherable_ = false;
        parse_.push_back(gathering_of(f));
    }
    // The rows by chunks of 32 columns (64 with AVX-512, for a line of 64
    // or more), the last one ending with the line.
#if defined(WINDOW_RANKS_AVX2)
    wide_chunks_ = width_ >= 64 && static_cast<int>(scan_in_use()) >= static_cast<int>(byte_scan::avx512);
    vbmi_chunks_ = wide_chunks_ && scan_in_use() == byte_scan::avx512_vbmi;
#endif
    const std::size_t span = wide_chunks_ ? 64 : 32;
    for (std::size_t first = 0; width_ >= 32 && first < width_; first += span) {
        column_chunk k{};
        k.offset = first + span <= width_ ? first : width_ - span;
        for (std::size_t b = 0; b < span; ++b) {
            const std::size_t col = k.offset + b;
            const std::uint64_t bit = std::uint64_t{1} << (col % 64);
            const field_shape_word& r = rows_[col / 64];
            const bool done = col < first;  // checked by the chunk before
            k.allowed[b] = static_cast<unsigned char>(done || (r.outside & bit) ? 0xff
                                                      : (r.digit & bit)          ? 8
                                                      : (r.point & bit)          ? 4
                                                      : (r.head & bit)           ? 1 | 2 | 8
                                                      : (r.sign & bit)           ? 1 | 2
                                                                                 : 0);
            k.free_start[b] = done || (r.outside & bit) || (r.start & bit) || col == 0 ? 0xff : 0;
        }
        chunks_.push_back(k);
    }
    // The head's lanes: each of the first three fields right-aligned in 8
    // lanes, from the line's first 16 bytes.
    std::memset(head_lanes_, 0x80, sizeof head_lanes_);
    for (std::size_t n = 0; n < 3; ++n) {
        const field& f = fields[n];
        const int end = f.column - 1 + f.width;
        if (end > 16 || f.width > 8) head_gatherable_ = false;
        if (!head_gatherable_) break;
        const int last_lane = n == 0 ? 7 : n == 1 ? 15 : 23;
        for (int c = 0; c < f.width; ++c)
            head_lanes_[last_lane - c] = static_cast<unsigned char>(end - 1 - c);
    }
    // Whether every field after the head is gathered alike.
    for (std::size_t n = 4; n < parse_.size(); ++n)
        if (std::memcmp(parse_[n].lanes, parse_[3].lanes, sizeof parse_[n].lanes) != 0 ||
            parse_[n].decimals != parse_[3].decimals)
            tail_alike_ = false;
#if defined(WINDOW_RANKS_AVX2)
    gathering_ = gatherable_ && gathering_available();
    chunk_check_ = usable_ && width_ >= 32 && gathering_available();
    const bool wide = static_cast<int>(scan_in_use()) >= static_cast<int>(byte_scan::avx512);
    // Four fields after the head at even steps, no more than 64 bytes from
    // the first one's 16 to the fourth's: the plan of their permutation.
    std::size_t step = parse_.size() > 4 ? static_cast<std::size_t>(parse_[4].from - parse_[3].from) : 0;
    bool even = tail_alike_ && step > 0 && 3 * step + 16 <= 64;
    for (std::size_t n = 4; even && n < parse_.size(); ++n)
        even = static_cast<std::size_t>(parse_[n].from - parse_[n - 1].from) == step;
    if (even) {
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t j = 0; j < 16; ++j) {
                const unsigned char lane = parse_[3].lanes[j];
                if (lane == 0x80) continue;
                quad_.index[16 * k + j] = static_cast<unsigned char>(k * step + lane);
                quad_.keep |= std::uint64_t{1} << (16 * k + j);
            }
        quad_.load = (std::uint64_t{1} << (3 * step + 16)) - 1;
        if (3 * step + 16 == 64) quad_.load = ~std::uint64_t{0};
    }
    // The rows along a run of 64 lines and their line feeds, for a line of
    // 64 to 127 columns checked by chunks of 64 (the chunks' tables).
    if (chunk_check_ && gathering_ && head_gatherable_ && width_ >= 64 && width_ < 128) {
        run_.allowed.resize(width_ + 1);
        run_.free_start.resize(width_ + 1);
        for (std::size_t at = 0, col = 0; at < 64 * (width_ + 1); ++at, col = col == width_ ? 0 : col + 1) {
            unsigned char& allowed = run_.allowed[at / 64].byte[at % 64];
            unsigned char& free_start = run_.free_start[at / 64].byte[at % 64];
            if (col == width_) {
                allowed = 32;  // a line feed only
                free_start = 0xff;
                continue;
            }
            // the rows of the column, as the line's own chunks hold them
            const std::uint64_t bit = std::uint64_t{1} << (col % 64);
            const field_shape_word& r = rows_[col / 64];
            allowed = static_cast<unsigned char>((r.outside & bit) ? 0xff
                                                 : (r.digit & bit) ? 8
                                                 : (r.point & bit) ? 4
                                                 : (r.head & bit)  ? 1 | 2 | 8
                                                 : (r.sign & bit)  ? 1 | 2
                                                                   : 0);
            free_start = (r.outside & bit) || (r.start & bit) || col == 0 ? 0xff : 0;
        }
    }
    const bool vbmi = even && scan_in_use() == byte_scan::avx512_vbmi;
    gather_reals_ = vbmi ? gather_reals_vbmi : wide ? gather_reals_avx512 : gather_reals;
    gather_integers_ = vbmi ? gather_integers_vbmi : wide ? gather_integers_avx512 : gather_integers;
#endif
}

std::array<std::int32_t, 3> number_line_reader::check(const line_reader& source, std::string_view line) {
    const auto& fields = format_.fields();
    std::array<std::int32_t, 3> head{};
    usual_line_ = nullptr;
    if (line_has_usual_shape(line)) {
#if defined(WINDOW_RANKS_AVX2)
        if (gathering_) {
            usual_line_ = line.data();
            if (head_gatherable_)
                gather_head(line.data(), head_lanes_, head.data());
            else
                gather_integers(parse_, 0, 3, false, quad_, line.data(), head.data());
            return head;
        }
#endif
        for (std::size_t n = 0; n < 3; ++n) head[n] = integer_of(source, line, fields[n]);
        return head;
    }
    for (std::size_t n = 0; n < 3; ++n) head[n] = integer_of(source, line, fields[n]);
    for (std::size_t n = 3; n < fields.size(); ++n) {
        if (fields[n].kind == field_kind::integer)
            integer_of(source, line, fields[n]);
        else
            real_of(source, line, fields[n]);
    }
    return head;
}

void number_line_reader::reals(const line_reader& source, std::string_view line, float* out) const {
    const auto& fields = format_.fields();
#if defined(WINDOW_RANKS_AVX2)
    if (line.data() == usual_line_) {
        gather_reals_(parse_, 3, fields.size(), tail_alike_, quad_, line.data(), out);
        return;
    }
#endif
    for (std::size_t n = 3; n < fields.size(); ++n) out[n - 3] = real_of(source, line, fields[n]);
}

float number_line_reader::real(const line_reader& source, std::string_view line, std::size_t n) const {
#if defined(WINDOW_RANKS_AVX2)
    if (line.data() == usual_line_) {
        float v;
        gather_reals(parse_, n, n + 1, false, quad_, line.data(), &v);
        return v;
    }
#endif
    return real_of(source, line, format_.fields()[n]);
}

std::array<std::int32_t, 3> number_line_reader::check(const line_reader& source, std::string_view line,
                                                      std::size_t a, std::size_t b, std::array<float, 2>& values) {
#if defined(WINDOW_RANKS_AVX2)
    // The values are gathered before the shape is known, so the work on
    // them and the check run side by side; they stand if the shape holds.
    if (gathering_ && head_gatherable_ && line.size() == width_) {
        std::array<std::int32_t, 3> head;
        gather_head_and_two_reals(line.data(), head_lanes_, parse_[a], parse_[b], head.data(), values.data());
        if (line_has_usual_shape(line)) {
            usual_line_ = line.data();
            return head;
        }
    }
#endif
    std::array<std::int32_t, 3> head = check(source, line);
    values = reals_of(source, line, a, b);
    return head;
}

// A line of the usual shape holds only blanks, signs, digits and points, so
// neither a line feed nor a carriage return: it is the line next() would
// hand out.
bool number_line_reader::next_usual(line_reader& source, std::string_view& line, std::array<std::int32_t, 3>& head) {
    const char* p = peek_line(source);
    if (!p) return false;
    const std::string_view candidate(p, width_);
    if (!line_has_usual_shape(candidate)) return false;
    source.take_line(width_);
    line = candidate;
    usual_line_ = nullptr;
#if defined(WINDOW_RANKS_AVX2)
    if (gathering_) {
        usual_line_ = p;
        if (head_gatherable_)
            gather_head(p, head_lanes_, head.data());
        else
            gather_integers(parse_, 0, 3, false, quad_, p, head.data());
        return true;
    }
#endif
    const auto& fields = format_.fields();
    for (std::size_t n = 0; n < 3; ++n) head[n] = integer_of(source, line, fields[n]);
    return true;
}

bool number_line_reader::next_usual(line_reader& source, std::string_view& line, std::array<std::int32_t, 3>& head,
                                    std::size_t a, std::size_t b, std::array<float, 2>& values) {
#if defined(WINDOW_RANKS_AVX2)
    // As in check(): the values are gathered while the shape is checked.
    if (gathering_ && head_gatherable_ && chunk_check_) {
        const char* p = peek_line(source);
        if (!p) return false;
        std::array<std::int32_t, 3> h;
        std::array<float, 2> v;
        const bool usual = (wide_chunks_ ? gather_two_and_check_avx512 : gather_two_and_check_avx2)(
            p, head_lanes_, parse_[a], parse_[b], chunks_.data(), chunks_.size(), h.data(), v.data());
        if (!usual) return false;
        source.take_line(width_);
        line = std::string_view(p, width_);
        usual_line_ = p;
        head = h;
        values = v;
        return true;
    }
#endif
    if (!next_usual(source, line, head)) return false;
    values = reals_of(source, line, a, b);
    return true;
}

std::size_t number_line_reader::peek_usual_lines(const line_reader& source, std::size_t a, std::size_t b,
                                                 std::size_t most, std::array<std::int32_t, 3>* heads,
                                                 std::array<float, 2>* values) {
    usual_line_ = nullptr;
#if defined(WINDOW_RANKS_AVX2)
    if (!run_.allowed.empty() && (a != run_.a || b != run_.b)) {
        // The lanes of the head as gather_head takes them, then a's and b's
        // 16 as pair_digits does, from the line's first 64 bytes.
        run_.a = a;
        run_.b = b;
        run_.gatherable = parse_[a].decimals >= 0 && parse_[b].decimals >= 0 && parse_[a].from + 16 <= 64 &&
                          parse_[b].from + 16 <= 64;
        run_.vbmi = scan_in_use() == byte_scan::avx512_vbmi;
        run_.keep = 0;
        std::memset(run_.index, 0, sizeof run_.index);
        for (std::size_t j = 0; j < 64; ++j) {
            const field_gathering* g = j < 32 ? nullptr : j < 48 ? &parse_[a] : &parse_[b];
            const unsigned char lane = g ? g->lanes[j % 16] : head_lanes_[j];
            if (lane == 0x80) continue;
            run_.index[j] = static_cast<unsigned char>(g ? g->from + lane : lane);
            run_.keep |= std::uint64_t{1} << j;
        }
    }
    if (run_.gatherable && run_.vbmi) {
        const std::size_t n = std::min({most, std::size_t{64}, source.buffered() / (width_ + 1)});
        const char* p = source.peek(0);
        if (n > 0 && run_ok_vbmi(p, n * (width_ + 1), run_) &&
            gather_run_vbmi(p, n, width_ + 1, run_, parse_[a].decimals, parse_[b].decimals, heads, values))
            return n;
    } else if (run_.gatherable) {
        // 32 or 64 lines, whose bytes are whole chunks of 32
        std::size_t n = std::min({most, std::size_t{64}, source.buffered() / (width_ + 1)}) / 32 * 32;
        const char* p = source.peek(0);
        if (n > 0 && run_ok_avx2(p, n * (width_ + 1), run_) &&
            gather_run_avx2(p, n, width_ + 1, head_lanes_, parse_[a], parse_[b], heads, values))
            return n;
    }
    if (gathering_ && head_gatherable_ && chunk_check_)
        return (wide_chunks_ ? usual_lines_avx512 : usual_lines_avx2)(source.peek(0), source.buffered(), width_,
                                                                       head_lanes_, parse_[a], parse_[b],
                                                                       chunks_.data(), chunks_.size(), most, heads,
                                                                       values);
#endif
    (void)source, (void)a, (void)b, (void)most, (void)heads, (void)values;
    return 0;
}

std::array<float, 2> number_line_reader::reals_of(const line_reader& source, std::string_view line, std::size_t a,
                                                  std::size_t b) const {
#if defined(WINDOW_RANKS_AVX2)
    if (line.data() == usual_line_) return gather_two_reals(parse_[a], parse_[b], line.data());
#endif
    return {real_of(source, line, format_.fields()[a]), real_of(source, line, format_.fields()[b])};
}

void number_line_reader::integers(const line_reader& source, std::string_view line, std::int32_t* out) const {
    const auto& fields = format_.fields();
#if defined(WINDOW_RANKS_AVX2)
    if (line.data() == usual_line_) {
        gather_integers_(parse_, 3, fields.size(), tail_alike_, quad_, line.data(), out);
        return;
    }
#endif
    for (std::size_t n = 3; n < fields.size(); ++n) out[n - 3] = integer_of(source, line, fields[n]);
}

}  // namespace core

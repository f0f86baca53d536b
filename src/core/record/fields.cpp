/*
 * Reads and writes one fixed-column field. The readers turn a field's text into an int32 or a
 * float and return a field_error rather than throwing, so the caller decides how to report it. The
 * writers fill exactly `width` characters, right-justified through fill_right. Reals are written
 * by one of two routes that must agree: write_real_field scales by a power of ten in double for up
 * to four decimals and narrow fields, and otherwise defers to write_real_field_exact, which rounds
 * the exact decimal expansion as a digit string. Both routes place NaN and infinities first and
 * end in place_real, which lays out the sign, the digits and the point.
 */
#include "core/record/fields.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/text.hpp"

namespace core {

namespace {

// Any text longer than the field turns the whole field to asterisks, so "12345" in width 4 gives
// "****" rather than a cut number.
void fill_right(char* out, int width, const char* text, int len) {
    if (len > width) {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return;
    }
    std::memset(out, ' ', static_cast<std::size_t>(width - len));
    std::memcpy(out + (width - len), text, static_cast<std::size_t>(len));
}

// Writes the special values; false for a finite value.
bool write_special(char* out, int width, float value) {
    if (std::isnan(value)) {
        fill_right(out, width, "NaN", 3);
        return true;
    }
    if (std::isinf(value)) {
        if (value < 0)
            fill_right(out, width, "-Inf", 4);
        else
            fill_right(out, width, "Inf", 3);
        return true;
    }
    return false;
}

// Places sign, integer digits, point and fraction digits; drops a lone
// leading 0 when only that keeps the value within the field.
void place_real(char* out, int width, bool negative, const char* int_digits, int int_len,
                const char* frac_digits, int decimals) {
    char buf[512];
    int n = 0;
    if (negative) buf[n++] = '-';
    int len = n + int_len + 1 + decimals;
    // The zero goes only when the full text would overflow: -0.5 with one decimal in width 3 is
    // "-0.5", four long, so "-.5" is written; in width 4 the zero stays.
    bool drop_zero = len > width && int_len == 1 && int_digits[0] == '0';
    if (!drop_zero) {
        std::memcpy(buf + n, int_digits, static_cast<std::size_t>(int_len));
        n += int_len;
    }
    // A text longer than the local buffer is written as asterisks here, before any copy into it.
    if (n + 1 + decimals > static_cast<int>(sizeof buf)) {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return;
    }
    buf[n++] = '.';
    std::memcpy(buf + n, frac_digits, static_cast<std::size_t>(decimals));
    n += decimals;
    fill_right(out, width, buf, n);
}

}  // namespace

// Accumulates in 64 bits so the magnitude 2147483648 of INT32_MIN is held before the sign is
// applied. Blanks are skipped anywhere, even between digits, so " 1 2" reads 12. One sign is
// accepted, and only before the first digit.
field_error read_integer_field(std::string_view text, std::int32_t& value) {
    std::int64_t v = 0;
    bool negative = false, seen_sign = false, seen_digit = false;
    for (char c : text) {
        if (c == ' ') continue;
        if (!seen_digit && !seen_sign && (c == '+' || c == '-')) {
            seen_sign = true;
            negative = c == '-';
            continue;
        }
        if (!is_digit(c)) return field_error::malformed;
        seen_digit = true;
        v = v * 10 + (c - '0');
        // Saturating stops v growing on a long digit string; 2147483649 is past both ends of the
        // 32-bit range, so it is still refused after the sign.
        if (v > 2147483648LL) v = 2147483649LL;  // saturates, still out of range
    }
    if (!seen_digit) {
        if (seen_sign) return field_error::malformed;  // a sign and nothing else
        value = 0;
        return field_error::none;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return field_error::out_of_range;
    value = static_cast<std::int32_t>(v);
    return field_error::none;
}

// after_point also counts the leading zeros that are not stored, so "0.05" keeps digits "5" with
// after_point 2, giving scale -2 and 5e-2.
field_error read_real_field(std::string_view text, int decimals, float& value) {
    // Mantissa digits, the position of the point and the exponent are taken
    // apart and put back together as "<sign><digits>e<exponent>", which
    // strtof converts with correct rounding.
    std::string digits;
    digits.reserve(32);
    bool negative = false, seen_point = false, seen_digit = false;
    long long after_point = 0;
    std::size_t i = 0, n = text.size();
    auto skip_blanks = [&] {
        while (i < n && text[i] == ' ') ++i;
    };
    skip_blanks();
    if (i == n) {
        value = 0.0f;
        return field_error::none;
    }
    // Only one mantissa sign. A sign after the digits ends the mantissa and is read as a bare-sign
    // exponent, so "1.5-3" is 1.5e-3.
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    for (;; ++i) {
        skip_blanks();
        if (i == n) break;
        char c = text[i];
        if (is_digit(c)) {
            seen_digit = true;
            // Leading zeros carry no value; dropping them keeps the string short.
            if (!(digits.empty() && c == '0')) digits.push_back(c);
            if (seen_point) ++after_point;
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    // A sign or a point with no digit, such as "-" or ".", is malformed.
    if (!seen_digit) return field_error::malformed;
    long long exponent = 0;
    if (i < n) {
        char c = text[i];
        // After E or D, blanks may come before the exponent; a letter with nothing after it is
        // malformed.
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
            ++i;
            skip_blanks();
            if (i == n) return field_error::malformed;
            c = text[i];
        }
        bool exp_negative = false;
        if (c == '+' || c == '-') {
            exp_negative = c == '-';
            ++i;
        } else if (!is_digit(c)) {
            return field_error::malformed;
        }
        bool exp_digit = false;
        for (;; ++i) {
            skip_blanks();
            if (i == n) break;
            if (!is_digit(text[i])) return field_error::malformed;
            exp_digit = true;
            // Digits past 100000000 are ignored, which keeps the long long from overflowing while
            // leaving the exponent far beyond any float.
            if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (!exp_digit) return field_error::malformed;
        if (exp_negative) exponent = -exponent;
    }
    // With no point the last `decimals` digits are the fraction: "1234" with decimals 2 gives
    // scale -2, so 12.34. An explicit point overrides `decimals`.
    long long scale = exponent - (seen_point ? after_point : decimals);
    // Only zeros were seen, so the value is a zero with the field's sign, with no strtof call.
    if (digits.empty()) {
        value = negative ? -0.0f : 0.0f;
        return field_error::none;
    }
    // The digit string is at most as long as the field, so an exponent this
    // far out is 0 or beyond the range whatever the digits are.
    if (scale > 100000000) return field_error::out_of_range;
    if (scale < -100000000) {
        value = negative ? -0.0f : 0.0f;
        return field_error::none;
    }
    std::string number;
    number.reserve(digits.size() + 16);
    if (negative) number.push_back('-');
    number += digits;
    number.push_back('e');
    number += std::to_string(scale);
    errno = 0;
    char* end = nullptr;
    // Converts a text such as "-1234e-2" for -12.34. Overflow to infinity is refused; an underflow
    // to zero or a subnormal is kept as the value.
    float v = std::strtof(number.c_str(), &end);
    if (std::isinf(v)) return field_error::out_of_range;
    value = v;
    return field_error::none;
}

// Taking the magnitude as unsigned lets INT64_MIN be negated without overflow. Digits come out
// lowest first and are reversed into buf; at most 19 digits and a sign fit its 24 bytes.
void write_integer_field(char* out, int width, std::int64_t value) {
    char buf[24];
    int n = 0;
    std::uint64_t mag = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[24];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag);
    if (value < 0) buf[n++] = '-';
    while (d) buf[n++] = digits[--d];
    fill_right(out, width, buf, n);
}

// Rounding works on the joined digit string "integer part + first `decimals` fraction digits". The
// next exact digit decides: '5' or more rounds up, which is away from zero on the magnitude, and
// the carry runs through 9s. For 9.96 with one decimal, "99" becomes "100", so ip "10" and fp "0"
// give "10.0".
void write_real_field_exact(char* out, int width, int decimals, float value) {
    if (write_special(out, width, value)) return;
    // glibc prints the exact binary value; 160 fraction digits hold every
    // digit of any single-precision value.
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.160f", std::fabs(static_cast<double>(value)));
    char* point = std::strchr(buf, '.');
    std::string int_part(buf, point);
    std::string frac(point + 1);
    // Past 160 decimals the expansion is already complete, so zeros pad it and no digit is left to
    // round by.
    if (decimals > 160) frac.append(static_cast<std::size_t>(decimals - 160), '0');
    bool up = decimals < static_cast<int>(frac.size()) && frac[static_cast<std::size_t>(decimals)] >= '5';
    frac.resize(static_cast<std::size_t>(decimals));
    std::string all = int_part + frac;
    if (up) {
        int k = static_cast<int>(all.size()) - 1;
        while (k >= 0 && all[static_cast<std::size_t>(k)] == '9') all[static_cast<std::size_t>(k--)] = '0';
        if (k >= 0)
            ++all[static_cast<std::size_t>(k)];
        else
            all.insert(all.begin(), '1');
    }
    // Splitting after rounding lets a carry move into the integer part. Leading zeros are
    // stripped, but a lone "0" is kept so place_real can decide whether to drop it.
    std::string ip = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
    std::string fp = all.substr(all.size() - static_cast<std::size_t>(decimals));
    std::size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
    if (ip.size() > 400) {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return;
    }
    // signbit rather than value < 0 keeps the minus of -0.0 and of a negative value that rounds to
    // zero, so -0.004 with two decimals writes "-0.00".
    place_real(out, width, std::signbit(value), ip.data(), static_cast<int>(ip.size()), fp.data(),
               decimals);
}

void write_real_field(char* out, int width, int decimals, float value) {
    // The short route: v × 10^d is exact in double for d ≤ 4 (24 + 14 bits),
    // and std::round breaks a tie away from zero, as the exact route does.
    if (decimals > 4 || width + decimals > 18) {
        write_real_field_exact(out, width, decimals, value);
        return;
    }
    if (write_special(out, width, value)) return;
    static const double scale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    static const std::uint64_t pow10[] = {1, 10, 100, 1000, 10000};
    double x = std::fabs(static_cast<double>(value));
    if (x >= 1e15) {  // the scaled value would not fit the 64-bit integer below
        write_real_field_exact(out, width, decimals, value);
        return;
    }
    // For 1.005f, stored as 1.00499999..., x*100 is exactly 100.4999995... in double. It rounds to
    // 100, so ip 1 and fp 0 give "1.00", the same as the exact route.
    std::uint64_t r = static_cast<std::uint64_t>(std::round(x * scale[decimals]));
    std::uint64_t ip = r / pow10[decimals], fp = r % pow10[decimals];
    char idig[24], fdig[8];
    int il = 0;
    char tmp[24];
    int t = 0;
    do {
        tmp[t++] = static_cast<char>('0' + ip % 10);
        ip /= 10;
    } while (ip);
    while (t) idig[il++] = tmp[--t];
    // Filled from the right so the fraction keeps its leading zeros: fp 5 with three decimals
    // gives "005".
    for (int k = decimals - 1; k >= 0; --k) {
        fdig[k] = static_cast<char>('0' + fp % 10);
        fp /= 10;
    }
    place_real(out, width, std::signbit(value), idig, il, fdig, decimals);
}

}  // namespace core

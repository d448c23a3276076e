/*
 * Turns integers, floats and fixed-size text into a flat byte string and back, lowest byte first
 * whatever the host's byte order. On the reading side the numeric getters end in one
 * bounds-checked step, and the first short read moves the position to the end and raises a sticky
 * flag. A caller can therefore read a whole structure and test ok() once afterwards. On the
 * writing side values are appended to a growing string, which callers may take out or patch in
 * place.
 */
#pragma once
// Little-endian field-by-field binary reading and writing. Readers never read past
// their input: a short read sets the failed flag and yields zeros.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

class ByteReader {
public:
    // The bytes are neither copied nor owned, so the buffer must outlive the reader.
    ByteReader(const void* data, size_t size) : p_(static_cast<const unsigned char*>(data)), size_(size) {}
    explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool ok() const { return !failed_; }
    size_t position() const { return pos_; }
    // Cannot wrap around, because every change of pos_ keeps it at or below size_.
    size_t remaining() const { return size_ - pos_; }
    // A position beyond the end fails the reader; every later read yields zeros.
    void seek(size_t pos) {
        if (pos > size_)
            fail();
        else
            pos_ = pos;
    }
    void skip(size_t n) {
        // Comparing with remaining() avoids the sum pos_ + n, which could overflow for a huge n
        // read from a damaged input.
        if (n > remaining())
            fail();
        else
            pos_ += n;
    }

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() {
        std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    double f64() {
        std::uint64_t v = take(8);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // Copies n bytes into out (zeros when short).
    void bytes(void* out, size_t n) {
        if (n > remaining()) {
            fail();
            std::memset(out, 0, n);
            return;
        }
        std::memcpy(out, p_ + pos_, n);
        pos_ += n;
    }
    // A fixed-size text field, cut at its first NUL.
    std::string fixedString(size_t n) {
        std::string s(n, '\0');
        bytes(s.data(), n);
        // strlen stops safely even in a completely filled field, since std::string keeps a NUL
        // behind its n characters. The reader still advances by the full n: an 8-byte field
        // holding "AB" gives "AB" and moves 8 bytes.
        s.resize(std::strlen(s.c_str()));
        return s;
    }

private:
    void fail() {
        failed_ = true;
        pos_ = size_;
    }
    std::uint64_t take(int n) {
        if (static_cast<size_t>(n) > remaining()) {
            fail();
            return 0;
        }
        std::uint64_t v = 0;
        // Byte i lands at bit 8 * i, so the bytes 34 12 (hex) give 0x1234.
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    const unsigned char* p_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

class ByteWriter {
public:
    const std::string& data() const { return buf_; }
    // Writable access lets a caller fill in a size or count once it is known.
    std::string& data() { return buf_; }
    size_t size() const { return buf_.size(); }

    void u8(std::uint8_t v) { put(v, 1); }
    void i8(std::int8_t v) { put(static_cast<std::uint8_t>(v), 1); }
    void u16(std::uint16_t v) { put(v, 2); }
    void i16(std::int16_t v) { put(static_cast<std::uint16_t>(v), 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        put(v, 4);
    }
    void f64(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        put(v, 8);
    }
    void bytes(const void* p, size_t n) { buf_.append(static_cast<const char*>(p), n); }
    // A fixed-size text field: the text cut to n bytes, padded with NULs.
    void fixedString(std::string_view s, size_t n) {
        // A text of n bytes or more fills the field without a closing NUL; the reader's
        // fixedString copes with that.
        size_t k = s.size() < n ? s.size() : n;
        buf_.append(s.data(), k);
        buf_.append(n - k, '\0');
    }
    void zeros(size_t n) { buf_.append(n, '\0'); }

private:
    void put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) buf_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    std::string buf_;
};

} // namespace solvane

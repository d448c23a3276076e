/*
 * Converts strings between CP932 and UTF-8 through iconv, and cuts CP932 text at character
 * boundaries. The conversion functions fetch the calling thread's converter for their direction
 * and run it over the whole input, either strictly or lossily. A handle is opened on a thread's
 * first use and closed when the thread ends. Each run resets the shift state first, so a
 * conversion that stopped halfway does not affect the next.
 */
#include "platform/text.h"

#include <cerrno>
#include <iconv.h>

namespace solvane {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        // iconv_open reports failure as -1, not as null.
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of input; on an invalid sequence either fails or, when lossy, emits '?' and skips a byte.
    std::optional<std::string> run(std::string_view input, bool lossy) {
        // The converter is built once per thread, so a failed open lasts: strict calls keep
        // returning nullopt and the lossy one an empty string.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.reserve(input.size() * 3 / 2 + 4);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[512];
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (r == static_cast<size_t>(-1)) {
                // Only the buffer is full; in and inLeft have already advanced, so the next round
                // continues from there.
                if (errno == E2BIG) continue;
                if (!lossy) return std::nullopt;
                out.push_back('?');
                ++in;
                --inLeft;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        return out;
    }

private:
    iconv_t cd_;
};

// One converter per thread: an iconv handle keeps shift state and must not be shared.
Converter& toUtf8() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}
Converter& toCp932() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

} // namespace

std::string cutCp932(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        size_t len = isCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        // With maxBytes 3 and two two-byte characters, i stops at 2 because 2 + 2 exceeds 3.
        if (i + len > maxBytes || i + len > text.size()) break;
        i += len;
    }
    return std::string(text.substr(0, i));
}

std::optional<std::string> cp932ToUtf8(std::string_view cp932) {
    return toUtf8().run(cp932, false);
}
std::optional<std::string> utf8ToCp932(std::string_view utf8) {
    return toCp932().run(utf8, false);
}
std::string cp932ToUtf8Lossy(std::string_view cp932) {
    return toUtf8().run(cp932, true).value_or(std::string());
}

} // namespace solvane

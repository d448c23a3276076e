// The user symbols of a data tree: named figures in design units, written as "Usymbol.idx"
// and "Usymbol.bin".

#include "tools/fontgen/figures.h"
#include "tools/fontgen/fontgen.h"

#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"

#include <filesystem>

namespace solvane {
namespace {

using fontgen::addCircle;
using fontgen::addLine;
using fontgen::addRect;
using fontgen::addStar;
using fontgen::Figure;

// Design size of every symbol; figures span -1..1 and are stored at half this size.
constexpr double kDesignSize = 15.0;
// Index records: u16 number, 2 unused bytes, i32 offset, 36 bytes of NUL-terminated name.
constexpr size_t kNameBytes = 36;

// The position of an entry in the list becomes its symbol number, so a new symbol belongs at the
// end; inserting one earlier renumbers those behind it.
struct NamedSymbol {
    const char* name; // UTF-8
    Figure figure;
};

std::vector<NamedSymbol> userSymbolFigures() {
    std::vector<NamedSymbol> list;
    // The auto parameter accepts each lambda with its own type. Every call starts from an empty
    // Figure, so no symbol inherits lines from the one before. Only the name pointer is kept,
    // which is enough because string literals live as long as the program.
    auto add = [&](const char* name, auto build) {
        Figure f;
        build(f);
        list.push_back({name, std::move(f)});
    };
    add("丸", [](Figure& f) { addCircle(f, 0, 0, 0.8); });
    add("黒丸", [](Figure& f) { addCircle(f, 0, 0, 0.8, 24, true); });
    add("二重丸", [](Figure& f) {
        addCircle(f, 0, 0, 0.9);
        addCircle(f, 0, 0, 0.5);
    });
    add("三角", [](Figure& f) { addStar(f, 0, -0.1, 0.9, 0, 3, 0, false); });
    add("黒三角", [](Figure& f) { addStar(f, 0, -0.1, 0.9, 0, 3, 0, true); });
    add("四角", [](Figure& f) { addRect(f, -0.75, -0.75, 0.75, 0.75); });
    add("黒四角", [](Figure& f) { addRect(f, -0.75, -0.75, 0.75, 0.75, true); });
    add("菱形", [](Figure& f) { addStar(f, 0, 0, 0.9, 0, 4, 0, false); });
    add("星", [](Figure& f) { addStar(f, 0, 0, 0.95, 0.4, 5, 0, false); });
    add("黒星", [](Figure& f) { addStar(f, 0, 0, 0.95, 0.4, 5, 0, true); });
    add("十字", [](Figure& f) {
        addLine(f, {{0, 0.9}, {0, -0.9}});
        addLine(f, {{-0.9, 0}, {0.9, 0}});
    });
    add("バツ", [](Figure& f) {
        addLine(f, {{-0.7, 0.7}, {0.7, -0.7}});
        addLine(f, {{-0.7, -0.7}, {0.7, 0.7}});
    });
    add("矢印", [](Figure& f) {
        addLine(f, {{0, -0.9}, {0, 0.9}});
        // The head repeats its first point at the end, so the outline is closed by its own points.
        addLine(f, {{0, 0.9}, {-0.4, 0.4}, {0.4, 0.4}, {0, 0.9}}, true);
    });
    add("旗", [](Figure& f) {
        addLine(f, {{-0.6, -0.9}, {-0.6, 0.9}});
        addLine(f, {{-0.6, 0.9}, {0.7, 0.6}, {-0.6, 0.3}, {-0.6, 0.9}}, true);
    });
    add("家", [](Figure& f) {
        // The roof peak at 0.85 and the floor at -0.8 show that y grows upward in these figures.
        addLine(f, {{-0.7, -0.8}, {-0.7, 0.2}, {0, 0.85}, {0.7, 0.2}, {0.7, -0.8}, {-0.7, -0.8}});
        addRect(f, -0.2, -0.8, 0.2, -0.2);
    });
    add("樹木", [](Figure& f) {
        // The crown reaches down to 0.3 - 0.55 = -0.25, which is exactly where the trunk line
        // begins.
        addCircle(f, 0, 0.3, 0.55, 16, true);
        addLine(f, {{0, -0.25}, {0, -0.9}});
    });
    add("駐車場", [](Figure& f) {
        addRect(f, -0.85, -0.85, 0.85, 0.85);
        // One open stroke draws the whole letter: up the stem, around the bowl, and back to the
        // stem at half height.
        addLine(f, {{-0.3, -0.6}, {-0.3, 0.6}, {0.2, 0.6}, {0.4, 0.4}, {0.4, 0.2}, {0.2, 0}, {-0.3, 0}});
    });
    add("病院", [](Figure& f) {
        addCircle(f, 0, 0, 0.9);
        addLine(f, {{0, 0.55}, {0, -0.55}});
        addLine(f, {{-0.55, 0}, {0.55, 0}});
    });
    add("学校", [](Figure& f) {
        addLine(f, {{0, 0.95}, {0, 0.72}});
        addLine(f, {{-0.8, 0.55}, {0.8, 0.55}});
        addLine(f, {{0.45, 0.55}, {0.2, -0.1}, {-0.25, -0.6}, {-0.8, -0.9}});
        addLine(f, {{-0.45, 0.55}, {-0.2, -0.1}, {0.25, -0.6}, {0.8, -0.9}});
    });
    add("電柱", [](Figure& f) {
        addCircle(f, 0, 0, 0.6);
        addCircle(f, 0, 0, 0.15, 8, true);
    });
    add("消火栓", [](Figure& f) {
        addCircle(f, 0, 0, 0.8);
        addLine(f, {{-0.8, 0}, {0.8, 0}});
        addLine(f, {{0, 0.8}, {0, -0.8}});
    });
    add("信号", [](Figure& f) {
        addRect(f, -0.9, -0.35, 0.9, 0.35);
        // The lamps cover -0.77..-0.33, -0.22..0.22 and 0.33..0.77, so they stay apart and inside
        // the frame of ±0.9.
        for (double x : {-0.55, 0.0, 0.55}) addCircle(f, x, 0, 0.22, 12, true);
    });
    return list;
}

} // namespace

// Both files are assembled in memory before anything is written. Returns 0, or -2 as soon as one
// of the two writes fails.
int generateUserSymbols(const std::string& dir) {
    ByteWriter idx, bin;
    std::vector<NamedSymbol> symbols = userSymbolFigures();
    for (size_t i = 0; i < symbols.size(); ++i) {
        const NamedSymbol& s = symbols[i];
        std::string name = utf8ToCp932(s.name).value_or("");
        idx.i16(static_cast<std::int16_t>(i + 1));
        idx.zeros(2);
        // The offset must be taken before this symbol's data goes into bin, so that it points at
        // the start of its record; the first symbol gets 0.
        idx.i32(static_cast<std::int32_t>(bin.size()));
        // Cutting to 35 bytes leaves room for the terminating NUL in the 36-byte field.
        idx.fixedString(name.substr(0, kNameBytes - 1), kNameBytes);
        // A symbol record is a 12-byte header, then 6 bytes for each line and 8 for each of its
        // points. A reader depends on this order and on the counts, as there are no separators.
        bin.u16(0);
        bin.u16(static_cast<std::uint16_t>(s.figure.size()));
        bin.f32(static_cast<float>(kDesignSize));
        bin.f32(0);
        for (const fontgen::FigLine& line : s.figure) {
            bin.u16(0);
            bin.u16(line.filled ? 1 : 0);
            bin.u16(static_cast<std::uint16_t>(line.points.size()));
            for (const fontgen::FigPoint& p : line.points) {
                // Half the design size scales the span -1..1 to -7.5..7.5, which is 15 wide like
                // the size in the header; 0.9 becomes 6.75.
                bin.f32(static_cast<float>(p.x * kDesignSize / 2));
                bin.f32(static_cast<float>(p.y * kDesignSize / 2));
            }
        }
    }
    std::error_code ec;
    // The error code overload keeps a failure from throwing. It is not checked here, since a
    // directory that is still absent shows up as a failed write below.
    std::filesystem::create_directories(dir, ec);
    if (writeFileAtomically(joinPath(dir, "Usymbol", "idx"), idx.data()) != 0) return -2;
    if (writeFileAtomically(joinPath(dir, "Usymbol", "bin"), bin.data()) != 0) return -2;
    return 0;
}

} // namespace solvane

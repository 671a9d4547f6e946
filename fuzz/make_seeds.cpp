// Writes the seed corpora of the fuzz targets from the test fixtures: MP3 files of every shape the reader
// understands, pictures for the cover, and configuration texts.
#include "support/mp3_fixtures.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace orro::fixtures;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_fuzz_seeds SOURCE_DIR OUT_DIR\n";
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path out = argv[2];
    for (const char* d : { "config", "mp3", "cover" })
        fs::create_directories(out / d);

    fs::copy_file(source / "orro.yaml", out / "config" / "orro.yaml", fs::copy_options::overwrite_existing);
    const char* snippets[] = { "music_dir: ~/Music\n", "screen: {width: 480, height: 320}\n",
        "a: &x [1, 2, 3]\nb: *x\ncolors: {text: [1, 2, 3]}\n",
        "font:\n  paths:\n    semibold: ${HOME}/f.ttf\n",
        "\"quoted\": \"123\"\nplain: 0x1F\nreal: .inf\nnull_value: ~\n" };
    int n = 0;
    for (const char* s : snippets)
        std::ofstream(out / "config" / ("snippet" + std::to_string(n++) + ".yaml")) << s;

    const ByteVec png = png_solid(30, 20, { 200, 30, 30 });
    write_file(out / "cover" / "solid.png", png);
    write_file(out / "cover" / "gradient.png", png_image(17, 9, [](int x, int y) {
        return Rgb { std::uint8_t(x * 15), std::uint8_t(y * 25), 128 };
    }));

    StreamParams plain;
    plain.frames = 8;
    write_file(out / "mp3" / "tagged.mp3", tagged_mp3("Title", "Artist", "Album", png, 0.2));
    write_file(out / "mp3" / "bare.mp3", mpeg_stream(plain));
    StreamParams xing;
    xing.frames = 6;
    xing.bitrates = { 128, 192, 64 };
    xing.header = StreamHeader::Xing;
    xing.lame = true;
    write_file(out / "mp3" / "xing.mp3", mpeg_stream(xing));
    StreamParams vbri;
    vbri.frames = 6;
    vbri.bitrates = { 96, 160 };
    vbri.header = StreamHeader::Vbri;
    write_file(out / "mp3" / "vbri.mp3", mpeg_stream(vbri));
    StreamParams mpeg2;
    mpeg2.format.version = Mpeg::V2;
    mpeg2.format.sample_rate = 22050;
    mpeg2.frames = 6;
    for (int version : { 2, 3, 4 }) {
        TagParams tag;
        tag.version = version;
        tag.frames = { text_frame(version == 2 ? "TT2" : "TIT2", { "One", "Two" }, Enc::Utf16),
            text_frame(version == 2 ? "TP1" : "TPE1", { "" }, Enc::Latin1),
            version == 2 ? pic_frame(png) : apic_frame(png) };
        tag.unsync = version != 4;
        tag.extended_header = version == 3;
        tag.footer = version == 4;
        tag.padding = 16;
        write_file(out / "mp3" / ("v2." + std::to_string(version) + ".mp3"),
            concat({ id3v2_tag(tag), mpeg_stream(mpeg2) }));
    }
    std::cout << "seeds written to " << out << "\n";
    return 0;
}

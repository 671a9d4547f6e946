// Writes the seed corpora of the fuzz targets from the test fixtures: MP3 files of every shape the reader
// understands, pictures for the cover, and configuration texts.
#include "library/scan_cache.hpp"
#include "support/format_fixtures.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/picture_fixtures.hpp"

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
    int n = 0;
    for (const char* d :
        { "config", "mp3", "cover", "playback", "audio_tags", "decoders", "text", "scan_cache" })
        fs::create_directories(out / d);

    // Titles for the text layout: each script, emoji, bidi controls, marks and joiners.
    const char* titles[]
        = { "Bohemian Rhapsody", "\u5343\u3068\u5343\u5C0B\u306E\u795E\u96A0\u3057", "\uBD04\uB0A0",
              "\u0623\u063A\u0646\u064A\u0629 Song 2 (\u0661\u0662)", "\u05E9\u05DC\u05D5\u05DD [x]",
              "\u0E40\u0E1E\u0E25\u0E07\u0E44\u0E17\u0E22", "\u0928\u092E\u0938\u094D\u0924\u0947",
              "Party \U0001F389\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EF\U0001F1F5 "
              "\U0001F44D\U0001F3FD 1\uFE0F\u20E3",
              "a\u202Eb\u2067c\u202Bd\u2069\u202C", "\u0301e\u0301\u200D\u200D\uFE0F",
              "bad \xED\xA0\x80 \xFF bytes" };
    n = 0;
    for (const char* t : titles)
        std::ofstream(out / "text" / ("title" + std::to_string(n++))) << t;

    fs::copy_file(source / "orro.yaml", out / "config" / "orro.yaml", fs::copy_options::overwrite_existing);
    const char* snippets[] = { "music_dir: ~/Music\n", "screen: {width: 480, height: 320}\n",
        "a: &x [1, 2, 3]\nb: *x\ncolors: {text: [1, 2, 3]}\n",
        "font:\n  paths:\n    semibold: ${HOME}/f.ttf\n",
        "\"quoted\": \"123\"\nplain: 0x1F\nreal: .inf\nnull_value: ~\n" };
    n = 0;
    for (const char* s : snippets)
        std::ofstream(out / "config" / ("snippet" + std::to_string(n++) + ".yaml")) << s;

    const ByteVec png = png_solid(30, 20, { 200, 30, 30 });
    write_file(out / "cover" / "solid.png", png);
    write_file(out / "cover" / "gradient.png", png_image(17, 9, [](int x, int y) {
        return Rgb { std::uint8_t(x * 15), std::uint8_t(y * 25), 128 };
    }));

    // Pictures for our own reducing readers: each kind of JPEG, plain and interlaced PNG, small enough to
    // mutate quickly.
    const RowWriter ramp = ramp_rows(40, 24);
    write_file(out / "cover" / "baseline.jpg", jpeg_picture(40, 24, ramp));
    write_file(out / "cover" / "progressive.jpg", jpeg_picture(40, 24, ramp, JpegKind::Progressive));
    write_file(out / "cover" / "scans.jpg", jpeg_picture(16, 16, ramp_rows(16, 16), JpegKind::ScanBomb, 50));
    write_file(out / "cover" / "plain.png", png_picture(40, 24, ramp));
    write_file(out / "cover" / "interlaced.png", png_picture(40, 24, ramp, true));
    // GIFs for our own LZW reader, and the formats SDL_image reads: BMP (24-bit and paletted) and QOI.
    const auto gif_colours = [](int count) {
        std::vector<std::array<std::uint8_t, 3>> c;
        for (int i = 0; i < count; ++i)
            c.push_back({ std::uint8_t(i * 40), std::uint8_t(255 - i * 30), std::uint8_t(i * 90) });
        return c;
    };
    const auto gif_index = [](int x, int y) { return std::uint8_t((x / 3 + y) % 6); };
    write_file(out / "cover" / "plain.gif", gif_picture({ 24, 16, gif_colours(6), gif_index }));
    write_file(
        out / "cover" / "interlaced.gif", gif_picture({ 24, 16, gif_colours(6), gif_index, true, 3, true }));
    write_file(out / "cover" / "rgb.bmp", bmp_picture(8, 4, 24));
    write_file(out / "cover" / "palette.bmp", bmp_picture(8, 4, 8));
    write_file(out / "cover" / "small.qoi", qoi_picture(6, 4));
    // PNGs with chunks the cover does not need: one declaring 2 GiB of text in a few bytes, and small ones
    // of every kind beside tRNS.
    write_file(out / "cover" / "huge-text.png",
        png_with_chunks(png, { { "tEXt", bytes_of("Comment"), 0x7FFFFFFFu } }));
    write_file(out / "cover" / "chunks.png",
        png_with_chunks(png,
            { { "tEXt", bytes_of("Title"), std::nullopt }, { "zTXt", bytes_of("Z"), std::nullopt },
                { "iTXt", bytes_of("I"), std::nullopt }, { "sPLT", bytes_of("S"), std::nullopt },
                { "iCCP", bytes_of("P"), std::nullopt },
                { "tRNS", { 0, 200, 0, 30, 0, 30 }, std::nullopt } }));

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
    // Compressed frames (zlib) in both versions, and one that inflates past the bound.
    for (int version : { 3, 4 }) {
        TagParams tag;
        tag.version = version;
        tag.frames = { compressed(text_frame("TIT2", { "Zipped" }), version),
            compressed(text_frame("TPE1", { "Packed", "Two" }, Enc::Utf16), version),
            compressed(apic_frame(png), version) };
        tag.unsync = true;
        write_file(out / "mp3" / ("compressed-v2." + std::to_string(version) + ".mp3"),
            concat({ id3v2_tag(tag), mpeg_stream(plain) }));
    }
    Id3Frame bomb = raw_frame("TIT2", concat({ { 0, 0, 0, 1 }, zlib_of_zeros(1 << 20) }));
    bomb.format_flags = 0x80;
    TagParams bomb_tag;
    bomb_tag.version = 3;
    bomb_tag.frames = { bomb };
    write_file(out / "mp3" / "inflates-far.mp3", concat({ id3v2_tag(bomb_tag), mpeg_stream(plain) }));
    write_file(out / "mp3" / "free-format.mp3", free_format_stream(FrameFormat {}, 1306, 6));

    // The engine's load path: the file that crashed the mixer's own tag parser (an ID3v2.3 tag with a UTF-8
    // title of 6,000 characters), stacked tags, and every kind of trailing tag.
    std::string long_title;
    for (int i = 0; i < 6000; ++i)
        long_title += "\xC3\xA9";
    TagParams crash;
    crash.version = 3;
    crash.frames = { text_frame("TIT2", { long_title }) };
    StreamParams lame = xing;
    lame.bitrates = { 128 };
    lame.header = StreamHeader::Info;
    const ByteVec audio = mpeg_stream(lame);
    write_file(out / "playback" / "long-utf8-v2.3.mp3", concat({ id3v2_tag(crash), audio }));
    write_file(out / "playback" / "stacked-and-trailing.mp3",
        concat({ id3v2_tag(crash), tagged_mp3("T", "A", "B", std::nullopt, 0.1), ape_tag("Ape"),
            lyrics3_v2("la"), id3v1_tag("T", "A", "B") }));
    write_file(out / "playback" / "tagged.mp3", tagged_mp3("Title", "Artist", "Album", png, 0.2));
    // Trailing tags in other orders, confirmed or not, and audio that only looks like a tag's end; the same
    // files seed the metadata reader, which measures the audio the same way.
    const ByteVec v1 = id3v1_tag("T", "A", "B");
    TagParams appended;
    appended.frames = { text_frame("TIT2", { "Appended" }) };
    appended.footer = true;
    const std::vector<std::pair<std::string, ByteVec>> tails = {
        { "ape-musicmatch-v1",
            concat({ audio, ape_tag("Ape"), musicmatch_tag(ByteVec(40, 0xD8), false), v1 }) },
        { "ape1-musicmatch-header",
            concat({ audio, ape_tag("Ape", ApeForm::Version1),
                musicmatch_tag(ByteVec(40, 0xD8), true, 8132, 5000) }) },
        { "lyrics2-size-off", concat({ audio, lyrics3_v2("la la", 1), v1 }) },
        { "lyrics1-long", concat({ audio, lyrics3_v1(std::string(5200, 'l')), v1 }) },
        { "appended-id3-after-ape",
            concat({ audio, ape_tag("Ape", ApeForm::FooterOnly), id3v2_tag(appended) }) },
        { "looks-like-id3-footer", ending_with(audio, { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0x20, 0 }) },
        { "looks-like-ape-footer",
            ending_with(audio,
                concat({ bytes_of("APETAGEX"), { 0x10, 0x27, 0, 0, 0, 0x7D, 0, 0 }, ByteVec(16, 0) })) },
    };
    for (const auto& [name, bytes] : tails) {
        write_file(out / "playback" / (name + ".mp3"), bytes);
        write_file(out / "mp3" / (name + ".mp3"), bytes);
    }
    // No MPEG frame at all: the mixer is asked for MP3 alone.
    ByteVec flac = bytes_of("fLaC");
    flac.resize(600, 0x11);
    write_file(out / "playback" / "flac-named-mp3.mp3", flac);
    write_file(out / "playback" / "free-format.mp3", free_format_stream(FrameFormat {}, 1306, 6));
    write_file(out / "playback" / "mpeg2.mp3", mpeg_stream(mpeg2));

    // A scan cache of the MP3 seeds with a playlist, under the key the fuzz target reads with.
    {
        std::ofstream(out / "mp3" / "list.m3u") << "tagged.mp3\nbare.mp3\nmissing.mp3\n";
        orro::LibraryOptions options;
        options.scan.recursive = true;
        options.scan.collection = true;
        options.playlists = true;
        options.stamps = true;
        orro::write_scan_cache(out / "scan_cache" / "seed", orro::scan_cache_key("/music", options),
            orro::scan_library((out / "mp3").string(), options));
        fs::remove(out / "mp3" / "list.m3u");
    }
    std::cout << "seeds written to " << out << "\n";
    // The FLAC, Ogg and MP4 readers: short tones from the real encoders (when installed) with every field
    // and a cover, and files built byte by byte.
    namespace t = orro::test;
    const fs::path tags_dir = out / "audio_tags";
    t::TagSet fields;
    fields.title = "Title";
    fields.album = "Album";
    fields.artist = "Artist";
    fields.album_artist = "Various";
    fields.compilation = true;
    fields.track = 3;
    fields.disc = 1;
    fields.cover = png;
    const t::Tone tone { 8000, 1, 800, 440, 16 };
    for (const t::Codec c :
        { t::Codec::Flac, t::Codec::Vorbis, t::Codec::Opus, t::Codec::Aac, t::Codec::Alac }) {
        if (!t::has_encoder(c))
            continue;
        // The decoders' seeds are the same files; the fuzz target tries every input under every suffix.
        const fs::path file = tags_dir / (std::string(t::name_of(c)) + t::suffix_of(c));
        if (t::encode(file, c, tone, fields))
            fs::copy_file(file, out / "decoders" / file.filename(), fs::copy_options::overwrite_existing);
    }
    const ByteVec info = t::flac_block(0, t::flac_streaminfo(44100, 2, 44100), false);
    write_file(tags_dir / "blocks.flac",
        t::flac_file({ info, t::flac_block(6, t::flac_picture(png), false),
            t::flac_block(4, t::vorbis_comments({ "TITLE=T", "ALBUMARTIST=A", "TRACKNUMBER=2/9" }), true) }));
    const ByteVec opus_tags
        = concat({ bytes_of("OpusTags"), t::vorbis_comments({ "TITLE=Opus", "DISCNUMBER=2" }) });
    write_file(tags_dir / "pages.opus",
        concat({ t::ogg_page(7, 0, 0, 2, { t::opus_head(2, 312) }), t::ogg_page(7, 1, 0, 0, { opus_tags }),
            t::ogg_page(7, 2, 48000, 4, { ByteVec(40, 0x55) }) }));
    const ByteVec ftyp = t::atom("ftyp", concat({ bytes_of("M4A "), t::be32(0) }));
    const ByteVec mvhd
        = t::full_atom("mvhd", 0, concat({ t::be32(0), t::be32(0), t::be32(1000), t::be32(0) }));
    const ByteVec entry = concat(
        { ByteVec(8, 0), ByteVec(8, 0), ByteVec { 0, 2, 0, 16 }, t::be32(0), t::be32(44100u << 16) });
    const ByteVec trak = t::atom("trak",
        { t::atom("edts",
              t::full_atom("elst", 0, concat({ t::be32(1), t::be32(900), t::be32(1024), t::be32(0x10000) }))),
            t::atom("mdia",
                { t::full_atom("mdhd", 0,
                      concat({ t::be32(0), t::be32(0), t::be32(44100), t::be32(44100), t::be32(0) })),
                    t::full_atom("hdlr", 0, concat({ t::be32(0), bytes_of("soun"), ByteVec(13, 0) })),
                    t::atom("minf",
                        t::atom("stbl",
                            { t::full_atom("stsd", 0, concat({ t::be32(1), t::atom("mp4a", entry) })),
                                t::full_atom(
                                    "stts", 0, concat({ t::be32(1), t::be32(44), t::be32(1024) })) })) }) });
    const ByteVec ilst = t::atom("ilst",
        { t::ilst_item("\xa9nam", 1, bytes_of("Name")), t::ilst_item("aART", 1, bytes_of("AA")),
            t::ilst_item("trkn", 0, ByteVec { 0, 0, 0, 5, 0, 9, 0, 0 }),
            t::ilst_item("cpil", 21, ByteVec { 1 }), t::ilst_item("covr", 14, png) });
    write_file(tags_dir / "atoms.m4a",
        concat({ ftyp, t::atom("moov", { mvhd, trak, t::atom("udta", t::full_atom("meta", 0, ilst)) }) }));
    return 0;
}

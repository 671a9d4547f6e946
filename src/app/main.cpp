#include "app/main.hpp"

#include "app/allocator.hpp"
#include "app/app.hpp"
#include "app/app_frames.hpp"
#include "app/frame_loop.hpp"
#include "app/library_refresh.hpp"
#include "app/library_watch.hpp"
#include "app/music_screens.hpp"
#include "app/resume_keeper.hpp"
#include "app/screen_blank.hpp"
#include "app/session_remote.hpp"
#include "app/settings_advice.hpp"
#include "app/startup_failure.hpp"
#include "audio/playback.hpp"
#include "base/assets.hpp"
#include "base/console.hpp"
#include "base/load_on_thread.hpp"
#include "base/stop_signals.hpp"
#include "base/version.hpp"
#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "library/music_scan.hpp"
#include "library/scan_cache.hpp"
#include "remote/mpris.hpp"
#include "screens/collection_keys.hpp"
#include "screens/scan_progress.hpp"
#include "screens/screens.hpp"
#include "ui_elements/widget_styles.hpp"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace orro {

namespace {

// The line on standard error for a failure that ends the program.
std::string startup_error_line(const std::exception& e)
{
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e))
        return "orro: cannot read the music folder \"" + fs->path1().string() + "\": " + fs->code().message();
    return std::string("orro: ") + e.what();
}

constexpr int FRAMES_PER_SECOND = 20;

// How far start-up has come once the window is open.
enum class StartupStage { Fonts, Screens, Scan, Running };

// The configuration files the advice names; the in-use one empty when it cannot be told.
SettingsFiles settings_files()
{
    SettingsFiles files;
    const char* home = std::getenv("HOME");
    files.home = home != nullptr ? home : "";
    try {
        files.user_file = user_config_dir() / "orro.yaml";
        files.in_use = default_config_path();
    } catch (const std::exception&) {
        files.in_use = files.user_file;
    }
    return files;
}

// The failure in plain words, with what the user can do about it.
StartupFailure describe_failure_text(
    StartupStage stage, const std::exception& e, const std::string& music_dir)
{
    std::string what = e.what();
    if (!what.empty() && what[0] >= 'a' && what[0] <= 'z')
        what[0] = static_cast<char>(what[0] - 'a' + 'A');
    const SettingsFiles files = settings_files();
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e);
        fs != nullptr && stage == StartupStage::Scan) {
        const bool missing = fs->code() == std::errc::no_such_file_or_directory;
        const std::string folder = "\"" + music_dir + "\"";
        return { "Orro cannot read the music folder " + folder + ": " + fs->code().message() + ".",
            (missing ? "Create the folder " + folder + " and put your MP3 files in it, or "
                     : "Make the folder " + folder + " readable, or ")
                + set_setting_advice("music_dir", " to the folder that holds your music.", files) };
    }
    if (stage == StartupStage::Fonts)
        return { what + ".",
            "Install the font file, or "
                + set_setting_advice("font.paths", " to font files that exist.", files) };
    return { what + ".", check_settings_advice(files) };
}

// The same, with the paths that may stand in it: a long one is shortened in the window rather than push the
// cause and the advice out of it.
StartupFailure describe_failure(StartupStage stage, const std::exception& e, const std::string& music_dir)
{
    StartupFailure failure = describe_failure_text(stage, e, music_dir);
    if (!music_dir.empty())
        failure.long_parts.push_back(music_dir);
    const SettingsFiles files = settings_files();
    for (const std::filesystem::path& p : { files.in_use, files.user_file }) {
        std::string shown = quoted_for_user(p, files.home);
        if (shown.size() > 2)
            failure.long_parts.push_back(shown.substr(1, shown.size() - 2));
    }
    return failure;
}

constexpr int FAILURE_FONT_SIZE = 18;

// The shipped Inter Regular: the default of font.paths.regular in the key table.
std::string shipped_font_path()
{
    const KeySpec* key = find_key("font.paths.regular");
    return key != nullptr && !key->reads.empty() ? std::string(key->reads.front().def.text) : std::string();
}

// The failure window's font: the shipped Inter (found as the player's fonts are), else one found through the
// system when that cannot be loaded.
Font failure_font(const std::string& shipped)
{
    try {
        return Font::from_file(find_asset(shipped), FAILURE_FONT_SIZE);
    } catch (const std::exception&) {
        return Font::from_family("sans-serif", FAILURE_FONT_SIZE);
    }
}

// Shows a start-up failure in the window when someone can see it.
void show_in_window(WindowHost& host, const Palette& palette, const StartupFailure& failure)
{
    if (!display_is_visible())
        return;
    try {
        const Font font = failure_font(shipped_font_path());
        show_failure(
            host, font, failure, palette.background, palette.text, palette.accent, FRAMES_PER_SECOND);
    } catch (const std::exception&) {
        // Without a font nothing can be shown; the message on standard error stands.
    }
}

// What the music folder gives: where it is, how it is read, whether its records are kept between runs
// (library.cache: in `cache_file`) and whether it is looked at again while the program runs.
struct LibrarySettings {
    std::string music_dir;
    LibraryOptions options;
    bool refresh = false;
    std::filesystem::path cache_file; // empty: no cache
    ScanCacheKey cache_key;
    WatchSettings watch; // what asks for a look (library.watch, library.rescan_after)
};

// The library at start: the records, and whether they came from the cache (the folder is then looked at
// again once the lists show).
struct StartLibrary {
    LibraryRecords records;
    bool from_cache = false;
};

// With a cache, the records kept by the last run, or the line that says why there are none.
std::optional<LibraryRecords> cached_library(const LibrarySettings& source)
{
    if (source.cache_file.empty())
        return std::nullopt;
    std::string why;
    std::optional<LibraryRecords> records
        = read_scan_cache(source.cache_file, source.cache_key, source.music_dir, why);
    if (!records)
        print_line("Scan cache " + source.cache_file.string() + " ignored: " + why);
    return records;
}

// The scan on a thread of its own, reporting to `progress`; on the calling thread, when get() is called, if
// no thread can be made. With the playlists, they are read on the same thread, after it. A cache that can
// be read stands for the scan: nothing of the music folder is opened.
std::future<StartLibrary> start_scan(const LibrarySettings& source, ScanProgress& progress)
{
    const auto scan = [source, &progress] {
        if (std::optional<LibraryRecords> cached = cached_library(source))
            return StartLibrary { std::move(*cached), true };
        return StartLibrary { scan_library(source.music_dir, source.options, &progress), false };
    };
    try {
        return std::async(std::launch::async, scan);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, scan);
    }
}

// A scan that is done within this time shows nothing; a longer one shows its progress until it is done.
constexpr std::chrono::milliseconds PROGRESS_DELAY { 500 };
// How long a close waits for the scan to stop before the process ends without it.
constexpr std::chrono::milliseconds SCAN_STOP_WAIT { 500 };
// How long a close waits for the audio output to let go of a track whose read hangs.
constexpr std::chrono::milliseconds AUDIO_STOP_WAIT { 500 };
// How often the progress is drawn again: a few times a second is enough for a count and a bar.
constexpr std::chrono::milliseconds PROGRESS_PERIOD { 200 };

// The window's host for the frame loop, handing over first the events that came while the scan's progress
// showed: they reach the menu in the first frame, as they would had nothing been drawn before it.
class StartHost final : public FrameHost {
public:
    StartHost(Window& window, std::vector<InputEvent> held)
        : host_(window)
        , held_(std::move(held))
    {
    }
    std::vector<InputEvent> events() override
    {
        std::vector<InputEvent> events = host_.events();
        if (!held_.empty()) {
            events.insert(events.begin(), held_.begin(), held_.end());
            held_.clear();
            held_.shrink_to_fit();
        }
        // The bus's calls are handled here, once a frame, before the window's events; a Quit from the bus
        // ends the program as a window close does.
        if (mpris_) {
            std::string why;
            if (!mpris_->poll(why)) {
                print_line("MPRIS: " + why + "; playing on without it");
                mpris_.reset();
            }
        }
        if (remote_ != nullptr && remote_->quit_asked())
            events.push_back(InputEvent::quit());
        return events;
    }
    DrawSurface& surface() override { return host_.surface(); }
    void present() override { host_.present(); }
    void wait(int frames_per_second) override { host_.wait(frames_per_second); }

    // With remote.mpris: the service on the session bus, over `remote`.
    void serve(SessionRemote& remote, std::unique_ptr<MprisService> mpris)
    {
        remote_ = &remote;
        mpris_ = std::move(mpris);
    }

private:
    WindowHost host_;
    std::vector<InputEvent> held_;
    SessionRemote* remote_ = nullptr;
    std::unique_ptr<MprisService> mpris_;
};

// The keys beyond the screens' own: what plays at start, resume, the remote.
struct SessionSettings {
    bool shuffle = false; // player.shuffle
    Repeat repeat = Repeat::Off; // player.repeat
    bool resume = false; // player.resume
    bool mpris = false; // remote.mpris
};

SessionSettings session_settings(const Settings& cfg)
{
    return { cfg.boolean("player.shuffle"), repeat_from(cfg.text("player.repeat")).value_or(Repeat::Off),
        cfg.boolean("player.resume"), cfg.boolean("remote.mpris") };
}

// Waits for the scan. Once it has run for PROGRESS_DELAY, the window shows how far it has come, drawn again
// every PROGRESS_PERIOD until it is done. Every event but a window close is kept in `held` for the frame
// loop; a window close stops the scan and answers false.
bool wait_for_scan(std::future<StartLibrary>& scan, ScanProgress& progress,
    std::chrono::steady_clock::time_point started, Window& window, ScanProgressView& view,
    std::vector<InputEvent>& held)
{
    // A scan on the calling thread (no thread could be made) runs in get(): there is nothing to wait for.
    if (scan.wait_until(started + PROGRESS_DELAY) != std::future_status::timeout)
        return true;
    for (;;) {
        for (InputEvent& event : pending_events()) {
            if (event.kind == InputEvent::Kind::Quit) {
                progress.stop = true;
                // A scan held by a read that does not return (a share that hangs) is not waited for: the
                // process ends now with the status of a close, its scan threads with it.
                if (scan.wait_for(SCAN_STOP_WAIT) == std::future_status::timeout)
                    std::_Exit(0);
                return false;
            }
            held.push_back(std::move(event));
        }
        const std::optional<std::size_t> total = progress.listed.load(std::memory_order_acquire)
            ? std::optional<std::size_t>(progress.total.load(std::memory_order_relaxed))
            : std::nullopt;
        window.surface(); // once a frame, before drawing (it follows the window's own buffer)
        view.draw(progress.done.load(std::memory_order_relaxed), total);
        window.present();
        if (scan.wait_for(PROGRESS_PERIOD) != std::future_status::timeout)
            return true;
    }
}

long frames_before_exit()
{
    const char* text = std::getenv("ORRO_EXIT_AFTER_FRAMES");
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return (*end == '\0' && n > 0) ? n : 0;
}

// Where the next start finds the records (library.cache); called on the refresh's thread.
LibraryRefresh::Save cache_writer(const LibrarySettings& source)
{
    if (source.cache_file.empty())
        return {};
    return [file = source.cache_file, key = source.cache_key](const LibraryRecords& records) {
        try {
            write_scan_cache(file, key, records);
        } catch (const std::length_error& e) {
            print_line(std::string("Not keeping the scan cache: ") + e.what());
        } catch (const std::exception& e) {
            print_line(std::string("Cannot save the scan cache: ") + e.what());
        }
    };
}

// Builds the lists over the scan's tracks and runs the frame loop until the program is to end.
void run_music_screens(Window& window, MusicScreens& factory, PlaybackEngine& engine, PlaySession& session,
    const Palette& palette, std::unique_ptr<Screen> menu, LibraryRefresh::Records library, bool from_cache,
    const LibrarySettings& source, std::vector<InputEvent> held, std::uint64_t blank_after_ms,
    History history, const SessionSettings& extras)
{
    give_back_free_memory();
    const std::vector<Track>& all_tracks = library->tracks;
    App app(factory, std::move(menu), library->all(), &session, history);
    // The groupings' working tables, freed on their threads, go back too.
    give_back_free_memory();
    // With the folder looked at again, new lists come at the menu; the first records stay while the player
    // plays from them.
    AppLibraryView view(app, &factory, &session, source.options.playlists);
    std::optional<LibraryRefresh> refresh;
    if (source.refresh) {
        refresh.emplace(source.music_dir, source.options, library, view, cache_writer(source));
        // Records from the cache are checked against the folder; a scan's are kept for the next start.
        if (from_cache)
            refresh->request();
        else if (!source.cache_file.empty())
            refresh->save_current();
    }

    // The modes at start; a saved state brings its own.
    session.set_shuffle(extras.shuffle);
    session.set_repeat(extras.repeat);
    std::optional<ResumeKeeper> keeper;
    if (extras.resume) {
        keeper.emplace(session, ResumeStore(resume_dir()));
        // What played at the last exit plays on, and "Now Playing" shows it.
        if (keeper->restore(all_tracks, factory.player_settings().continue_list))
            app.show_session_player();
    }

    StartHost host(window, std::move(held));
    std::optional<SessionRemote> remote;
    if (extras.mpris) {
        remote.emplace(session, SessionRemote::runtime_art_dir());
        std::string why;
        if (auto service = MprisService::connect(*remote, why))
            host.serve(*remote, std::move(service));
        else
            print_line("MPRIS: " + why + "; playing on without it");
    }
    // The screens go on being updated while the window is blank (the music plays on); only drawing stops.
    AppFrames frames(app, palette.background, blank_after_ms, clock().ticks(), &window);
    // ORRO_EXIT_AFTER_FRAMES=N ends the program (status 0) once N frames have been presented: the start-up
    // benchmark times a run to its first frame this way. Unset, empty or not a positive number: the program
    // runs until it is closed.
    FrameSteps steps = frames.steps();
    // The music folder's watch, or the screen's waking and the period on a share, ask the refresh for a look;
    // they start once the system has told what kind of folder it is.
    std::optional<FolderKindProbe> probe;
    std::optional<LibraryWatch> watch;
    if (refresh && (source.watch.watch || source.watch.rescan_after_ms > 0))
        probe.emplace(source.music_dir);
    if (keeper || refresh)
        steps.update = [&frames, &keeper, &refresh, &probe, &watch, &source] {
            if (refresh)
                refresh->update();
            frames.update();
            if (probe && !watch) {
                if (const std::optional<FolderKind> kind = probe->kind())
                    watch.emplace(
                        source.music_dir, *kind, source.watch, [&refresh] { refresh->request(); },
                        clock().ticks());
            }
            if (watch)
                watch->tick(clock().ticks(), frames.take_waking());
            if (keeper)
                keeper->tick(clock().ticks());
        };
    run_frame_loop(host, steps, FRAMES_PER_SECOND, frames_before_exit(), frames.skip_rule());
    if (keeper)
        keeper->save_now();
    // A look held by a read that does not return (a share that hangs) is not waited for, as at start-up.
    if (refresh && !refresh->stop(SCAN_STOP_WAIT))
        std::_Exit(0);
    // The engine stops while the records live: playing through, the audio thread opens the next track from
    // them until then. A track whose read hangs on a share holds the audio output: the process ends without
    // it, as a close does, rather than wait for the share.
    if (!engine.shutdown_within(AUDIO_STOP_WAIT))
        std::_Exit(0);
    // So does a cover read held by a share on its thread: it may be inside the tag or picture libraries,
    // whose clean-up at the process's end it would outlive.
    if (works_out() > 0)
        std::_Exit(0);
}

int run_player(const ConfigDict& configuration)
{
    // Every key of the music screens is judged now, before the window opens, also those read later.
    const Settings cfg(configuration, Reader::MusicScreens);
    cfg.check_all();
    const int width = cfg.integer("screen.width");
    const int height = cfg.integer("screen.height");
    // Font files by their paths relative to the working folder, or else in the installed data folder.
    const std::string semibold = find_asset(cfg.text("font.paths.semibold"));
    const std::string regular = find_asset(cfg.text("font.paths.regular"));
    const std::string small = find_asset(cfg.text("font.paths.small"));
    // Off unless asked for: a held arrow key then moves on at the system's repeat rate.
    const bool key_repeat = cfg.boolean("input.key_repeat");
    const Touch touch = cfg.boolean("input.touch") ? Touch::On : Touch::Off;
    const auto blank_after_ms = static_cast<std::uint64_t>(cfg.integer("display.blank_after")) * 1000U;

    const std::string music_dir = cfg.text("music_dir");
    CollectionSettings collection = collection_settings(configuration, Reader::MusicScreens);
    collection.scan.formats = formats_named(cfg.choices("library.formats"));
    const SessionSettings extras = session_settings(cfg);

    // The scan reads the music folder while the window opens and the fonts load. Its result, or its failure,
    // is taken where the scan stands in the start-up order, after the menu is built: a window or font failure
    // is still the one reported when both happen (the scan is then stopped, waited for and its result
    // dropped).
    ScanProgress progress;
    const auto scan_started = std::chrono::steady_clock::now();
    const bool with_playlists = cfg.boolean("library.playlists");
    LibrarySettings source;
    source.music_dir = music_dir;
    source.options.scan = collection.scan;
    source.options.playlists = with_playlists;
    const bool cache = cfg.boolean("library.cache");
    source.watch = { cfg.boolean("library.watch"),
        static_cast<std::uint64_t>(cfg.integer("library.rescan_after")) * 1000U, collection.scan.recursive };
    // The folder is looked at again with the cache's records, or when a watch or a period asks for it.
    source.refresh = cache || source.watch.watch || source.watch.rescan_after_ms > 0;
    source.options.stamps = source.refresh;
    if (cache) {
        source.cache_key = scan_cache_key(music_dir, source.options);
        if (const std::filesystem::path dir = scan_cache_dir(); !dir.empty())
            source.cache_file = scan_cache_file(dir, source.cache_key);
        else
            print_line("Scan cache not kept: no cache folder ($XDG_CACHE_HOME and $HOME are not set)");
    }
    std::future<StartLibrary> scan = start_scan(source, progress);
    // One way out: the window, then the engine (its audio device), then the platform (SDL) go, in that order,
    // however the scope is left.
    PlatformGuard platform;
    // With resume on, SIGTERM, SIGINT and SIGHUP end the program as a window close does, the state saved on
    // the way out (SDL's own handlers, set up with the platform and left as they are without the key, catch
    // only the first two).
    std::optional<StopSignals> stop_signals;
    if (extras.resume)
        stop_signals.emplace();
    PlaybackEngine engine;
    set_arrow_key_repeat(key_repeat);
    set_touch_input(touch == Touch::On);
    {
        Window window(width, height, "Orro Music Player");
        const Palette palette = make_palette(configuration);
        // Failures from here until the menu shows are also shown in the window.
        StartupStage stage = StartupStage::Fonts;
        try {
            FontSet fonts { Font::from_file(semibold, 28), Font::from_file(regular, 22),
                Font::from_file(small, 16) };

            stage = StartupStage::Screens;
            // What plays, owned beside the loop's state table; the player screens are its views.
            PlaySession session(engine);
            const BrowseSettings browse = browse_settings(configuration);
            // The search's entry box takes the toolkit's look, judged now with everything else.
            const SearchBoxStyle search_box
                = browse.search ? search_box_style(configuration) : SearchBoxStyle {};
            MusicScreens factory(fonts, palette, window.surface(), session, player_settings(configuration),
                touch, browse, collection.rules, search_box);
            factory.show_playlists(with_playlists);
            auto menu = factory.make_menu();
            std::vector<InputEvent> held;
            bool scanned = false;
            {
                ScanProgressView view(fonts, palette, window.surface());
                scanned = wait_for_scan(scan, progress, scan_started, window, view, held);
            }
            // A window close during the scan ends the program as it does later: status 0, the stopped scan's
            // records dropped.
            if (scanned) {
                stage = StartupStage::Scan;
                StartLibrary started = scan.get();
                auto library = std::make_shared<const LibraryRecords>(std::move(started.records));
                if (with_playlists) {
                    for (const Playlist& list : library->playlists)
                        for (const std::string& line : list.messages)
                            print_line(line);
                    factory.set_playlists(&library->playlists);
                }
                stage = StartupStage::Running;
                run_music_screens(window, factory, engine, session, palette, std::move(menu),
                    std::move(library), started.from_cache, source, std::move(held), blank_after_ms,
                    browse.history ? History::On : History::Off, extras);
            }
        } catch (const std::exception& e) {
            if (stage == StartupStage::Running)
                throw;
            print_error_line(startup_error_line(e));
            WindowHost host(window);
            show_in_window(host, palette, describe_failure(stage, e, music_dir));
            // The scan, if it still runs, is stopped, waited for and its result dropped.
            progress.stop = true;
            if (scan.valid())
                scan.wait();
            return 1;
        }
    }
    return 0;
}

constexpr const char* HELP = R"(Usage: orro
       orro --help | --version

Orro is a full-screen music player for small fixed-size displays. It plays the MP3 files of one music
folder and browses them by songs, albums and artists. It takes no other arguments (any other is ignored).

Keys: Up and Down move, Enter chooses, Escape goes back (and quits at the menu). In the player Space or
Enter pauses and resumes, Left and Right change track.

Configuration: orro.yaml in the per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config), else the
default one (beside the program, or <prefix>/share/orro/orro.yaml when installed). The first line on
standard output is the per-user folder it looked in. To change a setting, copy the default file to
~/.config/orro.yaml and edit it; orro.yaml(5) lists every key.

Exit status: 0 when closed; 1 when it cannot start (a message goes to standard error).
)";

// `--help` or `--version` as the first argument: its text, else null.
const char* answer_of(int argc, char** argv)
{
    if (argc < 2 || argv[1] == nullptr)
        return nullptr;
    const std::string_view arg = argv[1];
    if (arg == "--help")
        return HELP;
    if (arg == "--version") {
        static const std::string version = "orro " + std::string(program_version()) + "\n";
        return version.c_str();
    }
    return nullptr;
}

} // namespace

int run_main(int argc, char** argv)
{
    if (const char* answer = answer_of(argc, argv)) {
        std::fputs(answer, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    prepare_allocator();
    // The per-user configuration folder comes first, before anything can fail.
    ignore_sigpipe();
    print_line(user_config_dir().string());
    try {
        set_config(load_config());
    } catch (const std::exception& e) {
        print_error_line(std::string("orro: ") + e.what());
        return 1;
    }
    try {
        return run_player(config());
    } catch (const std::exception& e) {
        print_error_line(startup_error_line(e));
    }
    return 1;
}

} // namespace orro

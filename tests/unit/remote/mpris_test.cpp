// The MPRIS service on a private session bus (a real dbus-daemon): its name, the properties as MPRIS types
// them, the commands reaching the player, the changes it signals, and what it does with bad calls, a
// second instance, a flood of calls and a bus that goes away.
#include "remote/mpris.hpp"
#include "support/files.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <vector>

namespace orro {
namespace {

// A dbus-daemon of its own, its address in DBUS_SESSION_BUS_ADDRESS for as long as it lives.
class PrivateBus {
public:
    // The daemon prints its address on a pipe, and the constructor blocks until that line has
    // come, so the bus accepts clients once the object exists. If the pipe cannot be made, pid_
    // stays -1 and address_ empty: ok() is then false and stop() does nothing.
    PrivateBus()
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        // The child turns the pipe into descriptor 1, which is where --print-address=1 writes.
        // --nofork keeps the daemon in this very process, so pid_ is the one to signal and wait
        // for. If the exec fails, _exit leaves without running the test program's exit handlers a
        // second time in the copy.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                "--print-address=1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buffer[512];
        std::size_t got = 0;
        // One byte is read at a time, so the reading stops exactly at the newline while the daemon
        // keeps running. A daemon that failed to start gives end of file instead, which can be
        // seen because the parent has closed its own write end; without that close this read would
        // hang.
        while (got < sizeof buffer - 1) {
            const ssize_t n = ::read(out[0], buffer + got, 1);
            if (n <= 0 || buffer[got] == '\n')
                break;
            got += static_cast<std::size_t>(n);
        }
        ::close(out[0]);
        address_.assign(buffer, got);
        env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
    }
    ~PrivateBus() { stop(); }
    // Waiting after the signal means the daemon is gone when this returns, and leaves no zombie.
    // Setting pid_ to -1 makes a second call do nothing, which matters when a test stops the bus
    // itself and the destructor calls this again: the number could by then belong to another
    // process.
    void stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    // An address cut short by a failed exec is empty and fails this check. SetUp asks before it
    // connects anything.
    bool ok() const { return address_.starts_with("unix:"); }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::optional<test::ScopedEnv> env_;
};

// The player as the service sees it: a state the test sets, and a log of the commands.
class FakeControl final : public RemoteControl {
public:
    RemoteState state() override { return state_; }
    // The position is asked for apart from the state, so a test can move it without changing
    // anything in state_.
    std::int64_t position_us() override { return position_; }
    void play() override { log.push_back("play"); }
    void pause() override { log.push_back("pause"); }
    void play_pause() override { log.push_back("play_pause"); }
    void stop() override { log.push_back("stop"); }
    void next() override { log.push_back("next"); }
    void previous() override { log.push_back("previous"); }
    void set_position(std::int64_t us) override { log.push_back("position " + std::to_string(us)); }
    // The volume is written back to state_, so a later Get would see it, while shuffle and loop
    // are just logged. std::to_string prints six decimals, hence entries such as "volume
    // 1.000000".
    void set_volume(double v) override
    {
        log.push_back("volume " + std::to_string(v));
        state_.volume = v;
    }
    void set_shuffle(bool on) override { log.push_back(on ? "shuffle on" : "shuffle off"); }
    void set_loop(RemoteState::Loop l) override
    {
        // The enumerator is logged as its number: setting LoopStatus to "Playlist" gives "loop 2".
        log.push_back("loop " + std::to_string(static_cast<int>(l)));
    }
    void quit() override { log.push_back("quit"); }

    RemoteState state_;
    std::int64_t position_ = 0;
    std::vector<std::string> log;
};

// A track at index 3 of 200 seconds (200'000'000 microseconds), whose title holds the byte FF,
// which is never valid in UTF-8. The abilities are all on, so that a command missing from the log
// was refused for another reason; tests switch off the ones they need off.
RemoteState playing_state()
{
    RemoteState s;
    s.status = RemoteState::Status::Playing;
    s.track
        = RemoteState::Track { 3, "Title \xFF end", { "Artist" }, "Album", 200'000'000, "file:///run/c.png" };
    s.volume = 0.8;
    s.can_go_next = s.can_go_previous = s.can_play = s.can_pause = s.can_seek = true;
    return s;
}

class MprisTest : public ::testing::Test {
protected:
    // The bus member is built before SetUp runs, so both the service and the client find its
    // address in the environment. connect() returns before the name is settled; the pump runs
    // polls until there is one, as the calls below are addressed to service->name().
    void SetUp() override
    {
        if (!bus.ok())
            GTEST_FAIL() << "dbus-daemon did not start (is the dbus package installed?)";
        control.state_ = playing_state();
        std::string why;
        service = MprisService::connect(control, why);
        ASSERT_TRUE(service) << why;
        ASSERT_GE(sd_bus_open_user(&client), 0);
        ASSERT_TRUE(pump([&] { return !service->name().empty(); }));
    }
    // The service goes first, while the control it refers to and the bus are still there. The
    // client is a raw pointer that SetUp may have left null if it failed early.
    void TearDown() override
    {
        service.reset();
        if (client)
            sd_bus_close_unref(client);
    }

    // Runs the service's poll and the client's processing until `done` or a bound of rounds.
    bool pump(const std::function<bool()>& done, int rounds = 2000)
    {
        // At most `rounds` polls, and at most 20 s: a loaded machine answers late.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Service and client share this one thread, so neither may block on the other: the service
        // gets a poll, the client takes what has arrived, and then the condition is checked. A
        // blocking call from the client to the service would wait for an answer that nobody is
        // there to give.
        for (int i = 0; i < rounds && std::chrono::steady_clock::now() < deadline; ++i) {
            std::string why;
            service->poll(why);
            // A positive result means that something was handled and more may be queued; 0 or an
            // error ends the loop.
            while (sd_bus_process(client, nullptr) > 0) { }
            if (done())
                return true;
            // Sleeps at most 2 ms, or less if the client has something to read. Traffic for the
            // service does not wake this wait, so the bound has to stay short.
            sd_bus_wait(client, 2000);
        }
        return false;
    }

    // Calls a method (or Get/Set) and waits for its answer: the reply, or the error's name.
    struct Answer {
        // The reply is an owned reference, dropped in the destructor. A copied Answer would drop
        // it twice, and a moved one would leave the callback with a stale address, so Answers are
        // built in place and stay there until answered.
        sd_bus_message* reply = nullptr;
        std::string error;
        bool done = false;
        ~Answer()
        {
            if (reply)
                sd_bus_message_unref(reply);
        }
    };
    // The message belongs to the bus for the length of the callback, so a reply to be read later
    // needs a reference of its own. An error reply leaves `reply` null and its name in `error`;
    // `done` is set either way, which ends the pump.
    static int on_reply(sd_bus_message* m, void* u, sd_bus_error*)
    {
        auto* a = static_cast<Answer*>(u);
        a->done = true;
        if (const sd_bus_error* e = sd_bus_message_get_error(m))
            a->error = e->name;
        else
            a->reply = sd_bus_message_ref(m);
        return 0;
    }
    // Sends the call and pumps until on_reply has filled `a`. An ASSERT failing in here returns
    // from this helper alone and the test goes on, which is why get() checks the reply again.
    void call(Answer& a, const char* interface, const char* member,
        const std::function<void(sd_bus_message*)>& args = {})
    {
        sd_bus_message* m = nullptr;
        ASSERT_GE(sd_bus_message_new_method_call(
                      client, &m, service->name().c_str(), "/org/mpris/MediaPlayer2", interface, member),
            0);
        if (args)
            args(m);
        // The limit is 5 seconds, in microseconds; when it runs out sd-bus delivers an error to
        // the same callback. No slot is kept, so the call cannot be cancelled and `a` has to
        // outlive it.
        ASSERT_GE(sd_bus_call_async(client, nullptr, m, on_reply, &a, 5'000'000), 0);
        sd_bus_message_unref(m);
        ASSERT_TRUE(pump([&] { return a.done; })) << member;
    }
    void player(Answer& a, const char* member, const std::function<void(sd_bus_message*)>& args = {})
    {
        call(a, "org.mpris.MediaPlayer2.Player", member, args);
    }
    // A property's value, read through Get: the reply positioned at the variant's content.
    void get(Answer& a, const char* interface, const char* property, const char* type)
    {
        call(a, "org.freedesktop.DBus.Properties", "Get",
            [&](sd_bus_message* m) { sd_bus_message_append(m, "ss", interface, property); });
        ASSERT_TRUE(a.reply) << property << ": " << a.error;
        // Entering the variant fails if its content has another signature than `type`, so each Get
        // also checks the property's type on the bus.
        ASSERT_GE(sd_bus_message_enter_container(a.reply, 'v', type), 0) << property;
    }
    std::string get_text(const char* interface, const char* property)
    {
        Answer a;
        get(a, interface, property, "s");
        const char* s = nullptr;
        sd_bus_message_read(a.reply, "s", &s);
        // The text lies inside the reply, which the Answer frees on return; the std::string made
        // here is a copy that outlives it.
        return s ? s : "";
    }
    std::string set(const char* property, const char* type, const std::function<void(sd_bus_message*)>& value)
    {
        Answer a;
        // The value goes into a variant of the type given, which need not be the right one: the
        // tests also send a string as the volume. An empty result means that no error came back.
        call(a, "org.freedesktop.DBus.Properties", "Set", [&](sd_bus_message* m) {
            sd_bus_message_append(m, "ss", "org.mpris.MediaPlayer2.Player", property);
            sd_bus_message_open_container(m, 'v', type);
            value(m);
            sd_bus_message_close_container(m);
        });
        return a.error;
    }

    // The members are destroyed in reverse order, so the daemon is the last to go and the control
    // outlives the service.
    PrivateBus bus;
    FakeControl control;
    std::unique_ptr<MprisService> service;
    sd_bus* client = nullptr;
};

TEST_F(MprisTest, OwnsTheNameAndTypesThePropertiesAsMprisDoes)
{
    EXPECT_EQ(service->name(), "org.mpris.MediaPlayer2.orro");
    EXPECT_EQ(get_text("org.mpris.MediaPlayer2", "Identity"), "Orro");
    EXPECT_EQ(get_text("org.mpris.MediaPlayer2", "DesktopEntry"), "orro");
    EXPECT_EQ(get_text("org.mpris.MediaPlayer2.Player", "PlaybackStatus"), "Playing");
    EXPECT_EQ(get_text("org.mpris.MediaPlayer2.Player", "LoopStatus"), "None");

    // Metadata: the track id an object path, the artist a list, the length in microseconds, and a title
    // that is not UTF-8 mended.
    Answer a;
    get(a, "org.mpris.MediaPlayer2.Player", "Metadata", "a{sv}");
    ASSERT_GE(sd_bus_message_enter_container(a.reply, 'a', "{sv}"), 0);
    std::map<std::string, std::string> seen;
    // Entering an entry returns 0 at the end of the array, which ends the loop.
    while (sd_bus_message_enter_container(a.reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(a.reply, "s", &key);
        const char* type = nullptr;
        // For a variant the peeked type is the signature of its content, taken before the value is
        // read or skipped.
        sd_bus_message_peek_type(a.reply, nullptr, &type);
        seen[key] = type;
        if (std::string(key) == "xesam:title") {
            const char* title = nullptr;
            sd_bus_message_read(a.reply, "v", "s", &title);
            // The three bytes are U+FFFD, the replacement character, standing for the single bad
            // byte; the text around it is kept.
            EXPECT_STREQ(title, "Title \xEF\xBF\xBD end");
        } else if (std::string(key) == "mpris:length") {
            std::int64_t length = 0;
            sd_bus_message_read(a.reply, "v", "x", &length);
            EXPECT_EQ(length, 200'000'000);
        } else if (std::string(key) == "mpris:trackid") {
            const char* id = nullptr;
            sd_bus_message_read(a.reply, "v", "o", &id);
            EXPECT_EQ(std::string(id), track_object_path(3));
        } else {
            // The value has to be passed over, since an entry cannot be left before its end.
            sd_bus_message_skip(a.reply, "v");
        }
        sd_bus_message_exit_container(a.reply);
    }
    const std::map<std::string, std::string> types { { "mpris:trackid", "o" }, { "mpris:length", "x" },
        { "xesam:title", "s" }, { "xesam:artist", "as" }, { "xesam:album", "s" }, { "mpris:artUrl", "s" } };
    // Comparing the maps whole also catches a key too many or missing, not just a wrong type.
    EXPECT_EQ(seen, types);

    // The position is read when asked for.
    control.position_ = 42'000'000;
    Answer p;
    get(p, "org.mpris.MediaPlayer2.Player", "Position", "x");
    std::int64_t position = 0;
    sd_bus_message_read(p.reply, "x", &position);
    EXPECT_EQ(position, 42'000'000);
}

TEST_F(MprisTest, CommandsReachThePlayerAndBadOnesAreRefusedOrIgnored)
{
    for (const char* member : { "PlayPause", "Pause", "Play", "Next", "Previous", "Stop" }) {
        Answer a;
        player(a, member);
        EXPECT_TRUE(a.error.empty()) << member << ": " << a.error;
    }
    control.position_ = 10'000'000;
    // The fake does not move when told to, so each seek counts from 10'000'000: 5'000'000 more
    // gives 15'000'000, and 60'000'000 less would be below zero and gives 0. Adding INT64_MAX
    // would overflow a 64-bit sum; the answer must be Next all the same.
    const auto seek = [&](std::int64_t by) {
        Answer a;
        player(a, "Seek", [&](sd_bus_message* m) { sd_bus_message_append(m, "x", by); });
        return a.error;
    };
    const auto set_position = [&](const std::string& id, std::int64_t at) {
        Answer a;
        player(a, "SetPosition", [&](sd_bus_message* m) { sd_bus_message_append(m, "ox", id.c_str(), at); });
        return a.error;
    };
    EXPECT_EQ(seek(5'000'000), "");
    EXPECT_EQ(seek(-60'000'000), "") << "before the start: the start";
    EXPECT_EQ(seek(INT64_MAX), "") << "beyond the end: as Next";
    EXPECT_EQ(set_position(track_object_path(3), 30'000'000), "");
    // The playing track has index 3, so an id made for 2 belongs to a track no longer playing.
    // Ignored means a normal reply and no log entry, not an error.
    EXPECT_EQ(set_position(track_object_path(2), 30'000'000), "") << "stale: ignored";
    EXPECT_EQ(set_position(track_object_path(3), -1), "") << "negative: ignored";
    EXPECT_EQ(set_position(track_object_path(3), 300'000'000), "") << "beyond the end: ignored";
    // Volumes outside 0 to 1 are brought to the nearer end: 1.7 is logged as 1 and -2.0 as 0.
    EXPECT_EQ(set("Volume", "d", [](sd_bus_message* m) { sd_bus_message_append(m, "d", 1.7); }), "");
    EXPECT_EQ(set("Volume", "d", [](sd_bus_message* m) { sd_bus_message_append(m, "d", -2.0); }), "");
    EXPECT_EQ(set("Shuffle", "b", [](sd_bus_message* m) { sd_bus_message_append(m, "b", 1); }), "");
    EXPECT_EQ(
        set("LoopStatus", "s", [](sd_bus_message* m) { sd_bus_message_append(m, "s", "Playlist"); }), "");
    // A rate is accepted without an error, yet leaves no entry in the expected log.
    EXPECT_EQ(set("Rate", "d", [](sd_bus_message* m) { sd_bus_message_append(m, "d", 2.0); }), "");
    const std::vector<std::string> expected { "play_pause", "pause", "play", "next", "previous", "stop",
        "position 15000000", "position 0", "next", "position 30000000", "volume 1.000000", "volume 0.000000",
        "shuffle on", "loop 2" };
    EXPECT_EQ(control.log, expected);

    // Refused, and nothing reaches the player: a loop status MPRIS does not know, wrong argument types, a
    // URI to open.
    control.log.clear();
    EXPECT_EQ(set("LoopStatus", "s", [](sd_bus_message* m) { sd_bus_message_append(m, "s", "Forever"); }),
        SD_BUS_ERROR_INVALID_ARGS);
    EXPECT_EQ(set("Volume", "s", [](sd_bus_message* m) { sd_bus_message_append(m, "s", "loud"); }),
        SD_BUS_ERROR_INVALID_ARGS);
    Answer wrong;
    player(wrong, "Seek", [](sd_bus_message* m) { sd_bus_message_append(m, "s", "ten"); });
    EXPECT_EQ(wrong.error, SD_BUS_ERROR_INVALID_ARGS);
    Answer uri;
    player(uri, "OpenUri", [](sd_bus_message* m) { sd_bus_message_append(m, "s", "file:///x.mp3"); });
    EXPECT_EQ(uri.error, SD_BUS_ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(control.log.empty());

    // What the player cannot do is not asked of it.
    control.state_.can_go_next = control.state_.can_seek = false;
    Answer next;
    player(next, "Next");
    EXPECT_EQ(seek(1'000'000), "");
    EXPECT_TRUE(control.log.empty());
}

// Serves both matches of the test below. A Seeked signal holds one number; PropertiesChanged holds
// the interface, a dictionary of changed values and a list of names. The names are logged in the
// dictionary's order and the values skipped; the closing list is left unread.
int on_signal(sd_bus_message* m, void* u, sd_bus_error*)
{
    auto* seen = static_cast<std::vector<std::string>*>(u);
    if (sd_bus_message_is_signal(m, "org.mpris.MediaPlayer2.Player", "Seeked")) {
        std::int64_t at = 0;
        sd_bus_message_read(m, "x", &at);
        seen->push_back("Seeked " + std::to_string(at));
        return 0;
    }
    const char* interface = nullptr;
    sd_bus_message_read(m, "s", &interface);
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        sd_bus_message_read(m, "s", &name);
        seen->push_back(name);
        sd_bus_message_skip(m, "v");
        sd_bus_message_exit_container(m);
    }
    return 0;
}

TEST_F(MprisTest, SignalsEveryChangeButThePositionAndSeeksAsSeeked)
{
    std::vector<std::string> seen;
    ASSERT_GE(sd_bus_match_signal(client, nullptr, nullptr, "/org/mpris/MediaPlayer2",
                  "org.freedesktop.DBus.Properties", "PropertiesChanged", on_signal, &seen),
        0);
    ASSERT_GE(sd_bus_match_signal(client, nullptr, nullptr, "/org/mpris/MediaPlayer2",
                  "org.mpris.MediaPlayer2.Player", "Seeked", on_signal, &seen),
        0);
    // A condition that is never true makes this run its five rounds and return false, giving
    // signals still on their way time to arrive.
    pump([] { return false; }, 5);
    control.position_ = 7'000'000;
    ASSERT_TRUE(pump([] { return true; }, 5));
    EXPECT_TRUE(seen.empty()) << "the position moving is no change to signal";

    // The three changes fall between two polls and come out in the order of the expected list, not
    // of these assignments by chance alone: Metadata is there because the track's index is part of
    // its id.
    control.state_.status = RemoteState::Status::Paused;
    control.state_.track->index = 4;
    control.state_.loop = RemoteState::Loop::Track;
    ASSERT_TRUE(pump([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen, (std::vector<std::string> { "PlaybackStatus", "Metadata", "LoopStatus" }));
    seen.clear();
    // Raising the counter is how the player tells of a jump. The signal carries the position of
    // that moment, still the 7'000'000 set above.
    control.state_.seeks++;
    ASSERT_TRUE(pump([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, (std::vector<std::string> { "Seeked 7000000" }));
}

// SetUp has waited for the first service to own the plain name, so the second must fall back. Both
// live in this process, hence the suffix is this process's own id.
TEST_F(MprisTest, ASecondPlayerTakesAnInstanceNameAndAFloodOfCallsIsAnsweredOverSeveralPolls)
{
    FakeControl other;
    std::string why;
    auto second = MprisService::connect(other, why);
    ASSERT_TRUE(second) << why;
    // Bounded by time, not rounds: a loaded machine answers late, never not at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (second->name().empty() && std::chrono::steady_clock::now() < deadline) {
        second->poll(why);
        service->poll(why);
        sd_bus_wait(client, 10'000);
    }
    EXPECT_EQ(second->name(), "org.mpris.MediaPlayer2.orro.instance" + std::to_string(::getpid()));

    // 10,000 calls at once: each poll handles its share, every call is answered.
    constexpr int CALLS = 10'000;
    // Sized once and never grown: the addresses handed to the calls below have to stay valid until
    // the replies are in.
    std::vector<Answer> answers(CALLS);
    for (Answer& a : answers)
        ASSERT_GE(
            sd_bus_call_method_async(client, nullptr, service->name().c_str(), "/org/mpris/MediaPlayer2",
                "org.mpris.MediaPlayer2.Player", "PlayPause", on_reply, &a, ""),
            0);
    int polls = 0;
    int answered = 0;
    // The time limit is the first loop's, moved on by 20 seconds. The number answered is counted
    // afresh in each round, since the callbacks only mark their own Answer.
    while (answered < CALLS && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20)) {
        service->poll(why);
        ++polls;
        while (sd_bus_process(client, nullptr) > 0) { }
        answered = static_cast<int>(
            std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return a.done; }));
        sd_bus_wait(client, 1000);
    }
    EXPECT_EQ(answered, CALLS);
    EXPECT_EQ(static_cast<int>(control.log.size()), CALLS);
    // If the bound were 100, at least 10'000 / 100 = 100 polls would be needed; fewer would mean
    // that one poll had handled more than its share and held up its caller.
    EXPECT_GE(polls, CALLS / MprisService::MAX_MESSAGES_PER_POLL) << "no poll handles more than its bound";
}

TEST_F(MprisTest, ABusThatGoesAwayEndsTheServiceWithAReason)
{
    // stop() waits for the daemon's end, so the connection is already broken at the first poll.
    // The service still gets up to 100 polls, 10 ms apart, to notice it.
    bus.stop();
    std::string why;
    bool alive = true;
    for (int i = 0; i < 100 && alive; ++i) {
        alive = service->poll(why);
        ::usleep(10'000);
    }
    EXPECT_FALSE(alive);
    EXPECT_NE(why.find("session bus"), std::string::npos) << why;
    EXPECT_FALSE(service->poll(why)) << "and stays ended";
}

// No fixture, and so no daemon: the address names a socket that does not exist. A missing bus
// shows at once as a null service from connect(), whereas a bus lost later shows in poll().
TEST(MprisConnectTest, WithoutASessionBusThereIsNoServiceAndAReason)
{
    const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orro-bus");
    FakeControl control;
    std::string why;
    EXPECT_EQ(MprisService::connect(control, why), nullptr);
    EXPECT_NE(why.find("no session bus"), std::string::npos) << why;
}

} // namespace
} // namespace orro

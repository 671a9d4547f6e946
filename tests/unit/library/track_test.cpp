// A track (library/track.hpp): its path and record, their texts kept in a store that the records of one scan
// share.
#include "library/track.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orro {
namespace {

TEST(TrackPath, ReadsAsTheWholePathWhateverItsParts)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        { "music/a.mp3", "music/", "a.mp3" },
        { "/abs/dir/b c.mp3", "/abs/dir/", "b c.mp3" },
        { "plain.mp3", "", "plain.mp3" },
        { "dir/", "dir/", "" },
        { "", "", "" },
        { "ü/é.mp3", "ü/", "é.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TrackPath p(c.path);
        EXPECT_EQ(p.folder(), c.folder);
        EXPECT_EQ(p.name(), c.name);
        EXPECT_EQ(p.str(), c.path);
        EXPECT_EQ(p, c.path);
        EXPECT_EQ(p.size(), std::string(c.path).size());
        std::ostringstream out;
        out << p;
        EXPECT_EQ(out.str(), c.path);
        const TrackPath copy = p;
        EXPECT_EQ(copy, p);
        EXPECT_EQ(copy.str(), c.path);
    }
    EXPECT_TRUE(TrackPath().empty());
    EXPECT_EQ(TrackPath(), "");
}

TEST(TrackPath, PathsOfOneStoreOutliveItsMakerAndCompareByText)
{
    std::vector<TrackPath> paths;
    {
        TextStore* store = TextStore::make("lib/");
        // Enough names, and a long one, to fill several of the store's blocks.
        for (int i = 0; i < 5000; ++i)
            paths.emplace_back(*store, "track " + std::to_string(i) + ".mp3");
        paths.emplace_back(*store, std::string(200000, 'x'));
        store->release(); // the paths keep it
    }
    for (int i = 0; i < 5000; i += 499)
        EXPECT_EQ(paths[static_cast<std::size_t>(i)], "lib/track " + std::to_string(i) + ".mp3");
    EXPECT_EQ(paths.back().name().size(), 200000u);
    EXPECT_EQ(paths.back().str(), "lib/" + std::string(200000, 'x'));
    // Equal texts are equal paths, in one store or two; different names are not.
    EXPECT_EQ(paths[7], TrackPath("lib/track 7.mp3"));
    EXPECT_FALSE(paths[7] == paths[8]);
    EXPECT_FALSE(paths[7] == TrackPath("lib2/track 7.mp3"));
    TrackPath moved = std::move(paths[9]);
    EXPECT_EQ(moved, "lib/track 9.mp3");
    paths.clear();
    EXPECT_EQ(moved, "lib/track 9.mp3");
}

// A text's size takes one byte below 128 and a byte more for every further seven bits: texts of every width
// of size read back whole, and the texts added in one call follow one another.
TEST(TextStore, SizesOfEveryWidthReadBackAndLeadToTheNextText)
{
    struct Case {
        std::size_t size;
        std::size_t size_bytes;
    } cases[] = { { 0, 1 }, { 1, 1 }, { 127, 1 }, { 128, 2 }, { 16383, 2 }, { 16384, 3 }, { 2097151, 3 },
        { 2097152, 4 } };
    TextStore* store = TextStore::make("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(TextStore::stored_size(c.size), c.size + c.size_bytes);
        const std::string text(c.size, 'x');
        const char* at = store->add({ text, "after", text });
        EXPECT_EQ(TextStore::text(at), text);
        const char* second = TextStore::next(at);
        EXPECT_EQ(second, at + c.size + c.size_bytes);
        EXPECT_EQ(TextStore::text(second), "after");
        EXPECT_EQ(TextStore::text(TextStore::next(second)), text);
    }
    store->release();
}

TEST(TrackPath, NamesAddedFromSeveralThreadsStayWhole)
{
    TextStore* store = TextStore::make("/m/");
    constexpr int THREADS = 8;
    constexpr int EACH = 2000;
    std::vector<std::vector<TrackPath>> made(THREADS);
    std::vector<std::thread> pool;
    for (int t = 0; t < THREADS; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i)
                made[static_cast<std::size_t>(t)].emplace_back(
                    *store, std::to_string(t) + "-" + std::to_string(i) + ".mp3");
        });
    }
    for (std::thread& th : pool)
        th.join();
    store->release();
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < EACH; ++i) {
            ASSERT_EQ(made[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)],
                "/m/" + std::to_string(t) + "-" + std::to_string(i) + ".mp3");
        }
    }
}

} // namespace
} // namespace orro

namespace orro {
namespace {

// A record's texts lie in its store: a copy shares them and keeps the store for as long as it lives, records
// of one store and records with stores of their own compare by their texts, and a text may be empty or hold
// any byte.
TEST(Track, ReadsItsTextsFromTheStoreItShares)
{
    const std::string title_with_nul("a\0b", 3);
    Track copy;
    {
        TextStore* store = TextStore::make("/music/");
        const char* album = store->add("Album");
        const Track made(*store, store->add({ "01 a.mp3", title_with_nul }), 61.5, album, nullptr);
        store->release(); // the record keeps it
        EXPECT_EQ(made.title(), title_with_nul);
        EXPECT_EQ(made.file(), "/music/01 a.mp3");
        EXPECT_EQ(made.album(), "Album");
        EXPECT_EQ(made.artist(), "");
        copy = made;
        EXPECT_EQ(copy.album().data(), made.album().data()) << "a copy reads the same bytes";
    }
    EXPECT_EQ(copy, Track(title_with_nul, "/music/01 a.mp3", 61.5, "Album", ""));
    EXPECT_FALSE(copy == Track(title_with_nul, "/music/01 a.mp3", 61.5, "Album", "Artist"));
    EXPECT_FALSE(copy == Track(title_with_nul, "/other/01 a.mp3", 61.5, "Album", ""));

    const Track moved = std::move(copy);
    EXPECT_EQ(moved.file().str(), "/music/01 a.mp3");
    EXPECT_TRUE(copy.file().empty()) << "a moved-from record holds no texts";
    EXPECT_EQ(copy.album(), "");
    EXPECT_EQ(Track().title(), "");
    EXPECT_TRUE(Track().file().empty());
}

} // namespace
} // namespace orro

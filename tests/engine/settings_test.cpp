// The stored settings: typed values with defaults, files that survive a kill at any moment,
// unreadable files kept aside, and the calls game code reaches the store through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Stored = std::variant<std::int32_t, float, std::string>;

// Which setter and which getter a sample exercises is decided by the alternative its value holds,
// not by the key: Write and ExpectHolds both branch on it.
struct Sample {
    std::string key;
    Stored value;
};

// Values at the edges of each type; floats are compared by their bits.
const std::vector<Sample>& Samples() {
    // The list is built once, on the first call, so the loops that write and the loops that check
    // walk the same samples. Keys must stay distinct, because tests compare store.size() with the
    // length of this list. The string with a NUL is given its length of 3; without it the
    // constructor would stop at the NUL and the sample would be just "a".
    static const std::vector<Sample> samples = {
        {"money", std::int32_t{1250}},
        {"VersionCode", std::numeric_limits<std::int32_t>::max()},
        {"negative", std::numeric_limits<std::int32_t>::min()},
        {"zero", std::int32_t{0}},
        {"PlayTime", 4.75f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"negativeZero", -0.0f},
        {"infinite", -std::numeric_limits<float>::infinity()},
        {"notANumber", std::numeric_limits<float>::quiet_NaN()},
        {"moneyPack", std::string("11010")},
        {"empty", std::string()},
        {"withNul", std::string("a\0b", 3)},
        {"LastPlayTime_3_2", std::string("6/1/2024 3:04:05 PM")},
        {"long", std::string(100000, 'x')},
    };
    return samples;
}

// The visitor is instantiated once per alternative. The if constexpr tests drop the two setters
// that do not fit, so no value is silently converted on its way into the store.
void Write(SettingsStore& store, const std::string& key, const Stored& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t>) store.SetInt(key, v);
            if constexpr (std::is_same_v<T, float>) store.SetFloat(key, v);
            if constexpr (std::is_same_v<T, std::string>) store.SetString(key, v);
        },
        value);
}

// The key reads back as its value in its own type and as the default in the others.
void ExpectHolds(const SettingsStore& store, const std::string& key, const Stored& value) {
    SCOPED_TRACE("key " + key);
    // An absent key ends the check here, since the getters below would only answer with their
    // defaults. ASSERT leaves this function alone, so a caller in a long loop has to ask
    // HasFatalFailure itself.
    ASSERT_TRUE(store.HasKey(key));
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        // The defaults -7, 9.5f and "default" equal none of the samples, so a getter that wrongly
        // fell back cannot be mistaken for one that found the value.
        EXPECT_EQ(store.GetInt(key, -7), *i);
    } else {
        EXPECT_EQ(store.GetInt(key, -7), -7);
    }
    if (const auto* f = std::get_if<float>(&value)) {
        // Comparing bits is stricter than comparing numbers: NaN is unequal even to itself and
        // would fail, while -0.0f equals 0.0f and would pass although its sign was lost.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(key, 9.5f)),
                  std::bit_cast<std::uint32_t>(*f));
    } else {
        EXPECT_EQ(store.GetFloat(key, 9.5f), 9.5f);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        EXPECT_EQ(store.GetString(key, "default"), *s);
    } else {
        EXPECT_EQ(store.GetString(key, "default"), "default");
    }
}

// A file that cannot be opened reads as an empty string, the same as an empty file; tests that
// care about the difference ask fs::exists.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Any earlier content is dropped. The stream closes on return, so the bytes are in place before a
// store opens the path.
void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// SQLite creates the file when it is absent, which the case of another program's database relies
// on. Closing the only connection also folds a write-ahead log back into the main file, so a
// ReadBytes that follows sees the edit.
void Exec(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder. Removing it first clears what a killed run with the same id may have
        // left.
        dir = fs::path(::testing::TempDir()) /
              fmt::format("hunt_settings_{0}_{1}", getpid(), info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only the name is made here, not the file, so a test starts with no settings unless it
        // writes some.
        path = (dir / "settings.db").string();
    }
    // Stores local to a test body are destroyed before this runs, so their files are closed by the
    // time the folder goes.
    void TearDown() override { fs::remove_all(dir); }

    // The bytes of a real settings file holding `rows` keys of long strings (many pages).
    std::string SettingsFileBytes(int rows) {
        const std::string scratch = (dir / "scratch.db").string();
        {
            // The store lives in an inner block so that it is gone before the file is read; the
            // bytes are then those a finished run leaves, not a snapshot of an open database.
            SettingsStore store(scratch);
            for (int i = 0; i < rows; ++i)
                store.SetString(fmt::format("key{0}", i), std::string(200, 'v'));
        }
        std::string bytes = ReadBytes(scratch);
        fs::remove(scratch);
        return bytes;
    }

    fs::path dir;
    std::string path;
    // The capture lasts for the whole test, so warning counts add up over all the stores it opens
    // unless the test clears them.
    ScopedLogCapture log;
};

}  // namespace

// -- Values -----------------------------------------------------------------------------------

TEST_F(SettingsTest, AbsentKeysReadAsTheDefault) {
    SettingsStore store(path);
    EXPECT_TRUE(store.persistent());
    EXPECT_FALSE(store.HasKey("money"));
    EXPECT_EQ(store.GetInt("money", 3), 3);
    EXPECT_EQ(store.GetFloat("PlayTime", 1.5f), 1.5f);
    EXPECT_EQ(store.GetString("moneyPack", "111"), "111");
    // Without a second argument the fallback is 0 for integers and empty text for strings.
    EXPECT_EQ(store.GetInt("money"), 0);
    EXPECT_EQ(store.GetString("moneyPack"), "");
    // Neither creating a new file nor asking for an absent key is worth a message.
    EXPECT_EQ(log->Lines().size(), 0u);
}

TEST_F(SettingsTest, ValuesReadBackInTheirTypeAndAsTheDefaultInOthers) {
    SettingsStore store(path);
    // All samples are written before the first is checked, so a write that disturbed another key
    // would show up too.
    for (const Sample& s : Samples()) Write(store, s.key, s.value);
    EXPECT_EQ(store.size(), Samples().size());
    for (const Sample& s : Samples()) ExpectHolds(store, s.key, s.value);
}

TEST_F(SettingsTest, ReopeningKeepsEverything) {
    {
        SettingsStore store(path);
        for (const Sample& s : Samples()) Write(store, s.key, s.value);
    }
    // The first store is gone by now, so these values can only have come from the file.
    SettingsStore reopened(path);
    EXPECT_TRUE(reopened.persistent());
    EXPECT_EQ(reopened.size(), Samples().size());
    for (const Sample& s : Samples()) ExpectHolds(reopened, s.key, s.value);
    EXPECT_EQ(log->Lines().size(), 0u);
}

TEST_F(SettingsTest, AWriteReplacesTheKeysType) {
    const std::vector<Stored> sequence = {std::int32_t{5}, std::string("five"), 5.0f,
                                          std::int32_t{-5}};
    SettingsStore store(path);
    for (const Stored& value : sequence) {
        Write(store, "ColorState_0_1", value);
        ExpectHolds(store, "ColorState_0_1", value);
        // This second store opens while the first is still alive. It sees the new value only if
        // the setter had committed it before returning, rather than leaving it for the destructor.
        SettingsStore reopened(path);
        ExpectHolds(reopened, "ColorState_0_1", value);
    }
    // Four writes in three types leave one entry: the type belongs to the value and is not part of
    // the key.
    EXPECT_EQ(store.size(), 1u);
}

TEST_F(SettingsTest, KeysAreCaseSensitiveAndAnyText) {
    const std::vector<std::string> keys = {"money",
                                           "Money",
                                           "MONEY",
                                           "Größe",
                                           "ключ",
                                           "車の色",
                                           "🚗 Car3Open",
                                           "",
                                           std::string("a\0b", 3),
                                           std::string("a\0c", 3)};
    {
        SettingsStore store(path);
        // Each key stores its own index, so two keys taken for one would show as a wrong number.
        // If case were ignored, "money" would read 2 instead of 0; if keys were cut at the NUL,
        // "a\0b" would read 9 instead of 8.
        for (std::size_t i = 0; i < keys.size(); ++i)
            store.SetInt(keys[i], static_cast<std::int32_t>(i));
    }
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(reopened.GetInt(keys[i], -1), static_cast<std::int32_t>(i)) << "key " << keys[i];
    }
    EXPECT_FALSE(reopened.HasKey("moNey"));
}

TEST_F(SettingsTest, OnlyAnIdenticalRewriteIsSkipped) {
    // The write-ahead log grows by a frame for each commit: it shows which writes reached the disk.
    const std::string wal = path + "-wal";
    SettingsStore store(path);
    // The first write gives the log a size to compare with. The store has to stay open while sizes
    // are taken, because SQLite removes the log when the last connection closes.
    store.SetFloat("PlayTime", 0.0f);
    const auto before = fs::file_size(wal);
    store.SetFloat("PlayTime", 0.0f);
    EXPECT_EQ(fs::file_size(wal), before);
    store.SetFloat("PlayTime", -0.0f);  // equal as a number, not the same value
    EXPECT_GT(fs::file_size(wal), before);
    // 0.0f and the integer 0 are both 32 zero bits, so a check for identical rewrites that looked
    // only at bits would skip this write and the reopened store would return the default 1.
    store.SetInt("PlayTime", 0);  // same bits, another type
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.GetInt("PlayTime", 1), 0);
}

TEST_F(SettingsTest, InMemoryStoresArePrivateAndWriteNoFile) {
    const auto cwd = fs::current_path();
    SettingsStore a(SettingsStore::kInMemory);
    SettingsStore b(SettingsStore::kInMemory);
    a.SetInt("money", 10);
    EXPECT_EQ(a.GetInt("money"), 10);
    // Both stores were opened under the same name, yet what one holds is not visible in the other.
    EXPECT_FALSE(b.HasKey("money"));
    EXPECT_FALSE(a.persistent());
    // The special name must not be taken for a relative path, which would leave a file in the
    // working directory.
    EXPECT_FALSE(fs::exists(cwd / SettingsStore::kInMemory));
    EXPECT_EQ(log->Lines().size(), 0u);
}

// -- Durability -------------------------------------------------------------------------------

namespace {

// The round is part of the key, as in r3k7, so later rounds add rows and never overwrite those of
// earlier ones.
std::string StreamKey(int round, std::int32_t i) { return fmt::format("r{0}k{1}", round, i); }

// The value follows from round and index alone, so the parent can work out what the child wrote
// without being told. For round 2, index 0 gives 200000, index 1 gives 2 + 1/1024 and index 2
// gives "v2.2"; the three types take turns.
Stored StreamValue(int round, std::int32_t i) {
    switch (i % 3) {
        case 0: return round * 100000 + i;
        case 1: return static_cast<float>(round) + static_cast<float>(i) / 1024.0f;
        default: return fmt::format("v{0}.{1}", round, i);
    }
}

// Writes the round's stream forever, reporting each write through `fd` once it has returned.
[[noreturn]] void WriteStream(const std::string& path, int round, int fd) {
    SettingsStore store(path);
    // A child that cannot use the file, or finds it unreadable, leaves with its own code, which
    // the parent tells apart from a kill. _exit skips the cleanup and exit handlers that the fork
    // copied from the test program.
    if (!store.persistent() || !store.keptAsidePath().empty()) _exit(2);
    for (std::int32_t i = 0;; ++i) {
        // The order matters: the index is reported only after the setter has returned, so a report
        // the parent receives stands for a completed write.
        Write(store, StreamKey(round, i), StreamValue(round, i));
        if (write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
    }
}

// Reads whole reports until `count` have arrived or the writer is gone.
void ReadReports(int fd, std::string& buffer, std::size_t count) {
    // The buffer counts in bytes and is kept between calls, so a second call continues where the
    // first stopped. A count of 0 returns without reading, and one read may bring more reports
    // than were asked for. End of file or an error ends the wait early.
    char chunk[4096];
    while (buffer.size() / sizeof(std::int32_t) < count) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

TEST_F(SettingsTest, EveryCompletedWriteSurvivesAKillAtAnyMoment) {
    // A fixed seed asks for the same waits on every run; where the kill really lands still depends
    // on the machine.
    std::mt19937 rng(20240601u);
    std::uniform_int_distribution<int> writesBeforeKill(0, 40);
    std::uniform_int_distribution<int> extraMicroseconds(0, 600);
    std::vector<std::int32_t> reported;  // per round: how many writes completed

    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // No store is open in the parent at this point, since the one from the last round died
        // with its loop body. An SQLite connection must not be carried across a fork.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteStream(path, round, fds[1]);
        }
        // The parent has to give up its copy of the writing end, or the final ReadReports would
        // never meet end of file and would wait forever.
        close(fds[1]);

        std::string buffer;
        // Waiting for 0 to 40 reports and then up to 600 microseconds more spreads the kills from
        // before the file exists to the middle of a commit.
        ReadReports(fds[0], buffer, static_cast<std::size_t>(writesBeforeKill(rng)));
        usleep(static_cast<useconds_t>(extraMicroseconds(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A writer that left with code 2 or 3 fails here, so a broken child cannot pass for a
        // killed one.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;
        // Reports written before the kill are still in the pipe. With the child gone, asking for
        // the largest possible count drains it to end of file.
        ReadReports(fds[0], buffer, std::numeric_limits<std::size_t>::max());
        close(fds[0]);
        reported.push_back(static_cast<std::int32_t>(buffer.size() / sizeof(std::int32_t)));

        SettingsStore reopened(path);
        ASSERT_TRUE(reopened.persistent());
        ASSERT_TRUE(reopened.keptAsidePath().empty());
        // Rows of all earlier rounds are checked again, because a later kill or the recovery after
        // it could also damage old data.
        for (int r = 0; r <= round; ++r) {
            for (std::int32_t i = 0; i < reported[static_cast<std::size_t>(r)]; ++i) {
                ExpectHolds(reopened, StreamKey(r, i), StreamValue(r, i));
                // A fatal failure inside ExpectHolds only left that function; stopping here avoids
                // a flood of follow-up failures.
                if (HasFatalFailure()) return;
            }
        }
        // At most the one write the kill interrupted between finishing and reporting.
        EXPECT_FALSE(reopened.HasKey(StreamKey(round, reported.back() + 1)));
    }
    EXPECT_EQ(log->Count(LogLevel::Warning), 0);
    // More than 10 of the 40 rounds must have completed more than 10 writes each. Otherwise the
    // test could pass merely because the writers were killed before doing anything.
    EXPECT_GT(
        std::count_if(reported.begin(), reported.end(), [](std::int32_t n) { return n > 10; }),
        kRounds / 4);
}

// -- Batches ----------------------------------------------------------------------------------

TEST_F(SettingsTest, ABatchLandsWholeAndItsLastWriteOfAKeyWins) {
    {
        SettingsStore store(path);
        SettingsBatch batch;
        batch.SetInt("money", 10).SetString("verify", "a").SetInt("money", 250).SetFloat("f", 0.5f);
        // "money" was set twice but counts once, so four calls make three entries.
        EXPECT_EQ(batch.size(), 3u);
        store.Apply(batch);
        EXPECT_EQ(store.GetInt("money"), 250);
    }
    SettingsStore reopened(path);
    ExpectHolds(reopened, "money", std::int32_t{250});
    ExpectHolds(reopened, "verify", std::string("a"));
    ExpectHolds(reopened, "f", 0.5f);
    EXPECT_EQ(log->Count(LogLevel::Warning), 0);
}

TEST_F(SettingsTest, ABatchTheFileRefusesLeavesNoneOfItsWritesOnDisk) {
    SettingsStore store(path);
    store.SetInt("money", 1);
    store.SetString("verify", "one");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock without changing a row, so the store can still be read
    // from but cannot commit.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store.Apply(SettingsBatch().SetInt("money", 2).SetString("verify", "two"));
    EXPECT_EQ(store.GetInt("money"), 2);          // held for this run
    EXPECT_EQ(log->Count(LogLevel::Warning), 2);  // each write of the batch, once
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    {
        SettingsStore reopened(path);
        EXPECT_EQ(reopened.GetInt("money"), 1);
        EXPECT_EQ(reopened.GetString("verify"), "one");
    }
    // The same batch again, now that the file is free, reaches it whole.
    store.Apply(SettingsBatch().SetInt("money", 2).SetString("verify", "two"));
    // The second batch carried values the store already held in memory. It reaches the file only
    // if values that failed to save are exempt from the skipping of identical rewrites.
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.GetInt("money"), 2);
    EXPECT_EQ(reopened.GetString("verify"), "two");
}

TEST_F(SettingsTest, APairWrittenAsABatchIsNeverTornByAKill) {
    std::mt19937 rng(20261225u);
    std::uniform_int_distribution<int> microseconds(0, 20000);
    constexpr int kRounds = 30;
    int torn = 0;
    int changed = 0;
    std::int32_t last = -1;
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SettingsStore store(path);
            // Each child continues from the number its predecessor saved, so a round that gets
            // anywhere leaves a new number. The number and its text always go out in one batch; a
            // mismatch found later means that a batch was split.
            for (std::int32_t i = store.GetInt("money", 0) + 1;; ++i) {
                store.Apply(
                    SettingsBatch().SetInt("money", i).SetString("verify", std::to_string(i)));
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        close(fds[1]);
        // The kill lands a while after the first batch, however slow the machine is.
        std::int32_t first = 0;
        // This blocks until one batch is complete, so the 0 to 20 milliseconds that follow are
        // spent among later batches and not in starting up.
        ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
        usleep(static_cast<useconds_t>(microseconds(rng)));
        kill(child, SIGKILL);
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        SettingsStore reopened(path);
        ASSERT_TRUE(reopened.keptAsidePath().empty());
        if (!reopened.HasKey("money")) continue;
        const std::int32_t money = reopened.GetInt("money");
        // A torn pair would look like money 57 beside verify "56".
        if (reopened.GetString("verify") != std::to_string(money)) ++torn;
        if (money != last) ++changed;
        last = money;
    }
    EXPECT_EQ(torn, 0);
    // The writer made progress between kills (a loaded machine may starve a few rounds).
    EXPECT_GT(changed, kRounds / 4);
}

// -- Unreadable files -------------------------------------------------------------------------

TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    std::mt19937 rng(7u);
    std::string garbage(4096, '\0');
    // The fixed seed makes the garbage the same on every run.
    for (char& c : garbage) c = static_cast<char>(rng());
    const std::string database = SettingsFileBytes(300);
    // 300 values of 200 bytes are 60000 bytes over many pages, so cutting the file in half takes
    // away whole pages instead of only trimming unused space.
    ASSERT_GT(database.size(), 40000u);

    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"garbage bytes", [&] { WriteBytes(path, garbage); }},
        {"a text file", [&] { WriteBytes(path, "volume = 0.8\nplayer = Hunter\n"); }},
        {"a few bytes of a database", [&] { WriteBytes(path, database.substr(0, 10)); }},
        {"a database cut in the middle",
         [&] { WriteBytes(path, database.substr(0, database.size() / 2)); }},
        {"a row that holds no value of a known type",
         [&] {
             WriteBytes(path, database);
             // The file stays a sound database and just one row is wrong. The checks below expect
             // the whole file to be set aside, not that row alone to be dropped.
             Exec(path, "UPDATE settings SET type = 9 WHERE key = 'key7'");
         }},
        {"a value out of the integer range",
         [&] {
             WriteBytes(path, database);
             // 4294967296 is 2 to the power 32; narrowed to 32 bits it would silently become 0, so
             // the range has to be checked before the conversion.
             Exec(path, "UPDATE settings SET type = 0, value = 4294967296 WHERE key = 'key7'");
         }},
        {"another program's database",
         [&] { Exec(path, "CREATE TABLE scores (name TEXT, points INTEGER)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty folder for each case makes ".corrupt-1" the free name again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        // The bytes are taken after the case is built and before a store touches the file, to be
        // compared with the copy set aside.
        const std::string original = ReadBytes(path);
        log->Clear();

        const std::string aside = path + ".corrupt-1";
        {
            SettingsStore store(path);
            EXPECT_TRUE(store.persistent());
            EXPECT_EQ(store.keptAsidePath(), aside);
            EXPECT_EQ(store.size(), 0u);
            EXPECT_FALSE(store.HasKey("key7"));
            store.SetInt("money", 40);
        }
        EXPECT_EQ(ReadBytes(aside), original);  // nothing destroyed, not even touched
        ASSERT_EQ(log->Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "Settings: " + path + " could not be read"));
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "kept as " + aside));

        // The store above put a fresh file at the path, so this opening finds nothing to set aside
        // and adds no second warning.
        SettingsStore reopened(path);
        EXPECT_TRUE(reopened.keptAsidePath().empty());
        EXPECT_EQ(reopened.GetInt("money"), 40);
        EXPECT_EQ(log->Count(LogLevel::Warning), 1);
    }
}

TEST_F(SettingsTest, EachUnreadableFileGetsANameOfItsOwnWithItsCompanions) {
    // The log and index go with their database: left behind, they would be paired with the new
    // file that takes over its name.
    WriteBytes(path, "first");
    WriteBytes(path + "-wal", "first log");
    WriteBytes(path + "-shm", "first index");
    { SettingsStore store(path); }
    // A name held only by a companion is taken too.
    WriteBytes(path + ".corrupt-2-wal", "someone else's");
    WriteBytes(path, "second");
    {
        SettingsStore store(path);
        // Number 1 is in use and number 2 has only a log. Taking 2 would join "second" to a log
        // that is not its own, so the search goes on to 3.
        EXPECT_EQ(store.keptAsidePath(), path + ".corrupt-3");
    }

    EXPECT_EQ(ReadBytes(path + ".corrupt-1"), "first");
    EXPECT_EQ(ReadBytes(path + ".corrupt-1-wal"), "first log");
    EXPECT_EQ(ReadBytes(path + ".corrupt-1-shm"), "first index");
    EXPECT_EQ(ReadBytes(path + ".corrupt-2-wal"), "someone else's");
    EXPECT_FALSE(fs::exists(path + ".corrupt-2"));
    EXPECT_EQ(ReadBytes(path + ".corrupt-3"), "second");
    EXPECT_EQ(log->Count(LogLevel::Warning), 2);
}

TEST_F(SettingsTest, WithNoUsableFileTheStoreRunsInMemoryAndSaysSoOnce) {
    // A regular file stands where a folder is needed, so nothing can be opened or created below
    // it, whatever the user's rights are.
    WriteBytes(dir / "notAFolder", "x");
    const std::string unusable = (dir / "notAFolder" / "settings.db").string();
    SettingsStore store(unusable);
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(log->Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, unusable + " cannot be used"));

    store.SetInt("money", 5);
    store.SetString("moneyPack", "10");
    EXPECT_EQ(store.GetInt("money"), 5);
    EXPECT_EQ(store.GetString("moneyPack"), "10");
    // One warning for the file and one for each of the two keys.
    EXPECT_EQ(log->Count(LogLevel::Warning), 3);  // each key once
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'money' is not saved"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'moneyPack' is not saved"));
    // A new value for a key already reported stays quiet: the warning is given per key, not per
    // write.
    store.SetInt("money", 6);
    EXPECT_EQ(log->Count(LogLevel::Warning), 3);
}

TEST_F(SettingsTest, AFolderAtThePathIsLeftAlone) {
    fs::create_directories(path);
    SettingsStore store(path);
    EXPECT_FALSE(store.persistent());
    // A folder is not a damaged settings file, so it is not renamed and the store falls back to
    // memory.
    EXPECT_TRUE(store.keptAsidePath().empty());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "not a regular file"));
}

TEST_F(SettingsTest, AWriteThatFailsIsReportedHeldForTheRunAndRetried) {
    SettingsStore store(path);
    store.SetInt("money", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store.SetInt("money", 2);  // the file is locked by another writer until the busy wait ends
    EXPECT_EQ(store.GetInt("money"), 2);
    EXPECT_EQ(log->Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'money' could not be saved to " + path));
    store.SetString("moneyPack", "1");
    EXPECT_EQ(log->Count(LogLevel::Warning), 2);  // each key once
    // The value changes but the key has been reported, so the count stays.
    store.SetString("moneyPack", "0");
    EXPECT_EQ(log->Count(LogLevel::Warning), 2);

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store.SetInt("money", 2);  // the same value again: this time it reaches the file
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.GetInt("money"), 2);
    // Saving "money" did not bring along the failed "moneyPack": a failed value is tried again
    // when its own key is written.
    EXPECT_FALSE(reopened.HasKey("moneyPack"));
}

// -- Default path -----------------------------------------------------------------------------

TEST_F(SettingsTest, DefaultPathFollowsTheDataFolderRules) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. The pointers
    // themselves serve afterwards only to tell an unset variable from an empty one.
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";
    const std::string app = Application::name();

    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    EXPECT_EQ(DefaultSettingsPath(), (dir / "data" / app / "settings.db").string());
    // Asking for the path also creates the folder, so a store can open a file there at once.
    EXPECT_TRUE(fs::is_directory(dir / "data" / app));

    setenv("HOME", (dir / "home").c_str(), 1);
    // An empty or relative data folder counts as unset, and the path falls back to .local/share
    // below the home folder.
    for (const char* ignored : {"", "relative/data"}) {
        setenv("XDG_DATA_HOME", ignored, 1);
        EXPECT_EQ(DefaultSettingsPath(),
                  (dir / "home" / ".local" / "share" / app / "settings.db").string());
    }
    EXPECT_TRUE(fs::is_directory(dir / "home" / ".local" / "share" / app));

    // The environment belongs to the whole process, so later tests need it back, and a variable
    // that was unset must be unset again, not left empty.
    if (savedXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    if (savedHome) setenv("HOME", home.c_str(), 1);
    else unsetenv("HOME");
}

// -- Through the engine -----------------------------------------------------------------------

namespace {

// Reaches the store from inside a frame, where the engine and not the test receives an exception.
class Saver : public Behaviour {
public:
    void Update() override { Settings::SetInt("PP", 1); }
};

}  // namespace

TEST_F(SettingsTest, GameCodeReachesTheInstalledStore) {
    {
        Engine engine;
        SettingsStore& store = InstallSettings(engine, path);
        EXPECT_EQ(engine.GetSystem<SettingsStore>(), &store);
        // A second install is refused and the first store stays in charge, as the calls below show
        // by reaching it.
        EXPECT_THROW(InstallSettings(engine, SettingsStore::kInMemory), std::logic_error);

        Settings::SetInt("money", 12);
        Settings::SetFloat("PlayTime", 2.5f);
        Settings::SetString("moneyPack", "101");
        EXPECT_TRUE(Settings::HasKey("money"));
        EXPECT_EQ(Settings::GetInt("money"), 12);
        EXPECT_EQ(Settings::GetFloat("PlayTime"), 2.5f);
        EXPECT_EQ(Settings::GetString("moneyPack"), "101");
        EXPECT_EQ(Settings::GetInt("PlayTime", -1), -1);
        EXPECT_EQ(store.GetInt("money"), 12);
    }
    // The engine has ended with the block above, so this reads what game code left on disk.
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.GetString("moneyPack"), "101");
}

TEST_F(SettingsTest, WithoutAStoreGameCodeGetsAClearErrorThatTheEngineContains) {
    Engine engine;
    // Called outside a frame, the error comes straight back to the caller.
    try {
        (void)Settings::GetInt("money");
        ADD_FAILURE() << "no error raised";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("no settings store is installed"), std::string::npos);
    }
    EXPECT_THROW(Settings::SetString("moneyPack", "1"), std::logic_error);

    CreateObject("consent").AddComponent<Saver>();
    // The same error thrown in Update does not leave Frame; it is counted once and logged.
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(engine.failureCount(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no settings store is installed"));
}

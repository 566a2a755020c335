// The stored settings in the cases a player meets: a folder not made yet, a file the game may
// read but not write, and keys whose names must stay out of the log.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SettingsCasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name give each test a folder of its own, even when several runs
        // share the temporary directory.
        dir = fs::path(::testing::TempDir()) /
              fmt::format("hunt_settings_cases_{0}_{1}", getpid(),
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Entries can be deleted only from a folder that is writable. This call covers dir itself
        // and not its subfolders, so a test that locks a subfolder must open it again.
        fs::permissions(dir, fs::perms::all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    fs::path dir;
    ScopedLogCapture log;
};

// Runs `check` as a user the file permissions apply to (root reads and writes anything): in
// a child that gives up root, when the test runs as root. The empty string means it passed.
std::string AsOrdinaryUser(const std::function<std::string()>& check) {
    // An ordinary user needs no child, and the check runs in this process.
    if (geteuid() != 0) return check();
    // The child has its own copy of memory, so its result comes back through a pipe. A failed
    // EXPECT in the child would be lost there, which is why checks return text.
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(fds[0]);
        // The group is changed first: once the user is no longer root, the process may not change
        // its group.
        std::string result =
            setgid(65534) == 0 && setuid(65534) == 0 ? check() : "cannot drop root";
        if (write(fds[1], result.data(), result.size()) < 0) _exit(3);
        // Ends the child at once, without running the exit handlers and test code it copied from
        // the parent.
        _exit(0);
    }
    // As long as the parent holds a write end, read never reports the end of the data, and the
    // loop below would wait forever.
    close(fds[1]);
    std::string result;
    char buffer[512];
    // Each read gives at most 512 bytes, so a result of 600 takes at least two. The loop ends on
    // 0, the end of the data, or on an error.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waits only after the pipe is drained; a child blocked on a full pipe would otherwise never
    // exit.
    waitpid(child, &status, 0);
    // A child that crashed may have sent nothing, which would read as a pass. The exit status
    // tells the two apart.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return result;
}

}  // namespace

TEST_F(SettingsCasesTest, AFolderThatIsNotThereYetIsMade) {
    const std::string path = (dir / "new" / "deeper" / "settings.db").string();
    {
        // The inner block closes this store, so the value read below must come from the file.
        SettingsStore store(path);
        EXPECT_TRUE(store.persistent());
        store.SetInt("money", 40);
    }
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.GetInt("money"), 40);
    EXPECT_EQ(log->Count(LogLevel::Warning), 0);
}

TEST_F(SettingsCasesTest, AReadOnlyFileIsReadAndEachUnsavedKeyIsReportedOnce) {
    for (const bool folderReadOnly : {false, true}) {
        SCOPED_TRACE(folderReadOnly ? "read-only folder" : "writable folder");
        const fs::path folder = dir / (folderReadOnly ? "locked" : "open");
        fs::create_directories(folder);
        const std::string path = (folder / "settings.db").string();
        {
            SettingsStore store(path);
            store.SetInt("money", 5);
            store.SetString("moneyPack", "101");
        }
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The execute bits stay on the locked folder, because without them the file inside could
        // not even be reached for reading.
        fs::permissions(folder, folderReadOnly
                                    ? fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec |
                                          fs::perms::group_read | fs::perms::group_exec
                                    : fs::perms::all);
        const std::string result = AsOrdinaryUser([&]() -> std::string {
            // The check may run in a child process, so it captures and counts its own log there.
            ScopedLogCapture inner;
            SettingsStore store(path);
            if (!store.readOnly()) return "not read-only";
            if (store.GetInt("money") != 5 || store.GetString("moneyPack") != "101")
                return "the values were not read";
            store.SetInt("money", 6);
            store.SetInt("money", 7);
            store.Apply(SettingsBatch().SetInt("money", 8).SetString("moneyPack", "000"));
            if (store.GetInt("money") != 8) return "the write does not hold for the run";
            // One notice that the file is read-only, one for money and one for moneyPack make 3.
            // Money is written as 6, 7 and 8 but reported only the first time.
            if (inner->Count(LogLevel::Warning) != 3)
                return fmt::format("{0} warnings", inner->Count(LogLevel::Warning));
            if (!inner->Contains(LogLevel::Warning, "is read-only")) return "no read-only notice";
            if (!inner->Contains(LogLevel::Warning, "'money' is not saved"))
                return "money not reported";
            if (!inner->Contains(LogLevel::Warning, "'moneyPack' is not saved"))
                return "moneyPack not reported";
            return {};
        });
        EXPECT_EQ(result, "");
        fs::permissions(folder, fs::perms::all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));  // nothing was kept aside
        SettingsStore after(path);
        // The file still holds 5, not 8: the later values lived only in the store that was refused
        // the write.
        EXPECT_EQ(after.GetInt("money"), 5);
        EXPECT_EQ(after.GetString("moneyPack"), "101");
    }
}

TEST_F(SettingsCasesTest, APrivateKeysNameNeverReachesTheLog) {
    const std::string path = (dir / "settings.db").string();
    // Writes that fail on a locked file, and writes no file receives.
    SettingsStore store(path);
    // The name is marked before the first write, so that every message about that key can leave it
    // out.
    store.KeepNameOutOfLog("zQ4secretK");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // A second connection takes the write lock and keeps it until COMMIT, so the store's writes in
    // between fail although the file is sound.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // One failed batch with both kinds of key must name money and hide the other.
    store.Apply(SettingsBatch().SetString("zQ4secretK", "abc").SetInt("money", 3));
    store.SetString("zQ4secretK", "def");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // A folder stands where the database file should be, so this store has no file to write to.
    fs::create_directories(dir / "folder.db");
    SettingsStore nowhere((dir / "folder.db").string());
    nowhere.KeepNameOutOfLog("zQ4secretK");
    nowhere.SetString("zQ4secretK", "x");

    // A file whose row of that key is damaged is kept aside before anyone could name the key
    // private: the report names the row, not the key.
    const std::string damaged = (dir / "damaged.db").string();
    {
        SettingsStore writer(damaged);
        writer.SetString("zQ4secretK", "abc");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(damaged.c_str(), &db), SQLITE_OK);
    // Turns the value into a blob of one zero byte, which is none of the types the store reads.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE settings SET value = x'00' WHERE key = 'zQ4secretK'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    SettingsStore reopened(damaged);
    EXPECT_FALSE(reopened.keptAsidePath().empty());
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "row 1 holds no int, float or string"));

    // These messages must be present, or the last check would also pass if nothing had been logged
    // at all.
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "a private key could not be saved"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "a private key is not saved"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'money' could not be saved"));
    EXPECT_FALSE(log->Contains("zQ4secretK"));
}

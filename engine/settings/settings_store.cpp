#include "engine/settings/settings_store.hpp"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The column `type` holds the index of the value's alternative in SettingsStore::Stored.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

constexpr const char* kCreateTable =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
    "WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

// How long a write waits for another process holding the file (a second copy of the game)
// before it is reported as not saved; a frame should not stall longer.
constexpr int kBusyWaitMs = 250;

// Companions SQLite keeps beside a database; they belong to it and move with it.
constexpr std::array<const char*, 3> kCompanions = {"-wal", "-shm", "-journal"};

// A statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    [[nodiscard]] bool ok() const noexcept { return rc_ == SQLITE_OK; }
    [[nodiscard]] int rc() const noexcept { return rc_; }
    [[nodiscard]] sqlite3_stmt* get() const noexcept { return stmt_; }
    int Step() { return rc_ = sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return text == nullptr ? std::string_view{}
                           : std::string_view(text, static_cast<std::size_t>(bytes));
}

// Failures that say nothing about the file itself: it stays where it is.
bool IsTransient(int rc) noexcept {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT: return true;
        default: return false;
    }
}

// Floats compare by their bits: -0 differs from 0 and a NaN equals the same NaN.
template <typename Held, typename T>
bool SameValue(const Held& held, const T& value) {
    if constexpr (std::is_same_v<Held, float> && std::is_same_v<T, float>) {
        return std::bit_cast<std::uint32_t>(held) == std::bit_cast<std::uint32_t>(value);
    } else if constexpr ((std::is_same_v<Held, std::int32_t> && std::is_same_v<T, std::int32_t>) ||
                         (std::is_same_v<Held, std::string> &&
                          std::is_same_v<T, std::string_view>)) {
        return held == value;
    } else {
        return false;
    }
}

// A path as the file name of an SQLite URI ("file:…").
std::string UriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            out += fmt::format("%{0:02X}", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    return out;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

// -- Paths ------------------------------------------------------------------------------------

std::string DefaultSettingsPath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rule: a relative value is ignored.
    if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        base = home != nullptr ? fs::path(home) / ".local" / "share" : fs::current_path();
    }
    const fs::path folder = base / Application::name();
    std::error_code ec;
    fs::create_directories(folder, ec);  // a folder that cannot be made is reported by the store
    return (folder / "settings.db").string();
}

// -- Opening ----------------------------------------------------------------------------------

SettingsStore::SettingsStore(const std::string& path) : path_(path) {
    if (path_ == kInMemory) return;

    std::string reason;
    OpenResult result = TryOpen(reason);
    if (result == OpenResult::Unreadable) {
        CloseDb(true);
        values_.clear();
        result = OpenResult::Unavailable;
        if (KeepAside(reason)) result = TryOpen(reason);
    }
    if (result != OpenResult::Opened) {
        CloseDb(true);
        values_.clear();
        fellBackToMemory_ = true;
        readOnly_ = false;
        Log::Warning(
            "Settings: {0} cannot be used ({1}); settings are kept in memory and will not "
            "be saved",
            path_, reason);
    }
}

SettingsStore::~SettingsStore() { CloseDb(false); }

void SettingsStore::CloseDb(bool abandon) noexcept {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_ == nullptr) return;
    // A file given up on is left exactly as found: no checkpoint folds its log into it.
    if (abandon) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

SettingsStore::OpenResult SettingsStore::TryOpen(std::string& reason) {
    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        reason = "it is not a regular file";
        return OpenResult::Unavailable;
    }
    const fs::path folder = fs::path(path_).parent_path();
    if (!existed && !folder.empty()) {
        // A new store in a folder that is not there yet: make the folder (a failure is the
        // open's to report).
        fs::create_directories(folder, ec);
    }
    // A file the game may read but not write is still the player's: read it, save nothing.
    readOnly_ = existed && (access(path_.c_str(), W_OK) != 0 ||
                            access(folder.empty() ? "." : folder.c_str(), W_OK) != 0);
    if (existed && fs::file_size(path_, ec) > 0) {
        // Bytes that are plainly no database are kept aside before SQLite opens them: opening
        // would already rewrite the -shm index beside them.
        std::ifstream in(path_, std::ios::binary);
        std::array<char, 16> header{};
        if (!in.read(header.data(), header.size())) {
            reason = in.is_open() ? "it is too short to be a database" : "it cannot be read";
            return OpenResult::Unreadable;
        }
        if (std::memcmp(header.data(), "SQLite format 3", header.size()) != 0) {
            reason = "it is not a database";
            return OpenResult::Unreadable;
        }
    }

    // What a failure from here on means: a file that was there is unreadable, unless the
    // failure is about the moment (locks, memory, disk space); a new file is unavailable.
    auto fail = [&](int rc) {
        reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return existed && !IsTransient(rc) ? OpenResult::Unreadable : OpenResult::Unavailable;
    };

    if (readOnly_) return OpenReadOnly(reason);
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_busy_timeout(db_, kBusyWaitMs);

    {
        // A settings file is a few pages: checking every one of them is cheap.
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return fail(check.rc());
        if (check.Step() != SQLITE_ROW) return fail(check.rc());
        if (ColumnText(check.get(), 0) != "ok") {
            reason = "damaged: " + std::string(ColumnText(check.get(), 0));
            return OpenResult::Unreadable;
        }
    }

    bool hasTable = false;
    bool hasOthers = false;
    {
        Statement tables(db_, "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'");
        if (!tables.ok()) return fail(tables.rc());
        while (tables.Step() == SQLITE_ROW) {
            (ColumnText(tables.get(), 0) == "settings" ? hasTable : hasOthers) = true;
        }
        if (tables.rc() != SQLITE_DONE) return fail(tables.rc());
    }
    if (!hasTable && hasOthers) {
        // Another program's database: not ours to add to.
        reason = "it is a database without settings";
        return OpenResult::Unreadable;
    }
    if (hasTable) {
        const OpenResult loaded = LoadRows(reason);
        if (loaded != OpenResult::Opened) return loaded;
    }
    // Only now that the file is known to be ours is anything written to it.
    {
        Statement wal(db_, "PRAGMA journal_mode = WAL");
        if (!wal.ok()) return fail(wal.rc());
        if (wal.Step() != SQLITE_ROW) return fail(wal.rc());
        if (ColumnText(wal.get(), 0) != "wal") {
            reason = "it cannot use a write-ahead log";
            return existed ? OpenResult::Unreadable : OpenResult::Unavailable;
        }
    }
    rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    if (!hasTable) {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }

    rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return OpenResult::Opened;
}

SettingsStore::OpenResult SettingsStore::OpenReadOnly(std::string& reason) {
    // A write-ahead log beside the file is read when SQLite can share it; when it cannot (a
    // folder that is read-only too), the file alone is read as it stands.
    const std::string uri = "file:" + UriPath(path_);
    for (const bool immutable : {false, true}) {
        CloseDb(true);
        values_.clear();
        const std::string name = immutable ? uri + "?immutable=1" : uri;
        int rc =
            sqlite3_open_v2(name.c_str(), &db_,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            continue;
        }
        sqlite3_busy_timeout(db_, kBusyWaitMs);
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok() || check.Step() != SQLITE_ROW) {
            reason = sqlite3_errmsg(db_);
            continue;
        }
        if (ColumnText(check.get(), 0) != "ok") {
            reason = "damaged: " + std::string(ColumnText(check.get(), 0));
            return OpenResult::Unreadable;
        }
        bool hasTable = false;
        bool hasOthers = false;
        {
            Statement tables(db_, "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'");
            if (!tables.ok()) {
                reason = sqlite3_errmsg(db_);
                continue;
            }
            while (tables.Step() == SQLITE_ROW)
                (ColumnText(tables.get(), 0) == "settings" ? hasTable : hasOthers) = true;
        }
        if (!hasTable && hasOthers) {
            reason = "it is a database without settings";
            return OpenResult::Unreadable;
        }
        if (!hasTable) return OpenResult::Opened;  // an empty file: nothing to read
        const OpenResult loaded = LoadRows(reason);
        if (loaded == OpenResult::Opened) {
            Log::Warning("Settings: {0} is read-only; its settings are read, changes are not saved",
                         path_);
            return loaded;
        }
        if (loaded == OpenResult::Unreadable) return loaded;
    }
    return OpenResult::Unavailable;
}

SettingsStore::OpenResult SettingsStore::LoadRows(std::string& reason) {
    Statement rows(db_, "SELECT key, type, value FROM settings");
    if (!rows.ok()) {
        reason = sqlite3_errmsg(db_);
        return IsTransient(rows.rc()) ? OpenResult::Unavailable : OpenResult::Unreadable;
    }
    sqlite3_stmt* s = rows.get();
    int row = 0;
    while (rows.Step() == SQLITE_ROW) {
        ++row;
        const int keyType = sqlite3_column_type(s, 0);
        const int valueType = sqlite3_column_type(s, 2);
        const std::string key(ColumnText(s, 0));
        const sqlite3_int64 type = sqlite3_column_int64(s, 1);
        bool good = keyType == SQLITE_TEXT && sqlite3_column_type(s, 1) == SQLITE_INTEGER;
        if (good && type == kTypeInt && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            good = v >= INT32_MIN && v <= INT32_MAX;
            if (good)
                values_.insert_or_assign(
                    key, Stored(std::in_place_index<0>, static_cast<std::int32_t>(v)));
        } else if (good && type == kTypeFloat &&
                   (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER ||
                    valueType == SQLITE_NULL)) {
            // SQLite keeps no NaN: a NaN is written as NULL.
            const double d = valueType == SQLITE_NULL ? std::nan("") : sqlite3_column_double(s, 2);
            // A number no float holds (written by another program) reads as the infinity it rounds to.
            const float v = std::fabs(d) > std::numeric_limits<float>::max()
                                ? (d > 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity()
                                : static_cast<float>(d);
            values_.insert_or_assign(key, Stored(std::in_place_index<1>, v));
        } else if (good && type == kTypeString && valueType == SQLITE_TEXT) {
            values_.insert_or_assign(key,
                                     Stored(std::in_place_index<2>, std::string(ColumnText(s, 2))));
        } else {
            good = false;
        }
        if (!good) {
            // No key name: the row may be a private key's, and the file is opened before anyone
            // could say which keys are private.
            reason = fmt::format("row {0} holds no int, float or string", row);
            return OpenResult::Unreadable;
        }
    }
    if (rows.rc() != SQLITE_DONE) {
        reason = sqlite3_errmsg(db_);
        return IsTransient(rows.rc()) ? OpenResult::Unavailable : OpenResult::Unreadable;
    }
    return OpenResult::Opened;
}

bool SettingsStore::KeepAside(const std::string& reason) {
    // The first free name, companions included, so no earlier copy is ever overwritten.
    std::string aside;
    for (int n = 1;; ++n) {
        aside = fmt::format("{0}.corrupt-{1}", path_, n);
        bool taken = Exists(aside);
        for (const char* suffix : kCompanions) taken = taken || Exists(aside + suffix);
        if (!taken) break;
    }
    std::error_code ec;
    fs::rename(path_, aside, ec);
    if (ec) {
        Log::Warning("Settings: {0} cannot be read ({1}) and could not be kept aside as {2} ({3})",
                     path_, reason, aside, ec.message());
        return false;
    }
    for (const char* suffix : kCompanions) {
        const std::string companion = path_ + suffix;
        if (!Exists(companion)) continue;
        fs::rename(companion, aside + suffix, ec);
        if (ec) {
            // A stale log beside a fresh file would be replayed into it: use no file at all.
            Log::Warning(
                "Settings: {0} could not be read ({1}); it was kept as {2}, but {3} could "
                "not be moved along ({4})",
                path_, reason, aside, companion, ec.message());
            return false;
        }
    }
    keptAside_ = aside;
    Log::Warning(
        "Settings: {0} could not be read ({1}); it was kept as {2} and the game starts "
        "with empty settings",
        path_, reason, aside);
    return true;
}

// -- Reads ------------------------------------------------------------------------------------

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::int32_t SettingsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v != nullptr ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v != nullptr ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    }
    return std::string(defaultValue);
}

// -- Writes -----------------------------------------------------------------------------------

template <typename T>
void SettingsStore::Write(std::string_view key, T value) {
    using Alt = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;
    auto it = values_.find(key);
    if (it != values_.end() && !writeFailed_ &&
        std::visit([&](const auto& held) { return SameValue(held, value); }, it->second)) {
        return;  // already on disk
    }
    Stored stored(std::in_place_type<Alt>, value);
    if (CanSave()) {
        Persist(key, stored);
    } else {
        ReportNotSaved(key);
    }
    Cache(key, std::move(stored));
}

void SettingsStore::Cache(std::string_view key, Stored value) {
    ++revision_;
    auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
}

bool SettingsStore::Holds(std::string_view key, const Stored& value) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return false;
    return std::visit(
        [&](const auto& held) {
            return std::visit(
                [&](const auto& wanted) {
                    using W = std::decay_t<decltype(wanted)>;
                    if constexpr (std::is_same_v<W, std::string>) {
                        return SameValue(held, std::string_view(wanted));
                    } else {
                        return SameValue(held, wanted);
                    }
                },
                value);
        },
        it->second);
}

void SettingsStore::SetInt(std::string_view key, std::int32_t value) { Write(key, value); }
void SettingsStore::SetFloat(std::string_view key, float value) { Write(key, value); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Write(key, value); }

void SettingsStore::Apply(const SettingsBatch& batch) {
    if (batch.empty()) return;
    bool changes = writeFailed_;
    for (const auto& [key, value] : batch.writes_) changes = changes || !Holds(key, value);
    if (!changes) return;  // already on disk

    if (CanSave()) {
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            for (const auto& [key, value] : batch.writes_) {
                rc = Upsert(key, value);
                if (rc != SQLITE_DONE) break;
            }
            if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            // Nothing of a batch that failed half-way may reach the file.
            if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // Every write of the batch is lost with it: each is reported.
        if (rc != SQLITE_OK) {
            for (const auto& write : batch.writes_) ReportUnsaved(write.first, rc);
        }
    } else {
        for (const auto& write : batch.writes_) ReportNotSaved(write.first);
    }
    for (const auto& [key, value] : batch.writes_) Cache(key, value);
}

int SettingsStore::Upsert(std::string_view key, const Stored& value) {
    sqlite3_stmt* s = upsert_;
    // A value SQLite refuses (too long) must not reach the table as a NULL: every bind counts.
    int rc = sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 2, static_cast<int>(value.index()));
    if (rc == SQLITE_OK) {
        switch (value.index()) {
            case kTypeInt: rc = sqlite3_bind_int(s, 3, std::get<kTypeInt>(value)); break;
            case kTypeFloat: {
                const float f = std::get<kTypeFloat>(value);
                rc = std::isnan(f) ? sqlite3_bind_null(s, 3)
                                   : sqlite3_bind_double(s, 3, static_cast<double>(f));
                break;
            }
            default: {
                const std::string& text = std::get<kTypeString>(value);
                rc =
                    sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc;
}

void SettingsStore::Persist(std::string_view key, const Stored& value) {
    const int rc = Upsert(key, value);
    if (rc != SQLITE_DONE) ReportUnsaved(key, rc);
}

void SettingsStore::KeepNameOutOfLog(std::string_view key) {
    if (!privateKeys_.contains(key)) privateKeys_.emplace(key);
}

bool SettingsStore::FirstReport(std::string_view key) {
    if (reportedKeys_.contains(key)) return false;
    reportedKeys_.emplace(key);
    return true;
}

std::string SettingsStore::LogName(std::string_view key) const {
    if (privateKeys_.contains(key)) return "a private key";
    return fmt::format("'{0}'", Printable(key, 64));
}

void SettingsStore::ReportNotSaved(std::string_view key) {
    if (path_ == kInMemory || !FirstReport(key)) return;
    if (readOnly_) {
        Log::Warning("Settings: {0} is not saved: {1} is read-only (reported once per key)",
                     LogName(key), path_);
    } else {
        Log::Warning(
            "Settings: {0} is not saved: settings are kept in memory because {1} cannot "
            "be used (reported once per key)",
            LogName(key), path_);
    }
}

void SettingsStore::ReportUnsaved(std::string_view key, int rc) {
    writeFailed_ = true;
    if (!FirstReport(key)) return;
    Log::Warning(
        "Settings: {0} could not be saved to {1} ({2}); it holds for this run "
        "only (reported once per key)",
        LogName(key), path_, sqlite3_errstr(rc));
}

// -- Batches ----------------------------------------------------------------------------------

void SettingsBatch::Put(std::string_view key, SettingsValue value) {
    for (auto& [k, v] : writes_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    writes_.emplace_back(std::string(key), std::move(value));
}

SettingsBatch& SettingsBatch::SetInt(std::string_view key, std::int32_t value) {
    Put(key, SettingsValue(std::in_place_type<std::int32_t>, value));
    return *this;
}
SettingsBatch& SettingsBatch::SetFloat(std::string_view key, float value) {
    Put(key, SettingsValue(std::in_place_type<float>, value));
    return *this;
}
SettingsBatch& SettingsBatch::SetString(std::string_view key, std::string_view value) {
    Put(key, SettingsValue(std::in_place_type<std::string>, value));
    return *this;
}

}  // namespace engine

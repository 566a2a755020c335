// The stored settings: text keys that each hold one int, float or string, kept between runs.
//
// Reads come from an in-memory copy loaded when the store opens, so they cost a hash lookup and
// never touch the disk. Every write goes to SQLite (one file, WAL, synchronous=FULL) before the
// call returns: a game killed at any moment keeps every write made before it.
//
// A file that cannot be opened or read is never destroyed: it is renamed aside
// ("settings.db.corrupt-1", "-2", …, with its -wal/-shm companions), reported once, and the
// store starts empty at the original path. When no file can be used at all (an unwritable
// folder), the store runs in memory only, and says so.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/engine.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The store's file under the user's data folder: $XDG_DATA_HOME/NAME/settings.db, else
/// ~/.local/share/NAME/settings.db, NAME being Application::name(). Creates the folder when it
/// is missing.
[[nodiscard]] std::string DefaultSettingsPath();

/// One value of the store: an int, a float or a string.
using SettingsValue = std::variant<std::int32_t, float, std::string>;

/// Several writes that must reach the disk together (a balance and its verify string, a
/// purchase): SettingsStore::Apply commits them as one transaction, so a game killed at any
/// moment keeps either all of them or none. A later write of a key in the batch wins.
class SettingsBatch {
public:
    SettingsBatch& SetInt(std::string_view key, std::int32_t value);
    SettingsBatch& SetFloat(std::string_view key, float value);
    SettingsBatch& SetString(std::string_view key, std::string_view value);

    [[nodiscard]] bool empty() const noexcept { return writes_.empty(); }
    [[nodiscard]] std::size_t size() const noexcept { return writes_.size(); }

private:
    friend class SettingsStore;
    void Put(std::string_view key, SettingsValue value);
    std::vector<std::pair<std::string, SettingsValue>> writes_;
};

class SettingsStore final : public System {
public:
    /// The path given for a private store that lives in memory only (tests).
    static constexpr const char* kInMemory = ":memory:";

    /// Opens (or creates) the store at `path`; never throws on a bad file (see the header).
    explicit SettingsStore(const std::string& path);
    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// True when the key holds a value of any type.
    [[nodiscard]] bool HasKey(std::string_view key) const;
    /// The key's value, or `defaultValue` when it is absent or holds another type.
    [[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    [[nodiscard]] std::string GetString(std::string_view key,
                                        std::string_view defaultValue = {}) const;

    /// Stores the value (replacing whatever type the key held); on disk when the call returns.
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    /// Stores every write of `batch` in one transaction: all of them are on disk when the call
    /// returns, or, when the file refuses the transaction, none of them (reported once; the
    /// values still hold for this run, as for a single write that fails).
    void Apply(const SettingsBatch& batch);

    /// The path the store was opened with.
    [[nodiscard]] const std::string& path() const noexcept { return path_; }
    /// False when the store lives in memory only (":memory:", or no usable file).
    [[nodiscard]] bool persistent() const noexcept { return db_ != nullptr; }
    /// True when the file was read but cannot be written: writes hold for this run only.
    [[nodiscard]] bool readOnly() const noexcept { return readOnly_; }
    /// The key's name is never written to the log (a verify key): reports call it "a private key".
    void KeepNameOutOfLog(std::string_view key);
    /// Where an unreadable file found at open was kept; empty when there was none.
    [[nodiscard]] const std::string& keptAsidePath() const noexcept { return keptAside_; }
    /// Number of keys.
    [[nodiscard]] std::size_t size() const noexcept { return values_.size(); }
    /// Moves on at every write: a reader may keep a value it read while this stays the same.
    [[nodiscard]] std::uint64_t revision() const noexcept { return revision_; }

private:
    using Stored = SettingsValue;

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };

    enum class OpenResult { Opened, Unreadable, Unavailable };

    OpenResult TryOpen(std::string& reason);
    OpenResult OpenReadOnly(std::string& reason);
    OpenResult LoadRows(std::string& reason);
    bool KeepAside(const std::string& reason);
    void CloseDb(bool abandon) noexcept;  // abandon: leave the file as it is
    template <typename T>
    void Write(std::string_view key, T value);
    void Persist(std::string_view key, const Stored& value);
    /// Binds and runs the upsert of one row; the SQLite result code.
    int Upsert(std::string_view key, const Stored& value);
    [[nodiscard]] bool CanSave() const noexcept { return db_ != nullptr && !readOnly_; }
    /// A write that failed on the file; each key is reported once.
    void ReportUnsaved(std::string_view key, int rc);
    /// A write that no file receives (read-only, or in memory); each key is reported once.
    void ReportNotSaved(std::string_view key);
    [[nodiscard]] bool FirstReport(std::string_view key);
    [[nodiscard]] std::string LogName(std::string_view key) const;
    /// The cache's copy of `key` becomes `value`.
    void Cache(std::string_view key, Stored value);
    [[nodiscard]] bool Holds(std::string_view key, const Stored& value) const;

    std::string path_;
    std::string keptAside_;
    std::unordered_map<std::string, Stored, KeyHash, std::equal_to<>> values_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    bool fellBackToMemory_ = false;  // wanted a file, got none: say so at each key's first write
    bool readOnly_ = false;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> reportedKeys_;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> privateKeys_;
    bool writeFailed_ = false;  // the file may lag the cache: never skip a rewrite
    std::uint64_t revision_ = 0;
};

}  // namespace engine

// Per-user settings: a tree of keys with typed values below HKEY_CURRENT_USER\Software\Tickwise\Tickwise,
// kept in a REGEDIT4-syntax text file that the program and command-line runs may change at the same time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tw {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key path below HKEY_CURRENT_USER that always lies inside the program's own tree. Each component is one
// opaque name; names compare without regard to ASCII case, as on the original platform.
class RegPath {
public:
    // Keys nest at most this deep below the root. Every key line of the settings file repeats its whole
    // path, so the file grows with the square of the depth; nothing the program stores comes close.
    static constexpr size_t kMaxDepth = 64;

    // Software\Tickwise\Tickwise
    static RegPath Root();

    // A subkey of this path. Throws RegistryError for an empty name, a backslash or a control character,
    // and for a key deeper than kMaxDepth.
    RegPath Child(std::string_view name) const;

    // A path written as backslash-separated text, with or without a leading "HKEY_CURRENT_USER\" and with at
    // most one trailing backslash. Throws RegistryError for an empty or refused component and for a path
    // outside Software\Tickwise\Tickwise or deeper than kMaxDepth.
    static RegPath FromText(std::string_view text);

    // True when `name` is acceptable as one key component.
    static bool IsValidName(std::string_view name);

    // The components below the root, outermost first.
    const std::vector<std::string>& Below() const { return m_below; }
    bool IsRoot() const { return m_below.empty(); }
    // "Software\Tickwise\Tickwise\..." (without the hive).
    std::string Text() const;

    friend bool operator==(const RegPath& a, const RegPath& b);

private:
    RegPath() = default;
    std::vector<std::string> m_below;
};

// ASCII case-insensitive equality of two key or value names.
bool RegNameEquals(std::string_view a, std::string_view b);

// A stored value: REG_DWORD, REG_SZ (UTF-8) or REG_BINARY.
using RegValue = std::variant<uint32_t, std::string, std::vector<uint8_t>>;

struct RegNamedValue {
    std::string name;
    RegValue value;
};

// A value name is any non-empty text without control characters.
bool IsValidValueName(std::string_view name);

// Several changes that are applied together under one lock and one rewrite of the file: either all of them
// reach the file or none does. The setters return false (and record nothing) for a refused value name.
class RegistryBatch {
public:
    bool SetDword(const RegPath& key, std::string_view name, uint32_t value);
    bool SetString(const RegPath& key, std::string_view name, std::string_view value);
    bool SetBinary(const RegPath& key, std::string_view name, std::vector<uint8_t> value);
    bool Set(const RegPath& key, std::string_view name, RegValue value);
    bool DeleteValue(const RegPath& key, std::string_view name);
    void CreateKey(const RegPath& key);
    void DeleteKey(const RegPath& key);
    bool Empty() const { return m_ops.empty(); }

    // The recorded changes, in order, as the store applies them.
    enum class OpKind { SetValue, DeleteValue, CreateKey, DeleteKey };
    struct Op {
        OpKind kind;
        size_t key;  // into Keys()
        std::string name;
        RegValue value;
    };
    const std::vector<RegPath>& Keys() const { return m_keys; }
    const std::vector<Op>& Ops() const { return m_ops; }

private:
    // Consecutive changes of one key share its path, so a script of many values keeps one copy of it.
    size_t KeyIndex(const RegPath& key);
    std::vector<RegPath> m_keys;
    std::vector<Op> m_ops;
};

// The largest settings file the store reads; a change that would make the file larger is not written.
inline constexpr size_t kMaxRegistryFileSize = 32 * 1024 * 1024;

// The store on one file. Reads use an in-memory copy that is refreshed whenever the file changed; every write
// takes an advisory lock on "<file>.lock", re-reads the file, applies the change and replaces the file
// atomically. Safe to share between threads.
class RegistryStore {
public:
    explicit RegistryStore(std::string filePath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::string& FilePath() const { return m_path; }

    // False when the value is missing or of another type; `out` is then unchanged.
    bool GetDword(const RegPath& key, std::string_view name, uint32_t& out) const;
    bool GetString(const RegPath& key, std::string_view name, std::string& out) const;
    bool GetBinary(const RegPath& key, std::string_view name, std::vector<uint8_t>& out) const;
    std::optional<RegValue> GetValue(const RegPath& key, std::string_view name) const;
    // A DWORD read as a signed 32-bit integer (0xFFFFFFFF is -1); `defaultValue` when missing.
    int GetInt(const RegPath& key, std::string_view name, int defaultValue) const;
    std::string GetStringOr(const RegPath& key, std::string_view name, std::string_view defaultValue) const;

    bool KeyExists(const RegPath& key) const;
    // The names of the direct subkeys in the order of the file (keys created later come last).
    std::vector<std::string> EnumSubKeys(const RegPath& key) const;
    // The values of a key in the order of the file.
    std::vector<RegNamedValue> EnumValues(const RegPath& key) const;

    // Each returns false when the change did not reach the file (refused value name, lock, read or write
    // failure, a file that would grow beyond what the store reads back); the file is then as it was.
    bool SetDword(const RegPath& key, std::string_view name, uint32_t value);
    bool SetString(const RegPath& key, std::string_view name, std::string_view value);
    bool SetBinary(const RegPath& key, std::string_view name, const std::vector<uint8_t>& value);
    bool DeleteValue(const RegPath& key, std::string_view name);
    bool CreateKey(const RegPath& key);
    // Removes the key with all its subkeys and values.
    bool DeleteKey(const RegPath& key);
    bool Apply(const RegistryBatch& batch);

private:
    struct Snapshot;
    struct State;
    std::shared_ptr<const Snapshot> Current() const;  // m_mutex held
    bool Commit(const RegistryBatch& batch);

    std::string m_path;
    mutable std::mutex m_mutex;
    std::unique_ptr<State> m_state;  // guarded by m_mutex
};

// The file of the process-wide store: $TICKWISE_REGISTRY, else $XDG_CONFIG_HOME/tickwise/registry.reg, else
// ~/.config/tickwise/registry.reg.
std::string DefaultRegistryPath();

// The process-wide store, created on first use at DefaultRegistryPath().
RegistryStore& Registry();

// Replaces the process-wide store; nullptr goes back to the default file on the next use.
void SetRegistryForTesting(std::unique_ptr<RegistryStore> store);

}  // namespace tw

/*
 * Keeps a tree of registry-style keys and values in one REGEDIT4 text file and serves reads and
 * batched writes from it. Reads go through Current, which compares the file's stat identity with
 * the cached Snapshot and parses the file again only when that identity differs. Unreadable lines
 * are logged once per version of the file. Each write goes through Commit, which takes the
 * in-process mutex and an exclusive flock on a side lock file, then rereads and parses the file
 * and applies the batch to that fresh tree. Only when something changed does it format the tree
 * and replace the file through a rename. Keys and value names match with ASCII case folding but
 * keep the spelling they were first stored with.
 */
#include "platform/Registry.h"

#include "platform/Log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/RegFormat.h"

namespace tw {
namespace {

// The fixed components every stored path starts with; RegPath keeps only the parts below them, and
// FromText refuses any text that does not begin with these (case-insensitively).
constexpr std::array<std::string_view, 3> kRootParts = {"Software", "Tickwise", "Tickwise"};

// Bad lines of a damaged file that are reported one by one; the rest are counted.
constexpr size_t kMaxReportedLines = 20;

// Problems of the store go to the error log.
void ReportRegistryError(const std::string& message) { LOG_WRITE(LogLevel::Error, "%s", message.c_str()); }

// Bytes 0x00–0x1F and DEL; bytes of 0x80 and above count as ordinary, so UTF-8 names pass.
bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// ASCII-only folding: bytes outside 'A'–'Z', including every byte of a multi-byte UTF-8 character,
// are returned unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads errno, so it must be called right after the failing call, before anything else can
// overwrite errno.
std::string FailureText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Owns one file descriptor and closes it on destruction; Release hands it over without closing,
// for callers that need close's result.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return m_fd; }
    // Leaves -1 behind so the destructor does not close the descriptor a second time.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// What tells one version of the file from another without reading it.
struct FileIdentity {
    // False for a file that stat could not find; all such identities compare equal, so a missing
    // file stays cached as missing.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    // Device and inode change when ReplaceFile renames a new file into place; size, mtime and
    // ctime catch edits made in place.
    static FileIdentity Of(const struct stat& st) {
        FileIdentity id;
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtime = st.st_mtim;
        id.ctime = st.st_ctim;
        return id;
    }
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        if (a.exists != b.exists) return false;
        // Two absent files are the same version whatever their other fields hold.
        if (!a.exists) return true;
        return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
               a.mtime.tv_nsec == b.mtime.tv_nsec && a.ctime.tv_sec == b.ctime.tv_sec &&
               a.ctime.tv_nsec == b.ctime.tv_nsec;
    }
};

// The key used in valueIndex and childIndex; two names with equal folded forms are the same name.
std::string FoldedName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

// One key. Values and subkeys keep the order of the file and are found by their case-folded names, so
// keys with many values or many subkeys cost no more per name than small ones.
struct Node {
    // The spelling of the first write; later writes with other casing find this node and leave the
    // name as it is.
    std::string name;
    std::vector<RegNamedValue> values;
    std::vector<std::unique_ptr<Node>> children;  // owned one by one: a node's address stays while it lives
    // Positions may point at holes only between a removal and Compact; RemoveValue erases the
    // hole's entry at once.
    std::unordered_map<std::string, size_t> valueIndex;  // folded name -> position in values
    std::unordered_map<std::string, size_t> childIndex;  // folded name -> position in children
};

// The key tree of one version of the file.
struct Tree {
    // Its name is unused; a path is looked up from here by RegPath::Below.
    Node root;
    // False when the file has no root key line; FindKey then finds nothing, not even the root.
    bool rootExists = false;
};

// Works on const nodes as well: the children hold unique_ptrs, so a mutable Node* comes out of a
// const node.
Node* FindChild(const Node& node, std::string_view name) {
    const auto it = node.childIndex.find(FoldedName(name));
    return it == node.childIndex.end() ? nullptr : node.children[it->second].get();
}

// One body for const and mutable trees: the return type follows the constness of `tree`, giving a
// const Node* for a const Tree.
template <typename TreeT>
auto FindKey(TreeT& tree, const RegPath& key) -> decltype(&tree.root) {
    if (!tree.rootExists) return nullptr;
    auto* node = &tree.root;
    for (const std::string& part : key.Below()) {
        node = FindChild(*node, part);
        if (!node) return nullptr;
    }
    return node;
}

// The key, created with every missing key above it; `created` tells whether anything was added.
Node& EnsureKey(Tree& tree, const RegPath& key, bool& created) {
    // Making the root exist counts as a change even if no path component below it is new.
    created = !tree.rootExists;
    tree.rootExists = true;
    Node* node = &tree.root;
    for (const std::string& part : key.Below()) {
        // The new child's position is the list size before push_back, so the index entry is right
        // once the child is appended.
        const auto [it, added] = node->childIndex.try_emplace(FoldedName(part), node->children.size());
        if (added) {
            node->children.push_back(std::make_unique<Node>());
            node->children.back()->name = part;
            created = true;
        }
        // A key removed earlier in the same batch has lost its index entry, so it is created
        // afresh at the end rather than reusing the null hole.
        node = node->children[it->second].get();
    }
    return *node;
}

const RegNamedValue* FindValue(const Node& node, std::string_view name) {
    const auto it = node.valueIndex.find(FoldedName(name));
    return it == node.valueIndex.end() ? nullptr : &node.values[it->second];
}

// Returns whether the value changed.
bool PutValue(Node& node, std::string_view name, const RegValue& value) {
    // try_emplace both looks up and reserves the position, so the name is folded and hashed only
    // once per call.
    const auto [it, added] = node.valueIndex.try_emplace(FoldedName(name), node.values.size());
    if (added) {
        node.values.push_back({std::string(name), value});
        return true;
    }
    RegNamedValue& v = node.values[it->second];
    if (v.value == value) return false;
    v.value = value;  // the stored spelling of the name stays
    return true;
}

// Removing leaves a hole (an empty name, a null subkey) so that no position moves; Compact closes the holes
// once per batch, and a batch removing many entries costs no more than one rewrite of the list.
bool RemoveValue(Node& node, std::string_view name) {
    // The hole is a RegNamedValue with an empty name; IsValidValueName refuses empty names, so no
    // live value can be mistaken for a hole.
    const auto it = node.valueIndex.find(FoldedName(name));
    if (it == node.valueIndex.end()) return false;
    node.values[it->second] = RegNamedValue{};
    node.valueIndex.erase(it);
    return true;
}

// The child's subtree is freed at once; only its slot in `children` stays until Compact.
bool RemoveChild(Node& node, std::string_view name) {
    const auto it = node.childIndex.find(FoldedName(name));
    if (it == node.childIndex.end()) return false;
    node.children[it->second].reset();
    node.childIndex.erase(it);
    return true;
}

// A node has holes exactly when its list is longer than its index. The lists are then filtered and
// the indexes rebuilt from scratch, because every position after a hole moves; the walk goes down
// the whole tree.
void Compact(Node& node) {
    if (node.values.size() != node.valueIndex.size()) {
        std::erase_if(node.values, [](const RegNamedValue& v) { return v.name.empty(); });
        node.valueIndex.clear();
        for (size_t i = 0; i < node.values.size(); ++i) node.valueIndex.emplace(FoldedName(node.values[i].name), i);
    }
    if (node.children.size() != node.childIndex.size()) {
        std::erase_if(node.children, [](const std::unique_ptr<Node>& c) { return c == nullptr; });
        node.childIndex.clear();
        for (size_t i = 0; i < node.children.size(); ++i) node.childIndex.emplace(FoldedName(node.children[i]->name), i);
    }
    for (const auto& c : node.children) Compact(*c);
}

struct ParsedFile {
    Tree tree;
    std::vector<RegSyntaxError> bad;
};

// Turns a script into a tree, keeping only what the store itself writes: key lines followed by
// value lines. Deletion entries and values with no usable key line above them become errors too,
// and a value met twice under one key keeps the later value.
ParsedFile ParseStoreFile(std::string_view text) {
    RegScript script = ParseRegScript(text);
    ParsedFile out;
    out.bad = std::move(script.errors);
    Node* current = nullptr;
    for (const RegEntry& e : script.entries) {
        switch (e.kind) {
            case RegEntry::Kind::Key:
                if (e.key) {
                    bool created = false;
                    current = &EnsureKey(out.tree, *e.key, created);
                } else {
                    current = nullptr;  // the values of a refused key line are not taken
                }
                break;
            case RegEntry::Kind::Value:
                if (current) {
                    PutValue(*current, e.name, e.value);
                } else {
                    // Covers values before the first key line, after a refused key line and after
                    // a deletion key line.
                    out.bad.push_back({e.line, "value without a readable key line above it"});
                }
                break;
            case RegEntry::Kind::DeleteKey:
                current = nullptr;
                // Also drops the values that follow it, as for a refused key line.
                out.bad.push_back({e.line, "key deletion in the settings file"});
                break;
            case RegEntry::Kind::DeleteValue:
                out.bad.push_back({e.line, "value deletion in the settings file"});
                break;
        }
    }
    // The parser's errors and those added here arrive in two separate runs; sorting by line makes
    // the report follow the file, and a stable sort keeps two errors on one line in their order.
    std::stable_sort(out.bad.begin(), out.bad.end(),
                     [](const RegSyntaxError& a, const RegSyntaxError& b) { return a.line < b.line; });
    return out;
}

// Appends the key line and the value lines of `node` and of every key below it. `keyLine` holds the key
// line of `node` without its closing bracket and grows by one component per level, so no path is built
// twice. False (with `error`) when a line or the whole file would exceed what the store reads back.
bool AppendKeys(std::string& out, const Node& node, std::string& keyLine, std::string& error) {
    // Checked before each line is appended, so on failure `out` holds a partial file that the
    // caller discards.
    const auto fits = [&](size_t lineLength) {
        if (lineLength > kMaxRegLineLength) {
            error = "a line of the settings file would be longer than 1 MiB";
            return false;
        }
        // Two bytes of slack for the line end and the empty line that can follow a key's last
        // value.
        if (out.size() + lineLength + 2 > kMaxRegistryFileSize) {
            error = "the settings file would grow beyond 32 MiB";
            return false;
        }
        return true;
    };
    // keyLine lacks its ']' here, hence the +1.
    if (!fits(keyLine.size() + 1)) return false;
    out += keyLine;
    out += "]\n";
    for (const RegNamedValue& v : node.values) {
        const std::string line = FormatRegValueLine(v.name, v.value);
        if (!fits(line.size())) return false;
        out += line;
        out += '\n';
    }
    // The empty line after each key's values matches FormatRegKeyBlock's layout.
    out += '\n';
    for (const auto& c : node.children) {
        // The child's path is appended in place and cut back afterwards, so each level adds one
        // component instead of rebuilding the path. Example: "...\A" becomes "...\A\B" for child
        // B, then returns to "...\A".
        const size_t length = keyLine.size();
        keyLine += '\\';
        keyLine += c->name;
        const bool ok = AppendKeys(out, *c, keyLine, error);
        // Cut back even on failure, so keyLine is left as the caller passed it.
        keyLine.resize(length);
        if (!ok) return false;
    }
    return true;
}

// The text of the settings file, or nothing (with `error`) when the store could not read it back.
std::optional<std::string> FormatStoreFile(const Tree& tree, std::string& error) {
    // A tree without a root becomes just the header and an empty line, which parses back to an
    // empty tree.
    std::string out(kRegHeader);
    out += "\n\n";
    if (tree.rootExists) {
        std::string keyLine = FormatRegKeyLine(RegPath::Root());
        // Drops the closing ']' so AppendKeys can extend the path before closing it.
        keyLine.pop_back();
        if (!AppendKeys(out, tree.root, keyLine, error)) return std::nullopt;
    }
    return out;
}

// Missing is kept apart from Failed: a missing file means "no settings yet", while a failed read
// must not be overwritten.
enum class ReadStatus { Ok, Missing, Failed };

struct FileContent {
    ReadStatus status = ReadStatus::Missing;
    FileIdentity id;
    std::string text;
    std::string error;
};

// Identity comes from fstat on the open descriptor, so it describes the very file that was read,
// even if the path is replaced meanwhile.
FileContent ReadWholeFile(const std::string& path) {
    FileContent out;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A missing file returns status Missing with an empty identity.
        if (errno == ENOENT) return out;
        out.status = ReadStatus::Failed;
        out.error = FailureText("cannot open", path);
        return out;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        out.status = ReadStatus::Failed;
        out.error = FailureText("cannot examine", path);
        return out;
    }
    // Checked before allocating, so a huge or special file never gets a buffer.
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxRegistryFileSize)) {
        out.status = ReadStatus::Failed;
        out.error = path + " is not a regular file of at most 32 MiB";
        return out;
    }
    out.id = FileIdentity::Of(st);
    // Only st_size bytes are read: bytes appended after fstat are left out, and the identity then
    // matches the text that was read.
    out.text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.text.size()) {
        const ssize_t n = ::read(fd.Get(), out.text.data() + got, out.text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.status = ReadStatus::Failed;
            out.error = FailureText("cannot read", path);
            return out;
        }
        if (n == 0) break;  // the file shrank while being read; what is there is the content
        got += static_cast<size_t>(n);
    }
    out.text.resize(got);
    out.status = ReadStatus::Ok;
    return out;
}

// Examples: "a/b/c" gives "a/b", "/c" gives "/", "c" gives ".".
std::string ParentDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates missing folders from the top down, each with mode 0700; an existing path, even one that
// is not a folder, ends the walk with success.
bool MakeDirs(const std::string& dir, std::string& error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return true;
    const std::string parent = ParentDir(dir);
    // The `parent != dir` test stops the recursion at "/" and ".", whose parent is themselves.
    if (parent != dir && !MakeDirs(parent, error)) return false;
    // EEXIST is accepted because another process may create the folder between stat and mkdir.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = FailureText("cannot create folder", dir);
        return false;
    }
    return true;
}

// Loops because write may accept only part of the data; a write of zero bytes is treated as a
// failure, so the loop cannot spin.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // Any error other than EINTR, or a write that makes no progress, ends the loop with false.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`.
bool ReplaceFile(const std::string& path, std::string_view data, std::string& error) {
    // mkostemp replaces the six X's with a unique suffix; the file sits in the same folder so
    // rename stays within one file system.
    std::string temp = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        error = FailureText("cannot create a temporary file for", path);
        return false;
    }
    // Permissions are set before any data is written. fsync comes before rename, so after a crash
    // the path holds either the old file or the complete new one.
    bool ok = ::fchmod(fd.Get(), 0600) == 0 && WriteAll(fd.Get(), data) && ::fsync(fd.Get()) == 0;
    // close can report a late write error, so its result is checked; Release keeps UniqueFd from
    // closing the descriptor again.
    if (ok) ok = ::close(fd.Release()) == 0;
    // rename replaces the old file in one step; readers see the old or the new content, never a
    // mix.
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = FailureText("cannot write", path);
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable; a failure here is ignored because the
    // new content is already in place.
    UniqueFd dirFd(::open(ParentDir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() >= 0) ::fsync(dirFd.Get());
    return true;
}

// Holds the advisory lock that serialises every writer of one settings file.
class WriterLock {
public:
    // The lock lives on a separate ".lock" file because ReplaceFile renames a new inode over the
    // settings file; a lock on the settings file would stay with the old inode and not block the
    // next writer.
    explicit WriterLock(const std::string& path)
        : m_fd(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (m_fd.Get() < 0) {
            m_error = FailureText("cannot open the lock file of", path);
            return;
        }
        // flock waits until every other holder releases; a signal interrupts the wait, so it is
        // retried.
        int rc;
        do {
            rc = ::flock(m_fd.Get(), LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) m_error = FailureText("cannot lock", path);
    }
    // Holding is judged by the absence of an error, so a lock whose file could not be opened reads
    // as not held.
    bool Held() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    UniqueFd m_fd;  // closing it releases the lock
    std::string m_error;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Names and paths

bool RegNameEquals(std::string_view a, std::string_view b) {
    // Names of different byte lengths never match; ASCII case is the only difference ignored.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Key names may hold no backslash, since the backslash separates path components.
bool RegPath::IsValidName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '\\' || IsControl(c); });
}

// Value names may hold backslashes but no control characters and must not be empty; an empty name
// is the hole marker in Node::values.
bool IsValidValueName(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), IsControl);
}

// The root is the path with no components below kRootParts.
RegPath RegPath::Root() { return RegPath(); }

namespace {

// Throws rather than returning false, so a RegPath built through Child or FromText always holds
// valid names.
void CheckKeyName(std::string_view name) {
    if (!RegPath::IsValidName(name))
        throw RegistryError(
            "refused key name: a key name must not be empty or hold a backslash or a control "
            "character");
}

[[noreturn]] void ThrowTooDeep() {
    throw RegistryError("key nested deeper than " + std::to_string(RegPath::kMaxDepth) + " levels");
}

}  // namespace

// Returns a new path and leaves this one unchanged; it throws on a bad name or when the path
// already has kMaxDepth components below the root.
RegPath RegPath::Child(std::string_view name) const {
    CheckKeyName(name);
    if (m_below.size() >= kMaxDepth) ThrowTooDeep();
    RegPath p = *this;
    p.m_below.emplace_back(name);
    return p;
}

// Accepts a path with or without the hive prefix and with one trailing backslash. It throws on
// text outside kRootParts, on a path deeper than kMaxDepth and on any empty or invalid component,
// such as one produced by a doubled backslash.
RegPath RegPath::FromText(std::string_view text) {
    // The hive prefix matches case-insensitively and is removed only when a backslash follows it.
    if (text.size() > kRegHive.size() && text[kRegHive.size()] == '\\' &&
        RegNameEquals(text.substr(0, kRegHive.size()), kRegHive))
        text.remove_prefix(kRegHive.size() + 1);
    if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
    // Counted before anything is split off, so a hostile line costs no more than one pass.
    const auto separators = static_cast<size_t>(std::count(text.begin(), text.end(), '\\'));
    // At most one part more than kRootParts is split off here; that extra part only shows the path
    // goes deeper, and the second loop splits it again from the unconsumed text.
    std::vector<std::string_view> parts;
    while (true) {
        const size_t bs = text.find('\\');
        parts.push_back(text.substr(0, bs));
        // Stopping once parts exceed kRootParts leaves `text` starting at the first component
        // below the root. Example: "A\B" remains after the three root parts, "A" is pushed as the
        // fourth part and the loop stops.
        if (bs == std::string_view::npos || parts.size() > kRootParts.size()) break;
        text.remove_prefix(bs + 1);
    }
    // Fewer parts than kRootParts means the text stops above the root, which is outside it as
    // well.
    bool inside = parts.size() >= kRootParts.size();
    for (size_t i = 0; inside && i < kRootParts.size(); ++i) inside = RegNameEquals(parts[i], kRootParts[i]);
    if (!inside) throw RegistryError("key outside HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise");
    // Separators + 1 is the number of components, counting the root parts; the depth is refused
    // before any component is copied.
    if (separators + 1 > kRootParts.size() + kMaxDepth) ThrowTooDeep();
    RegPath p;
    // Exactly the root parts, with the text fully consumed, gives the root.
    if (parts.size() == kRootParts.size()) return p;
    p.m_below.reserve(separators + 1 - kRootParts.size());
    // Splits the rest of the text, starting again from the component already pushed into `parts`.
    while (true) {
        const size_t bs = text.find('\\');
        const std::string_view part = text.substr(0, bs);
        CheckKeyName(part);
        p.m_below.emplace_back(part);
        if (bs == std::string_view::npos) break;
        text.remove_prefix(bs + 1);
    }
    return p;
}

// Always written without the hive prefix; the root parts are joined first, then each component
// below them.
std::string RegPath::Text() const {
    std::string out;
    for (std::string_view part : kRootParts) {
        if (!out.empty()) out += '\\';
        out += part;
    }
    for (const std::string& part : m_below) {
        out += '\\';
        out += part;
    }
    return out;
}

// Only the parts below the root are compared, since every RegPath shares kRootParts; the
// comparison ignores ASCII case, matching the store's lookup.
bool operator==(const RegPath& a, const RegPath& b) {
    if (a.m_below.size() != b.m_below.size()) return false;
    for (size_t i = 0; i < a.m_below.size(); ++i)
        if (!RegNameEquals(a.m_below[i], b.m_below[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Batches

size_t RegistryBatch::KeyIndex(const RegPath& key) {
    // Consecutive operations on the same key share one stored path, so ApplyBatch can walk a run
    // of them once. A key that comes back after another key is stored again.
    if (m_keys.empty() || !(m_keys.back() == key)) m_keys.push_back(key);
    return m_keys.size() - 1;
}

// An invalid name is refused at once and nothing is queued, so the batch only ever holds names the
// store accepts.
bool RegistryBatch::Set(const RegPath& key, std::string_view name, RegValue value) {
    if (!IsValidValueName(name)) return false;
    m_ops.push_back({OpKind::SetValue, KeyIndex(key), std::string(name), std::move(value)});
    return true;
}

bool RegistryBatch::SetDword(const RegPath& key, std::string_view name, uint32_t value) {
    return Set(key, name, value);
}

bool RegistryBatch::SetString(const RegPath& key, std::string_view name, std::string_view value) {
    return Set(key, name, std::string(value));
}

bool RegistryBatch::SetBinary(const RegPath& key, std::string_view name, std::vector<uint8_t> value) {
    return Set(key, name, std::move(value));
}

// Queued even when no such value exists; applying it then changes nothing.
bool RegistryBatch::DeleteValue(const RegPath& key, std::string_view name) {
    if (!IsValidValueName(name)) return false;
    m_ops.push_back({OpKind::DeleteValue, KeyIndex(key), std::string(name), {}});
    return true;
}

// Key paths are already checked when the RegPath is built, so CreateKey and DeleteKey cannot
// refuse.
void RegistryBatch::CreateKey(const RegPath& key) { m_ops.push_back({OpKind::CreateKey, KeyIndex(key), {}, {}}); }

void RegistryBatch::DeleteKey(const RegPath& key) { m_ops.push_back({OpKind::DeleteKey, KeyIndex(key), {}, {}}); }

namespace {

// Applies the changes of a batch to a tree; returns whether the tree changed. The key of the latest value
// change is remembered, so a run of values of one key walks its path once.
bool ApplyBatch(Tree& tree, const std::vector<RegPath>& keys, const std::vector<RegistryBatch::Op>& ops) {
    // A SetValue that stores an equal value, or a delete of something absent, leaves `changed`
    // false, and Commit then writes nothing.
    bool changed = false;
    // keys.size() is an index no operation can hold, so it means no cached node.
    size_t lastKey = keys.size();
    Node* lastNode = nullptr;
    for (const RegistryBatch::Op& op : ops) {
        const RegPath& key = keys[op.key];
        switch (op.kind) {
            case RegistryBatch::OpKind::SetValue:
                // Only SetValue uses the cached node; it is found again whenever the key index
                // changes.
                if (op.key != lastKey) {
                    bool created = false;
                    lastNode = &EnsureKey(tree, key, created);
                    lastKey = op.key;
                    changed |= created;
                }
                changed |= PutValue(*lastNode, op.name, op.value);
                break;
            case RegistryBatch::OpKind::DeleteValue:
                // A missing key is not created just to delete a value from it.
                if (Node* node = FindKey(tree, key)) changed |= RemoveValue(*node, op.name);
                break;
            case RegistryBatch::OpKind::CreateKey: {
                bool created = false;
                EnsureKey(tree, key, created);
                changed |= created;
                break;
            }
            case RegistryBatch::OpKind::DeleteKey:
                // Reset before the existence check, since the node cached for a run of sets may be
                // inside the deleted subtree.
                lastKey = keys.size();  // the remembered key may be gone
                if (!FindKey(tree, key)) break;
                changed = true;
                // Deleting the root empties the whole tree, including rootExists.
                if (key.IsRoot()) {
                    tree = Tree{};
                } else {
                    Node* parent = &tree.root;
                    const auto& parts = key.Below();
                    // FindKey has just found the full path, so every parent on it exists and this
                    // walk cannot hit null.
                    for (size_t i = 0; i + 1 < parts.size(); ++i) parent = FindChild(*parent, parts[i]);
                    RemoveChild(*parent, parts.back());
                }
                break;
        }
    }
    // Holes from this batch's removals are closed before the tree is formatted or cached.
    if (changed) Compact(tree.root);
    return changed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The store

struct RegistryStore::Snapshot {
    // The identity of the file version the tree was read from; Current reuses the snapshot only
    // while stat still reports it.
    FileIdentity id;
    Tree tree;
};

struct RegistryStore::State {
    // Shared as const, so a reader holding a snapshot keeps it alive while Commit or Current
    // replaces the cache.
    std::shared_ptr<const Snapshot> cache;
    // Shared by read failures and bad-line reports, so each file version is reported once,
    // whichever path met the problem first.
    std::optional<FileIdentity> reported;  // the last version of the file whose problems were reported
};

RegistryStore::RegistryStore(std::string filePath) : m_path(std::move(filePath)), m_state(std::make_unique<State>()) {}

RegistryStore::~RegistryStore() = default;

namespace {

// Reports the unreadable lines of a version of the file once, not at every read.
void ReportBadLines(const std::string& path, const FileIdentity& id, const std::vector<RegSyntaxError>& bad,
                    std::optional<FileIdentity>& lastReported) {
    // With no bad lines, `lastReported` is left as it is.
    if (bad.empty() || (lastReported && *lastReported == id)) return;
    lastReported = id;
    // Example: 25 bad lines give 20 line messages followed by one "5 more unreadable lines".
    for (size_t i = 0; i < bad.size() && i < kMaxReportedLines; ++i)
        ReportRegistryError(path + ":" + std::to_string(bad[i].line) + ": " + bad[i].reason + " (the line is ignored)");
    if (bad.size() > kMaxReportedLines)
        ReportRegistryError(path + ": " + std::to_string(bad.size() - kMaxReportedLines) + " more unreadable lines");
}

}  // namespace

// The identity comes from stat on the path without opening it, so an unchanged file costs one stat
// per read. Callers hold m_mutex, since this method reads and replaces m_state->cache.
std::shared_ptr<const RegistryStore::Snapshot> RegistryStore::Current() const {
    struct stat st {};
    FileIdentity id;
    // When stat fails, `id` stays "absent", which matches a snapshot cached for a missing file.
    if (::stat(m_path.c_str(), &st) == 0) id = FileIdentity::Of(st);
    auto& cache = m_state->cache;
    if (cache && cache->id == id) return cache;

    auto snap = std::make_shared<Snapshot>();
    FileContent content = ReadWholeFile(m_path);
    // On a failed read the stat identity is cached with an empty tree, so a failing file is not
    // reread until it changes; its settings read as defaults meanwhile.
    snap->id = content.status == ReadStatus::Ok ? content.id : id;
    // The failure is logged once per version of the file, judged by its stat identity.
    if (content.status == ReadStatus::Failed) {
        if (!m_state->reported || !(*m_state->reported == id))
            ReportRegistryError(content.error + "; the settings read as their defaults");
        m_state->reported = id;
    } else if (content.status == ReadStatus::Ok) {
        ParsedFile parsed = ParseStoreFile(content.text);
        ReportBadLines(m_path, content.id, parsed.bad, m_state->reported);
        snap->tree = std::move(parsed.tree);
    }
    cache = snap;
    return snap;
}

// Returns false with nothing written on any error; true when the batch was applied, or when it
// changed nothing.
bool RegistryStore::Commit(const RegistryBatch& batch) {
    std::lock_guard guard(m_mutex);
    std::string error;
    // The folder is created before the lock, since the lock file lives beside the settings file.
    if (!MakeDirs(ParentDir(m_path), error)) {
        ReportRegistryError(error);
        return false;
    }
    // Released when `lock` goes out of scope at any return, after the file has been replaced.
    WriterLock lock(m_path);
    if (!lock.Held()) {
        ReportRegistryError(lock.Error());
        return false;
    }
    // Under the lock, the file on disk is the truth: another process may have changed it since the last read.
    FileContent content = ReadWholeFile(m_path);
    // A file that exists but cannot be read is left untouched: writing would replace all of its
    // settings with just this batch.
    if (content.status == ReadStatus::Failed) {
        ReportRegistryError(content.error + "; the change is not written");
        return false;
    }
    ParsedFile parsed;
    if (content.status == ReadStatus::Ok) {
        // A missing file starts from an empty tree, so the first write creates the file.
        parsed = ParseStoreFile(content.text);
        ReportBadLines(m_path, content.id, parsed.bad, m_state->reported);
    }
    auto snap = std::make_shared<Snapshot>();
    snap->id = content.id;
    snap->tree = std::move(parsed.tree);

    auto& cache = m_state->cache;
    const bool changed = ApplyBatch(snap->tree, batch.Keys(), batch.Ops());
    // Nothing to write; the file is not touched and keeps its identity.
    if (!changed) {
        // The snapshot matches the disk only when every line was read, so only then does it
        // replace the cache.
        if (parsed.bad.empty()) cache = snap;  // the same as on disk
        return true;
    }

    // A file the store could not read back would turn every setting into its default.
    const std::optional<std::string> text = FormatStoreFile(snap->tree, error);
    if (!text) {
        ReportRegistryError(error + "; the change is not written");
        return false;
    }
    // Before a damaged file is rewritten without its unreadable lines, its text is kept as ".bak";
    // if that copy fails, nothing is written.
    if (!parsed.bad.empty() && !ReplaceFile(m_path + ".bak", content.text, error)) {
        ReportRegistryError(error + "; the damaged settings file is left as it is");
        return false;
    }
    // On failure the old file is still in place (ReplaceFile removes its temporary file), but the
    // cache is dropped so the next read checks the disk.
    if (!ReplaceFile(m_path, *text, error)) {
        ReportRegistryError(error);
        cache.reset();
        return false;
    }
    // The new identity is taken after the rename, so the next Current finds the cache current
    // without rereading what was just written.
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0) {
        snap->id = FileIdentity::Of(st);
        cache = snap;
    } else {
        cache.reset();
    }
    return true;
}

// An invalid name returns nothing without touching the file, as such a name can never have been
// stored.
std::optional<RegValue> RegistryStore::GetValue(const RegPath& key, std::string_view name) const {
    // The mutex guards only the lookup; the value is copied out before it is released.
    if (!IsValidValueName(name)) return std::nullopt;
    std::lock_guard guard(m_mutex);
    const auto snap = Current();
    const Node* node = FindKey(snap->tree, key);
    if (!node) return std::nullopt;
    if (const RegNamedValue* v = FindValue(*node, name)) return v->value;
    return std::nullopt;
}

// Each typed getter returns false, leaving `out` untouched, when the value is missing or holds
// another type.
bool RegistryStore::GetDword(const RegPath& key, std::string_view name, uint32_t& out) const {
    const auto v = GetValue(key, name);
    if (!v || !std::holds_alternative<uint32_t>(*v)) return false;
    out = std::get<uint32_t>(*v);
    return true;
}

bool RegistryStore::GetString(const RegPath& key, std::string_view name, std::string& out) const {
    auto v = GetValue(key, name);
    if (!v || !std::holds_alternative<std::string>(*v)) return false;
    out = std::move(std::get<std::string>(*v));
    return true;
}

bool RegistryStore::GetBinary(const RegPath& key, std::string_view name, std::vector<uint8_t>& out) const {
    auto v = GetValue(key, name);
    if (!v || !std::holds_alternative<std::vector<uint8_t>>(*v)) return false;
    out = std::move(std::get<std::vector<uint8_t>>(*v));
    return true;
}

int RegistryStore::GetInt(const RegPath& key, std::string_view name, int defaultValue) const {
    uint32_t v = 0;
    // The dword is read as a signed 32-bit number: 0xFFFFFFFF gives -1.
    return GetDword(key, name, v) ? static_cast<int>(static_cast<int32_t>(v)) : defaultValue;
}

// A missing value or one of another type gives the default.
std::string RegistryStore::GetStringOr(const RegPath& key, std::string_view name, std::string_view defaultValue) const {
    std::string v;
    return GetString(key, name, v) ? v : std::string(defaultValue);
}

// Paths below a missing key never exist; every key exists only under a root that exists.
bool RegistryStore::KeyExists(const RegPath& key) const {
    std::lock_guard guard(m_mutex);
    return FindKey(Current()->tree, key) != nullptr;
}

// Names are returned in file order, with the spelling they were stored with.
std::vector<std::string> RegistryStore::EnumSubKeys(const RegPath& key) const {
    std::lock_guard guard(m_mutex);
    const auto snap = Current();
    std::vector<std::string> out;
    if (const Node* node = FindKey(snap->tree, key))
        for (const auto& c : node->children) out.push_back(c->name);
    return out;
}

// A copy of the values, so the result stays valid after the lock is released.
std::vector<RegNamedValue> RegistryStore::EnumValues(const RegPath& key) const {
    std::lock_guard guard(m_mutex);
    const auto snap = Current();
    const Node* node = FindKey(snap->tree, key);
    return node ? node->values : std::vector<RegNamedValue>{};
}

// Each single setter commits a one-operation batch, so every call locks, rereads and possibly
// rewrites the file; several changes belong in one batch passed to Apply.
bool RegistryStore::SetDword(const RegPath& key, std::string_view name, uint32_t value) {
    RegistryBatch b;
    return b.SetDword(key, name, value) && Commit(b);
}

bool RegistryStore::SetString(const RegPath& key, std::string_view name, std::string_view value) {
    RegistryBatch b;
    return b.SetString(key, name, value) && Commit(b);
}

bool RegistryStore::SetBinary(const RegPath& key, std::string_view name, const std::vector<uint8_t>& value) {
    RegistryBatch b;
    return b.SetBinary(key, name, value) && Commit(b);
}

bool RegistryStore::DeleteValue(const RegPath& key, std::string_view name) {
    RegistryBatch b;
    return b.DeleteValue(key, name) && Commit(b);
}

bool RegistryStore::CreateKey(const RegPath& key) {
    RegistryBatch b;
    b.CreateKey(key);
    return Commit(b);
}

bool RegistryStore::DeleteKey(const RegPath& key) {
    RegistryBatch b;
    b.DeleteKey(key);
    return Commit(b);
}

// An empty batch succeeds without locking or reading the file.
bool RegistryStore::Apply(const RegistryBatch& batch) { return batch.Empty() || Commit(batch); }

// ---------------------------------------------------------------------------------------------------------
// The process-wide store

std::string DefaultRegistryPath() {
    // A non-empty TICKWISE_REGISTRY wins and is used as given, even when relative.
    const char* explicitPath = std::getenv("TICKWISE_REGISTRY");
    if (explicitPath && *explicitPath) return explicitPath;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when absolute; a relative value falls through to HOME.
    if (config && config[0] == '/') return std::string(config) + "/tickwise/registry.reg";
    std::string home;
    // An empty HOME counts as unset, and the home folder is then looked up in the password
    // database.
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        // A fixed 4096-byte buffer; if the entry does not fit, getpwuid_r fails and the home stays
        // empty.
        std::array<char, 4096> buf{};
        struct passwd pw {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    // With no home found, the path ends up relative to the working directory.
    if (home.empty()) home = ".";
    return home + "/.config/tickwise/registry.reg";
}

namespace {
// Guards only creating and swapping the store; each store has its own mutex for its operations.
std::mutex g_storeMutex;
std::unique_ptr<RegistryStore> g_store;
}  // namespace

// Created on first use from DefaultRegistryPath, so environment changes after the first call are
// not seen.
RegistryStore& Registry() {
    std::lock_guard guard(g_storeMutex);
    if (!g_store) g_store = std::make_unique<RegistryStore>(DefaultRegistryPath());
    return *g_store;
}

// Replaces the store that later Registry() calls return; the previous store is destroyed here.
void SetRegistryForTesting(std::unique_ptr<RegistryStore> store) {
    std::lock_guard guard(g_storeMutex);
    g_store = std::move(store);
}

}  // namespace tw

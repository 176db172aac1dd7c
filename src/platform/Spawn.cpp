#include "platform/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace tw {

namespace {

std::mutex g_detachedMutex;
std::vector<pid_t> g_detached;  // started by SpawnDetached, not yet collected

// Collects the detached children that have ended; only our own, so no other waiter loses a child.
void ReapDetachedLocked() {
    std::erase_if(g_detached, [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

// How a child lives beside this process.
enum class Child {
    Waited,    // the caller waits for it, as a command of this job
    Helper,    // the caller ends it itself; it takes only the descriptors it is given
    Detached,  // runs on its own
};

std::optional<pid_t> Spawn(const std::vector<std::string>& argv, Child kind,
                           const std::vector<std::pair<int, int>>& descriptors = {}) {
    if (argv.empty() || argv.front().empty()) return std::nullopt;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        return std::nullopt;
    }

    // The child starts with no blocked signals and with the default action for the signals a
    // program commonly ignores, whatever this process has set for its own threads.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (kind == Child::Detached) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // A helper is ended by this process, never by what the terminal sends to its job (Ctrl+C): in a session of
    // its own, the terminal's signals reach this process alone, which then ends the helper's work as it should.
    if (kind != Child::Waited) flags |= POSIX_SPAWN_SETSID;
    if (!descriptors.empty()) {
        // The child has these and no other descriptor of ours, whatever a library left open without closing it on
        // exec: a helper that lives long would otherwise hold a download's connection open.
        int highest = 2;
        for (const auto& [ours, theirs] : descriptors) {
            posix_spawn_file_actions_adddup2(&actions, ours, theirs);
            highest = std::max(highest, theirs);
        }
        posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);
    }
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;  // why, for the caller's message
        return std::nullopt;
    }
    return pid;
}

}  // namespace

std::optional<pid_t> SpawnProcess(const std::vector<std::string>& argv) { return Spawn(argv, Child::Waited); }

std::optional<pid_t> SpawnProcess(const std::vector<std::string>& argv,
                                  const std::vector<std::pair<int, int>>& descriptors) {
    return Spawn(argv, Child::Helper, descriptors);
}

namespace {

// Set from static initialisers of the programs that run from the build tree, so made when first used.
struct HelperFolder {
    std::mutex mutex;
    std::filesystem::path folder;
};
HelperFolder& TheHelperFolder() {
    static HelperFolder folder;
    return folder;
}

// The program does not move while it runs, nor do its helpers: each is looked for once, not for every search,
// and again only after a start that failed.
struct FoundHelpers {
    std::mutex mutex;
    std::map<std::string, std::filesystem::path> found;
};
FoundHelpers& TheFoundHelpers() {
    static FoundHelpers helpers;
    return helpers;
}

// Beside the program, then in the installed layout.
std::vector<std::filesystem::path> PlacesBeside(const std::filesystem::path& program, const std::string& name) {
    const std::filesystem::path folder = program.parent_path();
    return {folder / name, folder.parent_path() / "libexec" / "tickwise" / name};
}

}  // namespace

void SetHelperProgramFolder(const std::filesystem::path& folder) {
    HelperFolder& set = TheHelperFolder();
    const std::lock_guard lock(set.mutex);
    set.folder = folder;
}

std::filesystem::path HelperProgram(const std::string& name) {
    {
        HelperFolder& set = TheHelperFolder();
        const std::lock_guard lock(set.mutex);
        if (!set.folder.empty()) return set.folder / name;
    }
    FoundHelpers& helpers = TheFoundHelpers();
    const std::lock_guard lock(helpers.mutex);
    if (const auto known = helpers.found.find(name); known != helpers.found.end()) return known->second;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return helpers.found[name] = HelperProgramOf(program, name);
}

void LookForHelperProgramAgain(const std::string& name) {
    FoundHelpers& helpers = TheFoundHelpers();
    const std::lock_guard lock(helpers.mutex);
    helpers.found.erase(name);
}

std::vector<std::filesystem::path> HelperProgramPlaces(const std::string& name) {
    {
        HelperFolder& set = TheHelperFolder();
        const std::lock_guard lock(set.mutex);
        if (!set.folder.empty()) return {set.folder / name};
    }
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return PlacesBeside(program, name);
}

std::filesystem::path HelperProgramOf(const std::filesystem::path& program, const std::string& name) {
    const std::vector<std::filesystem::path> places = PlacesBeside(program, name);
    std::error_code ec;
    return std::filesystem::exists(places.front(), ec) ? places.front() : places.back();
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    std::lock_guard lock(g_detachedMutex);
    ReapDetachedLocked();
    const std::optional<pid_t> pid = Spawn(argv, Child::Detached);
    if (!pid) return false;
    g_detached.push_back(*pid);
    return true;
}

}  // namespace tw

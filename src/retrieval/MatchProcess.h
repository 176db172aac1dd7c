// A place for searches: the shared memory a page is handed over in, and the search helper process (tw-match) that
// matches on it. Everything a match finds comes from the helper's one plain match of the library; ending the
// process is the one way to end such a match whatever the rule, and a search ends it when its budget ends first.
// The page's memory outlives a helper ended so, and serves the helper started after it; a place left idle for a
// little while is ended with its helper and its memory, so that searches that have ended hold nothing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/MatchProtocol.h"

class RegExpBudget;

class MatchProcess {
public:
    // The place used last of those idle, or a new one.
    static std::unique_ptr<MatchProcess> Take();
    // Keeps a place for the next search; a helper in the midst of a request (reading it, or owing replies) is
    // ended first.
    static void GiveBack(std::unique_ptr<MatchProcess> process);

    // How long an idle place is kept: searches a second apart find their helper and page memory in place.
    static constexpr std::chrono::milliseconds kKeepIdle{1500};

    ~MatchProcess();
    MatchProcess(const MatchProcess&) = delete;
    MatchProcess& operator=(const MatchProcess&) = delete;

    // Hands `page` over and asks for the matches of `kind`, starting a helper where none runs: 0, the budget's stop
    // code when it ends first, or kFailed.
    int Ask(match_protocol::Kind kind, uint32_t options, std::string_view pattern, std::string_view page,
            std::size_t startOffset, const RegExpBudget& budget);
    // The next reply, checked against the request: its code, and in `base` and `offsets` where its subject
    // begins and its groups' offsets; or the budget's stop code when the budget ends first; or kFailed. A helper
    // that served before and breaks off before its first reply (it died or was stopped while idle) is replaced
    // once. After a stop or a failure the helper is ended, and the place serves again with a new one.
    int NextReply(const RegExpBudget& budget, uint64_t& base, std::vector<uint64_t>& offsets);
    static constexpr int kFailed = INT32_MIN + 1;
    // After kFailed: what happened, as the user reads it.
    const std::string& Failure() const { return m_failure; }

    // Tests: the process ids of the idle places' helpers (-1 for a place without one), the one used last last.
    static std::vector<pid_t> IdleHelpersForTesting();
    // Tests: ends every idle place now, as kKeepIdle would, so that the next search is a first one.
    static void EndIdleForTesting();
    // Tests: moments at which a test acts where a race would otherwise decide what it sees.
    enum class Moment {
        kWaitingForPlace,  // a search found every place busy and waits for one (the places' lock held: the hook
                           // takes no place and gives none back)
        kHelperQuiet,      // a wait for the helper's words ended without any
    };
    static void SetMomentHookForTesting(void (*hook)(Moment));

private:
    MatchProcess() = default;
    class Pool;

    // What Await gives when the helper's end of the socket closed or it died or was stopped.
    static constexpr int kBroken = INT32_MIN + 2;

    bool StartHelper();
    // Ends the helper at once (a kill, then its collection, or a thread of its own that collects it where
    // something holds it): its wait status where it was collected. The page memory stays.
    std::optional<int> EndHelper();
    // Ends a helper that broke off, and says why as the user reads it: it ended (and how), was stopped, or closed
    // its end of the socket while it ran on.
    std::string EndBrokenHelper();
    // A failure text of `format`, which names the helper and then `detail` where given.
    std::string Says(const char* format, const char* detail = nullptr) const;
    // Whether the helper has died or been stopped, without collecting it.
    bool HelperGone() const;
    int HandOver(std::string_view page, const RegExpBudget& budget);
    int Send(const RegExpBudget& budget);
    int Await(std::size_t bytes, const RegExpBudget& budget);
    // Reads what the helper has said so far, without waiting: read(2)'s result.
    ssize_t ReadSome();
    // Takes the helper's first words, which m_in holds: 0 when it is of this build and serves, else kFailed.
    int Introduce();
    // NextReply without the recovery: kBroken where the helper broke off.
    int ReadReply(const RegExpBudget& budget, uint64_t& base, std::vector<uint64_t>& offsets);
    // After kBroken: a new helper asked again, or the failure said.
    int Recover(const RegExpBudget& budget);
    int Fail(std::string why);
    bool Fits(const match_protocol::Reply& reply) const;

    std::string m_program;
    pid_t m_pid = -1;
    std::chrono::steady_clock::time_point m_started;
    int m_socket = -1;
    bool m_taken = false;       // by a search, which owes it back to the idle ones
    bool m_introduced = false;  // its first words were read, and are of this build
    bool m_reused = false;      // it served an earlier request
    bool m_pending = false;  // it has had a part of the request, and the replies to it are still to come
    bool m_answered = false;  // a reply to the request was read
    int m_page = -1;          // the shared memory, mapped at m_map
    char* m_map = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_populated = 0;  // mapped into the program's page tables so far
    std::string m_request;     // as sent, for a new helper
    match_protocol::Kind m_kind = match_protocol::Kind::kOnce;
    uint64_t m_pageBytes = 0;
    uint64_t m_nextBase = 0;  // where the next line of a list begins
    std::vector<char> m_in;   // replies read, from m_read on
    std::size_t m_read = 0;
    std::chrono::steady_clock::time_point m_idleSince;
    std::string m_failure;
};

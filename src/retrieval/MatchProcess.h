// A search helper process (tw-match) as the program holds it: taken for a search, given back when the search
// ended as the helper answered, ended at once when the search's budget ends first. Ending the process is the one
// way to end a match of the library whatever the rule; everything a match finds comes from the helper's one plain
// match of the library.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/MatchProtocol.h"

class RegExpBudget;

class MatchProcess {
public:
    // An idle helper, or a new one; null, with the reason logged, when none can run.
    static std::unique_ptr<MatchProcess> Take();
    // Keeps a helper that answered everything it was asked for the next search.
    static void GiveBack(std::unique_ptr<MatchProcess> process);

    ~MatchProcess();
    MatchProcess(const MatchProcess&) = delete;
    MatchProcess& operator=(const MatchProcess&) = delete;

    // Hands `page` over and asks for the matches of `kind`; false when the helper cannot take it.
    bool Ask(match_protocol::Kind kind, uint32_t options, std::string_view pattern, std::string_view page,
             std::size_t startOffset);
    // The next reply: its code, and in `base` and `offsets` where its subject begins and its groups' offsets;
    // or the budget's stop code when the budget ends first; or kFailed when the helper broke off. After either of
    // these the helper is of no further use.
    static constexpr int kFailed = INT32_MIN + 1;
    int NextReply(const RegExpBudget& budget, uint64_t& base, std::vector<uint64_t>& offsets);

private:
    MatchProcess() = default;
    // Makes the shared memory hold a page of `bytes` bytes; false when there is not enough memory.
    bool HoldPage(uint64_t bytes);
    // Waits until `bytes` bytes of replies are read, looking at the budget meanwhile; 0, the stop code, or kFailed.
    int Await(std::size_t bytes, const RegExpBudget& budget);

    std::string m_program;
    pid_t m_pid = -1;
    int m_socket = -1;
    int m_page = -1;  // the shared memory, mapped at m_map
    char* m_map = nullptr;
    uint64_t m_capacity = 0;
    std::vector<char> m_in;  // replies read, from m_read on
    std::size_t m_read = 0;
};

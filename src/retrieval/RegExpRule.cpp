#include "retrieval/RegExpRule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

#include "resources/DownloadTexts.h"
#include "resources/Strings.h"
#include "retrieval/MatchProcess.h"

// What a search finds is what one plain match of the library finds, so that no reading of a rule of the
// program's own can make it find another thing or nothing; and a search must end when Stop is pressed or its
// time is up, which nothing inside one match of the library allows for every rule. So the match runs in a helper
// process (tw-match), which a search ends where it must, and the rule is compiled here only to tell its errors.

namespace {

std::atomic<RegExpBudget::Clock::time_point (*)()> g_testClock{nullptr};

int ClampedOffset(PCRE2_SIZE offset) {
    return offset > static_cast<PCRE2_SIZE>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                               : static_cast<int>(offset);
}

std::string StopText(int code, const RegExpBudget& budget, const char* timedOut) {
    if (code == RegExpRule::kCancelled) return text::extraction::kSearchCancelled;
    if (code == RegExpRule::kSearchFailed) return text::extraction::kSearchFailed;  // a rule says better why
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget.Allowance()).count();
    return tw::FormatText(timedOut, static_cast<long long>(seconds));
}

}  // namespace

RegExpBudget::RegExpBudget(std::chrono::milliseconds allowance, std::function<bool()> cancelled)
    : m_allowance(allowance), m_deadline(Now() + allowance), m_cancelled(std::move(cancelled)) {}

RegExpBudget::Clock::time_point RegExpBudget::Now() const {
    const auto clock = g_testClock.load();
    return clock != nullptr ? clock() : Clock::now();
}

int RegExpBudget::StopCode() const {
    if (m_cancelled && m_cancelled()) return RegExpRule::kCancelled;
    if (Now() >= m_deadline) return RegExpRule::kTimedOut;
    return 0;
}

void RegExpBudget::SetClockForTesting(Clock::time_point (*now)()) { g_testClock = now; }

std::string RegExpStopText(int code, const RegExpBudget& budget) {
    return StopText(code, budget, text::extraction::kSearchTimedOut);
}

std::string RegExpFileStopText(int code, const RegExpBudget& budget) {
    return StopText(code, budget, text::extraction::kFileSearchTimedOut);
}

std::string RegExpRule::StopText(int code, const RegExpBudget& budget) const {
    return code == kSearchFailed && !m_failure.empty() ? m_failure : RegExpStopText(code, budget);
}

std::string RegExpRule::FileStopText(int code, const RegExpBudget& budget) const {
    return code == kSearchFailed && !m_failure.empty() ? m_failure : RegExpFileStopText(code, budget);
}

std::unique_ptr<RegExpRule> RegExpRule::Compile(std::string_view pattern, bool ignoreCase, int& errorOffset,
                                                std::string& errorMessage) {
    const uint32_t options = PCRE2_MULTILINE | PCRE2_DOTALL | (ignoreCase ? PCRE2_CASELESS : 0);
    int errorCode = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                     &errorCode, &offset, nullptr);
    if (code == nullptr) {
        PCRE2_UCHAR buffer[256];
        if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0) buffer[0] = 0;
        errorMessage = reinterpret_cast<const char*>(buffer);
        errorOffset = ClampedOffset(offset);
        return nullptr;
    }
    pcre2_code_free(code);
    return std::unique_ptr<RegExpRule>(new RegExpRule(pattern, options));
}

int RegExpRule::Match(std::string_view subject) { return MatchFrom(subject, 0); }

int RegExpRule::MatchFrom(std::string_view subject, std::size_t startOffset) {
    return MatchFrom(subject, startOffset, RegExpBudget());
}

int RegExpRule::MatchFrom(std::string_view subject, std::size_t startOffset, const RegExpBudget& budget) {
    // A start beyond the subject gets no answer: no match.
    int rc = PCRE2_ERROR_NOMATCH;
    MatchEach(subject, startOffset, match_protocol::Kind::kOnce, budget, [&rc](std::size_t, int code) {
        rc = code;
        return false;
    });
    return rc;
}

bool RegExpRule::MatchEach(std::string_view text, const RegExpBudget& budget,
                           const std::function<bool(std::size_t at, int rc)>& each) {
    return MatchEach(text, 0, match_protocol::Kind::kEachLine, budget, each);
}

bool RegExpRule::MatchEach(std::string_view text, std::size_t startOffset, match_protocol::Kind kind,
                           const RegExpBudget& budget, const std::function<bool(std::size_t at, int rc)>& each) {
    m_pairs = 0;
    m_failure.clear();
    if (startOffset > text.size() || (kind == match_protocol::Kind::kEachLine && text.empty())) return true;
    if (const int stop = budget.StopCode()) {
        each(startOffset, stop);
        return false;
    }
    std::unique_ptr<MatchProcess> process;
    // No exception leaves a search: memory that runs short ends it as one that could not be made.
    const auto failed = [&](std::string why) {
        m_failure = std::move(why);
        if (process) MatchProcess::GiveBack(std::move(process));
        each(startOffset, kSearchFailed);
        return false;
    };
    int rc = 0;
    try {
        process = MatchProcess::Take();
        rc = process->Ask(kind, m_options, m_pattern, text, startOffset, budget);
    } catch (const std::bad_alloc&) {
        return failed(text::extraction::kSearchOutOfMemory);
    }
    if (rc == MatchProcess::kFailed) return failed(process->Failure());
    if (rc != 0) {
        MatchProcess::GiveBack(std::move(process));
        each(startOffset, rc);
        return false;
    }
    std::vector<uint64_t> offsets;
    for (;;) {
        uint64_t base = startOffset;
        try {
            rc = process->NextReply(budget, base, offsets);
        } catch (const std::bad_alloc&) {
            return failed(text::extraction::kSearchOutOfMemory);
        }
        if (rc == MatchProcess::kFailed) return failed(process->Failure());
        if (rc == match_protocol::kEndOfPage) {
            MatchProcess::GiveBack(std::move(process));
            return true;
        }
        const bool stopped = rc == kTimedOut || rc == kCancelled;
        m_pairs = stopped ? 0 : std::max(rc, 0);
        m_offsets.assign(offsets.begin(), offsets.begin() + 2 * m_pairs);
        for (std::size_t& offset : m_offsets) {
            if (offset == match_protocol::kUnsetOffset) offset = kUnset;
        }
        // The place goes back once its helper has answered everything, or is ended there when it still owes
        // replies (a stop, a list that `each` ends early).
        const bool last = rc <= 0 || kind == match_protocol::Kind::kOnce;
        const bool more = each(static_cast<std::size_t>(base), rc) && !last;
        if (!more) {
            MatchProcess::GiveBack(std::move(process));
            return false;
        }
    }
}

std::size_t RegExpRule::Start(int i) const {
    if (i < 0 || i >= m_pairs) return kUnset;
    return m_offsets[2 * static_cast<std::size_t>(i)];
}

std::size_t RegExpRule::End(int i) const {
    if (i < 0 || i >= m_pairs) return kUnset;
    const std::size_t start = m_offsets[2 * static_cast<std::size_t>(i)];
    return start == kUnset ? kUnset : m_offsets[2 * static_cast<std::size_t>(i) + 1];
}

std::string_view RegExpRule::Group(std::string_view subject, int i) const {
    const std::size_t start = Start(i);
    const std::size_t end = End(i);
    // A \K inside an assertion can leave the start behind the end; such a group reads as empty.
    if (start == kUnset || start > subject.size() || end <= start) return {};
    return subject.substr(start, std::min(end, subject.size()) - start);
}

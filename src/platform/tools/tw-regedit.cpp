// Command-line access to the settings store: merges a REGEDIT4 script (how a set of quote-server templates is
// installed) and prints the values of a key in the same syntax. A script is UTF-8, or else Windows-1252.
//
//   tw-regedit merge FILE.reg
//   tw-regedit print KEYPATH
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Codec.h"
#include "platform/RegFormat.h"
#include "platform/Registry.h"

namespace {

// Checked after each chunk is appended, so a file of exactly 32 MiB is accepted and one byte more
// is refused. Reading stops at the first chunk that passes the limit, so at most 64 KiB beyond it
// is ever held.
constexpr std::streamsize kMaxScriptSize = 32 * 1024 * 1024;
// Only this many parse errors are printed; the merge fails all the same when there are more.
constexpr size_t kMaxReportedErrors = 20;

// Exit status 2 marks a wrong command line, apart from 1, which Fail returns for an operation that
// failed.
int Usage() {
    std::fputs(
        "usage: tw-regedit merge FILE.reg\n"
        "       tw-regedit print KEYPATH\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tw-regedit: %s\n", message.c_str());
    return 1;
}

// Fills `text` with the raw bytes of `file`, or sets `error` and returns false. The bytes are not
// decoded here, because Merge decides the encoding afterwards.
bool ReadScript(const char* file, std::string& text, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::string("cannot open ") + file;
        return false;
    }
    text.clear();
    char buf[65536];
    // The final read stops short of a full buffer and returns false, but gcount still counts its
    // bytes. For example, a 100 000-byte file gives 65 536 bytes, then 34 464, then 0, which ends
    // the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (static_cast<std::streamsize>(text.size()) > kMaxScriptSize) {
            error = std::string(file) + " is larger than 32 MiB";
            return false;
        }
    }
    // End of file also ends the loop, so only bad() separates a real read error from a normal
    // finish.
    if (in.bad()) {
        error = std::string("cannot read ") + file;
        return false;
    }
    return true;
}

// The whole script becomes one batch, so a script with any unreadable line changes nothing.
int Merge(const char* file) {
    std::string text, error;
    if (!ReadScript(file, text, error)) return Fail(error);
    // Scripts written on the original platform are in its code page; the store holds UTF-8.
    if (!tw::IsValidUtf8(text)) text = tw::Cp1252ToUtf8(text);

    tw::RegScript script = tw::ParseRegScript(text);
    tw::RegistryBatch batch;
    // Values go under the most recent key line. A key line whose path did not parse leaves this
    // empty, so the values below it are reported as errors instead of landing under an earlier
    // key.
    std::optional<tw::RegPath> current;
    for (const tw::RegEntry& e : script.entries) {
        switch (e.kind) {
            case tw::RegEntry::Kind::Key:
                current = e.key;
                if (current) batch.CreateKey(*current);
                break;
            case tw::RegEntry::Kind::DeleteKey:
                if (e.key) batch.DeleteKey(*e.key);
                // Values that follow a delete-key line have no key to go into and are reported as
                // errors.
                current.reset();
                break;
            case tw::RegEntry::Kind::Value:
            case tw::RegEntry::Kind::DeleteValue:
                if (!current) {
                    // Added to the parser's own errors so that all of them are reported together
                    // and the batch is thrown away.
                    script.errors.push_back({e.line, "value without a key line above it"});
                } else if (e.kind == tw::RegEntry::Kind::Value) {
                    batch.Set(*current, e.name, e.value);
                } else {
                    batch.DeleteValue(*current, e.name);
                }
                break;
        }
    }
    if (!script.errors.empty()) {
        for (size_t i = 0; i < script.errors.size() && i < kMaxReportedErrors; ++i)
            std::fprintf(stderr, "tw-regedit: %s:%d: %s\n", file, script.errors[i].line,
                         script.errors[i].reason.c_str());
        return Fail(std::string(file) + " is malformed; nothing merged");
    }
    if (!tw::Registry().Apply(batch))
        return Fail("cannot write the settings file " + tw::Registry().FilePath() + "; nothing merged");
    return 0;
}

// Prints the REGEDIT4 header, a blank line and the key's values. That is the same syntax Merge
// reads, so the output can be merged back.
int Print(const char* keyText) {
    std::optional<tw::RegPath> key;
    try {
        key = tw::RegPath::FromText(keyText);
    } catch (const tw::RegistryError& e) {
        return Fail(std::string(keyText) + ": " + e.what());
    }
    tw::RegistryStore& store = tw::Registry();
    if (!store.KeyExists(*key)) return Fail(std::string("no such key: ") + keyText);
    std::string out(tw::kRegHeader);
    out += "\n\n";
    out += tw::FormatRegKeyBlock(*key, store.EnumValues(*key));
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed flush, for example to a full disk or a closed pipe, gives status 1 even though the
    // text was already formatted.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// Exactly one command word and one argument are accepted; anything else prints the usage.
int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string command = argv[1];
    if (command == "merge") return Merge(argv[2]);
    if (command == "print") return Print(argv[2]);
    return Usage();
}

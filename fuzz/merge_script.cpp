// The merge script reader. Every key and value it reads, written as a line and read again, is the same
// key or value.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/RegFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tw::fuzz::Check;
    const tw::RegScript script = tw::ParseRegScript(std::string_view(reinterpret_cast<const char*>(data), size));
    // A header and the root key line come first, so a value line that is read back lands as the
    // second entry, after that key.
    const std::string head = std::string(tw::kRegHeader) + "\n" + tw::FormatRegKeyLine(tw::RegPath::Root()) + "\n";
    for (const tw::RegEntry& e : script.entries) {
        if (e.kind == tw::RegEntry::Kind::Key && e.key) {
            // A key needs only the header before it, so the script that is read back holds that
            // one key alone.
            const tw::RegScript back = tw::ParseRegScript(std::string(tw::kRegHeader) + "\n" + tw::FormatRegKeyLine(*e.key));
            Check(back.errors.empty() && back.entries.size() == 1 && back.entries[0].key &&
                      *back.entries[0].key == *e.key,
                  "a key line reads back as the same key");
        } else if (e.kind == tw::RegEntry::Kind::Value) {
            // entries[1] is the value and entries[0] is the root key from head. A value line that
            // reads back as anything else, or with errors, aborts the run.
            const tw::RegScript back = tw::ParseRegScript(head + tw::FormatRegValueLine(e.name, e.value));
            Check(back.errors.empty() && back.entries.size() == 2 && back.entries[1].name == e.name &&
                      back.entries[1].value == e.value,
                  "a value line reads back as the same value");
        }
    }
    return 0;
}

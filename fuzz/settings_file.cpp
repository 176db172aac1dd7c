// The settings file reader. Whatever tree a file reads as, written to a new file and read again, is the
// same tree: the same keys in the same order with the same values.
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/Registry.h"

namespace {

// Copies the key, then its values in the order EnumValues gives them, then each subkey depth-first
// into the batch, so the written file can keep the order that ExpectSame checks.
void Copy(const tw::RegistryStore& from, const tw::RegPath& key, tw::RegistryBatch& into) {
    into.CreateKey(key);
    for (const tw::RegNamedValue& v : from.EnumValues(key)) into.Set(key, v.name, v.value);
    for (const std::string& name : from.EnumSubKeys(key)) Copy(from, key.Child(name), into);
}

// Walks both stores down from the same key, comparing values by position and subkeys as ordered
// lists. Any difference aborts through Check.
void ExpectSame(const tw::RegistryStore& a, const tw::RegistryStore& b, const tw::RegPath& key) {
    using tw::fuzz::Check;
    const auto va = a.EnumValues(key);
    const auto vb = b.EnumValues(key);
    Check(va.size() == vb.size(), "the same number of values");
    for (size_t i = 0; i < va.size(); ++i)
        Check(va[i].name == vb[i].name && va[i].value == vb[i].value, "the same values in the same order");
    const auto ka = a.EnumSubKeys(key);
    Check(ka == b.EnumSubKeys(key), "the same subkeys in the same order");
    for (const std::string& name : ka) ExpectSame(a, b, key.Child(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = tw::fuzz::ScratchFolder();
    const std::string read = dir + "/read.reg";
    const std::string written = dir + "/written.reg";
    tw::fuzz::WriteFile(read, std::string_view(reinterpret_cast<const char*>(data), size));
    ::unlink(written.c_str());

    const tw::RegistryStore original(read);
    const tw::RegPath root = tw::RegPath::Root();
    // An input that reads as no tree at all has nothing to copy, and the run ends here.
    if (!original.KeyExists(root)) return 0;
    tw::RegistryBatch batch;
    Copy(original, root, batch);
    // written was unlinked above, so Apply writes the batch into a store with no earlier file.
    tw::RegistryStore copy(written);
    tw::fuzz::Check(copy.Apply(batch), "a tree that was read can be written");
    // A second store, opened on the written file, is compared with the one read from the input.
    ExpectSame(original, tw::RegistryStore(written), root);
    return 0;
}

// An Ed25519 key pair made afresh for a test, so that no private key lives in the repository: signs
// bytes, and gives its public key in the forms the update settings accept.
#pragma once

#include <memory>
#include <string>

#include "support/TestBytes.h"

namespace tw::test {

class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // Base64 of the 32 raw bytes of the public key.
    std::string PublicRaw() const;
    // Base64 of the public key's DER SubjectPublicKeyInfo.
    std::string PublicDer() const;
    // The 64-byte signature of `data`.
    Bytes Sign(const Bytes& data) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

}  // namespace tw::test

/*
 * Holds a freshly generated Ed25519 key behind the header's opaque Key and turns it into Base64
 * text and signatures with OpenSSL. Each OpenSSL step is checked with a non-fatal gtest
 * expectation, so a failure marks the test failed while the call still returns.
 */
#include "support/TestSigningKey.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace tw::test {

namespace {

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string Base64(const unsigned char* data, std::size_t size) {
    // EVP_EncodeBlock writes 4 characters for each started 3-byte group plus a terminating NUL,
    // hence the extra byte: 32 raw key bytes give 4*11+1 = 45, and resizing to its return value
    // (44) drops the NUL.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

struct TestSigningKey::Key {
    struct Deleter {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    std::unique_ptr<EVP_PKEY, Deleter> pkey{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")};
};

TestSigningKey::TestSigningKey() : m_key(std::make_unique<Key>()) { EXPECT_TRUE(m_key->pkey); }

TestSigningKey::~TestSigningKey() = default;

std::string TestSigningKey::PublicRaw() const {
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(m_key->pkey.get(), raw, &size), 1);
    return Base64(raw, size);
}

std::string TestSigningKey::PublicDer() const {
    unsigned char* der = nullptr;
    // With a null output pointer, i2d_PUBKEY allocates the DER buffer itself, which is why that
    // buffer is released with OPENSSL_free.
    const int n = i2d_PUBKEY(m_key->pkey.get(), &der);
    EXPECT_GT(n, 0);
    std::string out = Base64(der, static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return out;
}

Bytes TestSigningKey::Sign(const Bytes& data) const {
    const std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the digest is null and the whole message goes through
    // one EVP_DigestSign call rather than update steps.
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key->pkey.get()), 1);
    Bytes sig(64);
    std::size_t size = sig.size();
    EXPECT_EQ(EVP_DigestSign(ctx.get(), sig.data(), &size, data.data(), data.size()), 1);
    sig.resize(size);
    return sig;
}

}  // namespace tw::test

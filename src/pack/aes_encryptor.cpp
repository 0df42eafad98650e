/*
 * Encrypts with an OpenSSL AES-128-CBC context keyed from DeriveKeyMaterial, with padding off, so
 * any input that is a multiple of 16 bytes encrypts in place to the same length;
 * AppendEncryptedHeader keys a fresh cipher and stores the salt, then the zero-padded encrypted
 * header.
 */
#include "pack/aes_encryptor.h"

#include <openssl/evp.h>

#include "crypt/wipe.h"

AesEncryptor::~AesEncryptor() {
  // Frees the context and clears its key schedule.
  EVP_CIPHER_CTX_free(context_);
}

bool AesEncryptor::setKey(std::u16string_view password, const u8* salt, bool handsOff) {
  if (password.empty() || password[0] == 0) return false;
  DerivedKey derived;
  DeriveKeyMaterial(password, salt, handsOff, derived);
  // Created once; a later setKey re-initialises the same context at the new key and vector.
  if (context_ == nullptr) context_ = EVP_CIPHER_CTX_new();
  const bool ok =
      context_ != nullptr &&
      EVP_EncryptInit_ex(context_, EVP_aes_128_cbc(), nullptr, derived.key, derived.vector) == 1 &&
      EVP_CIPHER_CTX_set_padding(context_, 0) == 1;
  // The derived material is wiped whether or not keying succeeded.
  SecureWipe(&derived, sizeof derived);
  return ok;
}

bool AesEncryptor::encrypt(u8* data, size_t length) {
  if (context_ == nullptr || length % 16 != 0) return false;
  // EVP takes int lengths; go in pieces well below the limit.
  while (length > 0) {
    // Every piece stays a multiple of 16, since 2^30 is one.
    int piece = int(length < (1u << 30) ? length : (1u << 30));
    int written = 0;
    if (EVP_EncryptUpdate(context_, data, &written, data, piece) != 1 || written != piece)
      return false;
    data += piece;
    length -= size_t(piece);
  }
  return true;
}

bool AppendEncryptedHeader(std::u16string_view password, const u8 salt[8], bool handsOff,
                           const u8* header, size_t headerSize, std::vector<u8>& out) {
  AesEncryptor cipher;
  if (!cipher.setKey(password, salt, handsOff)) return false;
  size_t start = out.size();
  out.insert(out.end(), salt, salt + 8);
  out.insert(out.end(), header, header + headerSize);
  // A 20-byte header becomes 32 bytes: 12 zeros are padded before encryption.
  out.resize(start + 8 + EncryptedSize(headerSize), 0);
  return cipher.encrypt(out.data() + start + 8, out.size() - start - 8);
}

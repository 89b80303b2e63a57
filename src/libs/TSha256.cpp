/*
 * Computes SHA-256 through an OpenSSL EVP digest context owned by a unique_ptr whose TFree deleter
 * calls EVP_MD_CTX_free. The constructor creates the context and Reset initialises it, AddData
 * feeds bytes, and Result finalises a copy so the running sum stays usable. Every library failure
 * goes through Fail, which throws Exception carrying the last queued error's text.
 */
#include "libs/TSha256.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

// The library's reason for the last failure; its error queue is left empty.
[[noreturn]] void Fail() {
  unsigned long code = 0;
  // Drains the whole error queue, keeping only the last code, so no stale error is left for a
  // later failure to report.
  for (unsigned long next = ERR_get_error(); next != 0; next = ERR_get_error()) code = next;
  // Zero-initialised, so the reason stays empty when there was no code and the fallback message is
  // used instead.
  char reason[256] = {};
  if (code != 0) ERR_error_string_n(code, reason, sizeof reason);
  throw Exception(
      Format(Msg::Sha256FailedFmt, {code != 0 ? QString::fromLatin1(reason) : QString(Msg::Sha256NoReason)}));
}

EVP_MD_CTX* NewContext() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) Fail();
  return context;
}

}  // namespace

// Defined here, where evp.h is included, since the header only forward-declares the context type.
void TSha256::TFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

TSha256::TSha256() : FContext(NewContext()) { Reset(); }

TSha256::~TSha256() = default;

void TSha256::Reset() {
  if (EVP_DigestInit_ex(FContext.get(), EVP_sha256(), nullptr) != 1) Fail();
}

void TSha256::AddData(QByteArrayView data) {
  // Empty views skip the library call entirely.
  if (!data.isEmpty() && EVP_DigestUpdate(FContext.get(), data.data(), size_t(data.size())) != 1) Fail();
}

QByteArray TSha256::Result() const {
  // The sum is taken from a copy, so the running sum can go on.
  const std::unique_ptr<evp_md_ctx_st, TFree> copy(NewContext());
  if (EVP_MD_CTX_copy_ex(copy.get(), FContext.get()) != 1) Fail();
  // Sized for the largest digest the library supports, then cut to the size actually written, 32
  // bytes for SHA-256.
  QByteArray sum(EVP_MAX_MD_SIZE, Qt::Uninitialized);
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(copy.get(), reinterpret_cast<unsigned char*>(sum.data()), &size) != 1) Fail();
  sum.truncate(int(size));
  return sum;
}

QByteArray TSha256::Hash(QByteArrayView data) {
  TSha256 sum;
  sum.AddData(data);
  return sum.Result();
}

#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <memory>

struct evp_md_ctx_st;

// SHA-256 through OpenSSL's libcrypto, which uses the processor's SHA instructions where it
// has them. A failure of the library raises Exception with a finished message.
class TSha256 {
public:
  TSha256();
  ~TSha256();
  TSha256(const TSha256&) = delete;
  TSha256& operator=(const TSha256&) = delete;

  // Starts a new sum.
  void Reset();
  void AddData(QByteArrayView data);
  // The sum of what was added since the last reset (32 raw bytes); more may be added after.
  QByteArray Result() const;

  // The sum of Data.
  static QByteArray Hash(QByteArrayView data);

private:
  struct TFree {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, TFree> FContext;
};

#include "libs/TSha256.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QByteArray Hex(const QByteArray& sum) { return sum.toHex(); }

// The published examples of the SHA-256 standard.
TEST(Sha256Test, KnownSums) {
  const struct {
    QByteArray Data;
    const char* Sum;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Data.left(20).toStdString());
    EXPECT_EQ(Hex(TSha256::Hash(c.Data)), c.Sum);
  }
}

// A download adds the data as it arrives, in pieces of any size, and reads the sum midway
// (a transfer resumed later goes on from there): the sum is still the one sha256sum prints.
TEST(Sha256Test, PiecesOfAnySizeGiveTheSumOfSha256sum) {
  QTemporaryDir dir;
  QByteArray data(5 * 1024 * 1024 + 17, Qt::Uninitialized);
  QRandomGenerator generator(4711);
  for (char& c : data) c = static_cast<char>(generator.bounded(256));
  const QString path = dir.filePath("hvpack_145.zip");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(data), data.size());
  file.close();
  QProcess tool;
  tool.start("sha256sum", {path});
  ASSERT_TRUE(tool.waitForFinished());
  const QByteArray expected = tool.readAllStandardOutput().left(64);
  ASSERT_EQ(expected.size(), 64);

  TSha256 sum;
  sum.AddData("left over from an earlier file");
  sum.Reset();
  const int sizes[] = {1, 63, 64, 65, 4097, 0, 1024 * 1024};
  qsizetype at = 0;
  for (int i = 0; at < data.size(); ++i) {
    const qsizetype n = std::min<qsizetype>(sizes[i % std::size(sizes)], data.size() - at);
    sum.AddData(QByteArrayView(data.constData() + at, n));
    at += n;
    if (i == 10) {
      EXPECT_EQ(Hex(sum.Result()), Hex(TSha256::Hash(data.left(at))));
    }
  }
  EXPECT_EQ(Hex(sum.Result()), expected);
  EXPECT_EQ(Hex(sum.Result()), expected);  // reading the sum does not change it
}

}  // namespace

#include "platform/FileCopy.h"

#include "Messages.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"
#include "platform/SystemError.h"
#include "platform/TBlockingCall.h"
#include "platform/TempNames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 ChunkSize = 1024 * 1024;

// An errno value and the operation that failed, raised with the caller's wording.
struct TCopyFailure {
  int Code;
};

[[noreturn]] void Fail(int code) { throw TCopyFailure{code}; }

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString FolderOf(const QString& fileName) {
  return QFileInfo(QDir::cleanPath(QDir::current().absoluteFilePath(fileName))).absolutePath();
}

class TFd {
public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // Closes now and reports a failed close (the last write error of some file systems).
  void Close() {
    const int fd = FFd;
    FFd = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) Fail(errno);
  }

private:
  int FFd;
};

// Removes the temporary file unless it was renamed into place.
class TTempGuard {
public:
  explicit TTempGuard(QString name) : FName(std::move(name)) {}
  ~TTempGuard() {
    if (!FName.isEmpty()) ::unlink(Native(FName).constData());
  }
  void Release() { FName.clear(); }

private:
  QString FName;
};

void WriteAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    data += n;
    size -= n;
  }
}

// Renames From to To; without Replace an existing To is kept and the rename fails (EEXIST).
void RenameInto(const QString& from, const QString& to, TExistingTarget existing) {
  if (existing == TExistingTarget::Replace) {
    if (::rename(Native(from).constData(), Native(to).constData()) != 0) Fail(errno);
    return;
  }
  if (::renameat2(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) Fail(errno);
  // A file system without no-replace renames: test, then rename.
  struct stat st;
  if (::lstat(Native(to).constData(), &st) == 0) Fail(EEXIST);
  if (::rename(Native(from).constData(), Native(to).constData()) != 0) Fail(errno);
}

void FailIfTargetExists(const QString& target, TExistingTarget existing) {
  struct stat st;
  if (existing == TExistingTarget::Fail && ::lstat(Native(target).constData(), &st) == 0) Fail(EEXIST);
}

void Copy(const QString& source, const QString& target, TExistingTarget existing, const TCopyProgress& progress) {
  TFd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (in.Get() < 0) Fail(errno);
  struct stat st;
  if (::fstat(in.Get(), &st) != 0) Fail(errno);
  if (S_ISDIR(st.st_mode)) Fail(EISDIR);
  FailIfTargetExists(target, existing);

  QString tempName;
  TFd out(CreateTempFile(FolderOf(target), QStringLiteral("~cp"), tempName));
  if (out.Get() < 0) Fail(errno);
  TTempGuard guard(tempName);

  qint64 total = st.st_size, done = 0;
  if (progress && !progress(total, 0)) Fail(ECANCELED);
  // In-kernel copy where the file systems allow it, else through a buffer.
  bool inKernel = true;
  std::vector<char> buffer;
  for (;;) {
    ssize_t n;
    if (inKernel) {
      n = ::copy_file_range(in.Get(), nullptr, out.Get(), nullptr, static_cast<size_t>(ChunkSize), 0);
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) && done == 0) {
        inKernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(static_cast<size_t>(ChunkSize));
      n = ::read(in.Get(), buffer.data(), buffer.size());
      if (n > 0) WriteAll(out.Get(), buffer.data(), n);
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    done += n;
    if (done > total) total = done;  // the source grew while we copied
    if (progress && !progress(total, done)) Fail(ECANCELED);
  }

  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::fchmod(out.Get(), st.st_mode & 07777) != 0) Fail(errno);
  ::futimens(out.Get(), times);  // times are kept where the file system allows
  if (::fsync(out.Get()) != 0) Fail(errno);
  out.Close();
  RenameInto(tempName, target, existing);
  guard.Release();
  FlushFolderOf(target);
}

[[noreturn]] void Raise(const char* templ, const QString& source, const QString& target, int code) {
  RaiseSystemError(code, Format(templ, {source, target, SystemErrorText(code)}));
}

}  // namespace

void FlushFolderOf(const QString& fileName) {
  const int fd = ::open(Native(FolderOf(fileName)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void SyncFileSystemOf(const QString& path) {
  const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseSystemError(errno, Format(Msg::SyncFailedFmt, {path, SystemErrorText(errno)}));
  int result = 0, code = 0;
  // Writing out a busy file system can take a while; the window keeps answering meanwhile.
  TBlockingCall::Run([&] {
    result = ::syncfs(fd);
    code = errno;
  });
  ::close(fd);
  if (result != 0) RaiseSystemError(code, Format(Msg::SyncFailedFmt, {path, SystemErrorText(code)}));
}

void CopyFileWithProgress(const QString& source, const QString& target, TExistingTarget existing,
                          const TCopyProgress& progress) {
  try {
    Copy(source, target, existing, progress);
  } catch (const TCopyFailure& f) {
    Raise(Msg::CopyFileFailedFmt, source, target, f.Code);
  }
}

void MoveFileWithProgress(const QString& source, const QString& target, TExistingTarget existing,
                          const TCopyProgress& progress) {
  try {
    struct stat st;
    if (::lstat(Native(source).constData(), &st) != 0) Fail(errno);
    FailIfTargetExists(target, existing);
    try {
      RenameInto(source, target, existing);
      FlushFolderOf(target);
      FlushFolderOf(source);
      if (progress) progress(st.st_size, st.st_size);  // done: a cancel cannot undo it
      return;
    } catch (const TCopyFailure& f) {
      if (f.Code != EXDEV) throw;
    }
    // Another file system: copy, and delete the source only once the copy is safely on disk.
    Copy(source, target, existing, progress);
    if (::unlink(Native(source).constData()) != 0) Fail(errno);
    FlushFolderOf(source);
  } catch (const TCopyFailure& f) {
    Raise(Msg::MoveFileFailedFmt, source, target, f.Code);
  }
}

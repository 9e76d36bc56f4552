#include "audio/wavwriter.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ondrix::audio {

namespace {

constexpr qint64 kRiffSizeOffset = 4;
constexpr qint64 kDataSizeOffset = 42;

void put16(char* at, unsigned v) {
    at[0] = static_cast<char>(v & 0xff);
    at[1] = static_cast<char>((v >> 8) & 0xff);
}

void put32(char* at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::array<char, kWavHeaderBytes> headerFor(WavFormat format) {
    std::array<char, kWavHeaderBytes> h{};
    char* p = h.data();
    std::memcpy(p, "RIFF", 4);
    put32(p + 4, kWavHeaderBytes - 8);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    put32(p + 16, 18);
    put16(p + 20, 1); // PCM
    put16(p + 22, static_cast<unsigned>(format.channels));
    put32(p + 24, static_cast<quint32>(format.rate));
    put32(p + 28, static_cast<quint32>(format.blockAlign() * format.rate));
    put16(p + 32, static_cast<unsigned>(format.blockAlign()));
    put16(p + 34, 16);
    put16(p + 36, 0); // no extra format bytes
    std::memcpy(p + 38, "data", 4);
    put32(p + 42, 0);
    return h;
}

// Writes all of `length` bytes at `offset`, going on after a short write or a
// signal. False with errno set when the system writes no further.
bool writeAll(int fd, const char* data, qint64 length, qint64 offset) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(length), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        length -= n;
        offset += n;
    }
    return true;
}

bool writeSize(int fd, qint64 offset, qint64 value) {
    char bytes[4];
    put32(bytes, static_cast<quint32>(value));
    return writeAll(fd, bytes, 4, offset);
}

void closeFd(int fd) {
    // Not retried on EINTR: Linux has released the descriptor either way.
    ::close(fd);
}

// The folder's entry for a new file: without it a power cut may leave the
// data on the disk and no name leading to it. Some file systems refuse to
// sync a folder; the file's own sync is what matters then.
void syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    int fd;
    do {
        fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QString reasonFor(int err) {
    switch (err) {
    case ENOSPC:
        return QStringLiteral("disque plein");
    case EDQUOT:
        return QStringLiteral("quota disque dépassé");
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("dossier introuvable");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EFBIG:
        return QStringLiteral("fichier trop gros");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case ENAMETOOLONG:
        return QStringLiteral("nom trop long");
    case EINVAL:
    case EILSEQ:
        return QStringLiteral("nom invalide");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::syncData(int fd) {
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool WavWriter::sync() {
    if (!unsynced_)
        return true;
    if (!syncData(fd_)) {
        lastError_ = reasonFor(errno);
        return false;
    }
    if (!entrySynced_) {
        syncFolderOf(path_);
        entrySynced_ = true;
    }
    unsynced_ = false;
    unsyncedSinceMs_.reset();
    return true;
}

WavResult WavWriter::CreerWav(const QString& path, WavFormat format) {
    // A NUL would cut the name short behind our back.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        lastError_ = reasonFor(EINVAL);
        return WavResult::InvalidName;
    }
    // The recording that ends is on the disk before the next one begins; one
    // that cannot get there is said, not followed by another on that disk.
    if (fd_ >= 0 && !sync()) {
        closeFd(fd_);
        fd_ = -1;
        return WavResult::WriteFailed;
    }
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        lastError_ = reasonFor(err);
        return (err == ENAMETOOLONG || err == EINVAL || err == EILSEQ) ? WavResult::InvalidName
                                                                       : WavResult::CannotCreate;
    }
    const auto header = headerFor(format);
    if (!writeAll(fd, header.data(), kWavHeaderBytes, 0)) {
        const int err = errno;
        ::close(fd);
        // A header-less file would be no recording at all; the current one
        // is left alone, even when the name was its own.
        if (fd_ < 0 || path != path_)
            ::unlink(name.constData());
        lastError_ = reasonFor(err);
        return WavResult::CannotCreate;
    }
    if (fd_ >= 0)
        closeFd(fd_); // synced above
    fd_ = fd;
    path_ = path;
    format_ = format;
    dataBytes_ = 0;
    unsynced_ = true;
    unsyncedSinceMs_.reset();
    entrySynced_ = false;
    return WavResult::Ok;
}

WavResult WavWriter::AjouterWav(const char* data, qint64 length) {
    if (fd_ < 0)
        return WavResult::NoFile;
    if (length <= 0)
        return WavResult::Ok;
    if (fileBytes() + length > kWavMaxFileBytes) {
        lastError_ = reasonFor(EFBIG);
        return WavResult::TooLarge;
    }
    const qint64 oldEnd = fileBytes();
    const qint64 newData = dataBytes_ + length;
    // Samples first, then the sizes: a kill between any two steps leaves a
    // header that claims no byte beyond what the file holds.
    unsynced_ = true;
    if (writeAll(fd_, data, length, oldEnd) && writeSize(fd_, kDataSizeOffset, newData) &&
        writeSize(fd_, kRiffSizeOffset, newData + kWavHeaderBytes - 8)) {
        dataBytes_ = newData;
        return WavResult::Ok;
    }
    const int err = errno;
    // Back to the last whole block, the sizes as they were (they only change
    // when a write reached them; in place, they fit where they were).
    while (::ftruncate(fd_, oldEnd) < 0 && errno == EINTR) {
    }
    (void)writeSize(fd_, kDataSizeOffset, dataBytes_);
    (void)writeSize(fd_, kRiffSizeOffset, oldEnd - 8);
    (void)close();
    // The write's reason, whatever the sync said.
    lastError_ = reasonFor(err);
    return WavResult::WriteFailed;
}

WavResult WavWriter::syncIfDue(qint64 nowMs) {
    if (fd_ < 0 || !unsynced_)
        return WavResult::Ok;
    if (!unsyncedSinceMs_)
        unsyncedSinceMs_ = nowMs;
    if (nowMs - *unsyncedSinceMs_ < kWavSyncEveryMs)
        return WavResult::Ok;
    if (sync())
        return WavResult::Ok;
    closeFd(fd_);
    fd_ = -1;
    return WavResult::WriteFailed;
}

WavResult WavWriter::close() {
    if (fd_ < 0)
        return WavResult::Ok;
    const bool synced = sync();
    closeFd(fd_);
    fd_ = -1;
    return synced ? WavResult::Ok : WavResult::WriteFailed;
}

} // namespace ondrix::audio

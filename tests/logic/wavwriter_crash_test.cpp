// The WAV writer's files as libsndfile reads them: after plain appends, after
// a write that fell short (file-size limit standing in for a full disk), and
// after the writer was killed with SIGKILL at random moments (this binary,
// started again with --writer, appending and syncing until killed). Every
// sample is a function of its place in the file, so a block misplaced, lost or
// counted before it was written shows.

#include "audio/wavwriter.h"

#include "crashchild.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ondrix::audio;
using ondrix::test::killAfterReady;

namespace {

const WavFormat kFormats[] = {{22050, 1}, {44100, 2}, {8000, 1}, {96000, 2}};

// The value at interleaved position `k` of the data.
std::int16_t pattern(std::uint64_t k) {
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(k) * 2654435761u) >> 16);
}

// `frames` frames of the pattern, from value position `first`, as the file
// holds them (WAV is little-endian, as is every machine the station runs on).
std::vector<std::int16_t> patternBlock(std::uint64_t first, std::int64_t values) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(values));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = pattern(first + i);
    return v;
}

WavResult appendPattern(WavWriter& w, const WavFormat& format, std::int64_t frames) {
    const std::vector<std::int16_t> v =
        patternBlock(static_cast<std::uint64_t>(w.dataBytes() / 2), frames * format.channels);
    return w.AjouterWav(reinterpret_cast<const char*>(v.data()), static_cast<qint64>(v.size() * 2));
}

struct RawHeader {
    qint64 fileBytes = -1;
    quint32 riffSize = 0;
    quint32 dataSize = 0;
};

RawHeader rawHeader(const QString& path) {
    RawHeader h;
    const QByteArray name = path.toLocal8Bit();
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return h;
    h.fileBytes = st.st_size;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    unsigned char b[46] = {};
    if (fd >= 0 && ::pread(fd, b, 46, 0) == 46) {
        h.riffSize = b[4] | b[5] << 8 | b[6] << 16 | static_cast<quint32>(b[7]) << 24;
        h.dataSize = b[42] | b[43] << 8 | b[44] << 16 | static_cast<quint32>(b[45]) << 24;
    }
    if (fd >= 0)
        ::close(fd);
    return h;
}

// Opens the file with libsndfile and checks its format, its frame count
// against the header's data size and every sample against the pattern.
// Returns the frames read, or -1 after a failure.
std::int64_t checkWithSndfile(const QString& path, const WavFormat& format,
                              quint32 headerDataSize) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    EXPECT_NE(sf, nullptr) << sf_strerror(nullptr);
    if (sf == nullptr)
        return -1;
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.channels, format.channels);
    EXPECT_EQ(info.samplerate, format.rate);
    EXPECT_EQ(info.frames, headerDataSize / format.blockAlign());
    std::vector<short> buffer(8192 * static_cast<std::size_t>(format.channels));
    std::int64_t frames = 0;
    std::uint64_t position = 0;
    bool same = true;
    for (;;) {
        const sf_count_t n = sf_readf_short(sf, buffer.data(), 8192);
        if (n <= 0)
            break;
        for (sf_count_t i = 0; same && i < n * format.channels; ++i) {
            if (buffer[static_cast<std::size_t>(i)] != pattern(position + i)) {
                ADD_FAILURE() << "sample " << position + i << " is "
                              << buffer[static_cast<std::size_t>(i)] << ", written "
                              << pattern(position + i);
                same = false;
            }
        }
        position += static_cast<std::uint64_t>(n * format.channels);
        frames += n;
    }
    sf_close(sf);
    EXPECT_EQ(frames, info.frames);
    return same ? frames : -1;
}

} // namespace

TEST(WavWriterFiles, ReadableBySndfileAfterAppends) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const WavFormat& format : kFormats) {
        const QString path = dir.filePath(QString("f%1.wav").arg(format.rate));
        SCOPED_TRACE(path.toLocal8Bit().toStdString());
        WavWriter w;
        ASSERT_EQ(w.CreerWav(path, format), WavResult::Ok);
        EXPECT_EQ(checkWithSndfile(path, format, 0), 0);
        const std::int64_t block = format.rate * 60 / 1000;
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(appendPattern(w, format, i == 2 ? 1 : block), WavResult::Ok);
        // Readable while still open, and after the close.
        EXPECT_EQ(checkWithSndfile(path, format, rawHeader(path).dataSize), 4 * block + 1);
        w.close();
        EXPECT_EQ(checkWithSndfile(path, format, rawHeader(path).dataSize), 4 * block + 1);
    }
}

TEST(WavWriterFiles, WriteFallingShortLeavesAWholePlayableFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr rlim_t kLimit = 64 * 1024;
    for (const WavFormat& format : {WavFormat{22050, 1}, WavFormat{96000, 2}}) {
        const QString path = dir.filePath(QString("full%1.wav").arg(format.rate));
        SCOPED_TRACE(path.toLocal8Bit().toStdString());
        const std::int64_t block = format.rate * 60 / 1000;
        // The limit would bind this process too: the writer runs in a child.
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(report[0]);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = kLimit;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(10);
            WavWriter w;
            if (w.CreerWav(path, format) != WavResult::Ok)
                ::_exit(11);
            WavResult r = WavResult::Ok;
            for (int i = 0; i < 1000 && r == WavResult::Ok; ++i)
                r = appendPattern(w, format, block);
            struct {
                int result;
                int open;
                qint64 dataBytes;
                char reason[64];
            } out{static_cast<int>(r), w.isOpen(), w.dataBytes(), {}};
            std::strncpy(out.reason, w.lastError().toUtf8().constData(), sizeof out.reason - 1);
            const bool sent = ::write(report[1], &out, sizeof out) == sizeof out;
            ::_exit(sent ? 0 : 12);
        }
        ::close(report[1]);
        struct {
            int result;
            int open;
            qint64 dataBytes;
            char reason[64];
        } got{};
        const bool received = ::read(report[0], &got, sizeof got) == sizeof got;
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        ASSERT_TRUE(received);

        EXPECT_EQ(static_cast<WavResult>(got.result), WavResult::WriteFailed);
        EXPECT_FALSE(got.open);
        EXPECT_STREQ(got.reason, "fichier trop gros");
        // Every whole block that fitted, and not a byte of the one that did
        // not.
        const std::int64_t blockBytes = block * format.blockAlign();
        EXPECT_EQ(got.dataBytes, (static_cast<qint64>(kLimit) - 46) / blockBytes * blockBytes);
        const RawHeader h = rawHeader(path);
        EXPECT_EQ(h.dataSize, got.dataBytes);
        EXPECT_EQ(h.riffSize, 38 + got.dataBytes);
        EXPECT_EQ(h.fileBytes, 46 + got.dataBytes);
        EXPECT_EQ(checkWithSndfile(path, format, h.dataSize), got.dataBytes / format.blockAlign());
    }
}

namespace {

constexpr qint64 kWriterStopsAt = 32 * 1024 * 1024;

// The writer: tells the parent it is ready through `readyFd`, then appends
// blocks of random length until killed. Short blocks make many appends (and
// many moments between their writes) for the bytes; it stops at 32 MiB and
// waits to be killed, so a late kill does not leave the parent much to read.
// Its periodic sync runs on a clock 500 ms ahead at each append, so kills
// also land while the file is being synced.
int runWriter(const QString& path, int formatIndex, unsigned seed, int readyFd) {
    const WavFormat format = kFormats[formatIndex];
    WavWriter w;
    if (w.CreerWav(path, format) != WavResult::Ok)
        return 3;
    const char ready = 'r';
    if (::write(readyFd, &ready, 1) != 1)
        return 4;
    ::close(readyFd);
    std::mt19937 rng(seed);
    // From one frame to 10 ms.
    std::uniform_int_distribution<std::int64_t> frames(1, format.rate / 100);
    qint64 nowMs = 0;
    while (w.dataBytes() < kWriterStopsAt) {
        if (appendPattern(w, format, frames(rng)) != WavResult::Ok)
            return 2;
        nowMs += 500;
        if (w.syncIfDue(nowMs) != WavResult::Ok)
            return 6;
    }
    for (;;)
        ::pause();
}

} // namespace

TEST(WavWriterFiles, KilledWriterLeavesAPlayableFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("killed.wav");
    std::mt19937 rng(20240612);
    std::uniform_int_distribution<int> delayUs(1000, 50000);
    int midAppend = 0;
    int riffBehind = 0;
    constexpr int kRounds = 36;
    for (int round = 0; round < kRounds; ++round) {
        const int formatIndex = round % 4;
        const WavFormat format = kFormats[formatIndex];
        const int delay = delayUs(rng);
        ASSERT_TRUE(killAfterReady({"--writer", path.toLocal8Bit().toStdString(),
                                    std::to_string(formatIndex), std::to_string(1000 + round)},
                                   std::chrono::microseconds(delay)));

        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay) +
                     " us");
        const RawHeader h = rawHeader(path);
        ASSERT_GE(h.fileBytes, 46);
        // The header claims no byte the file does not hold.
        EXPECT_LE(46 + static_cast<qint64>(h.dataSize), h.fileBytes);
        EXPECT_EQ(h.dataSize % format.blockAlign(), 0u);
        // The RIFF size follows the data size; killed between the two writes
        // it still tells the previous, shorter, length.
        if (h.riffSize != 38 + h.dataSize) {
            EXPECT_LT(h.riffSize, 38 + h.dataSize);
            EXPECT_GE(h.riffSize, 38u);
            ++riffBehind;
        }
        ASSERT_EQ(checkWithSndfile(path, format, h.dataSize), h.dataSize / format.blockAlign());
        if (h.dataSize < kWriterStopsAt)
            ++midAppend;
    }
    // Most kills landed while the writer was appending.
    EXPECT_GE(midAppend, kRounds * 2 / 3);
    std::printf("%d of %d kills while appending, %d with the RIFF size behind\n", midAppend,
                kRounds, riffBehind);
}

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--writer") == 0) {
        const int formatIndex = std::atoi(argv[3]);
        if (formatIndex < 0 || formatIndex >= 4)
            return 5;
        return runWriter(QString::fromLocal8Bit(argv[2]), formatIndex,
                         static_cast<unsigned>(std::atoi(argv[4])), std::atoi(argv[5]));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

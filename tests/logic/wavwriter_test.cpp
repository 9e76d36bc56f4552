// The recordings' WAV writer: the header read back byte by byte after each
// step, file replacement and switching, every refusal leaving the current
// file as it was, and the syncs to disk (when due, at an end or a split, and
// when one fails). libsndfile's view of the files, a full disk and kills are
// in wavwriter_crash_test.

#include "audio/wavwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

using namespace ondrix::audio;

namespace {

quint32 le32(const QByteArray& b, int at) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

quint16 le16(const QByteArray& b, int at) {
    return static_cast<quint16>(static_cast<unsigned char>(b[at]) |
                                (static_cast<unsigned char>(b[at + 1]) << 8));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Every header field as a WAV reader finds it, against what `format` and
// `dataBytes` call for; the file holds the header and `dataBytes` after it.
void expectHeader(const QString& path, WavFormat format, qint64 dataBytes) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray b = readAll(path);
    ASSERT_EQ(b.size(), 46 + dataBytes);
    EXPECT_EQ(b.mid(0, 4), "RIFF");
    EXPECT_EQ(le32(b, 4), 38 + dataBytes);
    EXPECT_EQ(b.mid(8, 4), "WAVE");
    EXPECT_EQ(b.mid(12, 4), "fmt ");
    EXPECT_EQ(le32(b, 16), 18u);
    EXPECT_EQ(le16(b, 20), 1u);
    EXPECT_EQ(le16(b, 22), format.channels);
    EXPECT_EQ(le32(b, 24), static_cast<quint32>(format.rate));
    EXPECT_EQ(le32(b, 28), static_cast<quint32>(format.rate * format.channels * 2));
    EXPECT_EQ(le16(b, 32), format.channels * 2);
    EXPECT_EQ(le16(b, 34), 16u);
    EXPECT_EQ(le16(b, 36), 0u);
    EXPECT_EQ(b.mid(38, 4), "data");
    EXPECT_EQ(le32(b, 42), dataBytes);
}

QByteArray block(qint64 bytes, int seed) {
    QByteArray b(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes; ++i)
        b[i] = static_cast<char>((i * 31 + seed * 7) & 0xff);
    return b;
}

class WavWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

} // namespace

TEST_F(WavWriterTest, HeaderAfterNoneOneAndManyAppends) {
    struct Case {
        WavFormat format;
        std::vector<qint64> blocks;
    };
    const Case cases[] = {
        {{22050, 1}, {2646, 2646, 2646}},
        {{8000, 1}, {960, 2, 1000}},
        {{44100, 2}, {10584, 4, 10584, 400}},
        {{96000, 2}, {23040, 23040}},
    };
    for (const Case& c : cases) {
        const QString path = file(QString("r%1-%2.wav").arg(c.format.rate).arg(c.format.channels));
        WavWriter w;
        ASSERT_EQ(w.CreerWav(path, c.format), WavResult::Ok);
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.path(), path);
        EXPECT_EQ(w.fileBytes(), 46);
        expectHeader(path, c.format, 0);

        QByteArray written;
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            const QByteArray b = block(c.blocks[i], static_cast<int>(i));
            ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
            written += b;
            EXPECT_EQ(w.dataBytes(), written.size());
            EXPECT_EQ(w.fileBytes(), 46 + written.size());
            expectHeader(path, c.format, written.size());
        }
        EXPECT_EQ(readAll(path).mid(46), written);
        w.close();
        expectHeader(path, c.format, written.size());
    }
}

TEST_F(WavWriterTest, OneBlockAt22050MonoGivesTheKnownSizes) {
    WavWriter w;
    ASSERT_EQ(w.CreerWav(file("a.wav"), {22050, 1}), WavResult::Ok);
    const QByteArray b = block(2646, 1);
    ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
    const QByteArray f = readAll(file("a.wav"));
    EXPECT_EQ(f.size(), 2692);
    EXPECT_EQ(le32(f, 4), 2684u);
    EXPECT_EQ(le32(f, 42), 2646u);
}

TEST_F(WavWriterTest, CreateReplacesAnExistingFile) {
    const QString path = file("old.wav");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    WavWriter w;
    ASSERT_EQ(w.CreerWav(path, {48000, 2}), WavResult::Ok);
    expectHeader(path, {48000, 2}, 0);
    const QByteArray b = block(192, 2);
    ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
    expectHeader(path, {48000, 2}, 192);
}

TEST_F(WavWriterTest, NewFileClosesThePreviousOneComplete) {
    WavWriter w;
    ASSERT_EQ(w.CreerWav(file("first.wav"), {22050, 1}), WavResult::Ok);
    const QByteArray a = block(2646, 3);
    ASSERT_EQ(w.AjouterWav(a.constData(), a.size()), WavResult::Ok);
    ASSERT_EQ(w.CreerWav(file("second.wav"), {44100, 2}), WavResult::Ok);
    EXPECT_EQ(w.dataBytes(), 0);
    EXPECT_EQ(w.path(), file("second.wav"));
    const QByteArray b = block(10584, 4);
    ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);

    expectHeader(file("first.wav"), {22050, 1}, a.size());
    EXPECT_EQ(readAll(file("first.wav")).mid(46), a);
    expectHeader(file("second.wav"), {44100, 2}, b.size());
    EXPECT_EQ(readAll(file("second.wav")).mid(46), b);
}

TEST_F(WavWriterTest, FailedCreateLeavesTheCurrentFileAsItWas) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        QString path;
        WavResult result;
        QString reason; // empty: any
    };
    const Case cases[] = {
        {file("missing/x.wav"), WavResult::CannotCreate, "dossier introuvable"},
        // Linux refuses a name component over 255 bytes.
        {file(QString(256, 'n') + ".wav"), WavResult::InvalidName, {}},
        {file("folder"), WavResult::CannotCreate, {}},
        {QString(), WavResult::InvalidName, {}},
    };
    const QString current = file("current.wav");
    WavWriter w;
    ASSERT_EQ(w.CreerWav(current, {22050, 1}), WavResult::Ok);
    QByteArray written = block(2646, 5);
    ASSERT_EQ(w.AjouterWav(written.constData(), written.size()), WavResult::Ok);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(w.CreerWav(c.path, {96000, 2}), c.result);
        EXPECT_FALSE(w.lastError().isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(w.lastError(), c.reason);
        }
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.path(), current);
        EXPECT_EQ(w.dataBytes(), written.size());

        // Appends still go to the current file, in its format.
        const QByteArray more = block(1000, static_cast<int>(&c - cases));
        ASSERT_EQ(w.AjouterWav(more.constData(), more.size()), WavResult::Ok);
        written += more;
        expectHeader(current, {22050, 1}, written.size());
    }
    EXPECT_EQ(readAll(current).mid(46), written);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"current.wav"});
}

TEST_F(WavWriterTest, AppendWithoutAFileCreatesNothing) {
    const QByteArray b = block(2646, 6);
    WavWriter w;
    EXPECT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::NoFile);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Nor after the file was closed: the closed file stays as it was.
    ASSERT_EQ(w.CreerWav(file("done.wav"), {22050, 1}), WavResult::Ok);
    ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
    w.close();
    w.close();
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::NoFile);
    expectHeader(file("done.wav"), {22050, 1}, b.size());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"done.wav"});
}

namespace {

class NearLimitWriter : public WavWriter {
public:
    using WavWriter::setDataBytesForTest;
};

} // namespace

TEST_F(WavWriterTest, BlockPastTheSizeLimitIsRefusedWhole) {
    const QString path = file("big.wav");
    NearLimitWriter w;
    ASSERT_EQ(w.CreerWav(path, {22050, 1}), WavResult::Ok);
    // The largest data size in whole frames: 2^31 − 1 − 46, rounded down to
    // even, less the 4 bytes about to be appended.
    const qint64 lastWhole = (kWavMaxFileBytes - 46) / 2 * 2;
    w.setDataBytesForTest(lastWhole - 4);
    const QByteArray fits = block(4, 7);
    ASSERT_EQ(w.AjouterWav(fits.constData(), fits.size()), WavResult::Ok);
    EXPECT_EQ(w.fileBytes(), 46 + lastWhole);
    EXPECT_EQ(QFileInfo(path).size(), 46 + lastWhole);

    const QByteArray over = block(2, 8);
    EXPECT_EQ(w.AjouterWav(over.constData(), over.size()), WavResult::TooLarge);
    EXPECT_TRUE(w.isOpen());
    EXPECT_EQ(w.dataBytes(), lastWhole);
    EXPECT_EQ(QFileInfo(path).size(), 46 + lastWhole);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(46);
    EXPECT_EQ(le32(head, 42), lastWhole);
    EXPECT_EQ(le32(head, 4), 38 + lastWhole);
    ASSERT_TRUE(f.seek(46 + lastWhole - 4));
    EXPECT_EQ(f.read(8), fits);
    f.close();
    w.close();
    QFile::remove(path);
}

namespace {

// Counts the writer's syncs, with the file each was for, and fails them on
// demand.
class SyncCountingWriter : public WavWriter {
public:
    QStringList synced;
    bool failSync = false;

protected:
    bool syncData(int fd) override {
        synced << QFileInfo(QFile::symLinkTarget(QString("/proc/self/fd/%1").arg(fd))).fileName();
        if (failSync) {
            errno = EIO;
            return false;
        }
        return WavWriter::syncData(fd);
    }
};

} // namespace

TEST_F(WavWriterTest, PeriodicSyncLeavesNothingWaitingOverTenSeconds) {
    // The recorder appends a block every 60 ms and asks at each poll (20 ms
    // with the window's meter, 60 ms without); the event loop may stall.
    struct Case {
        const char* name;
        qint64 pollMs;
        qint64 stallAtMs; // a poll held up this long once, from 20 s
        qint64 stallMs;
    };
    const Case cases[] = {
        {"60 ms polls", 60, 0, 0},
        {"20 ms polls", 20, 0, 0},
        {"a stall of 700 ms", 60, 20'000, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncCountingWriter w;
        ASSERT_EQ(w.CreerWav(file("sync.wav"), {22050, 1}), WavResult::Ok);
        const QByteArray b = block(2646, 1);
        std::vector<qint64> appends;
        std::vector<qint64> syncs;
        qint64 nextAppend = 0;
        for (qint64 t = 0; t <= 60'000; t += c.pollMs) {
            if (c.stallMs > 0 && t == c.stallAtMs)
                t += c.stallMs;
            for (; nextAppend <= t; nextAppend += 60) {
                ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
                appends.push_back(t);
            }
            const auto before = w.synced.size();
            ASSERT_EQ(w.syncIfDue(t), WavResult::Ok);
            if (w.synced.size() != before)
                syncs.push_back(t);
        }
        // Synced about every 9 s, never per block.
        EXPECT_GE(syncs.size(), 5u);
        EXPECT_LE(syncs.size(), 7u);
        // Each append reached the disk within 10 s (those of the last 10 s
        // wait for the next sync).
        qint64 longestWait = 0;
        qint64 lastUnsynced = 0;
        for (const qint64 a : appends) {
            const auto s = std::lower_bound(syncs.begin(), syncs.end(), a);
            if (s != syncs.end())
                longestWait = std::max(longestWait, *s - a);
            else
                lastUnsynced = std::max(lastUnsynced, 60'000 - a);
        }
        EXPECT_LE(longestWait, 10'000);
        EXPECT_LE(lastUnsynced, 10'000);
        EXPECT_EQ(w.synced.count("sync.wav"), static_cast<qsizetype>(syncs.size()));
    }
}

TEST_F(WavWriterTest, SyncedAtTheEndAtEachSplitAndOnlyWhenSomethingWasWritten) {
    SyncCountingWriter w;
    const QByteArray b = block(2646, 2);
    // Nothing open: nothing to sync.
    EXPECT_EQ(w.syncIfDue(0), WavResult::Ok);
    EXPECT_EQ(w.close(), WavResult::Ok);
    EXPECT_TRUE(w.synced.isEmpty());

    ASSERT_EQ(w.CreerWav(file("one.wav"), {22050, 1}), WavResult::Ok);
    ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
    ASSERT_EQ(w.syncIfDue(1000), WavResult::Ok);
    ASSERT_EQ(w.syncIfDue(10'000), WavResult::Ok);
    EXPECT_EQ(w.synced, QStringList{"one.wav"});
    // Idle since: no sync, however long.
    ASSERT_EQ(w.syncIfDue(100'000), WavResult::Ok);
    EXPECT_EQ(w.synced.size(), 1);

    // A split syncs the file that ends, before the new one exists.
    ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
    ASSERT_EQ(w.CreerWav(file("two.wav"), {22050, 1}), WavResult::Ok);
    EXPECT_EQ(w.synced, (QStringList{"one.wav", "one.wav"}));
    // The new file's header alone is worth a sync at its end.
    EXPECT_EQ(w.close(), WavResult::Ok);
    EXPECT_EQ(w.synced, (QStringList{"one.wav", "one.wav", "two.wav"}));
    EXPECT_EQ(w.close(), WavResult::Ok);
    EXPECT_EQ(w.synced.size(), 3);

    // A file synced and not written since needs no sync at its end.
    ASSERT_EQ(w.CreerWav(file("three.wav"), {22050, 1}), WavResult::Ok);
    ASSERT_EQ(w.syncIfDue(0), WavResult::Ok);
    ASSERT_EQ(w.syncIfDue(9000), WavResult::Ok);
    EXPECT_EQ(w.synced.size(), 4);
    EXPECT_EQ(w.close(), WavResult::Ok);
    EXPECT_EQ(w.synced.size(), 4);
}

TEST_F(WavWriterTest, FailedSyncIsReportedAndClosesTheFile) {
    const QByteArray b = block(2646, 3);
    enum class Step { SyncIfDue, Close, Split };
    for (const Step step : {Step::SyncIfDue, Step::Close, Step::Split}) {
        SCOPED_TRACE(static_cast<int>(step));
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        SyncCountingWriter w;
        ASSERT_EQ(w.CreerWav(file("bad.wav"), {22050, 1}), WavResult::Ok);
        ASSERT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::Ok);
        w.failSync = true;
        WavResult r = WavResult::Ok;
        switch (step) {
        case Step::SyncIfDue:
            ASSERT_EQ(w.syncIfDue(0), WavResult::Ok);
            r = w.syncIfDue(kWavSyncEveryMs);
            break;
        case Step::Close:
            r = w.close();
            break;
        case Step::Split:
            r = w.CreerWav(file("next.wav"), {22050, 1});
            break;
        }
        EXPECT_EQ(r, WavResult::WriteFailed);
        EXPECT_EQ(w.lastError(), "erreur d'entrée-sortie");
        EXPECT_FALSE(w.isOpen());
        EXPECT_EQ(w.synced, QStringList{"bad.wav"});
        // Nothing follows on that disk, and what was written stays readable.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"bad.wav"});
        expectHeader(file("bad.wav"), {22050, 1}, b.size());
        EXPECT_EQ(w.AjouterWav(b.constData(), b.size()), WavResult::NoFile);
    }
}

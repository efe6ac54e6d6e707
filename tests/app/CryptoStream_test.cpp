/*
 * Tests the block scrambler and the record stream of AESFile. The first group checks single
 * 16-byte blocks against known answers, the substitution table against its field definition, the
 * 128-bit rotations, the Int128 shifts and how key bytes' high bits are treated. The StreamFile
 * fixture writes files in a temporary folder and checks how records are laid out in whole blocks
 * with padding. It also checks that Open neither creates nor truncates files, that a held, special
 * or missing file is refused, and that short or foreign files read without overrunning the
 * caller's buffer.
 */
#include "app/CryptoStream.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavo;

namespace {

using Block = std::array<std::uint8_t, 16>;

Block fromHex(const char* hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    Block out{};
    // Exactly 16 bytes are copied, so every hex string passed in spells a full block.
    std::memcpy(out.data(), b.constData(), 16);
    return out;
}

QByteArray hex(const Block& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), 16).toHex(); }

// Known answers computed outside this code base, by a short Python model of
// the scheme over 128-bit integers with an S-box derived from GF(2^8).
struct Vector {
    const char* plain;
    std::uint32_t key1, key2;
    const char* scrambled;
};
const Vector kVectors[] = {
    {"00000000000000000000000000000000", 0x00000000u, 0x00000000u, "a6a6a6a6a6a6a6a6a6a6a6a6a6a6a6a6"},
    {"000102030405060708090a0b0c0d0e0f", 0x03020100u, 0x07060504u, "77bd156eeb97948c902bd9bc36462bad"},
    {"000102030405060708090a0b0c0d0e0f", 0x83828180u, 0x87868584u, "77bd156eeb97948c902bd9bc36462bad"},
    {"61646d696e0000000000000000000000", 0x1A2B3C4Du, 0x5E6F7A8Bu, "d1d1d1d1d195dfa212745a72d1609c71"},
    {"ffffffffffffffffffffffffffffffff", 0x7F7F7F7Fu, 0xFFFFFFFFu, "2f2f2f2f2f2f2f2f2f2f2f2f2f2f2f2f"},
    {"00112233445566778899aabbccddeeff", 0x40014001u, 0x3F403F40u, "d7c38afb7a00c08895365a058b1528ac"},
};

TEST(BlockScrambling, MatchesKnownAnswersAndUndoesThem)
{
    // Each vector is scrambled and compared with its known answer, then unscrambled back to the
    // plain block, so both directions are checked with the same key.
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.plain);
        AESFile f;
        f.SetKey(v.key1, v.key2);
        Block b = fromHex(v.plain);
        f.EncryptBlock(b.data());
        EXPECT_EQ(hex(b), QByteArray(v.scrambled));
        f.DecryptBlock(b.data());
        EXPECT_EQ(hex(b), QByteArray(v.plain));
    }
}

// The substitution table against one computed from its definition: the
// multiplicative inverse in GF(2^8) followed by the affine map.
TEST(BlockScrambling, SubstitutionIsTheAesSBox)
{
    // Multiplies in GF(2^8) by shift and add. Whenever a shift carries into bit 8, the result is
    // reduced by 0x11B.
    auto mul = [](unsigned a, unsigned b) {
        unsigned r = 0;
        while (b) {
            if (b & 1) r ^= a;
            a <<= 1;
            if (a & 0x100) a ^= 0x11B;
            b >>= 1;
        }
        return r;
    };
    for (unsigned x = 0; x < 256; ++x) {
        unsigned inv = 0;
        // The inverse is found by search. For x = 0 the loop never runs and inv stays 0, as the
        // definition takes it.
        for (unsigned y = 1; x && y < 256; ++y)
            if (mul(x, y) == 1) inv = y;
        unsigned s = inv;
        // The affine map XORs the inverse with its rotations left by one to four bits, then XORs
        // in the constant.
        for (int i = 1; i < 5; ++i) s ^= ((inv << i) | (inv >> (8 - i))) & 0xFF;
        s ^= 0x63;
        Block b;
        // Filling all 16 bytes with x checks that the first, last and a middle byte go through the
        // same table.
        b.fill(std::uint8_t(x));
        SubstituteBlock(b.data());
        ASSERT_EQ(b[0], s) << "S[" << x << "]";
        ASSERT_EQ(b[15], s);
        InverseSubstituteBlock(b.data());
        ASSERT_EQ(b[7], x);
    }
}

TEST(BlockScrambling, RotationMovesBitsTowardsTheHighEnd)
{
    // Expected values from the same Python model.
    struct {
        unsigned c;
        const char* left;
    } const cases[] = {
        {0, "0123456789abcdeffedcba9876543210"},
        {1, "02468ace12579bdffdb97531eda86420"},
        {64, "fedcba98765432100123456789abcdef"},
        {127, "8091a2b3c4d5e6777f6e5d4c3b2a1988"},
    };
    const Block start = fromHex("0123456789abcdeffedcba9876543210");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c);
        Block b = start;
        RotateBlock(b.data(), k.c);
        EXPECT_EQ(hex(b), QByteArray(k.left));
        // Rotating back by the same count must restore the starting block for every count tested.
        RotateBlockBack(b.data(), k.c);
        EXPECT_EQ(b, start);
        // Back by c is forward by 128 - c.
        Block back = start;
        RotateBlockBack(back.data(), k.c);
        Block fwd = start;
        // The modulo keeps c = 0 at 0 instead of a full 128-bit turn.
        RotateBlock(fwd.data(), (128 - k.c) % 128);
        EXPECT_EQ(back, fwd);
    }
}

TEST(BlockScrambling, Int128ShiftsAgreeWithTheCompilersType)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t lo = rng(), hi = rng();
        const unsigned __int128 ref = (static_cast<unsigned __int128>(hi) << 64) | lo;
        // The 32-bit halves are built into two 64-bit values, and the high one is shifted up 64
        // before the low one is ORed in, so x equals ref.
        Int128 x(std::uint32_t(hi), std::uint32_t(hi >> 32));
        x <<= 64;
        x |= Int128(std::uint32_t(lo), std::uint32_t(lo >> 32));
        for (unsigned n : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 127u, 128u, 200u}) {
            // Shift counts of 128 and over expect zero. The reference shift is skipped for them
            // because the compiler's type cannot shift by that much.
            const unsigned __int128 l = n >= 128 ? 0 : ref << n, r = n >= 128 ? 0 : ref >> n;
            ASSERT_EQ((x << n).low64(), std::uint64_t(l)) << n;
            ASSERT_EQ((x << n).high64(), std::uint64_t(l >> 64)) << n;
            ASSERT_EQ((x >> n).low64(), std::uint64_t(r)) << n;
            ASSERT_EQ((x >> n).high64(), std::uint64_t(r >> 64)) << n;
        }
    }
}

TEST(BlockScrambling, KeyBytesScrambleAlikeWhateverTheirHighBit)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t k1 = rng(), k2 = rng();
        Block b;
        for (auto& x : b) x = std::uint8_t(rng());
        AESFile a, c;
        a.SetKey(k1, k2);
        // Key1 has the high bit flipped in all four bytes and key2 in three, yet both keys must
        // scramble a block identically.
        c.SetKey(k1 ^ 0x80808080u, k2 ^ 0x80800080u);
        Block ba = b, bc = b;
        a.EncryptBlock(ba.data());
        c.EncryptBlock(bc.data());
        ASSERT_EQ(ba, bc);
        a.DecryptBlock(ba.data());
        ASSERT_EQ(ba, b);
    }
}

class StreamFile : public ::testing::Test {
protected:
    // Each call writes the same stream.dat afresh, so a test that calls it again replaces the
    // earlier file.
    QString makeFile(const QByteArray& content = {})
    {
        QFile f(dir.filePath("stream.dat"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    static qint64 size(const QString& p) { return QFileInfo(p).size(); }
    QTemporaryDir dir;
};

TEST_F(StreamFile, RecordsTakeWholeBlocksWithAtLeastOneBytePaddingAndReadBack)
{
    const QString path = makeFile();
    const std::size_t lengths[] = {0, 15, 16, 260};
    // Each record takes whole blocks with at least one padding byte: 15 bytes fit in 16, 16 bytes
    // need 32, and 260 bytes need 256 + 16 = 272.
    const qint64 onFile[] = {16, 16, 32, 272};
    std::vector<QByteArray> written;
    AESFile w;
    w.SetKey(0x12345678u, 0x9ABCDEF0u);
    ASSERT_TRUE(w.Open(path, GENERIC_WRITE));
    qint64 total = 0;
    for (int i = 0; i < 4; ++i) {
        QByteArray data(qsizetype(lengths[i]), Qt::Uninitialized);
        for (qsizetype j = 0; j < data.size(); ++j) data[j] = char(j * 7 + i);
        written.push_back(data);
        // Write is expected to return 16 for every record, whatever its length.
        EXPECT_EQ(w.Write(data.constData(), lengths[i]), 16);
        total += onFile[i];
        EXPECT_EQ(size(path), total) << lengths[i];
    }
    EXPECT_NE(w.Close(), 0);

    AESFile r;
    r.SetKey(0x12345678u, 0x9ABCDEF0u);
    ASSERT_TRUE(r.Open(path, GENERIC_READ));
    for (int i = 0; i < 4; ++i) {
        // One spare '#' byte after the record shows whether Read wrote past the length it was
        // given.
        QByteArray back(qsizetype(lengths[i]) + 1, '#');
        // Read reports the bytes the record took on file, not the record's length.
        EXPECT_EQ(r.Read(back.data(), lengths[i]), int(onFile[i]));
        EXPECT_EQ(back.left(qsizetype(lengths[i])), written[size_t(i)]);
        EXPECT_EQ(back.back(), '#') << "read past the record";
    }
    r.Close();
}

TEST_F(StreamFile, SameRecordTwiceDiffersOnlyInThePaddingBlock)
{
    // The record is 260 bytes: 256 in full blocks and 4 in a last block that also holds the
    // padding.
    QByteArray record(260, 0);
    std::memcpy(record.data(), "field-user", 10);
    QByteArray files[2];
    for (auto& content : files) {
        const QString path = makeFile();
        AESFile w;
        w.SetKey(1, 2);
        ASSERT_TRUE(w.Open(path, GENERIC_WRITE));
        w.Write(record.constData(), 260);
        w.Close();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    ASSERT_EQ(files[0].size(), 272);
    // The full blocks come out the same both times, while the last block, which holds the padding,
    // differs between the two writes.
    EXPECT_EQ(files[0].left(256), files[1].left(256));
    EXPECT_NE(files[0].mid(256), files[1].mid(256));
}

TEST_F(StreamFile, OpenNeverCreatesOrTruncates)
{
    const QString missing = dir.filePath("missing.dat");
    AESFile s;
    EXPECT_FALSE(s.Open(missing, GENERIC_WRITE));
    EXPECT_FALSE(s.Open(missing, GENERIC_READ));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(s.isOpen());
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    // A stream that failed to open reads and writes nothing and leaves the buffer untouched.
    EXPECT_EQ(s.Read(buf, sizeof buf), 0);
    EXPECT_EQ(s.Write(buf, sizeof buf), 0);
    for (char c : buf) EXPECT_EQ(c, 'x');

    const QString path = makeFile(QByteArray(100, 'k'));
    ASSERT_TRUE(s.Open(path, GENERIC_WRITE));
    // Opening for writing keeps the file's existing 100 bytes.
    EXPECT_EQ(size(path), 100);
    s.Close();
    EXPECT_EQ(size(path), 100);
}

TEST_F(StreamFile, OpenRefusesAFileAnotherStreamHoldsAndNonRegularFiles)
{
    const QString path = makeFile(QByteArray(32, 'k'));
    AESFile a, b;
    ASSERT_TRUE(a.Open(path, GENERIC_READ));
    // A second stream cannot open a file while the first holds it, and can once the first is
    // closed.
    EXPECT_FALSE(b.Open(path, GENERIC_READ));
    a.Close();
    EXPECT_TRUE(b.Open(path, GENERIC_READ));
    b.Close();

    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(a.Open(fifo, GENERIC_READ));  // and does not hang
    // A directory is refused as well as a FIFO.
    EXPECT_FALSE(a.Open(dir.path(), GENERIC_READ));
}

TEST_F(StreamFile, ShortOrForeignFileReadsWithoutHarm)
{
    for (int len : {0, 5, 100, 272}) {
        SCOPED_TRACE(len);
        QByteArray junk(len, 0);
        for (int i = 0; i < len; ++i) junk[i] = char(i * 37 + 11);
        const QString path = makeFile(junk);
        AESFile s;
        s.SetKey(3, 4);
        ASSERT_TRUE(s.Open(path, GENERIC_READ));
        char field[260];
        // A 260-byte field reads up to one record's on-file size of 272 bytes. With 100 bytes on
        // file the first read gives 100 and the second 0, and with 272 the second also gives 0.
        EXPECT_EQ(s.Read(field, sizeof field), std::min(len, 272));
        EXPECT_EQ(s.Read(field, sizeof field), len > 272 ? len - 272 : 0);
        s.Close();
    }
}

}  // namespace

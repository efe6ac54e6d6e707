/*
 * Implements the record stream declared beside it. Write pads a record to whole 16-byte blocks
 * with random bytes, scrambles each block in place and writes it at the file's current position.
 * Read takes back the same number of blocks and undoes the scrambling. A block is scrambled by
 * eight rounds, each an S-box substitution and then a rotation of the whole block, read through
 * Int128 as a little-endian 128-bit number, by a count taken from one byte of the two key words.
 * Open must succeed before Read or Write do anything, and both sides need the same key words.
 */
#include "app/CryptoStream.h"

#include "platform/fs/KeptFiles.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

// The AES S-box and its inverse (FIPS-197, figures 7 and 14).
constexpr std::uint8_t kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

constexpr std::uint8_t kInvSBox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb,
    0x7c, 0xe3, 0x39, 0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb,
    0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2, 0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e,
    0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76, 0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25,
    0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc, 0x5d, 0x65, 0xb6, 0x92,
    0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d, 0x84,
    0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06,
    0xd0, 0x2c, 0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b,
    0x3a, 0x91, 0x11, 0x41, 0x4f, 0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73,
    0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85, 0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e,
    0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62, 0x0e, 0xaa, 0x18, 0xbe, 0x1b,
    0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd, 0x5a, 0xf4,
    0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f,
    0x60, 0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef,
    0xa0, 0xe0, 0x3b, 0x4d, 0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61,
    0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6, 0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d,
};

std::uint64_t loadLE64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    // Builds from the last byte down, so p[0] ends as the least significant byte: bytes 01 00 00
    // 00 00 00 00 00 give 1.
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void storeLE64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        // Takes the low byte each time, the inverse of loadLE64.
        p[i] = std::uint8_t(v);
        v >>= 8;
    }
}

Int128 loadBlock(const std::uint8_t b[16])
{
    // Bytes 0 to 7 become the low 64 bits and bytes 8 to 15 the high; the Int128 constructor holds
    // only 64 bits, so the high half is shifted up by 64 before the low half is ORed in.
    const std::uint64_t lo = loadLE64(b), hi = loadLE64(b + 8);
    Int128 x(std::uint32_t(hi), std::uint32_t(hi >> 32));
    x <<= 64;
    x |= Int128(std::uint32_t(lo), std::uint32_t(lo >> 32));
    return x;
}

void storeBlock(std::uint8_t b[16], const Int128& x)
{
    // The inverse of loadBlock, so a load followed by a store leaves the 16 bytes unchanged.
    storeLE64(b, x.low64());
    storeLE64(b + 8, x.high64());
}

// The key byte k (0 to 7): key word 1 bytes 0..3, then key word 2 bytes 0..3.
unsigned keyRotation(std::uint32_t key1, std::uint32_t key2, int k)
{
    // k 0 to 3 reads key1 and 4 to 7 reads key2, one byte each from the least significant; masking
    // with 0x7F keeps the count in 0 to 127: key1 0x00001234 gives 52 for k 0 and 18 for k 1, and
    // a byte of 0xFF gives 127.
    const std::uint32_t w = k < 4 ? key1 : key2;
    return (w >> (8 * (k % 4))) & 0x7F;
}

// Reads until n bytes or the end of the file; the count delivered, or -1.
ssize_t readFully(int fd, std::uint8_t* p, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, p + done, n - done);
        // An interrupted call is retried; any other error after some bytes returns what arrived,
        // and -1 only when nothing did.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return done ? ssize_t(done) : -1;
        // The end of the file stops the loop short of n without an error.
        if (r == 0) break;
        done += std::size_t(r);
    }
    return ssize_t(done);
}

ssize_t writeFully(int fd, const std::uint8_t* p, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::write(fd, p + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure too, so the loop cannot spin without progress.
        if (r <= 0) return done ? ssize_t(done) : -1;
        done += std::size_t(r);
    }
    return ssize_t(done);
}

}  // namespace

// ---- Int128 ----

Int128 Int128::operator<<(unsigned n) const
{
    Int128 r;
    // Shifting by 128 or more clears every bit.
    if (n >= 128) return r;
    // Whole 32-bit words move first and the remaining bits spill across word borders: a shift of
    // 40 moves each word up one place and then by 8 bits, the top 8 bits of the word below filling
    // its low 8 bits.
    const unsigned words = n / kWordBits, bits = n % kWordBits;
    for (int i = 3; i >= int(words); --i) {
        std::uint32_t v = m_w[i - words] << bits;
        // The spill is skipped when bits is 0, since shifting a 32-bit word by 32 would be
        // undefined.
        if (bits && i - int(words) - 1 >= 0) v |= m_w[i - words - 1] >> (kWordBits - bits);
        r.m_w[i] = v & kWordMask;
    }
    return r;
}

Int128 Int128::operator>>(unsigned n) const
{
    Int128 r;
    if (n >= 128) return r;
    const unsigned words = n / kWordBits, bits = n % kWordBits;
    for (unsigned i = 0; i + words < 4; ++i) {
        std::uint32_t v = m_w[i + words] >> bits;
        // Bits come down from the next higher word; the top word has none above it, so zeros fill
        // in.
        if (bits && i + words + 1 < 4) v |= m_w[i + words + 1] << (kWordBits - bits);
        r.m_w[i] = v & kWordMask;
    }
    return r;
}

Int128 Int128::operator|(const Int128& o) const
{
    Int128 r;
    for (int i = 0; i < 4; ++i) r.m_w[i] = m_w[i] | o.m_w[i];
    return r;
}

// ---- block steps ----

void SubstituteBlock(std::uint8_t block[16])
{
    for (int i = 0; i < 16; ++i) block[i] = kSBox[block[i]];
}

void InverseSubstituteBlock(std::uint8_t block[16])
{
    for (int i = 0; i < 16; ++i) block[i] = kInvSBox[block[i]];
}

void RotateBlock(std::uint8_t block[16], unsigned c)
{
    const Int128 x = loadBlock(block);
    // A left rotation: x << c moves the bits up and x >> (128 - c) brings the top c bits round to
    // the bottom; for c 0 the right shift is 128 and gives zero, so the block stays as it was.
    storeBlock(block, (x << c) | (x >> (128 - c)));
}

void RotateBlockBack(std::uint8_t block[16], unsigned c)
{
    const Int128 x = loadBlock(block);
    // The mirror of RotateBlock, so RotateBlockBack by c after RotateBlock by c restores the
    // block.
    storeBlock(block, (x >> c) | (x << (128 - c)));
}

// ---- AESFile ----

AESFile* CreateAESFile() { return new (std::nothrow) AESFile(); }

// Deleting through the base pointer reaches ~AESFile, which closes any open file, because
// CryptoStream's destructor is virtual.
void ReleaseAESFile(CryptoStream* stream) { delete stream; }

AESFile::~AESFile() { Close(); }

void AESFile::SetKey(std::uint32_t key1, std::uint32_t key2)
{
    // Only stored; it applies to the next block scrambled, so a record written under one key must
    // be read under the same one.
    m_key1 = key1;
    m_key2 = key2;
}

void AESFile::EncryptBlock(std::uint8_t block[16]) const
{
    // Each round substitutes first and then rotates, left in even rounds and right in odd ones, by
    // that round's key byte.
    for (int k = 0; k < 8; ++k) {
        SubstituteBlock(block);
        const unsigned c = keyRotation(m_key1, m_key2, k);
        if (k % 2 == 0) RotateBlock(block, c);
        else RotateBlockBack(block, c);
    }
}

void AESFile::DecryptBlock(std::uint8_t block[16]) const
{
    // Undoes the rounds last first, and within a round the rotation before the substitution: an
    // even round's left rotation is undone by RotateBlockBack, an odd round's right rotation by
    // RotateBlock.
    for (int k = 7; k >= 0; --k) {
        const unsigned c = keyRotation(m_key1, m_key2, k);
        if (k % 2 == 1) RotateBlock(block, c);
        else RotateBlockBack(block, c);
        InverseSubstituteBlock(block);
    }
}

bool AESFile::Open(const QString& path, std::uint32_t access)
{
    Close();
    // Only the exact GENERIC_READ value opens read-only; GENERIC_WRITE, or both flags together,
    // opens for writing.
    const bool readOnly = access == GENERIC_READ;
    // An existing plain file only, never made, truncated or followed
    // through a link.
    const int fd = openExistingFile(path, !readOnly);
    if (fd < 0) return false;
    // A non-blocking exclusive lock makes a second stream on the same file fail at once rather
    // than wait.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is kept across close so that the caller sees the lock's error, not one from close.
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    m_fd = fd;
    m_writable = !readOnly;
    m_provider = true;
    return true;
}

int AESFile::Close()
{
    // The random source is dropped even when no file was open, which returns 0 below.
    m_provider = false;
    if (m_fd < 0) return 0;
    bool ok = true;
    // Only a writable file is flushed to disk; a failed flush or close makes the result 0, yet the
    // descriptor is given up either way.
    if (m_writable && ::fsync(m_fd) != 0) ok = false;
    if (::close(m_fd) != 0) ok = false;
    m_fd = -1;
    m_writable = false;
    return ok ? 1 : 0;
}

int AESFile::FillRandom(void* buffer, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped;
        // EINTR is retried.
        const ssize_t r = ::getrandom(p + done, n - done, 0);
        if (r < 0 && errno == EINTR) continue;
        // Any other failure refills the whole buffer from the pseudo-random source, not only the
        // part still missing.
        if (r <= 0) return FillPseudoRandom(buffer, n);
        done += std::size_t(r);
    }
    return int(n);
}

int AESFile::FillPseudoRandom(void* buffer, std::size_t n)
{
    // Reseeded on every call from the time and the processor clock.
    std::srand(unsigned(std::time(nullptr)) ^ unsigned(clock()));
    auto* p = static_cast<std::uint8_t*>(buffer);
    // Only the low byte of each rand() value is kept.
    for (std::size_t i = 0; i < n; ++i) p[i] = std::uint8_t(std::rand());
    return int(n);
}

int AESFile::Write(const void* data, std::size_t n)
{
    if (m_fd < 0) return 0;
    // A record of n bytes takes recordSize(n): 15 bytes take 16, 16 take 32 and 0 take 16, so at
    // least one padding byte follows the data.
    const std::size_t m = recordSize(n);
    std::unique_ptr<std::uint8_t[]> buf(new (std::nothrow) std::uint8_t[m]);
    if (!buf) return 0;
    // The whole buffer is made random first and the data copied over its start, so only the bytes
    // past n stay as random padding.
    FillRandom(buf.get(), m);
    if (n) std::memcpy(buf.get(), data, n);
    int last = 0;
    for (std::size_t off = 0; off < m; off += 16) {
        std::uint8_t block[16];
        std::memcpy(block, buf.get() + off, 16);
        EncryptBlock(block);
        // Blocks go out one at a time; the result is 16 when every block landed, otherwise the
        // short count or -1 of the first block that failed, and no later block is written.
        last = int(writeFully(m_fd, block, 16));
        if (last != 16) break;  // the rest cannot land in its place
    }
    return last;
}

int AESFile::Read(void* data, std::size_t n)
{
    if (m_fd < 0) return 0;
    const std::size_t m = recordSize(n);
    // The buffer is zeroed, so blocks past the end of the file are decrypted from zeros.
    std::unique_ptr<std::uint8_t[]> buf(new (std::nothrow) std::uint8_t[m]());
    if (!buf) return 0;
    const ssize_t got = readFully(m_fd, buf.get(), m);
    // Every block is decrypted in place and only the first n bytes go to the caller; the padding
    // is dropped.
    for (std::size_t off = 0; off < m; off += 16) DecryptBlock(buf.get() + off);
    if (n) std::memcpy(data, buf.get(), n);
    // The result counts bytes read from the file, up to recordSize(n), not n.
    return int(got);
}

}  // namespace tavo

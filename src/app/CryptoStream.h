#pragma once
// A small stream of fixed-length records over an existing file. Each record is
// padded with random bytes to whole 16-byte blocks and each block is scrambled
// on its own: eight rounds of byte substitution through the AES S-box, each
// followed by a rotation of the whole block by a key-driven bit count. This is
// not a standard cipher; it keeps the remembered login out of plain sight and
// reads back files written by the same scheme.
//
// Record layout: a record of n bytes takes (n / 16 + 1) * 16 bytes on file,
// the data then at least one random byte. No header, length or checksum: the
// reader asks for the same n that the writer used.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace tavo {

// Access rights for AESFile::Open: read only, or read and write.
inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;

class CryptoStream {
public:
    virtual ~CryptoStream() = default;
    virtual int Close() = 0;
    virtual int Read(void* data, std::size_t n) = 0;
    virtual int Write(const void* data, std::size_t n) = 0;
    virtual int FillRandom(void* buffer, std::size_t n) = 0;
};

class CryptoFileStream : public CryptoStream {
public:
    virtual bool Open(const QString& path, std::uint32_t access) = 0;
    virtual void SetKey(std::uint32_t key1, std::uint32_t key2) = 0;
};

class AESFile : public CryptoFileStream {
public:
    AESFile() = default;
    ~AESFile() override;
    AESFile(const AESFile&) = delete;
    AESFile& operator=(const AESFile&) = delete;

    // Closes the file and drops the random source; nonzero when the file
    // closed cleanly (0 when none was open).
    int Close() override;
    // Reads one record of n bytes at the current position into data (room
    // for n bytes). Returns the bytes the file delivered (the whole record
    // takes (n / 16 + 1) * 16); 0, data untouched, when no file is open.
    int Read(void* data, std::size_t n) override;
    // Writes one record of n bytes at the current position. Returns 16 when
    // every block was written, else the count of the block that failed; 0
    // when no file is open.
    int Write(const void* data, std::size_t n) override;
    // Fills n bytes from the system's random source; returns n.
    int FillRandom(void* buffer, std::size_t n) override;
    // Opens an existing file: GENERIC_READ for reading, anything else for
    // reading and writing. Never creates or truncates; refuses anything but
    // a regular file and a file another stream holds. False leaves the
    // stream closed.
    bool Open(const QString& path, std::uint32_t access) override;
    // Keys the blocks scrambled from now on; open or closed alike.
    void SetKey(std::uint32_t key1, std::uint32_t key2) override;

    bool isOpen() const { return m_fd >= 0; }

    // One 16-byte block in place.
    void EncryptBlock(std::uint8_t block[16]) const;
    void DecryptBlock(std::uint8_t block[16]) const;

    // Bytes a record of n bytes takes on file.
    static std::size_t recordSize(std::size_t n) { return (n / 16 + 1) * 16; }

private:
    // Used only when the system's random source fails.
    int FillPseudoRandom(void* buffer, std::size_t n);

    bool m_provider = false;  // the random source is in use while open
    int m_fd = -1;
    bool m_writable = false;
    std::uint32_t m_key1 = 0;
    std::uint32_t m_key2 = 0;
};

// The factory: a closed stream with key words 0. Release it with ReleaseAESFile.
AESFile* CreateAESFile();
// Destroys a stream; null is ignored.
void ReleaseAESFile(CryptoStream* stream);

// Deleter so that owners can hold a stream in a unique_ptr.
struct AESFileRelease {
    void operator()(CryptoStream* s) const { ReleaseAESFile(s); }
};

// An unsigned 128-bit value as four 32-bit words, least significant first.
class Int128 {
public:
    static constexpr int kWordBits = 32;
    static constexpr std::uint32_t kWordMask = 0xFFFFFFFFu;

    Int128() = default;
    // A 64-bit value given as its low and high words; the upper 64 bits zero.
    Int128(std::uint32_t low, std::uint32_t high) : m_w{low, high, 0, 0} {}

    Int128 operator<<(unsigned n) const;
    Int128 operator>>(unsigned n) const;
    Int128 operator|(const Int128& o) const;
    Int128& operator<<=(unsigned n) { return *this = *this << n; }
    Int128& operator|=(const Int128& o) { return *this = *this | o; }
    std::uint64_t low64() const { return std::uint64_t(m_w[1]) << 32 | m_w[0]; }
    std::uint64_t high64() const { return std::uint64_t(m_w[3]) << 32 | m_w[2]; }
    bool operator==(const Int128&) const = default;

private:
    std::uint32_t m_w[4] = {0, 0, 0, 0};
};

// The steps of the block scrambling, for the stream and its tests.
void SubstituteBlock(std::uint8_t block[16]);
void InverseSubstituteBlock(std::uint8_t block[16]);
// Rotates the block, read as a little-endian 128-bit number, by c (0 to 127)
// bits towards the more significant end; RotateBlockBack the other way.
void RotateBlock(std::uint8_t block[16], unsigned c);
void RotateBlockBack(std::uint8_t block[16], unsigned c);

}  // namespace tavo

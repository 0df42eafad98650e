// Test-side writer of method-29 LZ streams, field by field, with a plain model of what the
// decoder must output. The model is deliberately simple (a growing byte vector and the
// distance history), independent of the decoder's window and tables.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/types.h"
#include "unpack/lz_tables.h"

namespace lztest {

// Most significant bit first, as the decoder reads.
class BitWriter {
 public:
  void Put(u32 value, u32 count) {
    for (u32 i = count; i-- > 0;) {
      acc_ = (acc_ << 1) | ((value >> i) & 1);
      if (++n_ == 8) {
        bytes_.push_back(u8(acc_));
        acc_ = 0;
        n_ = 0;
      }
    }
  }
  void AlignToByte() {
    if (n_ != 0) Put(0, 8 - n_);
  }
  size_t BitCount() const { return bytes_.size() * 8 + n_; }
  std::vector<u8> Bytes() const {
    std::vector<u8> out = bytes_;
    if (n_ != 0) out.push_back(u8(acc_ << (8 - n_)));
    return out;
  }

 private:
  std::vector<u8> bytes_;
  u32 acc_ = 0;
  u32 n_ = 0;
};

// Canonical codes: in order of length, then of symbol value; MSB-first values.
inline std::vector<u32> CanonicalCodes(const u8* lengths, size_t n) {
  u32 count[16] = {};
  for (size_t i = 0; i < n; i++) count[lengths[i]]++;
  count[0] = 0;
  u32 next[16] = {};
  u32 code = 0;
  for (u32 l = 1; l < 16; l++) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  std::vector<u32> codes(n, 0);
  for (size_t i = 0; i < n; i++)
    if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  return codes;
}

constexpr u32 kMain = 0, kDist = 299, kLow = 359, kRep = 376, kTotal = 404;

// The 404 code lengths of one table set.
struct TableSet {
  std::array<u8, kTotal> len{};
  u8* main() { return len.data() + kMain; }
  u8* dist() { return len.data() + kDist; }
  u8* low() { return len.data() + kLow; }
  u8* rep() { return len.data() + kRep; }
};

// Every symbol present with a fixed-length code of each table's smallest width.
inline TableSet FlatTables() {
  TableSet t;
  for (u32 i = 0; i < 299; i++) t.len[kMain + i] = 9;
  for (u32 i = 0; i < 60; i++) t.len[kDist + i] = 6;
  for (u32 i = 0; i < 17; i++) t.len[kLow + i] = 5;
  for (u32 i = 0; i < 28; i++) t.len[kRep + i] = 5;
  return t;
}

// One entry of the length list in a table header: a length-code symbol 0..19 and, for 16..19,
// its count field.
struct LengthCode {
  u32 symbol;
  u32 count = 0;  // the stored field value (without the +3 / +11)
};

class StreamWriter {
 public:
  BitWriter bits;

  // ---- Table headers ----
  // The 20 code-length code lengths. Lengths of 15 use the escape form (15, 0); with
  // `zeroRuns`, three or more absent codes in a row use the zero-run form (15, count - 2).
  void CodeLengthLengths(const u8 (&cl)[20], bool zeroRuns = false) {
    for (u32 i = 0; i < 20;) {
      u32 run = 0;
      while (i + run < 20 && cl[i + run] == 0) run++;
      if (zeroRuns && run >= 3) {
        u32 n = run > 17 ? 17 : run;
        bits.Put(15, 4);
        bits.Put(n - 2, 4);
        i += n;
        continue;
      }
      bits.Put(cl[i], 4);
      if (cl[i] == 15) bits.Put(0, 4);
      i++;
    }
    UseCodeLengthCode(cl);
  }
  // Sets the code-length code without writing it, for headers written by hand.
  void UseCodeLengthCode(const u8 (&cl)[20]) {
    for (u32 i = 0; i < 20; i++) clLengths_[i] = cl[i];
    clCodes_ = CanonicalCodes(clLengths_, 20);
  }
  void LengthCodeSymbol(const LengthCode& c) {
    EXPECT_NE(clLengths_[c.symbol], 0) << "length code " << c.symbol << " absent";
    bits.Put(clCodes_[c.symbol], clLengths_[c.symbol]);
    if (c.symbol == 16 || c.symbol == 18) bits.Put(c.count, 3);
    if (c.symbol == 17 || c.symbol == 19) bits.Put(c.count, 7);
  }
  // Block header bits after byte alignment: bit 15 clear (LZ), bit 14 = delta.
  void BlockHeader(bool delta) {
    bits.AlignToByte();
    bits.Put(0, 1);
    bits.Put(delta ? 1 : 0, 1);
  }
  // The length-code entries that send `t`: one symbol per length (absolute, or the delta
  // against the previous set), or with `runs` the run codes where they fit.
  std::vector<LengthCode> LengthList(const TableSet& t, bool delta, bool runs) const {
    std::vector<LengthCode> list;
    for (u32 i = 0; i < kTotal;) {
      if (runs) {
        u32 zeros = 0;
        while (i + zeros < kTotal && t.len[i + zeros] == 0 && zeros < 138) zeros++;
        if (zeros >= 11) {
          list.push_back({19, zeros - 11});
          i += zeros;
          continue;
        }
        if (zeros >= 3) {
          list.push_back({18, zeros - 3});
          i += zeros;
          continue;
        }
        u32 same = 0;
        while (i > 0 && i + same < kTotal && t.len[i + same] == t.len[i - 1] && same < 138) same++;
        if (same >= 11) {
          list.push_back({17, same - 11});
          i += same;
          continue;
        }
        if (same >= 3) {
          list.push_back({16, same - 3});
          i += same;
          continue;
        }
      }
      list.push_back({delta ? u32((t.len[i] - previous_.len[i]) & 15) : t.len[i]});
      i++;
    }
    return list;
  }
  // A whole table set. By default all 20 length codes are 5 bits long and every length is sent
  // as a plain symbol.
  void Tables(const TableSet& t, bool delta = false, bool runs = false,
              const u8* codeLengthLengths = nullptr, bool zeroRuns = false) {
    BlockHeader(delta);
    u8 cl[20];
    for (u32 i = 0; i < 20; i++) cl[i] = codeLengthLengths ? codeLengthLengths[i] : 5;
    CodeLengthLengths(cl, zeroRuns);
    for (const LengthCode& c : LengthList(t, delta, runs)) LengthCodeSymbol(c);
    Adopt(t);
  }
  // The decoder state changes that a table header causes; for headers written by hand.
  void Adopt(const TableSet& t) {
    previous_ = t;
    for (u32 i = 0; i < 299; i++) mainLen_[i] = t.len[kMain + i];
    mainCodes_ = CanonicalCodes(mainLen_, 299);
    distCodes_ = CanonicalCodes(t.len.data() + kDist, 60);
    lowCodes_ = CanonicalCodes(t.len.data() + kLow, 17);
    repCodes_ = CanonicalCodes(t.len.data() + kRep, 28);
    tables_ = t;
    lastLow = 0;
    lowRepeat = 0;
  }

  // ---- Symbols ----
  void Main(u32 s) { PutSymbol(tables_.len[kMain + s], mainCodes_[s], "main", s); }
  void Dist(u32 k) { PutSymbol(tables_.len[kDist + k], distCodes_[k], "distance", k); }
  void Low(u32 l) { PutSymbol(tables_.len[kLow + l], lowCodes_[l], "low distance", l); }
  void Rep(u32 r) { PutSymbol(tables_.len[kRep + r], repCodes_[r], "repeat length", r); }

  // ---- Operations, with the expected output kept in `out` ----
  void Literal(u8 b) {
    Main(b);
    out.push_back(b);
  }
  // A long match of `length` bytes (after the distance bonus) at `distance`. For slots above
  // 9, `useLowRepeat` sends low-distance symbol 16 when the low bits allow it.
  void LongMatch(u32 length, u32 distance, bool useLowRepeat = false) {
    u32 bonus = (distance >= 0x2000) + (distance >= 0x40000);
    ASSERT_GE(length, 3 + bonus);
    u32 coded = length - bonus - 3;
    u32 i = 27;
    while (LengthBase[i] > coded) i--;
    ASSERT_LT(coded - LengthBase[i], 1u << LengthExtraBits[i]) << "length too long";
    Main(271 + i);
    if (LengthExtraBits[i]) bits.Put(coded - LengthBase[i], LengthExtraBits[i]);

    u32 d = distance - 1;
    u32 k = 59;
    while (DistanceBase[k] > d) k--;
    u32 n = DistanceExtraBits[k];
    u32 x = d - DistanceBase[k];
    Dist(k);
    if (n > 0 && k <= 9) {
      bits.Put(x, n);
    } else if (n > 0) {
      if (n > 4) bits.Put(x >> 4, n - 4);
      u32 low = x & 15;
      if (lowRepeat > 0) {
        ASSERT_EQ(low, lastLow) << "the low bits are fixed while symbol 16 repeats";
        lowRepeat--;
      } else if (useLowRepeat && low == lastLow) {
        Low(16);
        lowRepeat = 15;
      } else {
        Low(low);
        lastLow = low;
      }
    }
    Push(distance);
    lastDistance = distance;
    lastLength = length;
    Copy(length, distance);
  }
  // While low-distance symbol 16 repeats, distances of slots above 9 must end in the repeated
  // low bits (those slot bases are multiples of 16): moves `distance` down to such a value.
  u32 FitLowRepeat(u32 distance) const {
    if (lowRepeat == 0 || distance <= 32) return distance;
    u32 d = distance - ((distance - 1) & 15) + lastLow;
    return d > distance ? d - 16 : d;
  }
  // Short match (symbols 263-270), length 2, distance 1..256.
  void ShortMatch(u32 distance) {
    u32 d = distance - 1;
    u32 i = 7;
    while (ShortDistanceBase[i] > d) i--;
    Main(263 + i);
    bits.Put(d - ShortDistanceBase[i], ShortDistanceExtraBits[i]);
    Push(distance);
    lastDistance = distance;
    lastLength = 2;
    Copy(2, distance);
  }
  // Repeat distance k (symbols 259-262) with `length` 2..257.
  void RepeatMatch(u32 k, u32 length) {
    Main(259 + k);
    u32 d = recent[k];
    for (; k > 0; k--) recent[k] = recent[k - 1];
    recent[0] = d;
    u32 coded = length - 2;
    u32 r = 27;
    while (LengthBase[r] > coded) r--;
    Rep(r);
    if (LengthExtraBits[r]) bits.Put(coded - LengthBase[r], LengthExtraBits[r]);
    lastDistance = d;
    lastLength = length;
    Copy(length, d);
  }
  void RepeatLast() {
    Main(258);
    if (lastLength != 0) Copy(lastLength, lastDistance);
  }
  // Symbol 256 then the end-of-file code (bits 0, nextTables).
  void EndOfFile(bool nextFileHasTables) {
    Main(256);
    bits.Put(0, 1);
    bits.Put(nextFileHasTables ? 1 : 0, 1);
  }
  // Symbol 256 then a new table set.
  void NewTables(const TableSet& t, bool delta = false) {
    Main(256);
    bits.Put(1, 1);
    Tables(t, delta);
  }

  std::vector<u8> Finish() const { return bits.Bytes(); }
  // Ends the packed data of one file; the decoder state carries on into the next (solid) file.
  std::vector<u8> NextFile() {
    std::vector<u8> packed = bits.Bytes();
    bits = BitWriter();
    return packed;
  }
  // What a non-solid start does to the decoder state (the window keeps its bytes).
  void NonSolidReset() {
    for (auto& d : recent) d = 0;
    lastDistance = lastLength = 0;
    previous_ = TableSet();
  }

  // ---- Mirror of the decoder's state ----
  std::vector<u8> out;
  u32 recent[4] = {};
  u32 lastDistance = 0, lastLength = 0, lastLow = 0, lowRepeat = 0;

  void Push(u32 d) {
    recent[3] = recent[2];
    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = d;
  }
  void Copy(u32 length, u32 distance) {
    ASSERT_LE(distance, out.size()) << "the model needs matches inside the data written";
    ASSERT_GE(distance, 1u);
    for (u32 i = 0; i < length; i++) {
      u8 b = out[out.size() - distance];  // a copy: push_back may move the vector
      out.push_back(b);
    }
  }

 private:
  void PutSymbol(u8 length, u32 code, const char* table, u32 s) {
    EXPECT_NE(length, 0) << table << " symbol " << s << " has no code";
    bits.Put(code, length);
  }

  u8 clLengths_[20] = {};
  std::vector<u32> clCodes_;
  u8 mainLen_[299] = {};
  std::vector<u32> mainCodes_, distCodes_, lowCodes_, repCodes_;
  TableSet tables_, previous_;
};

}  // namespace lztest

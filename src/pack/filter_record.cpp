// Encoding of filter records.
#include "pack/filter_record.h"

namespace {

class RecordWriter {
 public:
  // Packs bits most significant first, adding a zero byte at each 8-bit boundary. Example: Put(5,
  // 3) on an empty writer gives A0h.
  void Put(u32 value, u32 bits) {
    for (u32 i = bits; i-- > 0;) {
      if (count_ % 8 == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= u8(0x80 >> (count_ % 8));
      count_++;
    }
  }
  // A 2-bit prefix picks the width: 00 with 4 bits, 01 with 8, 10 with 16, 11 with 32. Example: 20
  // goes out as 01 00010100.
  void Number(u32 v) {
    if (v < 16) Put(v, 6);
    else if (v < 256) Put(0x100 | v, 10);
    else if (v <= 0xFFFF) Put(0x20000 | v, 18);
    else {
      Put(3, 2);
      Put(v, 32);
    }
  }
  std::vector<u8> bytes;

 private:
  size_t count_ = 0;
};

}  // namespace

FilterRecordBytes EncodeFilterRecord(const FilterRecordFields& f) {
  FilterRecordBytes r;
  RecordWriter w;
  if (f.sendNumber || f.clearAll) {
    r.flags |= 0x80;
    // Numbers go out plus one, so 0 can mean clearAll.
    w.Number(f.clearAll ? 0 : f.number + 1);
  }
  w.Number(f.startOffset);
  if (f.sendLength) {
    r.flags |= 0x20;
    w.Number(f.length);
  }
  if (f.registerMask) {
    r.flags |= 0x10;
    w.Put(f.registerMask & 0x7F, 7);
    for (u32 i = 0; i < 7; i++)
      if (f.registerMask & (1u << i)) w.Number(f.registers[i]);
  }
  // The code has no flag bit; its size and bytes follow whenever it is present.
  if (!f.code.empty()) {
    w.Number(u32(f.code.size()));
    for (u8 b : f.code) w.Put(b, 8);
  }
  if (!f.data.empty()) {
    r.flags |= 0x08;
    w.Number(u32(f.data.size()));
    for (u8 b : f.data) w.Put(b, 8);
  }
  r.body = std::move(w.bytes);
  return r;
}

// The length sits in the flag byte's low three bits: 1 to 6 as n - 1; 7 to 262 as 6 plus a byte n
// - 7 (10 gives 6, 3). Any other length, including an empty body, is 7 plus two bytes, high first.
std::vector<u8> FilterRecordLz(const FilterRecordBytes& record) {
  std::vector<u8> out;
  size_t n = record.body.size();
  u8 flags = record.flags & 0xF8;
  if (n >= 1 && n <= 6) {
    out.push_back(u8(flags | (n - 1)));
  } else if (n >= 7 && n < 7 + 256) {
    out.push_back(u8(flags | 6));
    out.push_back(u8(n - 7));
  } else {
    out.push_back(u8(flags | 7));
    out.push_back(u8(n >> 8));
    out.push_back(u8(n));
  }
  out.insert(out.end(), record.body.begin(), record.body.end());
  return out;
}
